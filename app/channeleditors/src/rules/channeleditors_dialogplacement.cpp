/*
 * Tries the displays in order and leaves centring and clamping to centreOverPosition, which gets
 * an empty rectangle at the point to centre over.
 */
#include "rules/channeleditors_dialogplacement.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"

namespace channeleditors {

std::optional<wxPoint> positionCentredOn(const wxSize& size, const wxPoint& point, std::span<const DisplayArea> displays)
{
    for (const DisplayArea& display : displays) {
        if (display.geometry.Contains(point))
            return kelm::gui::wx::centreOverPosition(size, wxRect(point, wxSize(0, 0)), display.clientArea);
    }
    return std::nullopt;
}

} // namespace channeleditors
