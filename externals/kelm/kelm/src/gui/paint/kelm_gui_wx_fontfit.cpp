#include "gui/paint/kelm_gui_wx_fontfit.h"

#include <wx/dc.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kelm::gui::wx {

namespace {

constexpr int PointsPerInch = 72;
// Fitting starts this many points above the height's own size, since a font's line is taller
// than its point size.
constexpr int StartPointsAbove = 3;

} // namespace

wxFont fitFontToHeight(const wxFont& font, int height, int verticalDpi, const FontHeightMeasure& measure)
{
    if (!font.IsOk())
        return font;
    height = std::max(height, 0);
    const std::int64_t dpi = verticalDpi > 0 ? verticalDpi : DefaultFitDpi;
    const std::int64_t start = std::int64_t{height} * PointsPerInch / dpi + StartPointsAbove;
    int size = static_cast<int>(std::min<std::int64_t>(start, INT_MAX));
    wxFont fitted(font);
    int measured = 0;
    do {
        --size;
        fitted.SetPointSize(size);
        measured = measure(fitted);
    } while (size > MinFitPointSize && !(measured > 0 && measured <= height));
    return fitted;
}

wxFont fitFontToHeight(wxDC& dc, const wxFont& font, int height, const String& sample)
{
    return fitFontToHeight(font, height, dc.GetPPI().y, [&](const wxFont& candidate) {
        wxCoord width = 0;
        wxCoord textHeight = 0;
        dc.GetTextExtent(sample, &width, &textHeight, nullptr, nullptr, &candidate);
        return static_cast<int>(textHeight);
    });
}

} // namespace kelm::gui::wx
