#include "layout/docking_bandrect.h"

#include <algorithm>

namespace docking {

wxRect rubberBandRect(const wxPoint& press, const wxPoint& pointer, const wxRect& hostScreen)
{
    // Inclusive edges in 64 bits: points and sizes near the ends of int must not wrap.
    const long long left = std::max<long long>(std::min(press.x, pointer.x), hostScreen.x);
    const long long top = std::max<long long>(std::min(press.y, pointer.y), hostScreen.y);
    const long long right =
        std::min<long long>(std::max(press.x, pointer.x), static_cast<long long>(hostScreen.x) + hostScreen.width - 1);
    const long long bottom =
        std::min<long long>(std::max(press.y, pointer.y), static_cast<long long>(hostScreen.y) + hostScreen.height - 1);
    if (right < left || bottom < top)
        return {};
    return {static_cast<int>(left - hostScreen.x), static_cast<int>(top - hostScreen.y),
            static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1)};
}

} // namespace docking
