/*
 * Turns key codes into actions with a signed row step, and a start row plus a step into a row
 * clamped to the grid, all without touching a window. A caller asks a key table first and then
 * feeds the step it got into one of the row functions, together with the row count of that moment.
 */
#include "gui/choosers/kelm_gui_gridpickerlogic.h"

#include "gui/choosers/kelm_gui_completionmatch.h"

#include <wx/defs.h>

#include <algorithm>

namespace kelm::gui {

PickerPopupAction GridPickerKeys::popupKey(int keyCode, int rowCount)
{
    switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return {PickerPopupKey::Choose, 0};
    case WXK_ESCAPE:
    case WXK_CANCEL:
        return {PickerPopupKey::Dismiss, 0};
    case WXK_UP:
        return {PickerPopupKey::Move, -1};
    case WXK_DOWN:
        return {PickerPopupKey::Move, 1};
    case WXK_PAGEUP:
        return {PickerPopupKey::Move, -PageStep};
    case WXK_PAGEDOWN:
        return {PickerPopupKey::Move, PageStep};
    case WXK_HOME:
        // The step only has to be large enough: with 40 rows and row 25 selected, Home gives 25 -
        // 40 = -15, which moveSelection clamps to row 0.
        return {PickerPopupKey::Move, -rowCount};
    case WXK_END:
        return {PickerPopupKey::Move, rowCount};
    case WXK_LEFT:
        return {PickerPopupKey::Collapse, 0};
    case WXK_RIGHT:
        return {PickerPopupKey::Expand, 0};
    default:
        return {PickerPopupKey::None, 0};
    }
}

PickerClosedAction GridPickerKeys::closedKey(int keyCode, bool passTabEnabled)
{
    switch (keyCode) {
    case WXK_UP:
        return {PickerClosedKey::OpenAndMove, -1};
    case WXK_DOWN:
        return {PickerClosedKey::OpenAndMove, 1};
    case WXK_F4:
        return {PickerClosedKey::Open, 0};
    case WXK_TAB:
        return {passTabEnabled ? PickerClosedKey::PassTab : PickerClosedKey::Skip, 0};
    default:
        return {PickerClosedKey::Skip, 0};
    }
}

int GridPickerRows::moveCurrent(int currentRow, int step, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // Wide, so that a step of any size cannot overflow before the clamp.
    const long long row = static_cast<long long>(std::max(currentRow, -1)) + step;
    // No row counts as -1, the place just before the first one, so a step of 1 from there lands on
    // row 0 and a step of 3 on row 2.
    return static_cast<int>(std::clamp<long long>(row, 0, rowCount - 1));
}

int GridPickerRows::moveSelection(int firstSelectedRow, int step, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // The step is ignored without a selection, so even End lands on row 0 then.
    if (firstSelectedRow < 0)
        return 0;
    const long long row = static_cast<long long>(firstSelectedRow) + step;
    return static_cast<int>(std::clamp<long long>(row, 0, rowCount - 1));
}

int GridPickerRows::popupHeight(int rowCount, int rowHeight, int lineWidth)
{
    return wx::completionListHeight(std::max(rowCount, 0), MaxPopupRows, rowHeight, lineWidth);
}

} // namespace kelm::gui
