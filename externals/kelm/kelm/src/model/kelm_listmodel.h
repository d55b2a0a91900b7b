// List models over a random-access container of row values: the storage base and the
// concrete deque and vector models that combine it with column traits. Most tables of the
// designer are one of these with a traits class of their own.
#pragma once

#include "base/kelm_narrowcast.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_model.h"
#include "model/kelm_modeladdtraits.h"
#include "model/kelm_modelsort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm {

// Rows of type T in a std::deque or std::vector; a row is valid when 0 <= row < size. An
// owner may fill the container directly and announce the result (notifyReset).
template <class T, class Container = std::deque<T>>
class RandomAccessModelBase : public Model
{
public:
    using Row = T;
    using Rows = Container;

    RandomAccessModelBase() = default;
    // The rows are copied, the new-row template is not.
    RandomAccessModelBase(const RandomAccessModelBase& other) : Model(other), m_rows(other.m_rows) {}
    RandomAccessModelBase& operator=(const RandomAccessModelBase& other)
    {
        Model::operator=(other);
        m_rows = other.m_rows;
        return *this;
    }
    ~RandomAccessModelBase() override = default;

    using Model::rowCount;
    // The parent is not looked at.
    int rowCount(const ModelIndex& /*parent*/) const override { return narrow_cast<int>(m_rows.size()); }

    const Container& rows() const { return m_rows; }
    Container& rows() { return m_rows; }
    bool isValidRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.size(); }
    const T& rowAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    T& rowAt(int row) { return m_rows[static_cast<std::size_t>(row)]; }
    // The row access of the column layer (ModelAddTraits).
    bool hasRow(const ModelIndex& index) const { return isValidRow(index.row()); }
    const T& rowOf(const ModelIndex& index) const { return rowAt(index.row()); }
    T& rowOf(const ModelIndex& index) { return rowAt(index.row()); }

    // The row setData appends when it writes to the row just past the last one.
    void setNewRowTemplate(T prototype) { m_newRow.emplace(std::move(prototype)); }
    void clearNewRowTemplate() { m_newRow.reset(); }
    const T* newRowTemplate() const { return m_newRow ? &*m_newRow : nullptr; }

    // Out of range: false. Otherwise removeAt, then a reset.
    bool removeRow(int row) override
    {
        if (!isValidRow(row))
            return false;
        const GuardedPtr<const RandomAccessModelBase> self(this);
        removeAt(row);
        if (self)
            this->emitReset();
        return true;
    }

    // An empty selection and a single index answer true whatever happened; more indexes
    // remove every row in range, the last first, with one reset at the end.
    bool removeRows(const ModelSelection& selection) override
    {
        if (selection.isEmpty())
            return true;
        if (selection.size() == 1) {
            removeRow(selection.at(0).row());
            return true;
        }
        const std::vector<int> rows = selection.sortedRows();
        // A listener of rowsRemoved may drop the model.
        const GuardedPtr<const RandomAccessModelBase> self(this);
        for (auto row = rows.rbegin(); row != rows.rend() && self; ++row) {
            if (isValidRow(*row))
                removeAt(*row);
        }
        if (self)
            this->emitReset();
        return true;
    }

    // Swaps every selected row with its neighbour above (direction < 0) or below. Nothing
    // moves when a selected row is already at that end. Rows out of range are not selected.
    bool moveRows(const ModelSelection& selection, int direction) override
    {
        const std::vector<int> rows = rowsInRange(selection);
        if (rows.empty())
            return false;
        if (direction < 0) {
            if (rows.front() == 0)
                return false;
            for (const int row : rows)
                std::swap(rowAt(row), rowAt(row - 1));
        } else {
            if (rows.back() == rowCount() - 1)
                return false;
            for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                std::swap(rowAt(*row), rowAt(*row + 1));
        }
        this->emitReset();
        return true;
    }

    // Empties the container: rowsRemoved for all former rows, then a reset.
    virtual void clear()
    {
        const std::size_t count = m_rows.size();
        m_rows.clear();
        const GuardedPtr<const RandomAccessModelBase> self(this);
        if (count > 0)
            this->rowsRemoved.emit(ModelIndex::invalid(), 0, narrow_cast<int>(count - 1));
        if (self)
            this->emitReset();
    }

    // Erases the row and announces rowsRemoved, no changed. Out of range: nothing.
    virtual void removeAt(int row)
    {
        if (!isValidRow(row))
            return;
        m_rows.erase(m_rows.begin() + row);
        this->rowsRemoved.emit(ModelIndex::invalid(), row, row);
    }

    // Moves the selected rows, in their order, to just before the row at target (-1: the end)
    // and answers the new row of the topmost of them; -1 when no selected row exists.
    virtual int moveRowsTo(const ModelSelection& selection, int target)
    {
        const std::vector<int> rows = rowsInRange(selection);
        if (rows.empty())
            return -1;
        const int count = rowCount();
        if (target < 0 || target > count)
            target = count;
        int result = target;
        int movedFromBelow = 0;
        bool first = true;
        // The highest row first: a row at or below the target has been shifted down by every
        // row already moved in front of it.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            const bool below = *row >= target;
            const int position = below ? *row + movedFromBelow : *row;
            if (position < target)
                --target;
            rotateRow(position, target);
            if (first)
                result = target;
            else if (!below)
                --result;
            first = false;
            if (below)
                ++movedFromBelow;
        }
        this->emitReset();
        return result;
    }

protected:
    // The new-row rule: a write to the row just past the last, in an existing column, appends
    // a copy of the template and announces it (rowsInserted, then a reset).
    bool appendTemplateRow(const ModelIndex& index)
    {
        if constexpr (!std::is_copy_constructible_v<T>) {
            return false;
        } else {
            const ModelIndex& root = ModelIndex::invalid();
            const int row = index.row();
            if (!m_newRow || row != rowCount() || index.column() < 0 || index.column() >= this->columnCount(root))
                return false;
            m_rows.push_back(*m_newRow);
            const GuardedPtr<const RandomAccessModelBase> self(this);
            this->rowsInserted.emit(root, row, row);
            if (self)
                this->emitReset();
            return true;
        }
    }

private:
    std::vector<int> rowsInRange(const ModelSelection& selection) const
    {
        std::vector<int> rows = selection.sortedRows();
        rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return !isValidRow(row); }), rows.end());
        return rows;
    }

    // The row at from goes to to; the rows between shift by one.
    void rotateRow(int from, int to)
    {
        const auto at = [this](int row) { return m_rows.begin() + row; };
        if (from > to)
            std::rotate(at(to), at(from), at(from + 1));
        else if (from < to)
            std::rotate(at(from), at(from + 1), at(to + 1));
    }

    Container m_rows;
    std::optional<T> m_newRow;
};

// A list model: rows in Container, columns from Traits, and sorting by the traits' texts.
template <class T, class Container, class Traits>
class RandomAccessModel : public ModelAddTraits<RandomAccessModelBase<T, Container>, Traits>, public ModelSortPolicy
{
    using Layer = ModelAddTraits<RandomAccessModelBase<T, Container>, Traits>;

public:
    using Layer::Layer;
    RandomAccessModel() = default;
    RandomAccessModel(const RandomAccessModel&) = default;
    RandomAccessModel& operator=(const RandomAccessModel&) = default;
    ~RandomAccessModel() override = default;

    // Case-insensitive order of the rows' texts as Traits::getDisplayText gives them; each
    // row of model is mapped into this model first (a row that maps to none has the empty
    // text). The texts are taken before anything moves, so an exception leaves rows as they
    // were.
    void sort(const Model& model, std::vector<int>& rows, int column, ModelSortMode mode) const override
    {
        if ((mode != ModelSortMode::Ascending && mode != ModelSortMode::Descending) || rows.size() < 2)
            return;
        std::vector<String> texts;
        texts.reserve(rows.size());
        for (const int row : rows)
            texts.push_back(sortText(model, row, column));
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&texts, mode](std::size_t a, std::size_t b) {
            const int compared = compareTextNoCase(texts[a], texts[b]);
            return mode == ModelSortMode::Ascending ? compared < 0 : compared > 0;
        });
        std::vector<int> sorted;
        sorted.reserve(rows.size());
        for (const std::size_t position : order)
            sorted.push_back(rows[position]);
        rows.swap(sorted);
    }

private:
    String sortText(const Model& model, int row, int column) const
    {
        const ModelIndex mapped = model.mapToModel(model.index(row, column, ModelIndex::invalid()), this);
        if (!this->isValidRow(mapped.row()))
            return String();
        return this->traits().getDisplayText(this->rowAt(mapped.row()), mapped.column());
    }
};

template <class T, class Traits>
class DequeModel : public RandomAccessModel<T, std::deque<T>, Traits>
{
public:
    using RandomAccessModel<T, std::deque<T>, Traits>::RandomAccessModel;
};

template <class T, class Traits>
class VectorModel : public RandomAccessModel<T, std::vector<T>, Traits>
{
public:
    using RandomAccessModel<T, std::vector<T>, Traits>::RandomAccessModel;
};

} // namespace kelm
