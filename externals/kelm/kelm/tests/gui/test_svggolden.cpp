// Golden images of the SVG renderer: small documents beside the tests, each drawn at two
// sizes and compared with the PNG drawn when the fixture was made and checked by eye.
// A failed comparison leaves the actual and the expected image in the screenshot folder.

#include "cache/kelm_pngfile.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "system/kelm_path.h"
#include "testsupport.h"

#include "test_svgsupport.h"

#include <wx/image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using kelm::gui::wx::SvgDocument;
using testsvg::Pixels;

namespace {

const std::filesystem::path Fixtures = std::filesystem::path(KELM_GUI_TEST_FIXTURES) / "svg";

// Channel values may differ this much from the fixture.
constexpr int Tolerance = 2;

wxImage toImage(const Pixels& pixels)
{
    wxImage image(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    image.InitAlpha();
    for (unsigned y = 0; y < pixels.height; ++y)
        for (unsigned x = 0; x < pixels.width; ++x) {
            const testsvg::Pixel p = pixels.at(x, y);
            image.SetRGB(int(x), int(y), p[0], p[1], p[2]);
            image.SetAlpha(int(x), int(y), p[3]);
        }
    return image;
}

// The first pixel that differs by more than the tolerance, as text; empty when none does.
std::string difference(const Pixels& actual, const wxImage& expected)
{
    if (!expected.IsOk())
        return "no fixture";
    if (expected.GetWidth() != int(actual.width) || expected.GetHeight() != int(actual.height))
        return "fixture of another size";
    for (unsigned y = 0; y < actual.height; ++y)
        for (unsigned x = 0; x < actual.width; ++x) {
            const testsvg::Pixel p = actual.at(x, y);
            const int want[4] = {expected.GetRed(int(x), int(y)), expected.GetGreen(int(x), int(y)),
                                 expected.GetBlue(int(x), int(y)),
                                 expected.HasAlpha() ? expected.GetAlpha(int(x), int(y)) : 255};
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(p[c]) - want[c]) > Tolerance)
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) +
                           ": " + std::to_string(p[c]) + " instead of " + std::to_string(want[c]);
        }
    return {};
}

class SvgGolden : public testing::TestWithParam<const char*>
{
};

TEST_P(SvgGolden, MatchesTheFixtureAtTwoSizes)
{
    kelm::EnsurePngHandler();
    const std::string name = GetParam();
    SvgDocument document;
    document.load(testsupport::readFile(Fixtures / (name + ".svg")));
    ASSERT_GT(document.renderer().path_count(), 0u) << name;
    for (unsigned size : {16u, 48u}) {
        Pixels pixels(size, size);
        testsvg::draw(document, pixels);
        const std::string file = name + "." + std::to_string(size) + ".png";
        const wxImage expected = kelm::LoadPngImage(kelm::pathFromFs(Fixtures / file));
        const std::string diff = difference(pixels, expected);
        if (diff.empty())
            continue;
        const std::filesystem::path folder = testsupport::screenshotFolder() / "svg";
        std::filesystem::create_directories(folder);
        kelm::SavePngImage(toImage(pixels), kelm::pathFromFs(folder / (name + "." + std::to_string(size) + ".actual.png")));
        if (expected.IsOk())
            kelm::SavePngImage(expected, kelm::pathFromFs(folder / file));
        ADD_FAILURE() << file << ": " << diff << " (images in " << folder.string() << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, SvgGolden,
                         testing::Values("path-fill-stroke", "rounded-rect", "circle", "linear-gradient",
                                         "radial-gradient", "group-transform", "stroke-scaled"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// Icons of the installed Adwaita theme, read as the designer reads the desktop's theme, each
// against our own render stored when it was made and checked against an independent SVG
// renderer: a path without a viewBox but with a size, smooth curves after lines, arc flags
// without separators, the opacity attribute and non-zero filling.
class SvgThemeIcon : public testing::TestWithParam<const char*>
{
};

TEST_P(SvgThemeIcon, MatchesItsReferenceAtTwoSizes)
{
    const std::filesystem::path icon = std::filesystem::path("/usr/share/icons/Adwaita/scalable") / GetParam();
    if (!std::filesystem::exists(icon))
        GTEST_SKIP() << icon << " is not installed";
    kelm::EnsurePngHandler();
    std::string name = icon.stem().string();
    SvgDocument document;
    ASSERT_NO_THROW(document.load(testsupport::readFile(icon))) << icon;
    for (unsigned size : {16u, 32u}) {
        Pixels pixels(size, size);
        testsvg::draw(document, pixels);
        const std::string file = name + "." + std::to_string(size) + ".png";
        const wxImage expected = kelm::LoadPngImage(kelm::pathFromFs(Fixtures / "theme" / file));
        const std::string diff = difference(pixels, expected);
        if (diff.empty())
            continue;
        const std::filesystem::path folder = testsupport::screenshotFolder() / "svg";
        std::filesystem::create_directories(folder);
        kelm::SavePngImage(toImage(pixels), kelm::pathFromFs(folder / (name + "." + std::to_string(size) + ".actual.png")));
        ADD_FAILURE() << file << ": " << diff << " (images in " << folder.string() << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Adwaita, SvgThemeIcon,
                         testing::Values("legacy/battery-full-charged-symbolic.svg",
                                         "legacy/preferences-system-details-symbolic.svg",
                                         "emotes/face-angel-symbolic.svg",
                                         "actions/edit-select-all-symbolic.svg"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
