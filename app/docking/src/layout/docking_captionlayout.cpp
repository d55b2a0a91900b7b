#include "layout/docking_captionlayout.h"

#include <algorithm>

namespace docking {

namespace {

// The caption's height and the buttons' gap, in percent of the scale, at 96 dots per inch.
constexpr int BaseHeightPercent = 16;
constexpr int ButtonGapPercent = 2;
// Room kept left of the title: after the icon, or from the edge without one.
constexpr int TextAfterIcon = 4;
constexpr int TextWithoutIcon = 2;
// Two pixels above and two below the text.
constexpr int TextPadding = 4;

} // namespace

int captionScale(int dpi)
{
    return dpi * 100 / 96;
}

int captionHeight(int dpi, int textHeight)
{
    return std::max(captionScale(dpi) * BaseHeightPercent / 100, textHeight + TextPadding);
}

int captionButtonGap(int dpi)
{
    return captionScale(dpi) * ButtonGapPercent / 100;
}

std::vector<wxRect> captionButtonRects(int dpi, const wxSize& client, const wxSize& buttonSize, std::size_t count)
{
    const int gap = captionButtonGap(dpi);
    // Integer division rounds toward zero, so a button taller than the client sits at 0 for a
    // 1-pixel overhang, not at -1.
    const int y = (client.y - buttonSize.y) / 2;
    std::vector<wxRect> rects;
    rects.reserve(count);
    int x = client.x - 1;
    for (std::size_t i = 0; i < count; ++i) {
        x -= buttonSize.x + gap;
        rects.emplace_back(x, y, buttonSize.x, buttonSize.y);
    }
    return rects;
}

CaptionTextPlace captionTextPlace(const wxSize& client, int textHeight, int iconWidth, int leftmostButtonX)
{
    CaptionTextPlace place;
    place.x = iconWidth >= 0 ? iconWidth + TextAfterIcon : TextWithoutIcon;
    place.y = (client.y - textHeight) / 2;
    place.room = leftmostButtonX - place.x;
    return place;
}

} // namespace docking
