#include "windowcontrol/automationserver_screenshotmatte.h"

#include <wx/colour.h>
#include <wx/image.h>

#include <algorithm>

namespace automation {

namespace {

// The result of the formula, which can leave 0..255 for colours no real window pixel over
// the two mattes gives (a channel darker over white than over black).
std::uint8_t toChannel(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

MattePixel mattePixel(const wxColour& overWhite, const wxColour& overBlack)
{
    const int w[3] = {overWhite.Red(), overWhite.Green(), overWhite.Blue()};
    const int b[3] = {overBlack.Red(), overBlack.Green(), overBlack.Blue()};
    MattePixel pixel{static_cast<std::uint8_t>(w[0]), static_cast<std::uint8_t>(w[1]),
                     static_cast<std::uint8_t>(w[2]), 255};
    if (w[0] == b[0] && w[1] == b[1] && w[2] == b[2])
        return pixel;
    // Worked in whole 255ths so the truncations are exact: in floating point they often land
    // a hair under a whole value and come out one step low (12 over white and 0 over black
    // would get alpha 242 instead of 243).
    const int sum = (b[0] - w[0] + 255) + (b[1] - w[1] + 255) + (b[2] - w[2] + 255);
    // sum / 3 is a × 255; (W − 1 + a) × 255 is (3W − 765 + sum) / 3, truncated toward zero.
    pixel.alpha = toChannel(sum / 3);
    if (sum > 0) {
        std::uint8_t* const channels[3] = {&pixel.red, &pixel.green, &pixel.blue};
        for (int i = 0; i < 3; ++i)
            *channels[i] = toChannel((3 * w[i] - 765 + sum) / 3);
    }
    return pixel;
}

void applyMatte(wxImage& overWhite, const wxImage& overBlack, const wxRect& client)
{
    if (!overWhite.HasAlpha())
        overWhite.InitAlpha();
    const int width = std::min(overWhite.GetWidth(), overBlack.GetWidth());
    const int height = std::min(overWhite.GetHeight(), overBlack.GetHeight());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (client.Contains(x, y))
                continue;
            const wxColour white(overWhite.GetRed(x, y), overWhite.GetGreen(x, y), overWhite.GetBlue(x, y));
            const wxColour black(overBlack.GetRed(x, y), overBlack.GetGreen(x, y), overBlack.GetBlue(x, y));
            if (white == black)
                continue;
            const MattePixel pixel = mattePixel(white, black);
            overWhite.SetRGB(x, y, pixel.red, pixel.green, pixel.blue);
            overWhite.SetAlpha(x, y, pixel.alpha);
        }
    }
}

wxRect expandedCaptureRect(const wxRect& window, int expand, const wxRect& screen)
{
    wxRect grown = window;
    // Clamped before growing so that a huge value cannot overflow the rectangle's sides.
    const int by = std::clamp(expand, 0, std::max(screen.width, screen.height));
    grown.Inflate(by, by);
    return grown.Intersect(screen);
}

wxPoint cursorDrawPosition(const wxPoint& pointer, const wxRect& captured, const wxPoint& hotSpot)
{
    return pointer - captured.GetTopLeft() - hotSpot;
}

} // namespace automation
