// Small routines the channel editors and lists share: the key test that lets a focused edit
// keep its typing keys, row lookup by text, the number texts of function-table cells, the
// row operations of the list models (moving a selection, clearing with one notification),
// the column value and set dispatch, and the text of a string-map property.
#pragma once

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include "sensors/setup_functiontable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A key as the toolkit reports it: the virtual-key code and the modifier bits.
struct EditKeyInfo
{
    static constexpr int Alt = 1;
    static constexpr int Control = 2;
    static constexpr int Shift = 4;

    int key = 0;
    int modifiers = 0;
};

// Whether a key belongs to the focused text edit rather than to the designer's shortcuts.
// translated is the text the key produces with the current keyboard state: exactly one
// character, or nothing (a dead key, a key without text, or more than one character).
bool isTextEntryKey(const EditKeyInfo& key, std::optional<wchar_t> translated);

// Finds the first stored row whose column-0 text for role equals text: exactly, or without
// regard to case. On a match, its index goes to found (when given).
bool modelFindRowByText(const kelm::Model& model, const kelm::String& text, int role, bool exact,
                        kelm::ModelIndex* found = nullptr);

// The text of a function-table cell: column 0 the input, column 1 the output, other columns
// empty. Reals are written in plain notation with as many digits as they need, integers in
// base 10.
kelm::String variantNumberText(const FunctionTable::Entry& entry, int column);

// A cell whose column word carries this bit stands for no stored element.
constexpr int VirtualCellBit = 0x40000000;
bool isVirtualCell(const kelm::ModelIndex& index);

// Raises kelm::InternalException "Virtual item not supported" (translated).
[[noreturn]] void throwVirtualItemNotSupported();

// Moves the selected rows (any order, duplicates allowed) one step up (direction < 0) or down
// by swapping neighbours through swapRows. Nothing moves, and the answer is false, when no row
// is selected or a selected row is already at that end.
bool moveSelectedRows(std::vector<int> rows, int rowCount, int direction,
                      const std::function<void(int, int)>& swapRows);

// The last row of count rows as an int; kelm::narrow_cast_error when it does not fit.
int lastRowOfCount(std::uint64_t count);

// Empties rows, then announces rowsRemoved for all former rows under the root index; an
// empty container announces nothing. A count beyond int raises kelm::narrow_cast_error.
template <class Container>
void clearModelRows(kelm::Model& model, Container& rows)
{
    const auto count = static_cast<std::uint64_t>(rows.size());
    rows.clear();
    if (count == 0)
        return;
    model.rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, lastRowOfCount(count));
}

// The column value dispatch: a virtual cell, a missing column and a column without value
// function give no value; otherwise the column's value for the row (an empty row when the
// caller holds none).
template <class T>
kelm::Variant columnValue(const std::vector<kelm::FieldTraitsColumn<T>>& columns, const T* row,
                          const kelm::ModelIndex& index, int role)
{
    if (isVirtualCell(index) || index.column() < 0 || static_cast<std::size_t>(index.column()) >= columns.size())
        return kelm::Variant();
    const T empty{};
    return kelm::field_traits::value(columns[static_cast<std::size_t>(index.column())], row != nullptr ? *row : empty,
                                     index, role);
}

// The set dispatch: false for a virtual cell or a column beyond the columns; otherwise the
// column's general setter, then the setter of role.
template <class T>
bool columnSetValue(const std::vector<kelm::FieldTraitsColumn<T>>& columns, T& row, const kelm::ModelIndex& index,
                    int role, const kelm::Variant& value)
{
    if (isVirtualCell(index) || index.column() < 0 || static_cast<std::size_t>(index.column()) >= columns.size())
        return false;
    return kelm::field_traits::set(columns[static_cast<std::size_t>(index.column())], row, index, role, value,
                                   [] { return true; });
}

// The first text of the first pair whose second text equals shown exactly; empty for none.
kelm::String stringMapText(const std::vector<std::pair<kelm::String, kelm::String>>& pairs,
                           const kelm::String& shown);
