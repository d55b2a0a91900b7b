/*
 * Presents the source rows through a permutation in which position is the proxy row and value the
 * source row. Changes to column, mode or source only clear m_valid; the mappings call
 * ensureSorted, which rebuilds the permutation when it is stale. Mapping to the source is then a
 * lookup, mapping back a linear search. The mark must be cleared before a signal goes out, since
 * listeners may ask for rows at once. With the mode None the map is bypassed and indexes pass
 * through. Column and mode travel as XML text through saveState and loadState.
 */
#include "model/kelm_modelproxysort.h"

#include "base/kelm_narrowcast.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_settingsproperty.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace kelm {

namespace {

// Shared by saveState and loadState. Renaming the element makes loadState ignore texts stored
// earlier; renaming an attribute makes it keep the current value instead of the stored one.
constexpr const wchar_t* SortingElement = L"sorting";
constexpr const wchar_t* ColumnAttribute = L"col";
constexpr const wchar_t* ModeAttribute = L"mode";

} // namespace

// Blocks are copied whole, including slots past m_count, which hold no meaningful values. Each
// copy owns its blocks, so the two maps can be rebuilt independently.
ModelRowMap::ModelRowMap(const ModelRowMap& other) : m_count(other.m_count)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const std::unique_ptr<int[]>& block : other.m_blocks) {
        m_blocks.push_back(std::make_unique_for_overwrite<int[]>(BlockSize));
        std::memcpy(m_blocks.back().get(), block.get(), BlockSize * sizeof(int));
    }
}

void ModelRowMap::push_back(int row)
{
    // True only when every block is full. truncate and clear lower the count but keep the blocks,
    // so later appends fill those before allocating. At a count of 0x40000 with one block, a
    // second is added and the row goes to its offset 0.
    if (m_count == m_blocks.size() * BlockSize)
        m_blocks.push_back(std::make_unique_for_overwrite<int[]>(BlockSize));
    block(m_count)[m_count % BlockSize] = row;
    ++m_count;
}

std::vector<int> ModelRowMap::toVector() const
{
    std::vector<int> rows;
    rows.reserve(m_count);
    for (std::size_t position = 0; position < m_count; ++position)
        rows.push_back((*this)[position]);
    return rows;
}

void ModelRowMap::assign(const std::vector<int>& rows)
{
    for (std::size_t position = 0; position < m_count && position < rows.size(); ++position)
        block(position)[position % BlockSize] = rows[position];
}

// The valid mark is copied along with the map it describes, so the copy need not sort again if the
// original was up to date. The policy pointer is shared, so the policy must outlive its use by
// both.
ModelProxySort::ModelProxySort(const ModelProxySort& other)
    : ModelProxy(other),
      m_rowMap(other.m_rowMap),
      m_sortColumn(other.m_sortColumn),
      m_sortMode(other.m_sortMode),
      m_sortPolicy(other.m_sortPolicy),
      m_valid(other.m_valid)
{
}

// Resets even when nothing differs, unlike loadState.
void ModelProxySort::setSort(int column, ModelSortMode mode)
{
    m_sortColumn = column;
    m_sortMode = mode;
    m_valid = false;
    emitReset();
}

// The column stays. Switching to None leaves the map in place, so a later sort starts from the
// order it holds.
void ModelProxySort::setSortMode(ModelSortMode mode)
{
    m_sortMode = mode;
    m_valid = false;
    emitReset();
}

// The mode is kept, so an active sort goes on by column 0.
void ModelProxySort::resetSortColumn()
{
    m_sortColumn = 0;
    m_valid = false;
    emitReset();
}

void ModelProxySort::ensureSorted() const
{
    if (m_valid)
        return;
    Model* live = source();
    if (live == nullptr) {
        // m_valid stays false here, so the order is built once a source is there again.
        m_rowMap.clear();
        return;
    }
    if (!isSorting())
        return;
    rebuild(*live);
    m_valid = true;
}

// Works on a plain vector that starts with the previous order, fitted to the present row count.
// From 2, 0, 1 a source of five rows gives 2, 0, 1, 3, 4, and one of two rows gives 0, 1. Either
// way each source row occurs once before the sorting starts.
void ModelProxySort::rebuild(Model& source) const
{
    const ModelIndex& root = ModelIndex::invalid();
    const std::size_t count = static_cast<std::size_t>(std::max(source.rowCount(root), 0));
    std::vector<int> rows = m_rowMap.toVector();
    if (count > rows.size()) {
        for (std::size_t row = rows.size(); row < count; ++row)
            rows.push_back(narrow_cast<int>(row));
    } else if (count < rows.size()) {
        // The rows that are left keep their order.
        const int limit = narrow_cast<int>(count);
        rows.erase(std::remove_if(rows.begin(), rows.end(), [limit](int row) { return row >= limit; }), rows.end());
    }
    if (m_sortPolicy != nullptr) {
        m_sortPolicy->sort(source, rows, m_sortColumn, m_sortMode);
    } else if (m_sortMode == ModelSortMode::Ascending || m_sortMode == ModelSortMode::Descending) {
        // The sign turns the comparison round for descending order. Equal rows compare as 0 in
        // both modes, so the stable sort leaves them in their previous order; reversing an
        // ascending result would flip them. Sorting by one column and, once that order is built,
        // by another thus keeps the first order within equal values.
        const int sign = m_sortMode == ModelSortMode::Ascending ? 1 : -1;
        const int column = m_sortColumn;
        std::stable_sort(rows.begin(), rows.end(), [&source, &root, sign, column](int a, int b) {
            return sign * source.compare(source.index(a, column, root), source.index(b, column, root)) < 0;
        });
    }
    // Only now, so that a comparison that throws leaves the previous order.
    m_rowMap.truncate(rows.size());
    // Overwrites what the map already holds, and the loop appends the rest: going from three rows
    // to five, positions 0 to 2 are assigned and 3 and 4 pushed.
    m_rowMap.assign(rows);
    for (std::size_t position = m_rowMap.size(); position < rows.size(); ++position)
        m_rowMap.push_back(rows[position]);
}

int ModelProxySort::sourceRowOf(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowMap.size())
        return -1;
    return m_rowMap[static_cast<std::size_t>(row)];
}

// The number of rows does not depend on their order, so counting causes no sort.
int ModelProxySort::rowCount(const ModelIndex& parent) const
{
    Model* live = source();
    if (live != nullptr && parent.isInvalid())
        return live->rowCount(ModelIndex::invalid());
    return Model::rowCount(parent);
}

int ModelProxySort::columnCount(const ModelIndex& parent) const
{
    Model* live = source();
    if (live != nullptr && parent.isInvalid())
        return live->columnCount(ModelIndex::invalid());
    return Model::columnCount(parent);
}

ModelIndex ModelProxySort::index(int row, int column, const ModelIndex& parent) const
{
    // While sorting, the index holds a proxy position and the source is not asked; mapToSource
    // translates it later. Nothing exists below a row in this mode.
    if (isSorting())
        return parent.isInvalid() ? ModelIndex(row, column) : ModelIndex::invalid();
    Model* live = source();
    return live != nullptr ? live->index(row, column, parent) : ModelIndex::invalid();
}

ModelIndex ModelProxySort::mapToSource(const ModelIndex& index) const
{
    Model* live = source();
    if (live == nullptr)
        return ModelIndex::invalid();
    if (!isSorting() || index.isInvalid())
        return index;
    ensureSorted();
    return live->index(sourceRowOf(index.row()), index.column(), ModelIndex::invalid());
}

// Searches the map from the start, so each call costs time in proportion to the row count, which
// adds up over large selections. Indexes below a top-level row and negative rows have no sorted
// position and give the invalid index.
ModelIndex ModelProxySort::mapFromSource(const ModelIndex& index) const
{
    Model* live = source();
    if (!isSorting() || index.isInvalid() || live == nullptr)
        return index;
    ensureSorted();
    if (live->parent(index).isValid() || index.row() < 0)
        return ModelIndex::invalid();
    for (std::size_t position = 0; position < m_rowMap.size(); ++position) {
        if (m_rowMap[position] == index.row())
            return ModelIndex(narrow_cast<int>(position), index.column());
    }
    return ModelIndex::invalid();
}

ModelIndex ModelProxySort::mapToRoot(const ModelIndex& index) const
{
    const ModelIndex mapped = mapToSource(index);
    Model* live = source();
    return mapped.isInvalid() || live == nullptr ? mapped : live->mapToRoot(mapped);
}

ModelIndex ModelProxySort::mapFromRoot(const ModelIndex& index) const
{
    Model* live = source();
    return live != nullptr ? mapFromSource(live->mapFromRoot(index)) : ModelIndex::invalid();
}

ModelSelection ModelProxySort::mapSelectionFromRoot(const ModelSelection& selection) const
{
    Model* live = source();
    if (live == nullptr)
        return selection;
    ModelSelection fromSource = live->mapSelectionFromRoot(selection);
    if (!isSorting())
        return fromSource;
    ensureSorted();
    ModelSelection result;
    for (const ModelIndex& entry : fromSource) {
        const ModelIndex mapped = mapFromSource(entry);
        if (mapped.isValid())
            result.select(mapped);
    }
    return result;
}

ModelSelection ModelProxySort::mapSelectionToRoot(const ModelSelection& selection) const
{
    Model* live = source();
    if (live == nullptr)
        return selection;
    if (!isSorting())
        return live->mapSelectionToRoot(selection);
    ensureSorted();
    ModelSelection inSource;
    for (const ModelIndex& entry : selection) {
        // Skipped because sourceRowOf would answer -1, the row also used below for entries that
        // come with a negative row.
        if (entry.row() >= 0 && static_cast<std::size_t>(entry.row()) >= m_rowMap.size())
            continue;
        const int row = entry.row() >= 0 ? sourceRowOf(entry.row()) : -1;
        inSource.select(live->index(row, entry.column(), ModelIndex::invalid()));
    }
    return live->mapSelectionToRoot(inSource);
}

void ModelProxySort::emitSignal(Model* newSource)
{
    // Marked first, so that a mapping asked for during the base call does not use the order of the
    // former source.
    m_valid = false;
    ModelProxy::emitSignal(newSource);
}

// Unsorted, the source's range holds here as well and is re-emitted. Sorted, neighbouring source
// rows may be scattered, and a row appended at the end may belong at position 0, so a structure
// change and a reset replace the range.
void ModelProxySort::onSourceRows(bool inserted, const ModelIndex& parent, int first, int last)
{
    if (!isSorting()) {
        (inserted ? rowsInserted : rowsRemoved).emit(parent, first, last);
        return;
    }
    m_valid = false;
    // A handler of structureChanged may destroy the proxy, so it is checked before the reset.
    const GuardedPtr<Model> self(this);
    structureChanged.emit();
    if (self)
        emitReset();
}

void ModelProxySort::onSourceRowsInserted(const ModelIndex& parent, int first, int last)
{
    onSourceRows(true, parent, first, last);
}

void ModelProxySort::onSourceRowsRemoved(const ModelIndex& parent, int first, int last)
{
    onSourceRows(false, parent, first, last);
}

// Sorting moves rows only, so column numbers pass through unchanged.
void ModelProxySort::onSourceColumnsInserted(const ModelIndex& parent, int first, int last)
{
    columnsInserted.emit(parent, first, last);
}

void ModelProxySort::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last)
{
    columnsRemoved.emit(parent, first, last);
}

void ModelProxySort::onSourceChanged(const ModelSelection& selection, const Model* changedSource)
{
    // Any change counts, whichever column it touches; the order is rebuilt at the next mapping.
    m_valid = false;
    ModelProxy::onSourceChanged(selection, changedSource);
}

String ModelProxySort::saveState(int archiveOptions) const
{
    try {
        ArchiveXml archive(Archive::Save | archiveOptions);
        {
            // The scope object ends the element when the inner block closes, which must come
            // before the text is taken.
            ArchiveElementScope element(archive, true);
            archive.beginElement(SortingElement);
            // Local copies, because serializeAttribute serves both directions and takes a variable
            // it could write to, while the members are const here.
            int column = m_sortColumn;
            String mode = EnumNameTable<ModelSortMode>::instance().nameOf(m_sortMode);
            archive.serializeAttribute(ColumnAttribute, column);
            archive.serializeAttribute(ModeAttribute, mode);
        }
        String text;
        archive.toString(text, false);
        return text;
    } catch (const std::exception&) {
        return String();
    }
}

void ModelProxySort::loadState(const String& text, int archiveOptions)
{
    // Read into locals that start with the present values, and stored only after the whole text
    // was read, so a failure half way changes neither. With column 0 and Ascending set, a text
    // holding just col="2" gives column 2, still Ascending.
    int column = m_sortColumn;
    ModelSortMode mode = m_sortMode;
    try {
        ArchiveXml archive(Archive::Load | archiveOptions);
        archive.parse(text);
        // endElement follows a missing element too.
        ArchiveElementScope element(archive, true);
        if (!archive.beginElement(SortingElement))
            return;
        archive.serializeAttribute(ColumnAttribute, column);
        String name;
        if (archive.serializeAttribute(ModeAttribute, name))
            mode = EnumNameTable<ModelSortMode>::instance().valueOf(name);
    } catch (const std::exception&) {
        return;
    }
    if (column == m_sortColumn && mode == m_sortMode)
        return;
    m_sortColumn = column;
    m_sortMode = mode;
    m_valid = false;
    emitReset();
}

// Both functions capture the guarded pointer by value and look the proxy up on each call. Once it
// is gone, reading gives an empty Variant and writing does nothing.
std::shared_ptr<SettingsProperty> ModelProxySort::stateSetting(const String& key)
{
    const GuardedPtr<ModelProxySort> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        key,
        [self] {
            const ModelProxySort* proxy = self.get();
            return proxy != nullptr ? Variant(proxy->saveState(0)) : Variant();
        },
        [self](const Variant& value) {
            if (ModelProxySort* proxy = self.get())
                proxy->loadState(value.toString(), 0);
        });
}

} // namespace kelm
