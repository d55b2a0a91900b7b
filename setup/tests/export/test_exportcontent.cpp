/*
 * Builds small setups in a store, runs the export's graphics and font steps on them and reads the
 * result back from the items, the returned info and the logged lines. Graphics tests call one step
 * directly on the fixture's live items; most font tests run the whole export, where a bad font
 * reference comes out as an exception. Where the step is called directly, changes land in the same
 * items the test created, so their handles stay usable afterwards. Tests that loop over cases
 * share one store and remove the items of the case before.
 */
#include "export/setup_exportcontent.h"

#include "export/setup_binarywalker.h"
#include "export/setup_exportitems.h"
#include "fonts/setup_gaugefontvalues.h"
#include "export/test_exportfixture.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_rgb565.h"
#include "graphics/test_animatedgif.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "data/kelm_gaugefont.h"
#include "cache/kelm_pngfile.h"
#include "text/kelm_valuetext.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace exporttest;
using Level = kelm::logging::Level;

namespace {

// Encodes in memory, so the tests need no picture files. wxImage can save a format only when its
// handler is registered, which is why the handlers are set up first. A failed save is recorded as
// a test failure but still returns whatever the stream holds.
Bytes encoded(const wxImage& image, wxBitmapType type)
{
    kelm::EnsureImageHandlers();
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, type));
    Bytes bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A picture with a gradient, so that dithering and lossy coding both show.
wxImage picture(int width, int height)
{
    // The casts wrap: at x = 52 the red value 260 becomes 4, so wide pictures repeat the gradient
    // every few dozen columns. The blue value stays at 77 throughout.
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 3), 77);
    }
    return image;
}

// Fixture for tests that need a setup with one ordinary screen page. The page is added in the
// constructor, after the base fixture has built the setup it belongs to.
class ExportContent : public ExportFixture
{
protected:
    ExportContent() : m_page(addPage(1)) {}

    // Adds a bitmap whose bytes lie either on the bitmap item itself or on a child stream item.
    // The bitmap is returned in both cases, so a test that asked for the stream form must not
    // expect the bytes there before the conversion.
    OB5_Item addBitmap(const Bytes& bytes, bool inStream = false)
    {
        const OB5_Item bitmap = addNamed(m_setup, TID_BITMAP, "picture");
        const OB5_Item holder = inStream ? add(bitmap, TID_GRAPHIC_STREAM) : bitmap;
        setBytes(holder, VID_DATA, bytes);
        // The size is a value of its own beside the data and has to agree with it; the GIF test
        // further down shows that a size larger than the data makes the picture count for nothing.
        set<std::uint32_t>(holder, VID_DATA_SIZE, static_cast<std::uint32_t>(bytes.size()));
        return bitmap;
    }

    // Runs only the graphics step on the store, as the export's working copy would.
    Display::ExportedSetupInfo convert()
    {
        // This session is never opened: the context points at the fixture's own root and setup,
        // and the step edits those items in place.
        Obsidia5::LegacySession session;
        Display::ExportedSetupInfo info;
        // The log lines go to m_sink, where reported() looks for them. It has to be set before the
        // context is built from m_params.
        m_params.progress = &m_sink;
        Display::ExportContext context{session, m_root, m_setup, m_definition, m_params, info};
        Display::convertGraphics(context);
        return info;
    }

    // Reads the bitmap's own value and does not look into a child stream. A missing value gives an
    // empty vector, and the bytes are copied, so the result survives later changes to the item.
    Bytes dataOf(OB5_Item bitmap) const
    {
        const auto* data = static_cast<const std::uint8_t*>(OB5_getValuePtr(bitmap, VID_DATA));
        return data == nullptr ? Bytes{} : Bytes(data, data + OB5_getValueSize(bitmap, VID_DATA));
    }

    // Page number 1, an ordinary screen; the tests add further pages when the number matters.
    OB5_Item m_page;
};

} // namespace

TEST_F(ExportContent, PngWithoutDitheringIsKeptByteForByte)
{
    // 100 x 50 pixels at four bytes each give 20000 bytes, and 20000 / 1024 is the 19.53 KiB
    // expected in the log. The count depends on the pixels and not on the length of the PNG.
    const Bytes png = encoded(picture(100, 50), wxBITMAP_TYPE_PNG);
    const OB5_Item bitmap = addBitmap(png, true);
    m_params.reencodeGraphics = true;
    const auto info = convert();
    EXPECT_EQ(dataOf(bitmap), png);
    // The bytes were put on the child stream, so finding them on the bitmap and no stream left
    // shows that the step moves them up. Left in both places, the picture would be stored twice.
    EXPECT_EQ(OB5_getItemCount(bitmap, TID_GRAPHIC_STREAM), 0);
    EXPECT_EQ(info.imageSize, 20000u);
    EXPECT_TRUE(reported(Level::Info, "Uncompressed image size: 19.53 KiB"));
}

TEST_F(ExportContent, OtherFormatsBecomePngOfTheSameSize)
{
    struct Case { const char* name; wxBitmapType type; } cases[] = {
        {"JPEG", wxBITMAP_TYPE_JPEG},
        {"BMP", wxBITMAP_TYPE_BMP},
    };
    for (const Case& c : cases) {
        // Each run counts all bitmaps of the setup. Without this the second case would report 9600
        // bytes instead of 40 x 30 x 4 = 4800.
        OB5_deleteItems(m_setup, TID_BITMAP);
        const OB5_Item bitmap = addBitmap(encoded(picture(40, 30), c.type));
        m_params.reencodeGraphics = true;
        const auto info = convert();
        const Bytes stored = dataOf(bitmap);
        // Stops the test here because the checks below decode the bytes as a picture.
        ASSERT_TRUE(Display::isPngData(stored)) << c.name;
        const wxImage image = decodeImageBytes(stored);
        EXPECT_EQ(image.GetSize(), wxSize(40, 30)) << c.name;
        EXPECT_EQ(info.imageSize, 40u * 30u * 4u) << c.name;
        // The new PNG has another length than the JPEG or BMP it replaces, so the stored size must
        // be written again with the data.
        EXPECT_EQ(Display::exportitems::u32Or(bitmap, VID_DATA_SIZE, 0), stored.size()) << c.name;
    }
}

TEST_F(ExportContent, DitheringFollowsTheDisplayAndTheBitmap)
{
    const wxImage source = picture(32, 8);
    const Bytes png = encoded(source, wxBITMAP_TYPE_PNG);
    // The expected pixels come from the same dithering function applied to the source, which works
    // here because PNG coding loses nothing on the way in.
    const Bytes wantDithered = rgb565Bytes(toRgb565Dithered(source));
    // Dithering needs both sides to agree: the display must dither and the bitmap must not have
    // smooth set to 0. A missing smooth value counts as on, which is why the cases hold an
    // optional and not a plain number.
    struct Case { const char* name; bool displayDithers; std::optional<std::uint8_t> smooth; bool dithered; } cases[] = {
        {"display dithers, smooth missing", true, std::nullopt, true},
        {"display dithers, smooth off", true, 0, false},
        {"display does not dither", false, 1, false},
    };
    for (const Case& c : cases) {
        OB5_deleteItems(m_setup, TID_BITMAP);
        const OB5_Item bitmap = addBitmap(png);
        // Writes the value only when the case has one; storing a 0 for the missing case would turn
        // it into the second case.
        if (c.smooth)
            set<std::uint8_t>(bitmap, VID_SMOOTH, *c.smooth);
        m_definition.dithersImages = c.displayDithers;
        m_params.reencodeGraphics = true;
        convert();
        const Bytes stored = dataOf(bitmap);
        if (!c.dithered) {
            // With no dithering to apply, a PNG passes through untouched, so the comparison is on
            // the coded bytes and not just on the pixels.
            EXPECT_EQ(stored, png) << c.name;
            continue;
        }
        // The PNG holds the dithered pixels expanded back.
        const wxImage image = decodeImageBytes(stored);
        ASSERT_TRUE(image.IsOk()) << c.name;
        // The colours have to go through RGB565 and back, since five or six bits a channel cannot
        // give back all the source's values. Comparing with the source itself would fail.
        const wxImage want = imageFromRgb565(wantDithered, source.GetSize());
        ASSERT_EQ(image.GetSize(), want.GetSize()) << c.name;
        // wxImage holds three bytes a pixel with no padding between rows, so 32 x 8 x 3 = 768
        // bytes cover the whole picture.
        EXPECT_EQ(Bytes(image.GetData(), image.GetData() + 32 * 8 * 3), Bytes(want.GetData(), want.GetData() + 32 * 8 * 3))
            << c.name;
        // Makes sure that the data was really coded anew and the match above is not that of an
        // untouched bitmap.
        EXPECT_NE(stored, png) << c.name;
    }
}

// Dithering changes colours only: a dial or needle picture with transparent corners must not
// turn them into solid pixels.
TEST_F(ExportContent, DitheredPngKeepsItsTransparency)
{
    wxImage source = picture(8, 4);
    // Allocates the alpha channel; SetAlpha needs it to exist. Columns 0 to 2 become fully
    // transparent, 3 and 4 half transparent and 5 to 7 solid, so a result that keeps only on or
    // off is caught as well.
    source.InitAlpha();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            source.SetAlpha(x, y, static_cast<unsigned char>(x < 3 ? 0 : x < 5 ? 128 : 255));
    }
    const OB5_Item bitmap = addBitmap(encoded(source, wxBITMAP_TYPE_PNG));
    m_definition.dithersImages = true;
    m_params.reencodeGraphics = true;
    convert();
    const wxImage image = decodeImageBytes(dataOf(bitmap));
    ASSERT_TRUE(image.IsOk());
    // GetAlpha may only be called on a picture that has alpha, so the loop below must not run
    // without it.
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.GetAlpha(x, y), source.GetAlpha(x, y)) << x << "," << y;
    }
    // The colours are still the dithered ones.
    const wxImage want = imageFromRgb565(rgb565Bytes(toRgb565Dithered(source)), source.GetSize());
    // All 8 x 4 pixels are compared, including those with alpha 0: the colours under transparent
    // pixels are dithered too and must not be cleared.
    EXPECT_EQ(Bytes(image.GetData(), image.GetData() + 8 * 4 * 3), Bytes(want.GetData(), want.GetData() + 8 * 4 * 3));
}

TEST_F(ExportContent, DitheredGifKeepsItsTransparentColour)
{
    // A GIF of 4 x 2 whose left half is its transparent colour 0.
    giftest::Frame frame = giftest::filledFrame(0, 0, 4, 2, 1, giftest::Control{0, 0});
    // Replaces the uniform fill with two equal rows of 0, 0, 1, 1. The indexes run row by row,
    // four to a row.
    frame.indexes = {0, 0, 1, 1, 0, 0, 1, 1};
    const Bytes gif = giftest::writeGif(4, 2, {{10, 20, 30}, {200, 100, 50}}, {frame});
    const OB5_Item bitmap = addBitmap(gif);
    m_definition.dithersImages = true;
    m_params.reencodeGraphics = true;
    convert();
    wxImage image = decodeImageBytes(dataOf(bitmap));
    ASSERT_TRUE(image.IsOk());
    // A picture may carry transparency as a mask colour instead of alpha. InitAlpha turns a mask
    // into alpha values and otherwise makes every pixel solid, so both forms can be checked the
    // same way and lost transparency still fails.
    if (!image.HasAlpha())
        image.InitAlpha();
    // Looks at the second row, so a result that is right only at the start of the data does not
    // pass.
    for (const int x : {0, 1})
        EXPECT_EQ(image.GetAlpha(x, 1), 0) << x;
    for (const int x : {2, 3})
        EXPECT_EQ(image.GetAlpha(x, 1), 255) << x;
}

TEST_F(ExportContent, WithoutReencodingImagesBecomeRgb565)
{
    // With re-encoding off the bitmap ends up as bare dithered RGB565 bytes, though this test asks
    // for no dithering in the definition.
    const wxImage source = picture(10, 4);
    const OB5_Item bitmap = addBitmap(encoded(source, wxBITMAP_TYPE_PNG));
    const OB5_Item broken = addBitmap(Bytes{1, 2, 3, 4, 5});
    m_params.reencodeGraphics = false;
    const auto info = convert();
    EXPECT_EQ(dataOf(bitmap), rgb565Bytes(toRgb565Dithered(source)));
    // Bytes that do not decode are dropped in this mode; the re-encoding mode keeps them, as the
    // next test shows. Raw pixels have no signature, so junk left here could not be told from a
    // picture.
    EXPECT_TRUE(dataOf(broken).empty());
    // The good picture counts 10 x 4 x 4 = 160 bytes, four for each pixel although RGB565 stores
    // two, and the broken one adds nothing.
    EXPECT_EQ(info.imageSize, 10u * 4u * 4u);
}

TEST_F(ExportContent, UndecodableImagesKeepTheirBytesAndCountNothing)
{
    const Bytes junk = {'G', 'I', 'F', '8', 0, 1, 2};
    // Holds the complete eight-byte PNG signature and one byte more. A check of the signature
    // alone would accept it, so the step has to try the decoding before it counts the picture.
    const Bytes truncatedPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0};
    const OB5_Item first = addBitmap(junk);
    const OB5_Item second = addBitmap(truncatedPng);
    // A bitmap with neither data nor size: the step must get past it and leave it without data.
    const OB5_Item empty = addNamed(m_setup, TID_BITMAP, "empty");
    m_params.reencodeGraphics = true;
    const auto info = convert();
    EXPECT_EQ(dataOf(first), junk);
    EXPECT_EQ(dataOf(second), truncatedPng);
    EXPECT_TRUE(dataOf(empty).empty());
    EXPECT_EQ(info.imageSize, 0u);
}

TEST_F(ExportContent, AnimatedGifCountsEveryFrame)
{
    std::vector<giftest::Frame> frames;
    // The frames alternate between the two palette entries, so neighbouring frames always differ.
    for (int i = 0; i < 10; ++i)
        frames.push_back(giftest::filledFrame(0, 0, 20, 20, static_cast<std::uint8_t>(i % 2)));
    const Bytes gif = giftest::writeGif(20, 20, {{0, 0, 0}, {255, 255, 255}}, frames);
    const OB5_Item gauge = addGauge(m_page, 35, "Animation");
    // The GIF lies on the gauge itself and not on a bitmap item, so the setup in this test has no
    // bitmaps and the whole sum comes from the animation.
    setBytes(gauge, VID_DATA, gif);
    set<std::uint32_t>(gauge, VID_DATA_SIZE, static_cast<std::uint32_t>(gif.size()));
    // A size that claims more than the data holds counts nothing.
    const OB5_Item short_ = addGauge(m_page, 35, "Short");
    setBytes(short_, VID_DATA, gif);
    set<std::uint32_t>(short_, VID_DATA_SIZE, static_cast<std::uint32_t>(gif.size() + 1));
    const auto info = convert();
    // Ten frames of 20 x 20 pixels at four bytes give 16000. If the second gauge were counted as
    // well, the sum would be 32000.
    EXPECT_EQ(info.imageSize, 16000u);
    EXPECT_TRUE(reported(Level::Info, "Of which animated GIF: " + kelm::formatByteSize(16000).toUtf8()));
}

TEST_F(ExportContent, MissingEmbeddedFontStopsTheExport)
{
    // Page 0x7FFF holds the embedded fonts: a gauge there defines the font named in its VID_FONT,
    // and vector-font gauges on other pages must name one of these.
    const OB5_Item fonts = addPage(0x7FFF);
    const OB5_Item known = addGauge(fonts, 7, "font");
    setText(known, VID_FONT, "Known");
    const OB5_Item screen = addPage(4);
    setText(screen, VID_NAME, "Race");
    const OB5_Item gauge = addGauge(screen, 7, "Speed");
    // The flag makes this a vector-font gauge. Without it the name would not be looked up among
    // the embedded fonts and the export would go on.
    set<std::uint8_t>(gauge, VID_ANTI_ALIASED_FONT, 1);
    setText(gauge, VID_FONT, "Unknown");
    save();
    // Taken after save() and before the export, to show at the end that a failed export leaves the
    // user's file as it was.
    const Bytes saved = readFile(m_path);
    try {
        exportIt();
        // Reached only when no exception came; FAIL ends the test at once.
        FAIL() << "the export went on";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Invalid embedded font reference 'Unknown' on gauge 'Speed' on Screen: Race");
    }
    // The exception leaves the export half-way, so its temporary files have to be removed while it
    // passes through.
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_EQ(readFile(m_path), saved);
}

TEST_F(ExportContent, FontTableSizeIsReported)
{
    addGauge(m_page, 7, "Text");
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    // The expected line is built from the returned size, since the size itself depends on the
    // font. What is tested is that log and result agree.
    EXPECT_TRUE(reported(Level::Info, "Uncompressed font table size: " +
                                          kelm::formatByteSize(info.fontTableSize).toUtf8()));
}

// The display shows a bitmap font's texts in that font's code page: the gauge's own texts as
// well as those of the channels it shows.
TEST_F(ExportContent, BitmapFontGaugeTextsAreConvertedToTheCodePage)
{
    // This gauge has no vector flag and therefore counts as a bitmap-font gauge; the second one
    // differs from it in the flag and the name.
    const OB5_Item bitmapGauge = addGauge(m_page, 7, "Gear");
    setText(bitmapGauge, VID_FONT, "Arial");
    setText(bitmapGauge, VID_VARSTR, "T\xC3\xBCr");
    const OB5_Item vectorGauge = addGauge(m_page, 7, "Label");
    setText(vectorGauge, VID_FONT, "Arial");
    set<std::uint8_t>(vectorGauge, VID_ANTI_ALIASED_FONT, 1);
    setText(vectorGauge, VID_VARSTR, "T\xC3\xBCr");
    // The font step runs here on a file opened in its own session, so the setup has to be on disk
    // before the session opens it.
    save();

    Obsidia5::LegacySession session;
    // A named local, because the location only holds a pointer to its characters and they must
    // still exist when the session opens the file.
    const std::wstring path = m_path.wstring();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = path.c_str();
    ASSERT_EQ(session.open(location), 0);
    // From here on the items come from the opened file. The fixture's own handles belong to its
    // store and would still show the old texts.
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item setup = Obsidia5::firstChild(root, EQUIP_PX76);
    const OB5_Item page = Obsidia5::firstChild(setup, TID_SCREEN_PAGES);
    Display::ExportedSetupInfo info;
    m_params.progress = &m_sink;
    Display::ExportContext context{session, root, setup, m_definition, m_params, info};
    const Display::Error error = Display::buildFontTables(context);
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();

    // Takes the stored bytes as they are. Reading the text as UTF-8 would not do for a code page,
    // where a single byte above 0x7F is a whole letter.
    const auto bytesOf = [](OB5_Item item) {
        const auto* data = static_cast<const char*>(OB5_getValuePtr(item, VID_VARSTR));
        return data == nullptr ? std::string() : std::string(data, OB5_getValueSize(item, VID_VARSTR));
    };
    // The indexes follow the order in which the gauges were added: Gear first, then Label.
    const OB5_Item gear = OB5_getItem(page, TID_GAUGE, 0);
    const OB5_Item label = OB5_getItem(page, TID_GAUGE, 1);
    // One byte for the letter in the code page instead of its two UTF-8 bytes.
    const std::string converted = bytesOf(gear);
    ASSERT_EQ(converted.size(), 4u) << converted;
    EXPECT_EQ(converted.front(), 'T');
    // The four UTF-8 letter bytes have 'r' at index 3. Finding it at index 2 shows that one byte
    // now stands for the middle letter, which the size alone would not prove.
    EXPECT_EQ(converted[2], 'r');
    EXPECT_EQ(Obsidia5::getUtf8(gear, VID_NAME), "Gear");
    // A vector font takes its text as UTF-8, so this gauge's bytes must stay as they were.
    EXPECT_EQ(Obsidia5::getUtf8(label, VID_VARSTR), "T\xC3\xBCr");
}

TEST_F(ExportContent, MissingEmbeddedFontNamesTheGaugeOfAGroupAndAnUnnamedPageByNumber)
{
    const OB5_Item fonts = addPage(0x7FFF);
    setText(addGauge(fonts, 7, "font"), VID_FONT, "Known");
    struct Case
    {
        const char* name;
        std::uint16_t page;
        const char* pageName;
        bool inGroup;
        const char* message;
    } cases[] = {
        {"unnamed page", 4, "", false, "Invalid embedded font reference 'Unknown' on gauge 'Speed' on Screen: 4"},
        {"group member", 4, "Race", true, "Invalid embedded font reference 'Unknown' on gauge 'Speed' on Screen: Race"},
        // Its gauges are drawn on every screen: checked like any screen's.
        {"all-screens page", 0, "", false, "Invalid embedded font reference 'Unknown' on gauge 'Speed' on Screen: 0"},
    };
    for (const Case& c : cases) {
        const OB5_Item screen = addPage(c.page);
        // An empty name is not stored at all; the message then falls back to the page number.
        if (*c.pageName != 0)
            setText(screen, VID_NAME, c.pageName);
        const OB5_Item gauge = addGauge(screen, 7, "Speed");
        // In the group case the flag and the font are on a child and the gauge has neither. The
        // message still has to name the gauge, 'Speed', and not the member.
        const OB5_Item holder = c.inGroup ? addNamed(gauge, TID_GROUP, "member") : gauge;
        set<std::uint8_t>(holder, VID_ANTI_ALIASED_FONT, 1);
        setText(holder, VID_FONT, "Unknown");
        try {
            exportIt();
            // Records the failure without leaving the test, so the page is still deleted and the
            // other cases run.
            ADD_FAILURE() << c.name << ": the export went on";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message().toUtf8(), c.message) << c.name;
        }
        // A screen left behind would stop the next case's export with its own bad font, and the
        // message could name the wrong page.
        OB5_deleteItem(screen);
    }
    EXPECT_TRUE(tempFiles().empty());
}

// The gauges of page 0 are drawn on every screen: a font only they use is still the display's.
TEST_F(ExportContent, AFontUsedOnlyOnTheAllScreensPageIsKeptAndAddressed)
{
    kelm::GaugeFont font(L"DejaVu Sans", 24);
    font.embedded = true;
    const OB5_Item fonts = addPage(0x7FFF);
    // The definition and the gauge's font are matched by face name, so both must say the same.
    setText(addGauge(fonts, 7, "Embedded font"), VID_FONT, "DejaVu Sans");
    const OB5_Item allScreens = addPage(0);
    toStorageItem(font, addGauge(allScreens, 6, "Sum"));
    // A helper gauge without a font takes no table.
    addGauge(allScreens, 10, "Helper");

    const auto result = exportIt();
    ASSERT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
    // An embedded font nobody uses is removed with this warning. Seeing it would mean that the
    // search for users had skipped page 0.
    EXPECT_FALSE(reported(Level::Warning, "Setup export: Removed unused gauge: Embedded font"));
    EXPECT_GT(result.second.fontTableSize, 0u);

    const Bytes image = binary(result);
    SetupBinaryWalker walked(image);
    ASSERT_TRUE(walked.walk()) << walked.error();
    std::vector<std::uint32_t> addresses;
    // Collects the font addresses of all gauges in the binary, so the comparison with a single
    // entry also proves that the helper gauge got none.
    for (const binarytest::Section& gauge : binarytest::sectionsOf(walked, binarytest::SectionKind::Gauge)) {
        for (const Bytes& address : binarytest::payloads(image, gauge, VID_FONT_ADDR))
            addresses.push_back(binarytest::u32(address, 0));
    }
    // The one table starts at the first multiple of 4 after the main part.
    const std::uint32_t table = static_cast<std::uint32_t>((walked.mainEnd() + 3) / 4 * 4);
    // Rounding up works by integer division: a main part ending at 1001 gives 1004 / 4 * 4 = 1004,
    // and one ending at 1000 stays at 1000.
    EXPECT_EQ(addresses, std::vector<std::uint32_t>{table});
    // The address alone could point just past the end; there must be bytes behind it.
    EXPECT_GT(image.size(), table);
}

// The vector-font gauges are picked for a whole page at once: each is judged by the first byte
// of its own flag, whatever its neighbours hold, and members are checked under any gauge.
TEST_F(ExportContent, EmbeddedFontReferencesAreCheckedWhereTheFlagSaysVector)
{
    const OB5_Item fonts = addPage(0x7FFF);
    const OB5_Item definition = addGauge(fonts, 7, "font");
    setText(definition, VID_FONT, "Known");
    const OB5_Item memberDefinition = addGauge(fonts, 7, "member font");
    setText(memberDefinition, VID_FONT, "Member");
    const OB5_Item screen = addPage(4);
    setText(screen, VID_NAME, "Race");
    // Adds a gauge to the screen with the flag's raw bytes, of whatever length the case wants. An
    // empty list leaves the flag out, which is a different state from a stored 0.
    const auto flagged = [&](const char* name, const char* font, std::vector<std::uint8_t> flag) {
        const OB5_Item gauge = addGauge(screen, 7, name);
        setText(gauge, VID_FONT, font);
        if (!flag.empty()) {
            EXPECT_EQ(OB5_setValue(gauge, VID_ANTI_ALIASED_FONT, flag.data(), flag.size()), OB5_OK);
        }
        return gauge;
    };
    // The gauges alternate between no flag, zero and non-zero, so a flag read from the wrong
    // neighbour would accuse one of the 'Unknown' gauges. A flag of 3 counts as vector, while 0
    // followed by 1 does not, since only the first byte decides.
    flagged("no flag", "Unknown", {});
    flagged("known vector", "Known", {3});
    flagged("zero flag", "Unknown", {0});
    flagged("zero first byte", "Unknown", {0, 1});
    // The holder uses a bitmap font and its member a vector font: members are looked at even when
    // the gauge above them is passed over.
    const OB5_Item holder = flagged("bitmap holder", "Unknown", {0});
    const OB5_Item member = addNamed(holder, TID_GROUP, "member");
    set<std::uint8_t>(member, VID_ANTI_ALIASED_FONT, 1);
    setText(member, VID_FONT, "Member");
    flagged("bitmap after", "Unknown", {});

    // Each call starts with a new context but works on the same live items, so the in-use marks
    // can be read from the fixture's handles.
    const auto check = [&] {
        Obsidia5::LegacySession session;
        Display::ExportedSetupInfo info;
        m_params.progress = &m_sink;
        Display::ExportContext context{session, m_root, m_setup, m_definition, m_params, info};
        Display::checkFontUsage(context);
    };
    EXPECT_NO_THROW(check());
    // The check also marks the definitions it finds in use. The second one is reached only through
    // the group member.
    EXPECT_EQ(Display::exportitems::u8Or(definition, VID_ITEM_IN_USE, 0), 1);
    EXPECT_EQ(Display::exportitems::u8Or(memberDefinition, VID_ITEM_IN_USE, 0), 1);

    struct Case
    {
        const char* what;
        // Values other than 1 count as set too: 2 followed by 0 is judged by the 2, and 0xFF must
        // not be lost as a negative number.
        std::vector<std::uint8_t> flag;
    } cases[] = {{"one", {1}}, {"two bytes", {2, 0}}, {"high", {0xFF}}};
    for (const Case& c : cases) {
        const OB5_Item bad = flagged("Bad", "Unknown", c.flag);
        // Puts an unflagged gauge after the bad one, so the bad one is found in the middle of the
        // page and not just at its end.
        flagged("bitmap last", "Unknown", {});
        try {
            check();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message().toUtf8(), "Invalid embedded font reference 'Unknown' on gauge 'Bad' on Screen: Race")
                << c.what;
        }
        // Only the bad gauge has to go before the next case; the bitmap gauges that pile up pass
        // the check.
        OB5_deleteItem(bad);
    }
}
