// A font sized to fit a height in pixels, for text fields whose line height is given.
#pragma once

#include "base/kelm_string.h"

#include <wx/font.h>

#include <functional>

class wxDC;

namespace kelm::gui::wx {

// The lowest point size fitting stops at.
inline constexpr int MinFitPointSize = 4;
// A device that reports no resolution is taken to have the screen's usual one.
inline constexpr int DefaultFitDpi = 96;

// The pixel height of the caller's sample text drawn in font.
using FontHeightMeasure = std::function<int(const wxFont& font)>;

// A copy of font: from height x 72 / verticalDpi + 3 points (integer arithmetic), one point
// less at a time, each size measured, until the height measured is above 0 and at most
// height, or the size is MinFitPointSize or less. The first size measured is one below the
// start. A negative height counts as 0; an invalid font comes back as it is.
wxFont fitFontToHeight(const wxFont& font, int height, int verticalDpi, const FontHeightMeasure& measure);
// With dc's vertical resolution, measuring sample in each size on dc.
wxFont fitFontToHeight(wxDC& dc, const wxFont& font, int height, const String& sample);

} // namespace kelm::gui::wx
