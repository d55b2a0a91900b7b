#include "layout/docking_sitelayout.h"

namespace docking {

std::array<wxPoint, 4> outerSitePositions(const wxRect& area, const std::array<wxSize, 4>& own,
                                          const wxSize& inside, int margin)
{
    // The inside image's half centres every outer site, whatever its own size, so the four
    // line up with where the inside site of a centred target would sit.
    const int cx = area.x + area.width / 2;
    const int cy = area.y + area.height / 2;
    const int bw = inside.GetWidth();
    const int bh = inside.GetHeight();
    return {
        wxPoint(area.x + margin, cy - bh / 2),
        wxPoint(area.x + area.width - own[1].GetWidth() - margin, cy - bh / 2),
        wxPoint(cx - bw / 2, area.y + margin),
        wxPoint(cx - bw / 2, area.y + area.height - own[3].GetHeight() - margin),
    };
}

std::array<wxPoint, 6> targetSitePositions(const wxRect& target, const std::array<wxSize, 6>& own,
                                           const wxSize& inside, int margin, bool hasBottom)
{
    const int bw = inside.GetWidth();
    const int bh = inside.GetHeight();
    const int ix = target.x + target.width / 2 - bw / 2;
    const int iy = target.y + target.height / 2 - bh / 2;
    std::array<wxPoint, 6> at;
    at[0] = wxPoint(ix, iy - own[0].GetHeight() - margin);   // top
    at[1] = wxPoint(ix - own[1].GetWidth() - margin, iy);    // left
    at[2] = wxPoint(ix + bw + margin, iy);                   // right
    at[3] = wxPoint(ix, iy + bh + margin);                   // bottom
    at[4] = wxPoint(ix, iy);                                 // inside
    // Beside the bottom site when there is one, else in its place.
    at[5] = hasBottom ? wxPoint(ix + bw + margin, iy + bh + margin) : wxPoint(ix, iy + bh + margin);
    return at;
}

} // namespace docking
