#include "model/kelm_modelselection.h"

#include "model/kelm_model.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kelm {

namespace {

// Below this many entries a scan of the list is cheaper than keeping the row index.
constexpr std::size_t IndexedFrom = 32;

// Columns no index holds (they are cut to 31 bits) mark the free slots of the row index.
constexpr std::int32_t EmptyColumn = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t DeletedColumn = std::numeric_limits<std::int32_t>::max();

} // namespace

// Rebuilds the row index when it leaves scope, however the change in between ended: an
// operation that rewrites entries in place sets the index aside first.
class ModelSelection::Reindex
{
public:
    explicit Reindex(ModelSelection& selection) noexcept : m_selection(selection) { m_selection.m_indexed = false; }
    ~Reindex() { m_selection.rebuildIndex(); }
    Reindex(const Reindex&) = delete;
    Reindex& operator=(const Reindex&) = delete;

private:
    ModelSelection& m_selection;
};

const ModelSelection& ModelSelection::empty()
{
    static const ModelSelection value;
    return value;
}

ModelSelection::ModelSelection() = default;

ModelSelection::ModelSelection(const ModelIndex& index)
{
    select(index);
}

ModelSelection::ModelSelection(const ModelIndex& from, const ModelIndex& to)
{
    addRange(from, to);
}

ModelSelection::ModelSelection(const ModelIndex& from, const ModelIndex& to, const Model& model)
{
    selectRange(from, to, model);
}

ModelSelection::ModelSelection(ModelSelection&& other) noexcept
{
    swap(other);
}

ModelSelection& ModelSelection::operator=(ModelSelection&& other) noexcept
{
    if (this != &other) {
        ModelSelection taken(std::move(other));
        swap(taken);
    }
    return *this;
}

ModelIndex ModelSelection::at(std::ptrdiff_t i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_indexes.size())
        return ModelIndex::invalid();
    return m_indexes[static_cast<std::size_t>(i)];
}

bool ModelSelection::covers(const ModelIndex& entry, const ModelIndex& index)
{
    const bool rows = entry.row() == index.row() || entry.row() == -1 || index.row() == -1;
    const bool columns = entry.column() == index.column() || entry.isWholeRow() || index.isWholeRow();
    return rows && columns && ModelIndex::sameNode(entry, index);
}

bool ModelSelection::contains(const ModelIndex& index) const
{
    // An entry covers a real row only from that row or from row -1; a probe of row -1 may be
    // covered from any row.
    if (isIndexed() && index.row() != -1) {
        const auto covering = [&index](const ModelIndex& entry) { return covers(entry, index); };
        return anyOnRow(index.row(), covering) || anyOnRow(-1, covering);
    }
    return std::any_of(m_indexes.begin(), m_indexes.end(),
                       [&index](const ModelIndex& entry) { return covers(entry, index); });
}

std::size_t ModelSelection::home(int row) const noexcept
{
    // Fibonacci hashing spreads consecutive rows, the usual case; the high half of its product
    // with the size maps the hash onto a table of any size below 2^32.
    const std::uint64_t hash = static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(((hash >> 32) * m_slots.size()) >> 32);
}

template <class Test>
bool ModelSelection::anyOnRow(int row, Test test) const
{
    for (std::size_t i = home(row); m_slots[i].column != EmptyColumn; i = next(i)) {
        const Slot& slot = m_slots[i];
        if (slot.row == row && slot.column != DeletedColumn && test(ModelIndex(slot.row, slot.column, slot.node)))
            return true;
    }
    return false;
}

// Whether an entry equals index; equal entries have index's row.
bool ModelSelection::hasEqual(const ModelIndex& index) const
{
    if (!isIndexed())
        return std::find(m_indexes.begin(), m_indexes.end(), index) != m_indexes.end();
    return anyOnRow(index.row(), [&index](const ModelIndex& entry) { return entry == index; });
}

void ModelSelection::append(const ModelIndex& index)
{
    m_indexes.push_back(index);
    if (!isIndexed()) {
        // Longer unindexed lists exist only after a rebuild failed; they stay scanned.
        if (m_indexes.size() == IndexedFrom)
            rebuildIndex();
        return;
    }
    try {
        indexEntry(index);
    } catch (...) {
        dropIndex();
    }
}

// Moves the live slots into a table of count slots, at least 64.
void ModelSelection::resizeSlots(std::size_t count)
{
    std::vector<Slot> old(std::max<std::size_t>(64, count), Slot{0, EmptyColumn, nullptr});
    old.swap(m_slots);
    m_liveSlots = 0;
    m_filledSlots = 0;
    for (const Slot& slot : old) {
        if (slot.column == EmptyColumn || slot.column == DeletedColumn)
            continue;
        std::size_t i = home(slot.row);
        while (m_slots[i].column != EmptyColumn)
            i = next(i);
        m_slots[i] = slot;
        ++m_liveSlots;
        ++m_filledSlots;
    }
}

// At most three quarters of the slots are filled, so every probe ends at an empty slot; a
// full table moves its live slots, deleted ones dropped, into one twice their number.
void ModelSelection::indexEntry(const ModelIndex& entry)
{
    if (4 * (m_filledSlots + 1) > 3 * m_slots.size())
        resizeSlots(2 * (m_liveSlots + 1));
    std::size_t i = home(entry.row());
    while (m_slots[i].column != EmptyColumn && m_slots[i].column != DeletedColumn)
        i = next(i);
    if (m_slots[i].column == EmptyColumn)
        ++m_filledSlots;
    m_slots[i] = Slot{entry.row(), entry.column(), entry.node()};
    ++m_liveSlots;
}

void ModelSelection::unindexEntry(const ModelIndex& entry) noexcept
{
    for (std::size_t i = home(entry.row()); m_slots[i].column != EmptyColumn; i = next(i)) {
        Slot& slot = m_slots[i];
        if (slot.row == entry.row() && slot.column == entry.column() && slot.node == entry.node()) {
            slot.column = DeletedColumn;
            --m_liveSlots;
            return;
        }
    }
}

// A table already of a fitting size is emptied and used again: a fresh one costs the
// operating system's page faults on every slot.
void ModelSelection::rebuildIndex() noexcept
{
    m_indexed = false;
    const std::size_t wanted = 2 * (m_indexes.size() + 1);
    if (m_indexes.size() < IndexedFrom) {
        dropIndex();
        return;
    }
    try {
        if (m_slots.size() >= wanted && m_slots.size() <= 4 * wanted) {
            std::fill(m_slots.begin(), m_slots.end(), Slot{0, EmptyColumn, nullptr});
            m_liveSlots = 0;
            m_filledSlots = 0;
        } else {
            dropIndex();
            resizeSlots(wanted);
        }
        for (const ModelIndex& entry : m_indexes)
            indexEntry(entry);
        m_indexed = true;
    } catch (...) {
        dropIndex();
    }
}

void ModelSelection::dropIndex() noexcept
{
    std::vector<Slot>().swap(m_slots);
    m_liveSlots = 0;
    m_filledSlots = 0;
    m_indexed = false;
}

std::vector<int> ModelSelection::rowList() const
{
    std::vector<int> rows;
    for (const ModelIndex& entry : m_indexes) {
        const int row = entry.row();
        if (row < 0 || (!rows.empty() && rows.back() == row))
            continue;
        rows.push_back(row);
    }
    return rows;
}

std::vector<int> ModelSelection::sortedRows() const
{
    std::vector<int> rows = rowList();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool ModelSelection::isUnselectable(const Model& model, const ModelIndex& entry)
{
    return entry.row() >= model.rowCount(model.parent(entry)) ||
           (model.flags(entry) & ModelFlag::Selectable) == 0;
}

bool ModelSelection::hasUnselectable(const Model& model) const
{
    return std::any_of(m_indexes.begin(), m_indexes.end(),
                       [&model](const ModelIndex& entry) { return isUnselectable(model, entry); });
}

bool ModelSelection::add(const ModelIndex& index)
{
    if (index.isInvalid() || contains(index))
        return false;
    append(index);
    return true;
}

bool ModelSelection::select(const ModelIndex& index)
{
    m_anchor = index;
    m_current = index;
    return add(index);
}

void ModelSelection::toggle(const ModelIndex& index)
{
    if (contains(index))
        remove(index);
    else
        append(index);
}

bool ModelSelection::remove(const ModelIndex& index)
{
    if (isIndexed() && !hasEqual(index))
        return false;
    const auto found = std::find(m_indexes.begin(), m_indexes.end(), index);
    if (found == m_indexes.end())
        return false;
    if (isIndexed())
        unindexEntry(*found);
    m_indexes.erase(found);
    return true;
}

template <class Predicate>
bool ModelSelection::removeIf(Predicate predicate)
{
    // Every entry is judged before any moves: a predicate that asks a model may throw, and
    // entries left half moved would have lost their nodes.
    std::vector<char> gone(m_indexes.size());
    bool any = false;
    for (std::size_t i = 0; i < m_indexes.size(); ++i) {
        gone[i] = predicate(m_indexes[i]) ? 1 : 0;
        any = any || gone[i] != 0;
    }
    if (!any)
        return false;
    const Reindex reindex(*this);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_indexes.size(); ++i) {
        if (gone[i] != 0)
            continue;
        if (kept != i)
            m_indexes[kept] = std::move(m_indexes[i]);
        ++kept;
    }
    m_indexes.erase(m_indexes.begin() + static_cast<std::ptrdiff_t>(kept), m_indexes.end());
    return true;
}

void ModelSelection::removeRow(int row)
{
    removeIf([row](const ModelIndex& entry) { return entry.row() == row; });
}

void ModelSelection::addAll(const ModelSelection& other)
{
    for (const ModelIndex& entry : other.m_indexes)
        select(entry);
}

// Rows and columns below zero other than -1 have no meaning in an index; a walk treats every
// negative row as "whole columns" and every negative column as "whole rows", so a damaged
// index cannot start a walk over two thousand million candidates.
template <class Candidate, class Visit>
bool ModelSelection::walkRange(const ModelIndex& from, const ModelIndex& to, Candidate candidate, Visit visit)
{
    const std::int64_t firstRow = std::min(from.row(), to.row());
    const std::int64_t lastRow = std::max(from.row(), to.row());
    const std::int64_t firstColumn = std::min(from.column(), to.column());
    const std::int64_t lastColumn = std::max(from.column(), to.column());
    bool any = false;
    if (firstRow < 0) {
        if (firstColumn < 0)
            return false;
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column)
            any = visit(candidate(-1, static_cast<int>(column))) || any;
        return any;
    }
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        if (firstColumn < 0) {
            any = visit(candidate(static_cast<int>(row), ModelIndex::AllColumns)) || any;
            continue;
        }
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column)
            any = visit(candidate(static_cast<int>(row), static_cast<int>(column))) || any;
    }
    return any;
}

bool ModelSelection::addRange(const ModelIndex& from, const ModelIndex& to)
{
    const bool any = walkRange(
        from, to, [](int row, int column) { return ModelIndex(row, column); },
        [this](const ModelIndex& index) { return add(index); });
    m_anchor = from;
    m_current = to;
    return any;
}

bool ModelSelection::selectRange(const ModelIndex& from, const ModelIndex& to, const Model& model)
{
    const bool any = walkRange(
        from, to, [&model](int row, int column) { return model.index(row, column, ModelIndex::invalid()); },
        [this](const ModelIndex& index) { return add(index); });
    m_anchor = from;
    m_current = to;
    return any;
}

bool ModelSelection::deselectRange(const ModelIndex& from, const ModelIndex& to, const Model& model)
{
    const auto candidate = [&model](int row, int column) { return model.index(row, column, ModelIndex::invalid()); };
    if (!isIndexed())
        return walkRange(from, to, candidate, [this](const ModelIndex& index) { return remove(index); });

    // Each cell of the walk removes the first entry equal to it. Cells of different rows or
    // columns match different entries, so one pass over the entries removes for all of them at
    // once. Only a model that answers two cells of the walk with the same row and column
    // needs the walk's own order.
    std::vector<ModelIndex> hits;
    walkRange(from, to, candidate, [this, &hits](const ModelIndex& index) {
        if (hasEqual(index))
            hits.push_back(index);
        return false;
    });
    if (hits.empty())
        return false;
    struct Pending
    {
        const ModelIndex* cell;
        bool used;
    };
    const auto key = [](const ModelIndex& index) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(index.row())) << 32) |
               static_cast<std::uint32_t>(index.column());
    };
    std::unordered_map<std::uint64_t, Pending> pending;
    pending.reserve(hits.size());
    for (const ModelIndex& hit : hits) {
        if (!pending.emplace(key(hit), Pending{&hit, false}).second) {
            bool any = false;
            for (const ModelIndex& each : hits)
                any = remove(each) || any;
            return any;
        }
    }
    const Reindex reindex(*this);
    std::deque<ModelIndex> kept;
    for (const ModelIndex& entry : m_indexes) {
        const auto found = pending.find(key(entry));
        if (found != pending.end() && !found->second.used && entry == *found->second.cell) {
            found->second.used = true;
            continue;
        }
        kept.push_back(entry);
    }
    m_indexes.swap(kept);
    return true;
}

namespace {

ModelIndex withRow(const ModelIndex& index, int row)
{
    return ModelIndex(row, index.column(), index.node());
}

ModelIndex withColumn(const ModelIndex& index, int column)
{
    return ModelIndex(index.row(), column, index.node());
}

} // namespace

void ModelSelection::setWholeRows()
{
    m_anchor = withColumn(m_anchor, ModelIndex::AllColumns);
    m_current = withColumn(m_current, ModelIndex::AllColumns);
    if (std::all_of(m_indexes.begin(), m_indexes.end(), [](const ModelIndex& entry) { return entry.isWholeRow(); }))
        return;
    const Reindex reindex(*this);
    for (ModelIndex& entry : m_indexes)
        entry = withColumn(entry, ModelIndex::AllColumns);
}

void ModelSelection::setWholeColumns()
{
    const Reindex reindex(*this);
    m_anchor = withRow(m_anchor, -1);
    m_current = withRow(m_current, -1);
    for (ModelIndex& entry : m_indexes)
        entry.setRow(-1, nullptr);
}

void ModelSelection::removeWholeRows()
{
    removeIf([](const ModelIndex& entry) { return entry.isWholeRow(); });
}

void ModelSelection::toRows()
{
    removeRow(-1);
    setWholeRows();
}

void ModelSelection::toColumns()
{
    removeWholeRows();
    setWholeColumns();
}

bool ModelSelection::removeUnselectable(const Model& model)
{
    return removeIf([&model](const ModelIndex& entry) { return isUnselectable(model, entry); });
}

bool ModelSelection::keepIf(const std::function<bool(const ModelIndex&)>& keep)
{
    return removeIf([&keep](const ModelIndex& entry) { return !keep(entry); });
}

bool ModelSelection::offset(const Model& model, int columnDelta, int rowDelta)
{
    ModelSelection moved;
    for (const ModelIndex& entry : m_indexes) {
        const std::optional<ModelIndex> target = model.offsetIndex(entry, columnDelta, rowDelta);
        if (!target)
            return false;
        moved.select(*target);
    }
    std::optional<ModelIndex> anchor = model.offsetIndex(m_anchor, columnDelta, rowDelta);
    std::optional<ModelIndex> current = model.offsetIndex(m_current, columnDelta, rowDelta);
    m_indexes.swap(moved.m_indexes);
    m_slots.swap(moved.m_slots);
    std::swap(m_liveSlots, moved.m_liveSlots);
    std::swap(m_filledSlots, moved.m_filledSlots);
    std::swap(m_indexed, moved.m_indexed);
    if (anchor)
        m_anchor = std::move(*anchor);
    if (current)
        m_current = std::move(*current);
    return true;
}

void ModelSelection::setAnchorAndCurrent(const ModelIndex& anchor, const ModelIndex& current)
{
    m_anchor = anchor;
    m_current = current;
}

void ModelSelection::clear()
{
    m_indexes.clear();
    dropIndex();
    m_anchor = ModelIndex::invalid();
    m_current = ModelIndex::invalid();
}

void ModelSelection::swap(ModelSelection& other) noexcept
{
    m_indexes.swap(other.m_indexes);
    m_slots.swap(other.m_slots);
    std::swap(m_liveSlots, other.m_liveSlots);
    std::swap(m_filledSlots, other.m_filledSlots);
    std::swap(m_indexed, other.m_indexed);
    std::swap(m_anchor, other.m_anchor);
    std::swap(m_current, other.m_current);
}

bool operator==(const ModelSelection& a, const ModelSelection& b)
{
    return a.m_indexes == b.m_indexes;
}

} // namespace kelm
