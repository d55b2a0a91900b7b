// The input rules of the grids that need no window: which press makes a click, when a pointer
// arms a line resize and what size a line drag gives, how far a view scrolls to show a cell,
// which presses and clicks start editing, and the selections that presses, drags and cursor
// keys build over a model. The grid windows feed these from their events.
#pragma once

#include "model/kelm_modelselection.h"

#include <wx/gdicmn.h>

#include <cstddef>
#include <optional>

namespace kelm {
class Model;
class ModelIndex;
} // namespace kelm

namespace kelm::gui {

class GridAxis;

// ---------------------------------------------------------------------------------------------
// Press and click recognition

// The cell a left press went down on. A release on that cell is a click; any event on another
// cell forgets the press, so a press dragged away and back is no click.
class GridPressTracker
{
public:
    static constexpr int LeftButton = 0;

    void press(int column, int row, int button = LeftButton);
    // Any event but a left press or release on (column, row).
    void moved(int column, int row);
    // A left release on (column, row): true when it completes a left click. Forgets the press.
    bool release(int column, int row);
    void reset();

    int column() const noexcept { return m_column; }
    int row() const noexcept { return m_row; }
    int button() const noexcept { return m_button; }

private:
    int m_column = -1;
    int m_row = -1;
    int m_button = -1;
};

// ---------------------------------------------------------------------------------------------
// Resizing lines by dragging them

// Pixels on either side of a grid line in which the pointer arms a resize.
inline constexpr int ResizeZone = 3;

// The entry whose closing line lies within the resize zone of pos on axis, or -1 when none is
// armed there or the axis forbids resizing it. Positions up to the line width plus the zone
// from the content's start never arm: there is no line to the left of the first entry.
int resizeArmIndex(const GridAxis& axis, int pos);

// The size an entry gets when its line, pressed at start while the entry was startSize, is now
// at pos: never below one pixel, then never below the axis minimum.
int resizedSize(int startSize, int start, int pos, float minimum);

// ---------------------------------------------------------------------------------------------
// Scrolling a cell into view

// The view start (in scroll units) along one axis that shows the cell at cellPos of cellSize
// pixels in a view of viewSize pixels scrolled by offset pixels. A cell past the far edge
// brings its far end in with the line after it, or, when it is at least as large as the view,
// aligns its start; a cell before the near edge aligns its start. Returns viewStart when the
// cell is already in view.
int visibleViewStart(int cellPos, int cellSize, int viewSize, int offset, int lineWidth, int unit,
                     int viewStart);

// ---------------------------------------------------------------------------------------------
// Starting an edit

namespace EditTrigger {
inline constexpr int Press = 0x01;
inline constexpr int SelectedPress = 0x02;
inline constexpr int DoubleClick = 0x04;
inline constexpr int PressNearDoubleClick = 0x08;
inline constexpr int Key = 0x10;
inline constexpr int Click = 0x20;
inline constexpr int SelectedClick = 0x40;
inline constexpr int Typing = 0x80;
inline constexpr int Default = SelectedPress | DoubleClick | Key;
} // namespace EditTrigger

// Where and when a double click happened (milliseconds from the event's own clock).
struct DoubleClickStamp
{
    wxPoint position;
    long long time = 0;
};

// The system's double-click distance per axis and time.
struct DoubleClickLimits
{
    int distanceX = 4;
    int distanceY = 4;
    long long time = 500;
};

// Whether a left press at position, time on a cell that was selected at the press (or not)
// starts editing, given the last double click on any grid (none yet when unset).
bool pressStartsEdit(int triggers, bool wasSelected, wxPoint position, long long time,
                     const std::optional<DoubleClickStamp>& lastDoubleClick,
                     const DoubleClickLimits& limits);
// Whether a click starts editing with selectedCount indexes selected.
bool clickStartsEdit(int triggers, std::size_t selectedCount, bool wasSelected);
bool doubleClickStartsEdit(int triggers);

// Whether the pointer moved from from to to further than a drag must go: the squared distance
// must exceed dragX² + dragY² (sizes already scaled to the window's DPI); equal is not enough.
bool beyondDragDistance(wxPoint from, wxPoint to, int dragX, int dragY);

// ---------------------------------------------------------------------------------------------
// Selections built by input

// How presses and keys build a selection.
namespace SelectionMode {
inline constexpr int Single = 1;      // only the pressed index
inline constexpr int Toggle = 2;      // every press toggles
inline constexpr int Range = 3;       // single, Shift for a range
inline constexpr int Extended = 4;    // single, Control toggles, Shift for a range
inline constexpr int Multiple = 5;    // every press toggles, Shift adds a range
} // namespace SelectionMode

// What gets selected.
namespace SelectionUnit {
inline constexpr int Cells = 0;
inline constexpr int Rows = 1;
inline constexpr int Columns = 2;
inline constexpr int RowsWhenSeveral = 3;
} // namespace SelectionUnit

// The selection a press on index (already shaped by the unit) makes from selection in mode
// with the Control and Shift state of the event. Shift without a valid anchor is a plain press.
ModelSelection pressSelection(const ModelSelection& selection, const ModelIndex& index, int mode,
                              int unit, bool control, bool shift, const Model& model);

// The selection a drag in cells over cell makes, or none when nothing changes. dragBase is
// the selection the drag started from: taken from selection on the first motion and kept by
// the caller until the drag ends.
std::optional<ModelSelection> dragSelection(const ModelSelection& selection, const ModelIndex& cell,
                                            int mode, std::optional<ModelSelection>& dragBase,
                                            const Model& model);

// The selection moved by (dx, dy), or none when nothing may move: every index must stay inside
// its parent. An empty selection gives the first cell for a move down and the first cell of the
// last row for any other move. With fromCurrent only the current index (or the first one when
// the current is invalid) moves.
std::optional<ModelSelection> movedSelection(const ModelSelection& selection, int dx, int dy,
                                             bool fromCurrent, const Model& model);

// The range from the anchor to the current end moved by (dx, dy), or none when that end would
// leave its parent.
std::optional<ModelSelection> extendedSelection(const ModelSelection& selection, int dx, int dy,
                                                const Model& model);

// Home (toEnd false) or End over rowCount rows: the cell of the first selected index's column
// in the first or last row, or with Shift the range from the first selected index to it
// (through model when there is one, as a plain rectangle otherwise).
ModelSelection homeEndSelection(const ModelSelection& selection, bool toEnd, bool shift, int rowCount,
                                const Model* model);

} // namespace kelm::gui
