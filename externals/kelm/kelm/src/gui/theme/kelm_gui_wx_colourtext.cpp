/*
 * Turns colours into text and back, and does the arithmetic on them. Text that starts with "#" or
 * holds a comma is read as a fixed colour; other text is looked up among the colour groups and
 * yields a source to follow. Blends go through blendByte, which keeps each channel within a byte,
 * and readableOn uses them together with the contrast ratio to lighten ink. The remaining
 * functions convert between RGB and HSV and between the colour types.
 */
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "text/kelm_colourtext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelm::gui::wx {

namespace {

// Empty parts are dropped: "Named//Red" gives Named and Red, and "/" gives nothing.
std::vector<String> nonEmptyParts(const String& text, wchar_t separator)
{
    std::vector<String> parts;
    const std::wstring& units = text.ToStdWstring();
    std::size_t start = 0;
    while (start <= units.size()) {
        std::size_t end = units.find(separator, start);
        if (end == std::wstring::npos)
            end = units.size();
        if (end > start)
            parts.emplace_back(units.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

// Sets this colour from text and tells whether that worked. On failure it takes the source and
// value of a default SmartColour, while its own default pair stays. A source that depends on this
// colour is refused by setSource with an exception.
bool SmartColour::parse(const String& text)
{
    if (text.startsWith(L"#") || text.find(L',') != String::npos) {
        unsigned char bytes[4] = {OpaqueBlack.red, OpaqueBlack.green, OpaqueBlack.blue, OpaqueBlack.alpha};
        if (ParseColour(text, bytes)) {
            setFixedColour(Rgba{bytes[0], bytes[1], bytes[2], bytes[3]});
            return true;
        }
    } else if (const std::vector<String> parts = nonEmptyParts(text, L'/'); !parts.empty()) {
        IColourSource* found = nullptr;
        // Two parts name a group and a source in it, as in Named/Red, and no other group is tried.
        // With any other number of parts the whole text, slashes included, is looked up in each
        // group in turn, and the first match wins.
        if (parts.size() == 2) {
            if (const ColourGroup* group = colourGroupAt(findColourGroup(parts[0])))
                found = group->findSource(parts[1]);
        } else {
            for (int i = 0; i < colourGroupCount() && found == nullptr; ++i)
                found = colourGroupAt(i)->findSource(text);
        }
        if (found != nullptr) {
            setSource(found);
            return true;
        }
    }
    assign(SmartColour());
    return false;
}

String colourToText(const Rgba& colour)
{
    // Passed as red, green, blue, alpha, though the text puts alpha first: 255, 128, 0, 128
    // becomes #80FF8000.
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    return FormatHashColour(bytes);
}

String colourToDecimalText(const Rgba& colour)
{
    if (colour.alpha == 255)
        return String(L"%1, %2, %3").arg(int(colour.red)).arg(int(colour.green)).arg(int(colour.blue));
    return String(L"%1, %2, %3, %4")
        .arg(int(colour.red))
        .arg(int(colour.green))
        .arg(int(colour.blue))
        .arg(int(colour.alpha));
}

SmartColour parseSmartColour(const String& text)
{
    SmartColour colour;
    colour.parse(text);
    return colour;
}

bool setSmartColourFromSystemName(SmartColour& colour, const String& name)
{
    IColourSource* source = systemColourGroup().findSource(name);
    if (source != nullptr)
        colour.setSource(source);
    colour.resync();
    return source != nullptr;
}

bool setSmartColourFromText(SmartColour& colour, const String& text)
{
    bool set = true;
    if (text.startsWith(L"#")) {
        // What the pairs do not give stays opaque black: a malformed text is black, not ignored.
        std::uint8_t bytes[4] = {OpaqueBlack.red, OpaqueBlack.green, OpaqueBlack.blue, OpaqueBlack.alpha};
        ParseHashColour(text, bytes);
        colour.setFixedColour(Rgba{bytes[0], bytes[1], bytes[2], bytes[3]});
    } else if (IColourSource* source = staticColourGroup().findSource(text)) {
        colour.setSource(source);
    } else {
        set = false;
    }
    colour.resync();
    return set;
}

unsigned char blendByte(double from, double to, double amount)
{
    // From 10 to 20 by 0.55 gives 15.5, so 15. The amount may lie outside 0 to 1: from 100 to 200
    // by 2 gives 300, so 255. The range tests come before the cast because converting a double
    // that does not fit a byte is undefined.
    const double mixed = std::trunc((to - from) * amount + from);
    if (std::isnan(mixed))
        return static_cast<unsigned char>(from);
    if (mixed <= 0)
        return 0;
    if (mixed >= 255)
        return 255;
    return static_cast<unsigned char>(mixed);
}

wxColour BlendColour(const wxColour& a, const wxColour& b, double t)
{
    return wxColour(blendByte(a.Red(), b.Red(), t), blendByte(a.Green(), b.Green(), t), blendByte(a.Blue(), b.Blue(), t),
                    255);
}

namespace {

double relativeLuminance(const wxColour& colour)
{
    const auto linear = [](unsigned char byte) {
        const double c = byte / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

} // namespace

double contrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour readableOn(const wxColour& ink, const wxColour& background, double contrast)
{
    const wxColour opaque(ink.Red(), ink.Green(), ink.Blue());
    // True for a background luminance below about 0.179. White then has a contrast above 4.5, so
    // the default minimum can be reached.
    const bool dark = contrastRatio(*wxWHITE, background) > contrastRatio(*wxBLACK, background);
    if (!dark || contrastRatio(opaque, background) >= contrast)
        return opaque;
    for (int tenths = 1; tenths < 10; ++tenths) {
        // Each step blends from the original ink, not from the previous step. If nine tenths are
        // not enough, the result is plain white.
        const wxColour blended = BlendColour(opaque, *wxWHITE, tenths / 10.0);
        if (contrastRatio(blended, background) >= contrast)
            return blended;
    }
    return *wxWHITE;
}

Hsv rgbToHsv(const wxColour& colour)
{
    const double r = colour.Red() / 255.0;
    const double g = colour.Green() / 255.0;
    const double b = colour.Blue() / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double range = high - low;
    Hsv hsv;
    hsv.value = high;
    hsv.saturation = high > 0 ? range / high : 0;
    // Grey has no range to divide by and keeps hue 0.
    if (range > 0) {
        if (high == r)
            hsv.hue = 60 * std::fmod((g - b) / range, 6.0);
        else if (high == g)
            hsv.hue = 60 * ((b - r) / range + 2);
        else
            hsv.hue = 60 * ((r - g) / range + 4);
        // Only the red case can go negative, when blue exceeds green: 255, 0, 128 gives about -30,
        // stored as about 330.
        if (hsv.hue < 0)
            hsv.hue += 360;
    }
    return hsv;
}

wxColour hsvToRgb(const Hsv& hsv, unsigned char alpha)
{
    const auto toByte = [](double unit) {
        return static_cast<unsigned char>(std::clamp(unit * 255 + 1e-9, 0.0, 255.0));
    };
    const double value = std::clamp(hsv.value, 0.0, 1.0);
    const double saturation = std::clamp(hsv.saturation, 0.0, 1.0);
    if (saturation <= 0)
        return wxColour(toByte(value), toByte(value), toByte(value), alpha);
    // Any finite hue is wrapped into one turn: -30 becomes 330 and 390 becomes 30.
    double hue = std::fmod(hsv.hue, 360.0);
    if (hue < 0)
        hue += 360;
    const double chroma = value * saturation;
    const double sector = hue / 60;
    // Hue 90 at full saturation and value gives sector 1.5 and x 0.5, so the result is 127, 255,
    // 0.
    const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
    const double m = value - chroma;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(sector)) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    // Also takes sector 6, which a tiny negative hue reaches when adding 360 rounds to 360; x is
    // then 0 and the result is red.
    default: r = chroma; b = x; break;
    }
    return wxColour(toByte(r + m), toByte(g + m), toByte(b + m), alpha);
}

wxColour systemColourBlend(int index, double t)
{
    return BlendColour(systemColour(15), systemColour(index), t);
}

Rgba colourToRgba(const wxColour& colour)
{
    // An invalid wxColour has no channels to read.
    if (!colour.IsOk())
        return OpaqueBlack;
    return Rgba{colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
}

wxColour rgbaToColour(const Rgba& colour)
{
    return wxColour(colour.red, colour.green, colour.blue, colour.alpha);
}

ModelColour rgbaToModelColour(const Rgba& colour)
{
    return ModelColour{colour.red, colour.green, colour.blue, colour.alpha};
}

Rgba modelColourToRgba(const ModelColour& colour)
{
    return Rgba{colour.red, colour.green, colour.blue, colour.alpha};
}

} // namespace kelm::gui::wx
