// The program's own icon set: the table of names, the embedded drawings in both themes, and
// a sheet of every drawing for a person to look at.
#include "app_iconset.h"

#include "cache/kelm_pngfile.h"
#include "gui/kelm_gui_svgdocument.h"

#include "testsupport.h"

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

using kelm::gui::wx::SvgDocument;

namespace {

constexpr std::string_view DarkPrefix = "dark-";
constexpr int Sizes[] = {16, 24, 32};

std::string textOf(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Straight-alpha RGBA pixels of a drawing fitted into size × size, over transparency.
std::vector<std::uint8_t> render(std::span<const std::uint8_t> bytes, int size)
{
    SvgDocument document;
    document.load(textOf(bytes));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
    document.draw(pixels.data(), size, size, size * 4, SvgDocument::PixelLayout::Rgba32,
                  {0.0, 0.0, double(size), double(size)});
    return pixels;
}

int inkedPixels(const std::vector<std::uint8_t>& pixels)
{
    int count = 0;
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
        const double a = pixels[i + 3] / 255.0;
        sum += a * (pixels[i] + pixels[i + 1] + pixels[i + 2]);
        weight += a;
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

std::uint32_t rgbAt(const std::vector<std::uint8_t>& pixels, int size, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
    return (std::uint32_t(pixels[i]) << 16) | (std::uint32_t(pixels[i + 1]) << 8) | pixels[i + 2];
}

bool isBlank(std::string_view file) { return file == "empty.svg" || file == "dark-empty.svg"; }

} // namespace

TEST(ProgramIconSet, EveryNameHasALightAndADarkDrawing)
{
    const std::span<const app::ProgramIcon> icons = app::programIcons();
    ASSERT_FALSE(icons.empty());
    std::set<std::string_view> referenced;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const app::ProgramIcon& icon = icons[i];
        SCOPED_TRACE(std::string(icon.name));
        EXPECT_TRUE(icon.name.ends_with(".png") || icon.name.ends_with(".svg"));
        EXPECT_FALSE(icon.name.starts_with(DarkPrefix)) << "dark counterparts are drawings, not names";
        if (i > 0)
            EXPECT_LT(icons[i - 1].name, icon.name) << "names sorted and listed once";
        EXPECT_FALSE(app::iconFileBytes(icon.file).empty());
        EXPECT_FALSE(app::iconFileBytes(std::string(DarkPrefix) + std::string(icon.file)).empty());
        EXPECT_EQ(app::findProgramIcon(icon.name), &icon);
        referenced.insert(icon.file);
    }
    // No drawing is left over that no name asks for.
    for (const app::IconResource& resource : app::iconResources()) {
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
        if (c.file.empty()) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->file, c.file);
        EXPECT_EQ(icon->artId, c.artId);
    }
    EXPECT_TRUE(app::iconFileBytes("cog.png").empty());
    EXPECT_TRUE(app::iconFileBytes("icons.csv").empty()) << "the table is not a drawing";
    EXPECT_TRUE(app::iconFileBytes("missing.svg").empty());
}

TEST(ProgramIconSet, ResourceRecordsPairEachDrawingWithItsDarkCounterpart)
{
    const std::span<const app::IconResource> resources = app::iconResources();
    ASSERT_FALSE(resources.empty());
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
        ASSERT_NO_THROW(document.load(textOf(resource.bytes)));
        EXPECT_EQ(document.extent(), (kelm::gui::wx::SvgRect{0.0, 0.0, 24.0, 24.0})) << "one 24-unit grid";
        for (const int size : Sizes) {
            const std::vector<std::uint8_t> pixels = render(resource.bytes, size);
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
    EXPECT_EQ(rgbAt(light, 24, 12, 12), app::LightIconInk);
    EXPECT_EQ(rgbAt(dark, 24, 12, 12), app::DarkIconInk);
    EXPECT_EQ(light[(12 * 24 + 12) * 4 + 3], 255);

    // Every drawing with ink is brighter in its dark form (drawings all in accent colours are
    // the same in both).
    const std::span<const app::IconResource> resources = app::iconResources();
    int tinted = 0;
    for (std::size_t i = 0; i + 1 < resources.size(); i += 2) {
        SCOPED_TRACE(std::string(resources[i].file));
        if (isBlank(resources[i].file) || textOf(resources[i].bytes) == textOf(resources[i + 1].bytes))
            continue;
        ++tinted;
        EXPECT_GT(meanBrightness(render(resources[i + 1].bytes, 24)), meanBrightness(render(resources[i].bytes, 24)));
    }
    EXPECT_GT(tinted, static_cast<int>(resources.size() / 4)) << "most drawings follow the theme";
}

namespace {

// Blends straight-alpha RGBA pixels over the image at (x, y).
void blendInto(wxImage& image, const std::vector<std::uint8_t>& pixels, int size, int x, int y)
{
    unsigned char* rgb = image.GetData();
    const int width = image.GetWidth();
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(row) * size + col) * 4];
            unsigned char* q = &rgb[(static_cast<std::size_t>(y + row) * width + (x + col)) * 3];
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<unsigned char>((p[c] * p[3] + q[c] * (255 - p[3])) / 255);
        }
    }
}

} // namespace

TEST(ProgramIconSet, WritesASheetOfAllDrawings)
{
    // Each cell: the light drawing at 16, 24 and 32 px over a light ground, its dark
    // counterpart below over a dark ground, and the file's name.
    constexpr int CellWidth = 112;
    constexpr int CellHeight = 96;
    constexpr int Columns = 12;
    const std::span<const app::IconResource> resources = app::iconResources();
    const int count = static_cast<int>(resources.size() / 2);
    const int rows = (count + Columns - 1) / Columns;
    wxImage sheet(CellWidth * Columns, CellHeight * rows);
    for (int cell = 0; cell < count; ++cell) {
        const int x0 = (cell % Columns) * CellWidth;
        const int y0 = (cell / Columns) * CellHeight;
        sheet.SetRGB(wxRect(x0, y0, CellWidth, 38), 0xf4, 0xf4, 0xf4);
        sheet.SetRGB(wxRect(x0, y0 + 38, CellWidth, 38), 0x2b, 0x2b, 0x2b);
        sheet.SetRGB(wxRect(x0, y0 + 76, CellWidth, 20), 0xff, 0xff, 0xff);
        int x = x0 + 6;
        for (const int size : Sizes) {
            blendInto(sheet, render(resources[cell * 2].bytes, size), size, x, y0 + 3 + (32 - size) / 2);
            blendInto(sheet, render(resources[cell * 2 + 1].bytes, size), size, x, y0 + 41 + (32 - size) / 2);
            x += size + 6;
        }
    }
    wxBitmap bitmap(sheet, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetFont(wxFont(wxFontInfo(7)));
        dc.SetTextForeground(*wxBLACK);
        for (int cell = 0; cell < count; ++cell) {
            std::string_view file = resources[cell * 2].file;
            file.remove_suffix(4);
            dc.DrawText(wxString::FromUTF8(file.data(), file.size()), (cell % Columns) * CellWidth + 3,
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
