// The grid picker's keys and row moves as plain numbers, so that its key tables and the
// popup's height can be checked without windows. Rows are grid rows; -1 is no row.
#pragma once

namespace kelm::gui {

// What a key does while the picker's popup is open.
enum class PickerPopupKey
{
    None,      // taken and dropped
    Choose,    // the grid's selection becomes the choice
    Dismiss,   // the popup closes, the choice stays
    Move,      // the grid selection moves by the step
    Collapse,  // the first selected tree row closes
    Expand,    // the first selected tree row opens
};

struct PickerPopupAction
{
    PickerPopupKey action = PickerPopupKey::None;
    int step = 0;
};

// What a key does on the closed picker.
enum class PickerClosedKey
{
    Skip,         // left to the display and the window above
    OpenAndMove,  // the popup opens and its selection moves by the step
    Open,         // the popup opens
    PassTab,      // handed one level up to the parent
};

struct PickerClosedAction
{
    PickerClosedKey action = PickerClosedKey::Skip;
    int step = 0;
};

struct GridPickerKeys
{
    // Page Up and Page Down move this many rows.
    static constexpr int PageStep = 10;

    // rowCount is the grid's; Home and End move by all of them.
    static PickerPopupAction popupKey(int keyCode, int rowCount);
    static PickerClosedAction closedKey(int keyCode, bool passTabEnabled);
};

struct GridPickerRows
{
    // The popup shows at most this many rows before it scrolls.
    static constexpr int MaxPopupRows = 12;

    // The wheel or a step on the closed picker: from currentRow (-1 when none) by step, kept
    // inside the rows; -1 without rows.
    static int moveCurrent(int currentRow, int step, int rowCount);
    // The popup's selection: from the first selected row (-1 when none) by step, kept inside
    // the rows; row 0 when nothing was selected; -1 without rows.
    static int moveSelection(int firstSelectedRow, int step, int rowCount);
    // The popup's height: up to MaxPopupRows rows with their lines, and the two border pixels.
    static int popupHeight(int rowCount, int rowHeight, int lineWidth);
};

} // namespace kelm::gui
