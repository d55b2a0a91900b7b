// The window-free rules of the list editor: which buttons its option bits create and where
// they sit, which of them are enabled, and its state text ("ge": column widths by position
// and by tag, and the header's sort) over any grid that answers the few questions below.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "model/kelm_modelsort.h"

#include <array>
#include <vector>

namespace kelm {
class Archive;
} // namespace kelm

namespace kelm::gui {
class GridAxis;
} // namespace kelm::gui

namespace kelm::gui::wx {

class TaggedGridColumnWidths;

// The option bits of GenericModelEditor::createGrid.
enum GenericEditorOption : int
{
    EditorAddButton = 0x1,
    EditorRemoveButton = 0x2,
    EditorUpButton = 0x4,
    EditorDownButton = 0x8,
    EditorFirstExtraButton = 0x10,
    EditorHeader = 0x20,
    EditorSortProxy = 0x40,
    EditorTypeToFind = 0x80,
    EditorRemoveRows = 0x100,
    EditorAddRows = 0x200,
    EditorResizableColumns = 0x400,
    EditorTypeToEdit = 0x800,
    EditorButtonsBelow = 0x1000,
    EditorStretchLastColumn = 0x2000,
    EditorNoMoves = 0x4000,
    EditorButtonsAbove = 0x8000,
    EditorIconLabels = 0x10000,
    EditorSecondExtraButton = 0x20000,
};

// Button slots, in creation order.
enum EditorButton : int
{
    AddSlot,
    RemoveSlot,
    UpSlot,
    DownSlot,
    FirstExtraSlot,
    SecondExtraSlot,
    ButtonSlots
};

enum class EditorButtonPlacement
{
    Right,   // a vertical group beside the grid
    Below,   // a row under the grid, buttons at the right
    Above,   // a row over the grid, buttons at the left
};

struct ButtonLayoutPlan
{
    std::array<bool, ButtonSlots> created{};
    EditorButtonPlacement placement = EditorButtonPlacement::Right;
    bool verticalMain = false;    // the grid and the group stacked
    bool verticalGroup = true;    // the buttons stacked
    bool stretchFirst = false;    // a stretch spacer before the buttons
    bool stretchLast = false;     // a stretch spacer after them

    bool anyButton() const noexcept;
};

ButtonLayoutPlan buttonLayoutPlan(int options);

struct EditorButtonFlags
{
    bool enabled = true;
    bool addEnabled = true;
    bool removeEnabled = true;
    bool firstExtraEnabled = true;
    bool secondExtraEnabled = true;
};

// Enabled state per slot. Moving is refused while a header column shows a sort (when a header
// and a move button exist); the selection plays no part.
std::array<bool, ButtonSlots> editorButtonStates(const EditorButtonFlags& flags, bool hasHeader, bool hasMoveButton,
                                                 bool anyColumnSorted);

// What the state text needs of a grid.
class EditorStateGrid
{
public:
    virtual ~EditorStateGrid() = default;
    virtual GridAxis& columnAxis() = 0;
    virtual int scalePercent() const = 0;
    virtual std::vector<Variant> columnTags() const = 0;
    // Whether the sort is part of the state: a sort proxy and a header.
    virtual bool sortsByHeader() const = 0;
    virtual int headerColumnCount() const = 0;
    virtual ModelSortMode headerSort(int column) const = 0;
    virtual void setHeaderSort(int column, ModelSortMode mode) = 0;
    virtual void relayout() = 0;
};

// The "ge" element's content. Archive errors propagate.
void serializeEditorState(EditorStateGrid& grid, TaggedGridColumnWidths& tagged, Archive& archive);
// The empty text when writing fails.
String editorStateToText(EditorStateGrid& grid, TaggedGridColumnWidths& tagged);
// Never throws. Text that does not parse or has no "ge" root changes nothing; a failure while
// applying keeps what was applied before it.
void editorStateFromText(EditorStateGrid& grid, TaggedGridColumnWidths& tagged, const String& text);

} // namespace kelm::gui::wx
