// Editor factories for a traits column whose edit value (ValueRole::Value) is a number: an
// unsigned integer edit or a double edit starts from that value, and a committed number is
// written through the column's setter of that role, in the closing form of ColumnEditorSlot.
// A text that is no number is refused by the edit's own validation and writes nothing.
#pragma once

#include "data/kelm_variant.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/grid/kelm_gui_wx_columneditorslot.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_model.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace kelm::gui::wx {

namespace number_cell_editors {

template <class T>
Variant editValue(const FieldTraitsColumn<T>& column, const T& row)
{
    const auto found = column.values.find(ValueRole::Value);
    return found != column.values.end() && found->second ? found->second(row) : Variant();
}

// The column's setter of the edit value, looked up when the value is written: the column
// list may have been rebuilt since the editor was made.
template <class T>
auto valueWriter(ModelTraits<T>& traits, int columnIndex, T& row)
{
    return [&traits, columnIndex, &row](const Variant& value) {
        const FieldTraitsColumn<T>* column = std::as_const(traits).column(columnIndex);
        if (column == nullptr)
            return;
        const auto found = column->setters.find(ValueRole::Value);
        if (found != column->setters.end() && found->second)
            found->second(row, value);
    };
}

} // namespace number_cell_editors

// The column (at columnIndex of traits) gets a UIntEdit in base 10 over its edit value.
template <class T>
void bindUIntEditor(ModelTraits<T>& traits, int columnIndex)
{
    FieldTraitsColumn<T>* column = traits.column(columnIndex);
    if (column == nullptr)
        return;
    column->editorFactory = [&traits, columnIndex](T& row, const FieldTraitsEditorParams& params) -> wxWindow* {
        const FieldTraitsColumn<T>* own = std::as_const(traits).column(columnIndex);
        bool ok = false;
        const std::uint64_t start =
            own != nullptr ? number_cell_editors::editValue(*own, row).toUInt64(&ok) : std::uint64_t{0};
        auto* edit = new UIntEdit(params.parent, ok ? start : 0, 0, std::numeric_limits<std::uint64_t>::max(), 0, 10);
        if (params.startedByTyping)
            edit->clearValue();
        const ColumnEditorSlot slot(traits, params);
        const auto write = number_cell_editors::valueWriter(traits, columnIndex, row);
        edit->valueChanged.connect(edit, slot.committer([write](std::uint64_t number) {
            write(Variant(number));
        }));
        return edit;
    };
}

// The column (at columnIndex of traits) gets a DoubleEdit over its edit value.
template <class T>
void bindDoubleEditor(ModelTraits<T>& traits, int columnIndex)
{
    FieldTraitsColumn<T>* column = traits.column(columnIndex);
    if (column == nullptr)
        return;
    column->editorFactory = [&traits, columnIndex](T& row, const FieldTraitsEditorParams& params) -> wxWindow* {
        const FieldTraitsColumn<T>* own = std::as_const(traits).column(columnIndex);
        bool ok = false;
        const double start = own != nullptr ? number_cell_editors::editValue(*own, row).toDouble(&ok) : 0.0;
        auto* edit = new DoubleEdit(params.parent, ok ? start : 0.0);
        if (params.startedByTyping)
            edit->clearValue();
        const ColumnEditorSlot slot(traits, params);
        const auto write = number_cell_editors::valueWriter(traits, columnIndex, row);
        edit->valueChanged.connect(edit, slot.committer([write](double number) { write(Variant(number)); }));
        return edit;
    };
}

} // namespace kelm::gui::wx
