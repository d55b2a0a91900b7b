/*
 * Turns function-table entries into grid cells and orders them by number. The traits' column
 * callbacks and the model's displayText both end in variantNumberText, so a cell reads the same by
 * either route. Sorting compares the stored numbers instead, through keys gathered once per row.
 * setData changes the table only by appending the pending entry, so setPendingEntry has to come
 * before a write to the extra last row.
 */
#include "channels/setup_functiontablemodel.h"

#include "core/kelm_guardedobject.h"

#include "channels/setup_editorsupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

using kelm::ModelIndex;
using kelm::String;

namespace {

bool isNan(const kelm::NumberValue& number)
{
    return kelm::NumberValue::isFloatingType(number.type()) && std::isnan(number.toDouble());
}

// NumberValue's order with NaN after every number, so sorting sees a strict weak order.
bool numberLess(const kelm::NumberValue& a, const kelm::NumberValue& b)
{
    if (isNan(a))
        return false;
    if (isNan(b))
        return true;
    return a < b;
}

} // namespace

FunctionTableEntryTraits::FunctionTableEntryTraits()
{
    // columnCount() is read before addColumn, so it is the index the new column gets: 0 for Input,
    // 1 for Output.
    for (const wchar_t* title : {L"Input", L"Output"}) {
        const int column = columnCount();
        Column& added = addColumn(String(title));
        added.displayText = [column](const FunctionTable::Entry& entry) { return variantNumberText(entry, column); };
        added.editText = added.displayText;
    }
}

String FunctionTableEntryTraits::getDisplayText(const FunctionTable::Entry& entry, int column) const
{
    return variantNumberText(entry, column);
}

String FunctionTableEntryModel::displayText(const ModelIndex& index, int role) const
{
    if ((role != kelm::ValueRole::DisplayText && role != kelm::ValueRole::EditText) || !isValidRow(index.row()))
        return String();
    return variantNumberText(rowAt(index.row()), index.column());
}

bool FunctionTableEntryModel::setData(const ModelIndex& index, int /*role*/, const kelm::Variant& /*value*/)
{
    const int row = index.row();
    // With three stored rows, a write to row 3 appends and makes it a stored row; a repeated write
    // to row 3 then finds rowCount() at 4 and adds nothing.
    if (row != rowCount() || !m_pending)
        return false;
    rows().push_back(*m_pending);
    // A rowsInserted handler may destroy this model, so the guard is asked before the reset
    // touches it.
    const kelm::GuardedPtr<const FunctionTableEntryModel> self(this);
    rowsInserted.emit(ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
    return false;
}

kelm::Variant FunctionTableEntryModel::headerData(const ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::EditText)
        return kelm::Variant();
    return kelm::Variant(columnTitle(index.column(), ModelIndex::invalid()));
}

void FunctionTableEntryModel::sort(const kelm::Model& model, std::vector<int>& rows, int column,
                                   kelm::ModelSortMode mode) const
{
    if ((mode != kelm::ModelSortMode::Ascending && mode != kelm::ModelSortMode::Descending) || rows.size() < 2 ||
        (column != 0 && column != 1))
        return;
    // Rows that map to no entry of this model sort first, as an empty number.
    std::vector<kelm::NumberValue> keys;
    keys.reserve(rows.size());
    for (const int row : rows) {
        const ModelIndex mapped = model.mapToModel(model.index(row, column, ModelIndex::invalid()), this);
        if (!isValidRow(mapped.row()))
            keys.emplace_back();
        else
            keys.push_back(column == 0 ? rowAt(mapped.row()).raw : rowAt(mapped.row()).real);
    }
    // Positions are sorted rather than rows, so keys[i] stays with rows[i]. Rows {4, 7, 2} with
    // keys {10, NaN, 9} give positions {2, 0, 1} ascending, hence rows {2, 4, 7}; descending gives
    // {4, 2, 7}.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A missing number (NaN) says nothing about order: it goes last whichever way the rows run.
    std::stable_sort(order.begin(), order.end(), [&keys, mode](std::size_t a, std::size_t b) {
        if (isNan(keys[a]) || isNan(keys[b]))
            return !isNan(keys[a]);
        // Descending swaps the operands instead of negating the result: equal keys still compare
        // false both ways, so the stable sort keeps their order.
        return mode == kelm::ModelSortMode::Ascending ? numberLess(keys[a], keys[b]) : numberLess(keys[b], keys[a]);
    });
    std::vector<int> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t position : order)
        sorted.push_back(rows[position]);
    rows.swap(sorted);
}
