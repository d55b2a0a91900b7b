#include "rules/images_layoutrules.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace images {

namespace {

// A length that keeps start + length inside int.
std::int64_t fittingLength(int start, int length)
{
    const std::int64_t room = std::int64_t{std::numeric_limits<int>::max()} - std::max(start, 0);
    return std::clamp<std::int64_t>(length, 0, room);
}

} // namespace

GraphicInfoLayout graphicInfoLayout(const wxRect& rect, unsigned percent)
{
    const std::int64_t x = rect.x;
    const std::int64_t y = rect.y;
    const std::int64_t w = fittingLength(rect.x, rect.width);
    const std::int64_t h = fittingLength(rect.y, rect.height);
    const std::int64_t m = std::min(h * 3 / 2, w / 2);
    const std::int64_t inset = std::int64_t{percent} * 5 / 100;

    // The thumbnail box, shrunk on every side; what is shrunk away past its middle is nothing.
    const std::int64_t insetX = std::min(inset, m / 2);
    const std::int64_t insetY = std::min(inset, h / 2);
    GraphicInfoLayout layout;
    layout.thumbnail = wxRect(static_cast<int>(x + insetX), static_cast<int>(y + insetY),
                              static_cast<int>(std::max<std::int64_t>(0, m - 2 * inset)),
                              static_cast<int>(std::max<std::int64_t>(0, h - 2 * inset)));
    // The text box starts a pixel inside the thumbnail box; without a thumbnail box it starts
    // at the rectangle's left edge.
    const std::int64_t textX = m > 0 ? x + m - 1 : x;
    const std::int64_t textWidth = std::clamp<std::int64_t>(w - m - inset, 0, x + w - textX);
    layout.text = wxRect(static_cast<int>(textX), static_cast<int>(y), static_cast<int>(textWidth), static_cast<int>(h));
    return layout;
}

ThumbnailCellLayout thumbnailCellLayout(const wxRect& cell, int inset, bool showNames, const wxSize& textSize)
{
    ThumbnailCellLayout layout;
    wxRect picture = cell;
    picture.Deflate(inset, inset);
    picture.width = std::max(picture.width, 0);
    picture.height = std::max(picture.height, 0);
    if (showNames) {
        layout.textAt = wxPoint(picture.x + (picture.width - textSize.x) / 2,
                                picture.y + picture.height - textSize.y - 1);
        picture.height = std::max(picture.height - textSize.y, 0);
    }
    layout.picture = picture;
    return layout;
}

GraphicGridRows graphicGridRows(int clientWidth)
{
    const std::int64_t width = std::max(clientWidth, 0);
    GraphicGridRows rows;
    rows.rowHeight = static_cast<int>(width * 600 / 800);
    rows.verticalStep = rows.rowHeight / 8;
    return rows;
}

} // namespace images
