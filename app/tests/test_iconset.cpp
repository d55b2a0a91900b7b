// The program's own icon set: the table of names, the embedded drawings in both themes, every
// name found through the icon look-ups as start-up files them, and a sheet of every icon as
// the look-ups draw it, for a person to look at.
#include "app_iconset.h"

#include "cache/kelm_pngfile.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using kelm::gui::wx::Icon;
using kelm::gui::wx::SvgDocument;

namespace {

// Put in front of a light name to give its dark counterpart: "cog.svg" pairs with "dark-cog.svg".
// The look-up collection uses the same prefix on icon names, as in "dark-cog.png".
constexpr std::string_view DarkPrefix = "dark-";
// Edge lengths in pixels. The sheet's cell layout is measured for these three with 32 as the
// tallest, so a larger size needs new cell numbers there.
constexpr int Sizes[] = {16, 24, 32};

// Takes the length from the span, so the bytes need no closing NUL.
std::string textOf(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Straight-alpha RGBA pixels of a drawing fitted into size × size, over transparency.
std::vector<std::uint8_t> render(std::span<const std::uint8_t> bytes, int size)
{
    SvgDocument document;
    document.load(textOf(bytes));
    // Zero bytes are fully transparent pixels. What the drawing does not touch keeps alpha 0,
    // which inkedPixels depends on. The cast comes first so that the whole product is worked out
    // in size_t.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
    document.draw(pixels.data(), size, size, size * 4, SvgDocument::PixelLayout::Rgba32,
                  {0.0, 0.0, double(size), double(size)});
    return pixels;
}

// Any alpha above 0 counts, so the faint edge pixels of a smoothed stroke are included.
int inkedPixels(const std::vector<std::uint8_t>& pixels)
{
    int count = 0;
    // Byte 3 of each four is the alpha.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        count += pixels[i] != 0 ? 1 : 0;
    return count;
}

// Alpha-weighted mean of red + green + blue over the drawn pixels.
double meanBrightness(const std::vector<std::uint8_t>& pixels)
{
    double sum = 0.0;
    double weight = 0.0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Alpha as a weight from 0 to 1: a transparent pixel adds nothing to either sum, so the
        // empty ground does not pull the mean towards black.
        const double a = pixels[i + 3] / 255.0;
        sum += a * (pixels[i] + pixels[i + 1] + pixels[i + 2]);
        weight += a;
    }
    // A drawing without ink has weight 0 and gives 0.0 instead of dividing by zero.
    return weight > 0.0 ? sum / weight : 0.0;
}

// Packs a pixel as 0xRRGGBB without its alpha, the form in which the theme ink constants are
// compared.
std::uint32_t rgbAt(const std::vector<std::uint8_t>& pixels, int size, int x, int y)
{
    // For size 24 the pixel (12, 12) starts at byte (12 * 24 + 12) * 4 = 1200.
    const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
    return (std::uint32_t(pixels[i]) << 16) | (std::uint32_t(pixels[i + 1]) << 8) | pixels[i + 2];
}

// The one drawing that is meant to have no ink, in both its forms. The rendering tests expect
// exactly 0 inked pixels for it and a minimum for the others.
bool isBlank(std::string_view file) { return file == "empty.svg" || file == "dark-empty.svg"; }

} // namespace

// Checks the table in both directions: from each name to its two drawings, then from each drawing
// back to a name.
TEST(ProgramIconSet, EveryNameHasALightAndADarkDrawing)
{
    const std::span<const app::ProgramIcon> icons = app::programIcons();
    ASSERT_FALSE(icons.empty());
    // Light file names only. Names that share a drawing fall together here, and the views point
    // into the table's own text.
    std::set<std::string_view> referenced;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const app::ProgramIcon& icon = icons[i];
        SCOPED_TRACE(std::string(icon.name));
        EXPECT_TRUE(icon.name.ends_with(".png") || icon.name.ends_with(".svg"));
        EXPECT_FALSE(icon.name.starts_with(DarkPrefix)) << "dark counterparts are drawings, not names";
        if (i > 0) {
            // Strictly less, so a repeated name fails just as a misplaced one does.
            EXPECT_LT(icons[i - 1].name, icon.name) << "names sorted and listed once";
        }
        EXPECT_FALSE(app::iconFileBytes(icon.file).empty());
        EXPECT_FALSE(app::iconFileBytes(std::string(DarkPrefix) + std::string(icon.file)).empty());
        // Compares addresses: the look-up has to return this very entry of the table, not another
        // one with equal contents.
        EXPECT_EQ(app::findProgramIcon(icon.name), &icon);
        referenced.insert(icon.file);
    }
    // No drawing is left over that no name asks for.
    for (const app::IconResource& resource : app::iconResources()) {
        // Dark drawings are judged by their light name, because only light files are gathered
        // above: "dark-cog.svg" is looked for as "cog.svg".
        std::string_view light = resource.file;
        if (light.starts_with(DarkPrefix))
            light.remove_prefix(DarkPrefix.size());
        EXPECT_TRUE(referenced.contains(light)) << resource.file;
    }
}

TEST(ProgramIconSet, LooksUpNamesOfEveryKind)
{
    // Sized variants and the gauge kinds' SVG and PNG names share one drawing; the standard
    // actions name the desktop's art; names that are not icon names find nothing.
    struct Case
    {
        std::string_view name;
        std::string_view file;  // empty: no entry
        std::string_view artId;
    } cases[] = {
        {"cog.png", "cog.svg", ""},
        {"cog.48x48.png", "cog.svg", ""},
        {"gauge-arc.svg", "gauge-arc.svg", ""},
        {"gauge-arc.16x16.png", "gauge-arc.svg", ""},
        {"dock_left_hover.png", "dock_left_hover.svg", ""},
        {"calculate.png", "calculate.svg", ""},
        {"folder-open.png", "folder-open.svg", "wxART_FILE_OPEN"},
        {"undo.png", "undo.svg", "wxART_UNDO"},
        {"search.png", "search.svg", "wxART_FIND"},
        {"help.png", "help.svg", "wxART_HELP"},
        {"dark-cog.png", "", ""},
        {"cog_png", "", ""},
        {"cog.svg", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const app::ProgramIcon* icon = app::findProgramIcon(c.name);
        // An empty file marks a name that must not be found. The loop moves on here because there
        // is no entry to read from.
        if (c.file.empty()) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        // Has to stop the test on null, since the next lines read through the pointer.
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->file, c.file);
        EXPECT_EQ(icon->artId, c.artId);
    }
    // This look-up takes drawing file names, not icon names: "cog.png" is in the name table, but
    // its drawing is "cog.svg".
    EXPECT_TRUE(app::iconFileBytes("cog.png").empty());
    EXPECT_TRUE(app::iconFileBytes("icons.csv").empty()) << "the table is not a drawing";
    EXPECT_TRUE(app::iconFileBytes("missing.svg").empty());
}

// The records lie in the order light, dark, light, dark, and the brightness test below steps
// through them in the same pairs.
TEST(ProgramIconSet, ResourceRecordsPairEachDrawingWithItsDarkCounterpart)
{
    const std::span<const app::IconResource> resources = app::iconResources();
    ASSERT_FALSE(resources.empty());
    // An odd count would make the loop read one record past the end, so the test stops here first.
    ASSERT_EQ(resources.size() % 2, 0u);
    for (std::size_t i = 0; i < resources.size(); i += 2) {
        const app::IconResource& light = resources[i];
        const app::IconResource& dark = resources[i + 1];
        SCOPED_TRACE(std::string(light.file));
        EXPECT_EQ(light.kind, "svg");
        EXPECT_EQ(dark.kind, "svg");
        EXPECT_EQ(light.scale, 100);
        EXPECT_EQ(dark.scale, 100);
        EXPECT_EQ(std::string(dark.file), std::string(DarkPrefix) + std::string(light.file));
        // Equal addresses show that the record and the file look-up give out the same embedded
        // bytes rather than two copies.
        EXPECT_EQ(light.bytes.data(), app::iconFileBytes(light.file).data());
        EXPECT_EQ(dark.bytes.data(), app::iconFileBytes(dark.file).data());
        // The reader knows no currentColor: every use of it was given a theme's ink.
        EXPECT_EQ(textOf(light.bytes).find("currentColor"), std::string::npos);
        EXPECT_EQ(textOf(dark.bytes).find("currentColor"), std::string::npos);
    }
}

TEST(ProgramIconSet, EveryDrawingRendersAtEachSizeInBothThemes)
{
    for (const app::IconResource& resource : app::iconResources()) {
        SCOPED_TRACE(std::string(resource.file));
        SvgDocument document;
        // Stops at a drawing that does not load, because render loads the same text again with
        // nothing to catch an exception.
        ASSERT_NO_THROW(document.load(textOf(resource.bytes)));
        EXPECT_EQ(document.extent(), (kelm::gui::wx::SvgRect{0.0, 0.0, 24.0, 24.0})) << "one 24-unit grid";
        for (const int size : Sizes) {
            const std::vector<std::uint8_t> pixels = render(resource.bytes, size);
            // More than size pixels is more than one full row's worth: at 16 at least 17 must be
            // inked, so a stray dot does not pass as an icon.
            if (isBlank(resource.file))
                EXPECT_EQ(inkedPixels(pixels), 0) << size;
            else
                EXPECT_GT(inkedPixels(pixels), size) << size;
        }
    }
}

TEST(ProgramIconSet, DarkCounterpartsDrawInTheDarkThemesInk)
{
    // A plain ink stroke through the centre shows each theme's ink exactly.
    const std::vector<std::uint8_t> light = render(app::iconFileBytes("minus.svg"), 24);
    const std::vector<std::uint8_t> dark = render(app::iconFileBytes("dark-minus.svg"), 24);
    // The drawings use a 24-unit grid, so at 24 pixels one unit is one pixel and (12, 12) lies at
    // the centre.
    EXPECT_EQ(rgbAt(light, 24, 12, 12), app::LightIconInk);
    EXPECT_EQ(rgbAt(dark, 24, 12, 12), app::DarkIconInk);
    // Full alpha proves that the sampled pixel is solid stroke and not a smoothed edge.
    EXPECT_EQ(light[(12 * 24 + 12) * 4 + 3], 255);

    // Every drawing with ink is brighter in its dark form (drawings all in accent colours are
    // the same in both).
    const std::span<const app::IconResource> resources = app::iconResources();
    // Counts the pairs really compared, so that the loop cannot pass by skipping nearly all of
    // them.
    int tinted = 0;
    for (std::size_t i = 0; i + 1 < resources.size(); i += 2) {
        SCOPED_TRACE(std::string(resources[i].file));
        // Equal texts mean that nothing in the drawing depends on the theme, so neither form could
        // be brighter.
        if (isBlank(resources[i].file) || textOf(resources[i].bytes) == textOf(resources[i + 1].bytes))
            continue;
        ++tinted;
        EXPECT_GT(meanBrightness(render(resources[i + 1].bytes, 24)), meanBrightness(render(resources[i].bytes, 24)));
    }
    // A quarter of the records is half of the pairs: 100 records make 50 pairs, of which at least
    // 26 must differ between the themes.
    EXPECT_GT(tinted, static_cast<int>(resources.size() / 4)) << "most drawings follow the theme";
}

namespace {

// The App of the test run with the program's icons filed, as start-up files them, and its
// theme put back afterwards.
class ProgramIconLookUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The collection belongs to the one App that the tests share, so it is emptied before
        // filing and entries from elsewhere cannot answer a look-up.
        collection().clear();
        app::addProgramIcons(collection());
    }
    void TearDown() override
    {
        // Theme 0 is the light one. Both the theme and the collection outlive the test, so a test
        // may switch themes without putting them back itself.
        testsupport::testApp().setTheme(0);
        collection().clear();
    }
    static kelm::gui::wx::ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }
};

using LookUp = Icon (*)(const std::string&);

// Pairs a look-up function with the text that names it in failure messages.
struct NamedLookUp
{
    const char* name;
    LookUp lookUp;
};

// Both functions have the same signature, so one test body can run the whole table through each.
const NamedLookUp LookUps[] = {{"findIcon", &kelm::gui::wx::findIcon}, {"findThemedIcon", &kelm::gui::wx::findThemedIcon}};

// The source's bitmap at the scale that makes it size pixels wide.
wxBitmap bitmapOfWidth(const Icon& icon, int size)
{
    // The width at scale 100 gives the percentage to ask for: a 16-pixel icon wanted at 24 needs
    // 24 * 100 / 16 = 150. The division drops the remainder, so a 48-pixel icon wanted at 16 is
    // asked for at 33.
    const int width = icon.source()->bitmap(100).GetWidth();
    // A width of 0 gives an invalid bitmap instead of a division by zero, which callers can detect
    // with IsOk().
    return width > 0 ? icon.source()->bitmap(size * 100 / width) : wxBitmap();
}

int inkedPixels(const wxImage& image)
{
    // An image without an alpha plane is opaque throughout, so all its pixels count as inked.
    if (!image.HasAlpha())
        return image.GetWidth() * image.GetHeight();
    int count = 0;
    // wxImage keeps alpha in a plane of its own with one byte per pixel, hence no step of four as
    // in the overload for raw pixels.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        count += image.GetAlpha()[i] != 0 ? 1 : 0;
    return count;
}

} // namespace

TEST_F(ProgramIconLookUp, StartUpFilesEveryNameAndItsDarkCounterpartAsViews)
{
    for (const app::ProgramIcon& icon : app::programIcons()) {
        SCOPED_TRACE(std::string(icon.name));
        const std::string name(icon.name);
        const auto* light = collection().find("svg", name, 100);
        // The dark entry is filed under the prefixed icon name, "dark-cog.png", although its
        // drawing is the file "dark-cog.svg".
        const auto* dark = collection().find("svg", std::string(DarkPrefix) + name, 100);
        ASSERT_NE(light, nullptr);
        ASSERT_NE(dark, nullptr);
        // The same address means that the entry views the embedded bytes and holds no copy of
        // them.
        EXPECT_EQ(light->bytes.data(), app::iconFileBytes(icon.file).data());
        EXPECT_EQ(dark->bytes.data(), app::iconFileBytes(std::string(DarkPrefix) + std::string(icon.file)).data());
        EXPECT_EQ(collection().find("png", name), nullptr) << "no PNG is made at start-up";
    }
}

TEST_F(ProgramIconLookUp, EveryNameDrawsAtEachSizeInBothThemes)
{
    for (const int theme : {0, 1}) {
        // Set before the look-ups below, so that each icon is both found and drawn under this
        // theme.
        testsupport::testApp().setTheme(theme);
        for (const NamedLookUp& lookUp : LookUps) {
            for (const app::ProgramIcon& entry : app::programIcons()) {
                SCOPED_TRACE(testing::Message() << entry.name << " through " << lookUp.name << " in theme " << theme);
                const Icon icon = lookUp.lookUp(std::string(entry.name));
                ASSERT_FALSE(icon.isEmpty());
                // The source keeps the name that was asked for, in the dark theme too, where no
                // prefix may show.
                EXPECT_EQ(icon.source()->resourceName(), kelm::String::fromUtf8(std::string(entry.name).c_str()));
                for (const int size : Sizes) {
                    const wxBitmap bitmap = bitmapOfWidth(icon, size);
                    // Stops on an invalid bitmap, which could not be measured or converted below.
                    ASSERT_TRUE(bitmap.IsOk()) << size;
                    EXPECT_EQ(bitmap.GetSize(), wxSize(size, size));
                    const int inked = inkedPixels(bitmap.ConvertToImage());
                    if (isBlank(entry.file))
                        EXPECT_EQ(inked, 0) << size;
                    else
                        EXPECT_GT(inked, size) << size;
                }
            }
        }
    }
}

TEST_F(ProgramIconLookUp, SizedNamesDrawAtTheirSizeAndThemesTakeTheirInk)
{
    const struct
    {
        const char* name;
        int theme;
        // The width in pixels at scale 100: 16 for a plain name, or the size written in the name,
        // as 48 for "cog.48x48.png".
        int widthAt100;
        std::uint32_t centre;  // 0: not checked
    } cases[] = {
        {"minus.png", 0, 16, app::LightIconInk},
        {"minus.png", 1, 16, app::DarkIconInk},
        {"cog.48x48.png", 0, 48, 0},
        {"gauge-arc.16x16.png", 1, 16, 0},
        {"gauge-arc.svg", 0, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in theme " << c.theme);
        testsupport::testApp().setTheme(c.theme);
        const Icon icon = kelm::gui::wx::findIcon(c.name);
        ASSERT_FALSE(icon.isEmpty());
        // Scale 200 must double the edge, so "cog.48x48.png" comes out at 96 pixels.
        const wxBitmap bitmap = icon.source()->bitmap(200);
        EXPECT_EQ(bitmap.GetSize(), wxSize(2 * c.widthAt100, 2 * c.widthAt100));
        if (c.centre == 0)
            continue;
        const wxImage image = bitmap.ConvertToImage();
        // The plain 16-pixel icon is 32 wide here, so m is 16 and the sample falls on the minus
        // sign's stroke.
        const int m = image.GetWidth() / 2;
        EXPECT_EQ((std::uint32_t(image.GetRed(m, m)) << 16) | (std::uint32_t(image.GetGreen(m, m)) << 8) | image.GetBlue(m, m),
                  c.centre);
    }
}

namespace {

// Blends the image's straight-alpha pixels over the sheet at (x, y).
void blendInto(wxImage& sheet, const wxImage& image, int x, int y)
{
    for (int row = 0; row < image.GetHeight(); ++row)
        for (int col = 0; col < image.GetWidth(); ++col) {
            // Without an alpha plane the image covers the sheet completely.
            const int a = image.HasAlpha() ? image.GetAlpha(col, row) : 255;
            // Weighs the two colours by alpha in whole numbers: 200 over 100 at alpha 51 gives
            // (200 * 51 + 100 * 204) / 255 = 120. Alpha 0 leaves the sheet as it is and 255
            // replaces it.
            const auto mix = [&](unsigned char over, unsigned char under) {
                return static_cast<unsigned char>((over * a + under * (255 - a)) / 255);
            };
            sheet.SetRGB(x + col, y + row, mix(image.GetRed(col, row), sheet.GetRed(x + col, y + row)),
                         mix(image.GetGreen(col, row), sheet.GetGreen(x + col, y + row)),
                         mix(image.GetBlue(col, row), sheet.GetBlue(x + col, y + row)));
        }
}

} // namespace

TEST_F(ProgramIconLookUp, WritesASheetOfAllIcons)
{
    // Each cell: the name looked up in the light theme at 16, 24 and 32 px over a light
    // ground, in the dark theme below over a dark ground, and the name.
    constexpr int CellWidth = 150;
    // Two bands of 38 and a name strip of 20. A band holds the 32-pixel icon with 3 pixels above
    // and below it.
    constexpr int CellHeight = 96;
    constexpr int Columns = 10;
    const std::span<const app::ProgramIcon> icons = app::programIcons();
    const int count = static_cast<int>(icons.size());
    // Rounds up, so a part-filled last row still gets its space: 25 icons take (25 + 9) / 10 = 3
    // rows.
    const int rows = (count + Columns - 1) / Columns;
    wxImage sheet(CellWidth * Columns, CellHeight * rows);
    // The theme is the outer loop, so it is switched only twice and not for each cell.
    for (int theme = 0; theme < 2; ++theme) {
        testsupport::testApp().setTheme(theme);
        for (int cell = 0; cell < count; ++cell) {
            const int x0 = (cell % Columns) * CellWidth;
            const int y0 = (cell / Columns) * CellHeight + 38 * theme;
            const unsigned char ground = theme == 0 ? 0xf4 : 0x2b;
            sheet.SetRGB(wxRect(x0, y0, CellWidth, 38), ground, ground, ground);
            // The name strip is painted once, in the dark pass. y0 already includes the first band
            // then, so the strip starts 76 pixels into the cell.
            if (theme == 1)
                sheet.SetRGB(wxRect(x0, y0 + 38, CellWidth, 20), 0xff, 0xff, 0xff);
            const Icon icon = kelm::gui::wx::findIcon(std::string(icons[cell].name));
            ASSERT_FALSE(icon.isEmpty()) << icons[cell].name;
            int x = x0 + 6;
            for (const int size : Sizes) {
                // Centres the smaller sizes on the 32-pixel one: the tops lie 11, 7 and 3 pixels
                // into the band. The left edges are 6, 28 and 58, so a row ends at 90 of the
                // cell's 150 pixels.
                blendInto(sheet, bitmapOfWidth(icon, size).ConvertToImage(), x, y0 + 3 + (32 - size) / 2);
                x += size + 6;
            }
        }
    }
    wxBitmap bitmap(sheet, 24);
    {
        // The block ends the device context before the bitmap is converted below, because a bitmap
        // should not be read while it is still selected into one.
        wxMemoryDC dc(bitmap);
        dc.SetFont(wxFont(wxFontInfo(7)));
        dc.SetTextForeground(*wxBLACK);
        for (int cell = 0; cell < count; ++cell) {
            std::string_view name = icons[cell].name;
            // Only ".png" is cut off, so a name ending in ".svg" stays distinct from its PNG
            // namesake on the sheet.
            if (name.ends_with(".png"))
                name.remove_suffix(4);
            // Passes the length along, as a view's text need not end in a NUL.
            dc.DrawText(wxString::FromUTF8(name.data(), name.size()), (cell % Columns) * CellWidth + 3,
                        (cell / Columns) * CellHeight + 78);
        }
    }
    const std::filesystem::path folder = testsupport::screenshotFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "program_icons.png";
    kelm::EnsurePngHandler();
    ASSERT_TRUE(kelm::SavePngImage(bitmap.ConvertToImage(), kelm::String::fromUtf8(file.string().c_str())));
    EXPECT_TRUE(std::filesystem::exists(file));
}
