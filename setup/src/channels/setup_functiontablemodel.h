// The grid model of a function table's entries: one row per (input, output) pair, shown as
// number texts, with an optional pending entry that the grid's extra last row stands for.
// Cells change through the cell editor, never through setData.
#pragma once

#include "model/kelm_listmodel.h"

#include "sensors/setup_functiontable.h"

#include <optional>
#include <vector>

class FunctionTableEntryTraits : public kelm::ModelTraits<FunctionTable::Entry>
{
public:
    FunctionTableEntryTraits();

    // The cell text: the input under column 0, the output under column 1, else empty.
    kelm::String getDisplayText(const FunctionTable::Entry& entry, int column) const override;
};

class FunctionTableEntryModel : public kelm::DequeModel<FunctionTable::Entry, FunctionTableEntryTraits>
{
public:
    FunctionTableEntryModel() = default;

    // The entry the extra last row stands for; appended when that row is edited.
    void setPendingEntry(std::optional<FunctionTable::Entry> entry) { m_pending = std::move(entry); }
    const std::optional<FunctionTable::Entry>& pendingEntry() const noexcept { return m_pending; }

    // Roles DisplayText and EditText of a stored row: the cell's number text; else empty.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    // Stores nothing: false. A write to the extra last row first appends the pending entry
    // (announced), so the cell editor finds a row to edit.
    bool setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value) override;
    // EditText: the column's title; other roles: empty.
    kelm::Variant headerData(const kelm::ModelIndex& index, int role) const override;

    // Orders by the numbers themselves, not their texts ("9" before "10"); stable, so equal
    // inputs keep their order; NaN last in either direction. Modes other than Ascending and
    // Descending leave rows as they are.
    void sort(const kelm::Model& model, std::vector<int>& rows, int column, kelm::ModelSortMode mode) const override;

private:
    std::optional<FunctionTable::Entry> m_pending;
};
