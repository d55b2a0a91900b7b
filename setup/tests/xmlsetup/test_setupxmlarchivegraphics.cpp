// Graphics as Base64 PNG, colour map presets, and what an import says of elements it does not
// know.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "document/setup_colourmap.h"
#include "document/setup_tempfolder.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicsource.h"

#include "cache/kelm_pngfile.h"
#include "codec/kelm_base64.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fills a picture with one colour, encodes it as PNG in memory and returns the bytes as Base64, so
// a test can put it straight into a data element. No file is written, which keeps the count of
// temporary files unaffected. A failed encode is recorded by EXPECT_TRUE and does not stop the
// test.
std::string pngBase64(int width, int height, unsigned char red)
{
    // The PNG handler has to be registered before SaveFile, because wxImage can only encode
    // formats whose handler it knows.
    kelm::EnsurePngHandler();
    // The false leaves the pixels uninitialised; the SetRGB over the whole rectangle then sets
    // each of them.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), red, 20, 30);
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
    std::vector<unsigned char> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return kelm::base64Encode(bytes.data(), bytes.size());
}

// Counts the entries of the temporary folder whose names start with "graphic-". The number means
// something only when compared with an earlier count, since files may already be there. An empty
// folder path counts as 0.
std::size_t temporaryGraphicFiles()
{
    const kelm::String folder = tempFolderPath();
    if (folder.empty())
        return 0;
    std::size_t n = 0;
    // rfind with position 0 can match only at the start, so it is a prefix test.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.ToStdString()))
        if (entry.path().filename().string().rfind("graphic-", 0) == 0)
            ++n;
    return n;
}

class SetupXmlGraphics : public ::testing::Test
{
protected:
    // Wraps the body with xmlFile, so tests write only the elements they are about.
    static SetupXmlImportResult import(const std::string& body)
    {
        return setupxml::importSetupXmlText(xmlFile(body));
    }

    // Casting to a reference throws std::bad_cast if the model is of another type, so no null
    // check is needed. The reference belongs to the setup and must not outlive it.
    static GraphicModel& graphicsOf(SetupModel& setup)
    {
        return dynamic_cast<GraphicModel&>(setup.graphicModel());
    }

    XmlSetupCompanions m_companions;
};

} // namespace

// The same 3 by 2 picture comes in three times with different side elements. The width of 99 and
// the height of "x" are neither used nor reported. Smoothing is off for "0", and on both for "Yes"
// and when the element is absent.
TEST_F(SetupXmlGraphics, SmoothingTravelsAndTheSizesAreNotRead)
{
    const std::string data = pngBase64(3, 2, 200);
    const SetupXmlImportResult result = import(
        "<graphics>"
        "<graphic><filename>off.png</filename><width>99</width><dither16bpp>0</dither16bpp><data>" + data + "</data></graphic>"
        "<graphic><filename>on.png</filename><height>x</height><size_bytes>1</size_bytes><data><![CDATA[" + data +
        "]]></data></graphic>"
        "<graphic><filename>yes.png</filename><dither16bpp>Yes</dither16bpp><data>" + data + "</data></graphic>"
        "</graphics>");
    ASSERT_TRUE(result.setup);
    // The streamed message is evaluated only when the check fails, that is when the report has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    GraphicModel& graphics = graphicsOf(*result.setup);
    // This must be an ASSERT: the lines below index rows 0 to 2.
    ASSERT_EQ(graphics.rowCount(), 3);
    EXPECT_EQ(graphics.nameAt(0), L"off.png");
    EXPECT_FALSE(graphics.graphicAt(0)->dither());
    EXPECT_TRUE(graphics.graphicAt(1)->dither());
    EXPECT_TRUE(graphics.graphicAt(2)->dither());
    EXPECT_EQ(graphics.graphicAt(1)->size(), wxSize(3, 2));

    const std::string text = exported(*result.setup);
    // The export writes the size of the picture itself, 3 by 2, and not the 99 that was read.
    EXPECT_NE(text.find("<filename>off.png</filename>\n\t\t\t<width>3</width>\n\t\t\t<height>2</height>\n\t\t\t"
                        "<dither16bpp>0</dither16bpp>"),
              std::string::npos);
    // Smoothing that is on is the default, so the export leaves the element out and writes it only
    // as 0.
    EXPECT_EQ(text.find("<dither16bpp>1"), std::string::npos);
}

// Two degrees of failure. A graphic with missing or empty data is skipped with a message and the
// setup still arrives; data that decodes from Base64 but is no picture fails the whole import with
// a single entry.
TEST_F(SetupXmlGraphics, GraphicsWithoutPicturesAreReportedAndLeaveNoFile)
{
    const SetupXmlImportResult empty = import("<graphics><graphic><filename>G</filename><data></data></graphic>"
                                              "<graphic><filename>H</filename></graphic></graphics>");
    ASSERT_TRUE(empty.setup);
    EXPECT_EQ(textsOf(empty.report), (std::vector<std::string>{"Graphic 'G' has no data", "Graphic 'H' has no data"}));
    EXPECT_EQ(graphicsOf(*empty.setup).rowCount(), 0);

    const std::size_t before = temporaryGraphicFiles();
    // 13 is the length of "not a picture" without its terminating null.
    const SetupXmlImportResult notAPicture =
        import("<graphics><graphic><filename>G</filename><data>" + kelm::base64Encode("not a picture", 13) +
               "</data></graphic></graphics>");
    EXPECT_FALSE(notAPicture.setup);
    ASSERT_EQ(notAPicture.report.size(), 1u);
    // Only the start of the message is compared, because the file path after it varies.
    EXPECT_EQ(notAPicture.report.entries()[0].text.ToStdWstring().rfind(L"Failed to load image from file: ", 0), 0u)
        << notAPicture.report.entries()[0].text;
    EXPECT_EQ(temporaryGraphicFiles(), before);
}

TEST_F(SetupXmlGraphics, PresetsAreWrittenOnlyBesideAnotherPreset)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    const kelm::RCPtr<SetupItemImpl> display = setup->setupItem();
    const std::int32_t present = display->childCount(TID_COLOUR_GRADIENT);
    // Each preset is added within its own undo scope, which closes when the lambda returns, before
    // the next export.
    const auto addPreset = [&](const wchar_t* name) {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"preset"));
        const kelm::RCPtr<SetupItem> item = display->insertChild(TID_COLOUR_GRADIENT, -1);
        item->setString(VID_NAME, name);
        ColourMap map;
        map.start = 1.0;
        map.end = 9.0;
        map.writeAsPreset(*item);
    };
    // The number of presets a new setup has depends on the display type. With none, "Only" brings
    // it to one, and the check for a lone preset runs; with two or more, that check is passed
    // over. "Mine" then makes at least two in either case.
    if (present < 1)
        addPreset(L"Only");
    if (display->childCount(TID_COLOUR_GRADIENT) == 1) {
        EXPECT_EQ(exported(*setup).find("colour_map_presets"), std::string::npos);
    }
    addPreset(L"Mine");
    const std::string text = exported(*setup);
    EXPECT_NE(text.find("<preset name=\"Mine\">"), std::string::npos);
    const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    EXPECT_TRUE(result.setup->setupItem()->findLocalUtf16(TID_COLOUR_GRADIENT, VID_NAME, L"Mine"));
    EXPECT_EQ(exported(*result.setup), text);
}

// Line numbers count CR LF as one line end; unknown names in the closed vocabularies warn.
TEST_F(SetupXmlGraphics, UnknownElementsAreWarnedOfWithTheirLine)
{
    std::string text = xmlFile("<odd/>\n<graphics>\n\n\n<graphic><colour/></graphic>\n</graphics>");
    std::string crlf;
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const SetupXmlImportResult result = setupxml::importSetupXmlText(crlf);
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 3: Unknown element \"odd\" in \"display_setup\"",
                                        "line 7: Unknown element \"colour\" in \"graphic\"",
                                        "line 7: Graphic '' has no data"}));
}

// The imported map lands in the existing item of that name, so the number of presets stays the
// same. The second preset has no name; it adds no item and draws no report.
TEST_F(SetupXmlGraphics, APresetNamedLikeAPredefinedOneReplacesItsMap)
{
    const std::shared_ptr<SetupModel> plain = newSetupModel(XmlTestDisplay);
    const kelm::RCPtr<SetupItemImpl> display = plain->setupItem();
    kelm::String predefined;
    // Stops at the first predefined item with a name that is not empty.
    for (std::int32_t i = 0; i < display->childCount(TID_COLOUR_GRADIENT) && predefined.empty(); ++i)
        if (const kelm::RCPtr<SetupItem> item = display->childAt(TID_COLOUR_GRADIENT, i); item && isPredefinedItem(*item))
            predefined = item->getString(VID_NAME);
    // Without a predefined preset there is nothing to replace, so the test is skipped instead of
    // failing.
    if (predefined.empty())
        GTEST_SKIP() << "the display type has no predefined preset";
    const std::int32_t presets = display->childCount(TID_COLOUR_GRADIENT);
    const SetupXmlImportResult result = import("<colour_map_presets><preset name=\"" + predefined.toUtf8() +
                                               "\"><style>Custom</style><start>3.0</start><end>4.0</end><g/></preset>"
                                               "<preset><start>1.0</start></preset></colour_map_presets>");
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    const kelm::RCPtr<SetupItemImpl> back = result.setup->setupItem();
    EXPECT_EQ(back->childCount(TID_COLOUR_GRADIENT), presets);
    const kelm::RCPtr<SetupItem> item = back->findLocalUtf16(TID_COLOUR_GRADIENT, VID_NAME, predefined.wc_str());
    ASSERT_TRUE(item);
    ColourMap map;
    map.readAsPreset(*item);
    EXPECT_EQ(map.start, 3.0);
    EXPECT_EQ(map.end, 4.0);
}

// Every closed vocabulary warns of the names it does not hold; open ones (records, sensors)
// pass theirs to the kinds.
TEST_F(SetupXmlGraphics, EveryClosedVocabularyWarnsOfUnknownNames)
{
    // The "own" element inside the Maths channel is missing from the expected list, since a
    // channel record is an open vocabulary. The other four each draw one warning, in document
    // order.
    const SetupXmlImportResult result =
        import("<shared_sensors><x/></shared_sensors>"
               "<channels><y/><channel type=\"Maths\"><name>A</name><own/><inputs><z/></inputs>"
               "<filters><w/></filters></channel></channels>");
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(textsOf(result.report),
              (std::vector<std::string>{"Unknown element \"x\" in \"shared_sensors\"",
                                        "Unknown element \"y\" in \"channels\"", "Unknown element \"z\" in \"inputs\"",
                                        "Unknown element \"w\" in \"filters\""}));
}

// Pictures at both ends of what a graphic holds: the smallest comes back whole, and one wider
// than a graphic's 16-bit size never comes back with a size that disagrees with its pixels.
TEST_F(SetupXmlGraphics, PicturesAtTheLimitsOfAGraphicNeverDisagreeWithTheirSize)
{
    const SetupXmlImportResult tiny =
        import("<graphics><graphic><filename>dot.png</filename><data>" + pngBase64(1, 1, 9) + "</data></graphic></graphics>");
    ASSERT_TRUE(tiny.setup);
    EXPECT_TRUE(tiny.report.empty()) << displayTextsOf(tiny.report).front();
    ASSERT_EQ(graphicsOf(*tiny.setup).rowCount(), 1);
    EXPECT_EQ(graphicsOf(*tiny.setup).graphicAt(0)->size(), wxSize(1, 1));
    // Exporting and importing once more shows that the single pixel survives the written form too.
    const std::string x1 = exported(*tiny.setup);
    const SetupXmlImportResult again = setupxml::importSetupXmlText(x1);
    ASSERT_TRUE(again.setup);
    EXPECT_EQ(graphicsOf(*again.setup).graphicAt(0)->size(), wxSize(1, 1));

    // Both sizes exceed 65535, the largest 16-bit value. Cut to 16 bits, 65536 would become 0 and
    // 70000 would become 4464. One case tests the width, the other the height.
    for (const wxSize size : {wxSize(65536, 1), wxSize(1, 70000)}) {
        SCOPED_TRACE(testing::Message() << size.GetWidth() << "x" << size.GetHeight());
        const SetupXmlImportResult wide =
            import("<graphics><graphic><filename>wide.png</filename><data>" +
                   pngBase64(size.GetWidth(), size.GetHeight(), 9) + "</data></graphic></graphics>");
        // Either outcome is accepted: the import refuses the file with exactly one error, or it
        // yields a setup whose graphics, if there are any, pass the checks below.
        if (!wide.setup) {
            EXPECT_EQ(wide.report.countOf(SetupXmlReport::Error), 1u);
            continue;
        }
        GraphicModel& graphics = graphicsOf(*wide.setup);
        for (int row = 0; row < graphics.rowCount(); ++row) {
            const kelm::GuardedPtr<Graphic> graphic = graphics.graphicAt(row);
            ASSERT_TRUE(graphic);
            // Compares the stored size with that of the bitmap, which is where a wrapped value
            // such as 4464 against 70000 would show.
            EXPECT_EQ(graphic->size(), graphic->bitmap().GetSize());
            EXPECT_GT(graphic->size().GetWidth(), 0);
            EXPECT_GT(graphic->size().GetHeight(), 0);
        }
    }
}
