// Start-up's resources: the help texts from the embedded resource (or "help.xml" beside the
// program), the buttons' shared icons, the private fonts and the clipboard text pair.
#include "app_resources.h"
#include "app_startupresources.h"

#include "test_logcapture.h"

#include "channels/setup_channelfilterkinds.h"
#include "gauges/setup_gaugehelp.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "system/kelm_path.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"
#include "testsupport_gui.h"
#include "testsupport_kelm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

using kelm::HelpIdRegistry;
using kelm::String;
using kelm::gui::wx::ImageResourceCollection;
using testing::HasSubstr;

namespace {

// Builds a fresh collection for each caller, so a test may work with it without touching the
// application's own.
ImageResourceCollection programCollection()
{
    ImageResourceCollection collection;
    app::registerEmbeddedResources(collection, app::programEmbeddedArrays());
    return collection;
}

// A registry and a program folder of the test's own; the filter kinds' look-up goes with them.
class StartupHelpTexts : public testing::Test
{
protected:
    // The look-up is process-wide and reads m_registry. This body runs before the members are
    // destroyed, so no filter kind can ask a registry that is gone.
    ~StartupHelpTexts() override { ChannelFilter::setHelpLookup({}); }

    String programFolder() const { return String(m_folder.path().wstring()); }
    // Gives the loader this test's registry and folder, so the outcome depends only on the
    // help.xml a test writes there, not on one beside the real program.
    void load() { app::loadHelpTexts(m_collection, programFolder(), m_registry); }

    testsupport::TempDir m_folder;
    // Initialised anew for each test, with the program's embedded arrays already registered.
    ImageResourceCollection m_collection = programCollection();
    HelpIdRegistry m_registry;
};

TEST_F(StartupHelpTexts, TheHelpResourceIsTheSetupsEmbeddedDocument)
{
    const std::span<const std::uint8_t> bytes = app::helpResourceBytes(m_collection);
    // The same address, not just equal content: the span refers to the embedded document itself
    // and no copy is made.
    EXPECT_EQ(bytes.data(), builtInHelpDocument().data());
    EXPECT_EQ(bytes.size(), builtInHelpDocument().size());
    // A missing resource gives an empty span here; it is loadHelpTexts that turns it into an
    // error.
    EXPECT_TRUE(app::helpResourceBytes(ImageResourceCollection()).empty());
}

TEST_F(StartupHelpTexts, TheBuiltInItemsLoadAndFilterKindsTakeTheirTips)
{
    load();
    ASSERT_NE(m_registry.find("gaugeClass/Shape"), nullptr);
    EXPECT_EQ(m_registry.find("gaugeClass/Shape")->title, L"Shape");
    // A kind made after start-up reads its tip through the look-up start-up installed.
    m_registry.add("filter/FilterType/Min", kelm::HelpIdData{"", L"", L"lowest", L"", L"", -1});
    EXPECT_EQ(ChannelFilter::Min().tipText(), L"lowest");
}

TEST_F(StartupHelpTexts, AHelpXmlBesideTheProgramReplacesThem)
{
    testsupport::writeFile(m_folder / "help.xml",
                           "<resources><item id=\"filter/FilterType/Min\"><tip>From beside</tip></item></resources>");
    load();
    // The file takes the place of the built-in texts and is not merged with them: an id it lacks
    // is unknown afterwards.
    EXPECT_EQ(m_registry.find("gaugeClass/Shape"), nullptr);
    EXPECT_EQ(ChannelFilter::Min().tipText(), L"From beside");
}

TEST_F(StartupHelpTexts, AMalformedHelpXmlEndsTheLoadAndKeepsWhatWasLoaded)
{
    // Fills the registry with the built-in texts first, so there is something the failing second
    // load could damage.
    load();
    ChannelFilter::setHelpLookup({});
    testsupport::writeFile(m_folder / "help.xml", "<resources><item id=\"x\"><title>open");
    // The document breaks off inside an open title. The error reaches the caller, and the registry
    // keeps its former entries rather than being emptied or partly filled.
    EXPECT_THROW(load(), std::exception);
    ASSERT_NE(m_registry.find("gaugeClass/Shape"), nullptr);
    EXPECT_EQ(m_registry.find("gaugeClass/Shape")->title, L"Shape");
}

TEST_F(StartupHelpTexts, AnEmptyHelpXmlLeavesTheBuiltInTexts)
{
    // An empty file counts as no file. It is neither a parse error nor a document that replaces
    // everything with nothing.
    testsupport::writeFile(m_folder / "help.xml", "");
    load();
    ASSERT_NE(m_registry.find("gaugeClass/Shape"), nullptr);
    EXPECT_EQ(m_registry.find("gaugeClass/Shape")->title, L"Shape");
}

// Start-up reports what the help parser says about the file, not a text of its own.
TEST_F(StartupHelpTexts, AMalformedHelpXmlEndsTheLoadWithTheParsersMessage)
{
    // Three ways to fail: markup that breaks off, a wrong root element, and an item without an id.
    // The last two are well-formed XML, so the parser has to check structure as well.
    const std::string documents[] = {
        "<resources><item id=\"x\"><title>open",
        "<other><item id=\"x\"><tip>t</tip></item></other>",
        "<resources><item><title>no id</title></item></resources>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        testsupport::writeFile(m_folder / "help.xml", document);
        // Parsing the same bytes directly supplies the expected message, so the test holds
        // whatever wording the parser uses.
        HelpIdRegistry direct;
        const String expected = testsupport::thrownMessage(
            [&] { direct.loadXml(document.data(), document.data() + document.size()); });
        // Without this, two empty messages would compare equal and the check would prove nothing.
        ASSERT_FALSE(expected.empty());
        // A new registry for each document, so the missing built-in entry below cannot be confused
        // with what an earlier round left.
        HelpIdRegistry registry;
        EXPECT_EQ(testsupport::thrownMessage([&] { app::loadHelpTexts(m_collection, programFolder(), registry); }),
                  expected);
        EXPECT_EQ(registry.find("gaugeClass/Shape"), nullptr) << "the file replaced the built-in texts";
        // Emptied while this round's registry is still alive; the fixture's destructor would come
        // only after it is gone.
        ChannelFilter::setHelpLookup({});
    }
}

TEST_F(StartupHelpTexts, WithoutTheResourceCouldNotLoadHelpResource)
{
    const ImageResourceCollection empty;
    // The folder holds no help.xml, so the embedded resource is the only source left and its
    // absence is an error.
    EXPECT_EQ(testsupport::thrownMessage([&] { app::loadHelpTexts(empty, programFolder(), m_registry); }),
              L"Could not load help resource");
    EXPECT_THROW(app::loadHelpTexts(empty, programFolder(), m_registry), kelm::ResourceNotFoundException);
    // Neither of the two failed loads left an entry behind.
    EXPECT_EQ(m_registry.size(), 0u);
}

// The App's collection as start-up fills it; the shared icons are put back afterwards.
class StartupAppResources : public testing::Test
{
protected:
    // The loaders tested here take no collection as a parameter, so the application's shared one
    // has to be filled before each test.
    StartupAppResources() { app::registerEmbeddedResources(collection(), app::programEmbeddedArrays()); }
    ~StartupAppResources() override
    {
        // The icons are globals that refer to pictures; they are emptied before the collection is
        // cleared.
        kelm::gui::wx::okButtonIcon = {};
        kelm::gui::wx::cancelButtonIcon = {};
        ChannelFilter::setHelpLookup({});
        collection().clear();
    }
    static ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }
};

TEST_F(StartupAppResources, SharedIconsAreTheTickTheCrossAndTheListEditorsButtons)
{
    // Sets the two global icons and also the list editor's defaults, which is why the editor below
    // has to be created after this call.
    app::loadSharedIcons();
    for (const auto& [icon, name] : {std::pair{&kelm::gui::wx::okButtonIcon, L"tick.png"},
                                     std::pair{&kelm::gui::wx::cancelButtonIcon, L"cross.png"}}) {
        ASSERT_FALSE(icon->isEmpty()) << name;
        EXPECT_EQ(icon->source()->resourceName(), name);
        // The picture for a scale of 100 % is 16 pixels wide; asking for its bitmap also shows
        // that the bytes can be decoded.
        EXPECT_EQ(icon->source()->bitmap(100).GetWidth(), 16) << name;
    }
    // A list editor made afterwards draws its add, remove and move buttons as icons: an icon
    // button carries no label of its own.
    using kelm::gui::wx::GenericModelEditor;
    wxFrame frame(nullptr, wxID_ANY, L"list");
    {
        GenericModelEditor editor;
        // The frame becomes the parent of the grid's controls and takes the sizer over, while the
        // editor object stays a local of this block.
        frame.SetSizer(editor.createGrid(&frame, 0xF));
        for (const auto slot : {kelm::gui::wx::AddSlot, kelm::gui::wx::RemoveSlot, kelm::gui::wx::UpSlot,
                                kelm::gui::wx::DownSlot}) {
            // Ends the test if the grid was made without this button, as the next line reads its
            // label.
            ASSERT_NE(editor.button(slot), nullptr) << slot;
            EXPECT_EQ(editor.button(slot)->GetLabel(), L"") << slot;
        }
        // Deletes the sizer while the editor still exists. The controls are not deleted with it;
        // they remain children of the frame.
        frame.SetSizer(nullptr);
    }
    // Removes the controls the grid left in the frame, now that neither sizer nor editor is there
    // to use them.
    frame.DestroyChildren();
    // The defaults are static and would hand the loaded icons to every list editor made in later
    // tests.
    GenericModelEditor::setDefaultAddRemoveIcons({}, {});
    GenericModelEditor::setDefaultMoveIcons({}, {});
}

TEST_F(StartupAppResources, CorruptSharedPicturesGiveEmptyIcons)
{
    // The fixture has already registered the good pictures; they have to go first, or the icons
    // could still be found intact.
    collection().clear();
    // Bytes that are no PNG, and a PNG signature followed by nothing.
    const std::vector<std::uint8_t> garbage(64, 0x5a);
    const std::vector<std::uint8_t> signatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // One array fails at the first byte, since a PNG starts with 0x89 and not 0x5a. The other
    // passes the signature check and fails only when the first chunk is read.
    const app::EmbeddedArray corrupt[] = {{"IDR___tick_nx100_npng", garbage},
                                          {"IDR___cross_nx100_npng", signatureOnly}};
    app::registerEmbeddedResources(collection(), corrupt);
    // A bad picture must not stop the program from starting, so loading has to return normally.
    ASSERT_NO_THROW(app::loadSharedIcons());
    for (const auto& [icon, name] : {std::pair{&kelm::gui::wx::okButtonIcon, "tick.png"},
                                     std::pair{&kelm::gui::wx::cancelButtonIcon, "cross.png"}}) {
        SCOPED_TRACE(name);
        // Either result will do: no icon, or an icon whose bitmap is not valid. The order matters,
        // because source() is asked only when the icon is not empty.
        EXPECT_TRUE(icon->isEmpty() || !icon->source()->bitmap(100).IsOk());
    }
}

TEST_F(StartupAppResources, PrepareLoadsTheProcessHelpTexts)
{
    app::prepareStartupResources();
    // Read through the process-wide registry, where the other help tests use one of their own.
    EXPECT_EQ(kelm::helpEntryForId("gaugeClass/Shape").title, L"Shape");
    EXPECT_FALSE(kelm::gui::wx::okButtonIcon.isEmpty());
    collection().clear();
    // Even after a successful first run the resource is needed again: a second call without it
    // fails and does not fall back on the texts already loaded.
    EXPECT_EQ(testsupport::thrownMessage([] { app::prepareStartupResources(); }), L"Could not load help resource");
}

TEST(StartupFonts, AFileThatCannotBeAddedIsLoggedOnceAndSkipped)
{
    const testsupport::TempDir folder;
    std::filesystem::create_directories(folder / "Fonts");
    // The extension is that of a font, but the content is 200 equal bytes, so the file is tried
    // and refused.
    testsupport::writeFile(folder / "Fonts" / "broken.ttf", std::string(200, '\x7f'));
    testsupport::writeFile(folder / "Fonts" / "notes.txt", "not a font");
    const String path(folder.path().wstring());
    const apptest::LogCapture log;
    // The install folder is the program folder: its fonts are added once.
    app::loadPrivateFonts(path, path);
    const std::string text = log.text();
    const std::string line = "Failed to add font resource: " + (folder / "Fonts" / "broken.ttf").string();
    EXPECT_THAT(text, HasSubstr(line));
    // Equal first and last positions mean one occurrence; the check above has ruled out that both
    // are "not found". Going through the folder twice would log the line twice.
    EXPECT_EQ(text.find(line), text.rfind(line)) << text;
    // Files with another extension are passed over without being tried, so they cause no line
    // either.
    EXPECT_THAT(text, testing::Not(HasSubstr("notes.txt")));
    EXPECT_EQ(app::installDataFolder(), kelm::DefaultFolder());
}

// Each kind of file that is no font, in the install folder and in another program folder: each
// is named once, and a missing font folder says nothing.
TEST(StartupFonts, EveryFileThatCannotBeAddedIsNamedOnce)
{
    const testsupport::TempDir install;
    const testsupport::TempDir program;
    const testsupport::TempDir noFonts;
    for (const std::filesystem::path& fonts : {install / "Fonts", program / "Fonts"})
        std::filesystem::create_directories(fonts);
    // A TrueType header announcing sixteen tables, and then nothing.
    const std::string headerOnly("\x00\x01\x00\x00\x00\x10\x01\x00\x00\x04\x00\x00", 12);
    testsupport::writeFile(install / "Fonts" / "empty.ttf", "");
    testsupport::writeFile(install / "Fonts" / "header.ttf", headerOnly);
    testsupport::writeFile(install / "Fonts" / "text.otf", "OTTO is not enough");
    // A link to a file counts as the file.
    testsupport::writeFile(install / "notes.txt", "not a font");
    // The name of the link decides, not that of its target: notes.txt would be passed over,
    // linked.ttf is tried and fails.
    std::filesystem::create_symlink(install / "notes.txt", install / "Fonts" / "linked.ttf");
    testsupport::writeFile(program / "Fonts" / "zeros.otf", std::string(4096, '\0'));
    // Four files from the install folder and one from the program folder, so the test notices if
    // either of two different folders is left out.
    const std::vector<std::filesystem::path> failed = {
        install / "Fonts" / "empty.ttf", install / "Fonts" / "header.ttf", install / "Fonts" / "text.otf",
        install / "Fonts" / "linked.ttf", program / "Fonts" / "zeros.otf"};

    const apptest::LogCapture log;
    app::loadPrivateFonts(String(install.path().wstring()), String(program.path().wstring()));
    // This folder exists but has no Fonts inside. That is a normal case and must not be logged,
    // which the last check confirms by its path.
    app::loadPrivateFonts(String(noFonts.path().wstring()), String(noFonts.path().wstring()));
    const std::string text = log.text();
    for (const std::filesystem::path& file : failed) {
        const std::string line = "Failed to add font resource: " + file.string();
        EXPECT_THAT(text, HasSubstr(line));
        EXPECT_EQ(text.find(line), text.rfind(line)) << line;
    }
    EXPECT_THAT(text, testing::Not(HasSubstr(noFonts.path().string())));
}

TEST(StartupFonts, AFontFileIsAddedWithoutALine)
{
    const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The test needs a real font and carries none of its own, so it is skipped on a machine
    // without this one.
    if (!std::filesystem::exists(system))
        GTEST_SKIP() << "no font file to copy";
    const testsupport::TempDir folder;
    std::filesystem::create_directories(folder / "Fonts");
    std::filesystem::copy_file(system, folder / "Fonts" / "Shipped.ttf");
    const apptest::LogCapture log;
    // The second path does not exist at all; like a missing Fonts folder it must not produce a
    // line.
    app::loadPrivateFonts(String(folder.path().wstring()), String((folder / "elsewhere").wstring()));
    EXPECT_THAT(log.text(), testing::Not(HasSubstr("Failed to add font resource")));
}

TEST(StartupClipboard, TextPastesBackAndAPictureIsNoText)
{
    // An umlaut and a line break in one text: both a narrowing to ASCII and a cut at the first
    // line would show in the comparison.
    app::copyTextToClipboard(L"Zeile \u00e4\nzwei");
    // Starts with other text, so a paste that reports success without writing is noticed.
    String pasted = L"before";
    ASSERT_TRUE(app::pasteTextFromClipboard(pasted));
    EXPECT_EQ(pasted, L"Zeile \u00e4\nzwei");

    // The toolkit offers pictures on the clipboard as PNG.
    app::registerImageHandlers();
    // Opening succeeds only if the copy and the paste above have closed the clipboard again.
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here. The picture
    // replaces the text copied earlier.
    wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(8, 8)));
    wxTheClipboard->Close();
    String untouched = L"kept";
    // With no text to offer, the call returns false and leaves the caller's string as it was.
    EXPECT_FALSE(app::pasteTextFromClipboard(untouched));
    EXPECT_EQ(untouched, L"kept");
    // Both calls closed it.
    EXPECT_FALSE(wxTheClipboard->IsOpened());
}

} // namespace
