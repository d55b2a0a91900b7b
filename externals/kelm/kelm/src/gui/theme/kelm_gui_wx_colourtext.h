// The text forms of colours and SmartColours, blends, and the conversions between the colour
// types of the toolkit, the item models and ours.
#pragma once

#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_model.h"

#include <wx/colour.h>

namespace kelm::gui::wx {

// "#RRGGBB" at alpha 255, else "#AARRGGBB", upper case.
String colourToText(const Rgba& colour);
// "255, 128, 0" at alpha 255, else "255, 128, 0, 128".
String colourToDecimalText(const Rgba& colour);

// A default SmartColour after SmartColour::parse of text.
SmartColour parseSmartColour(const String& text);

// Makes colour follow the system source of that name (System group); any other name leaves
// it as it was. Either way the colour's source and value then become its default
// (SmartColour::resync). True when it was set.
bool setSmartColourFromSystemName(SmartColour& colour, const String& name);
// A text starting with "#": the fixed colour ParseHashColour reads into opaque black ("#RRGGBB"
// opaque, "#AARRGGBB" with its alpha, an unreadable text black). Any other text: a source of
// the Named group to follow, an unknown name leaving colour as it was. Then resync, as above.
// True unless the name was unknown.
bool setSmartColourFromText(SmartColour& colour, const String& text);

// trunc((to - from) * amount + from), kept within a byte; from when that is not a number.
unsigned char blendByte(double from, double to, double amount);
// Red, green and blue blended t of the way from a to b; alpha 255.
wxColour BlendColour(const wxColour& a, const wxColour& b, double t);
// From ButtonFace (system colour 15) towards the system colour of index.
wxColour systemColourBlend(int index, double t);

// The contrast ratio of two opaque colours, 1 to 21, from their relative luminances (sRGB).
double contrastRatio(const wxColour& a, const wxColour& b);
// The contrast an accent colour in text (a link, a title) keeps on a dark background: the
// least the common guidelines ask of large text and of a control's parts.
inline constexpr double MinimumAccentContrast = 3.0;
// Text in an accent colour on background: on a dark background (one white stands out from
// more than black) ink blended toward white by the least tenth that gives the contrast, so
// a selection blue stays a blue; ink itself where it already stands out, and on every light
// background, for which the desktops make their accent colours.
wxColour readableOn(const wxColour& ink, const wxColour& background, double contrast = MinimumAccentContrast);

// Hue in degrees [0, 360), saturation and value in [0, 1].
struct Hsv
{
    double hue = 0;
    double saturation = 0;
    double value = 0;
};
// The standard conversions; red, green and blue are truncated to bytes (after a guard of
// 1e-9 against a product such as 0.8 × 240 landing just below its whole number), and a
// saturation of 0 gives grey.
Hsv rgbToHsv(const wxColour& colour);
wxColour hsvToRgb(const Hsv& hsv, unsigned char alpha = 255);

Rgba colourToRgba(const wxColour& colour);
wxColour rgbaToColour(const Rgba& colour);
ModelColour rgbaToModelColour(const Rgba& colour);
Rgba modelColourToRgba(const ModelColour& colour);

} // namespace kelm::gui::wx
