/*
 * Works out from option bits which buttons a list editor gets and how they are arranged, computes
 * their enabled states, and turns a grid's column widths and header sort into XML text and back.
 * editorStateToText and editorStateFromText open the root element on an archive and pass it to
 * serializeEditorState. That function runs the same steps in the same order for both directions
 * and asks the archive whether it is loading where they differ.
 */
#include "gui/grid/kelm_gui_genericeditorlogic.h"

#include "data/kelm_archive.h"
#include "data/kelm_enumnametable.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "xml/kelm_archivexml.h"

#include <exception>

namespace kelm::gui::wx {

namespace {

// These names are part of the stored text; after renaming one, state saved earlier is no longer
// found under it.
constexpr const wchar_t* RootElement = L"ge";
constexpr const wchar_t* ColumnsElement = L"gridcols";
constexpr const wchar_t* TaggedElement = L"tagged_gridcols";
constexpr const wchar_t* SortColumnAttribute = L"sortcol";
constexpr const wchar_t* SortModeAttribute = L"sortmode";

bool isDirection(ModelSortMode mode) noexcept
{
    return mode == ModelSortMode::Ascending || mode == ModelSortMode::Descending;
}

void serializeSort(EditorStateGrid& grid, Archive& archive)
{
    const EnumNameTable<ModelSortMode>& names = EnumNameTable<ModelSortMode>::instance();
    if (!archive.isLoading()) {
        // Only the first column showing a direction is written, so the text holds at most one sort
        // column. With none, neither attribute is written.
        for (int column = 0; column < grid.headerColumnCount(); ++column) {
            const ModelSortMode mode = grid.headerSort(column);
            if (!isDirection(mode))
                continue;
            int sortColumn = column;
            String name = names.nameOf(mode);
            archive.serializeAttribute(SortColumnAttribute, sortColumn);
            archive.serializeAttribute(SortModeAttribute, name);
            return;
        }
        return;
    }
    int column = -1;
    ModelSortMode mode = ModelSortMode::None;
    archive.serializeAttribute(SortColumnAttribute, column);
    String name;
    if (archive.serializeAttribute(SortModeAttribute, name))
        mode = names.valueOf(name);
    // -1 stands for no sorted column. It becomes column 0 with None, so that loading removes a
    // sort the grid already shows; without header columns the range check still stops it.
    if (column == -1) {
        column = 0;
        mode = ModelSortMode::None;
    }
    // The header would clear every indicator and sort the proxy on a column nobody sees.
    if (column < 0 || column >= grid.headerColumnCount())
        return;
    grid.setHeaderSort(column, isDirection(mode) ? mode : ModelSortMode::None);
}

} // namespace

bool ButtonLayoutPlan::anyButton() const noexcept
{
    for (const bool made : created)
        if (made)
            return true;
    return false;
}

ButtonLayoutPlan buttonLayoutPlan(int options)
{
    ButtonLayoutPlan plan;
    // The order must match the EditorButton slots, which index this array.
    plan.created = {(options & EditorAddButton) != 0,        (options & EditorRemoveButton) != 0,
                    (options & EditorUpButton) != 0,         (options & EditorDownButton) != 0,
                    (options & EditorFirstExtraButton) != 0, (options & EditorSecondExtraButton) != 0};
    plan.verticalMain = (options & (EditorButtonsBelow | EditorButtonsAbove)) != 0;
    // Below wins when both bits are set. EditorAddButton with EditorButtonsBelow (0x1001) gives
    // one button in a horizontal group under the grid, with the stretch before it.
    if (options & EditorButtonsBelow) {
        plan.placement = EditorButtonPlacement::Below;
        plan.verticalGroup = false;
        plan.stretchFirst = true;
    } else if (options & EditorButtonsAbove) {
        plan.placement = EditorButtonPlacement::Above;
        plan.verticalGroup = false;
        plan.stretchLast = true;
    }
    return plan;
}

std::array<bool, ButtonSlots> editorButtonStates(const EditorButtonFlags& flags, bool hasHeader, bool hasMoveButton,
                                                 bool anyColumnSorted)
{
    // Up and Down share this value: a shown sort disables both, while the other slots keep
    // following their own flags.
    bool moveAllowed = flags.enabled;
    if (flags.enabled && hasHeader && hasMoveButton && anyColumnSorted)
        moveAllowed = false;
    return {flags.enabled && flags.addEnabled,        flags.enabled && flags.removeEnabled, moveAllowed, moveAllowed,
            flags.enabled && flags.firstExtraEnabled, flags.enabled && flags.secondExtraEnabled};
}

void serializeEditorState(EditorStateGrid& grid, TaggedGridColumnWidths& tagged, Archive& archive)
{
    const std::vector<Variant> tags = grid.columnTags();
    // Done before anything is written, so that the tagged widths serialized below come from the
    // grid's present columns.
    if (!archive.isLoading())
        tagged.captureAll(grid.columnAxis(), tags);
    {
        // The block closes this element before the tagged one begins, which makes the two siblings
        // instead of nesting them.
        ArchiveElementScope columns(archive, true);
        if (archive.beginElement(ColumnsElement))
            serializeColumnWidths(grid.columnAxis(), grid.scalePercent(), archive);
    }
    // Follows the widths by position, so on loading whatever it sets on the axis has the last
    // word.
    tagged.serialize(TaggedElement, grid.columnAxis(), tags, archive);
    if (grid.sortsByHeader())
        serializeSort(grid, archive);
}

String editorStateToText(EditorStateGrid& grid, TaggedGridColumnWidths& tagged)
{
    try {
        ArchiveXml archive(Archive::Save);
        {
            // The block ends the root element before toString reads the archive.
            ArchiveElementScope root(archive, true);
            archive.beginElement(RootElement);
            serializeEditorState(grid, tagged, archive);
        }
        String text;
        archive.toString(text, false);
        return text;
    } catch (const std::exception&) {
        return String();
    }
}

void editorStateFromText(EditorStateGrid& grid, TaggedGridColumnWidths& tagged, const String& text)
{
    bool applying = false;
    try {
        ArchiveXml archive(Archive::Load);
        archive.parse(text);
        // endElement follows a missing element too.
        ArchiveElementScope root(archive, true);
        if (!archive.beginElement(RootElement))
            return;
        // Set before the call, not after it: if applying throws halfway, the widths already
        // changed still need the relayout below.
        applying = true;
        serializeEditorState(grid, tagged, archive);
    } catch (const std::exception&) {
        // What was applied before the failure stays.
    }
    if (applying)
        grid.relayout();
}

} // namespace kelm::gui::wx
