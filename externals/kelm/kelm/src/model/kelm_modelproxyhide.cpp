/*
 * Keeps an ascending list of the source rows the filter lets through; the position in that list is
 * the proxy row, and the mapping methods translate by looking up or searching it. While no
 * filtering is in force they pass indexes on or defer to the base class. setFilter alone does not
 * touch the list, so a refilter must follow before the rows agree with a new filter. Source
 * notifications refilter first and are announced afterwards. Filters and signal handlers can run
 * outside code that destroys the proxy, hence the GuardedPtr checks after such calls.
 */
#include "model/kelm_modelproxyhide.h"

#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <cstddef>

namespace kelm {

void ModelProxyHide::refilter()
{
    Model* live = source();
    if (live == nullptr) {
        m_visibleRows.clear();
        return;
    }
    // The old list stays as it was; the mappings do not consult it while filtering is off.
    if (!isFiltering())
        return;
    const int count = live->rowCount(ModelIndex::invalid());
    // The swap keeps the old rows for the comparison at the end. With four source rows and a
    // filter that hides row 1, the new list becomes 0, 2, 3; if it held the same before, no reset
    // goes out.
    m_previousRows.swap(m_visibleRows);
    m_visibleRows.clear();
    const GuardedPtr<Model> self(this);
    for (int row = 0; row < count; ++row) {
        const bool hidden = m_filter(live, row);
        // If the filter destroyed this proxy, the member lists are gone too and must not be
        // touched.
        if (!self)
            return;
        if (!hidden)
            m_visibleRows.push_back(row);
    }
    if (m_visibleRows != m_previousRows)
        emitReset();
}

void ModelProxyHide::setEnabled(bool enabled)
{
    m_enabled = enabled;
    const GuardedPtr<Model> self(this);
    refilter();
    // When filtering was just switched off, refilter returns early and sends nothing, so this
    // reset is what tells the views that all rows are back.
    if (self)
        emitReset();
}

int ModelProxyHide::sourceRowOf(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_visibleRows.size())
        return -1;
    return m_visibleRows[static_cast<std::size_t>(row)];
}

// A linear search, so the cost grows with the visible rows. With the list 0, 2, 3, source row 3
// gives 2 and the hidden row 1 gives -1.
int ModelProxyHide::proxyRowOf(int sourceRow) const
{
    if (sourceRow < 0)
        return sourceRow;
    const auto found = std::find(m_visibleRows.begin(), m_visibleRows.end(), sourceRow);
    return found == m_visibleRows.end() ? -1 : narrow_cast<int>(found - m_visibleRows.begin());
}

int ModelProxyHide::rowCount(const ModelIndex& parent) const
{
    if (!isFiltering() || source() == nullptr)
        return Model::rowCount(parent);
    return narrow_cast<int>(m_visibleRows.size());
}

ModelIndex ModelProxyHide::index(int row, int column, const ModelIndex& parent) const
{
    Model* live = source();
    if (!isFiltering() || parent.isInvalid() || live == nullptr)
        return Model::index(row, column, parent);
    return live->index(row, column, parent);
}

// Only the row is translated, the column is kept: with visible rows 0, 2, 3, the cell at row 1,
// column 2 asks the source for row 2, column 2.
ModelIndex ModelProxyHide::mapToSource(const ModelIndex& index) const
{
    Model* live = source();
    if (live == nullptr)
        return ModelIndex::invalid();
    if (!isFiltering())
        return index;
    if (live->parent(index).isValid())
        return index;
    if (index.isInvalid())
        return ModelIndex::invalid();
    return live->index(sourceRowOf(index.row()), index.column(), ModelIndex::invalid());
}

ModelIndex ModelProxyHide::mapFromSource(const ModelIndex& index) const
{
    Model* live = source();
    if (!isFiltering() || live == nullptr)
        return index;
    if (live->parent(index).isValid())
        return index;
    // A hidden row yields row -1 with its column kept, so callers that handle selections must tell
    // it from an entry that had a negative row to begin with.
    return ModelIndex(proxyRowOf(index.row()), index.column());
}

ModelIndex ModelProxyHide::mapToRoot(const ModelIndex& index) const
{
    const ModelIndex mapped = mapToSource(index);
    Model* live = source();
    return mapped.isValid() && live != nullptr ? live->mapToRoot(mapped) : mapped;
}

ModelIndex ModelProxyHide::mapFromRoot(const ModelIndex& index) const
{
    Model* live = source();
    return live != nullptr ? mapFromSource(live->mapFromRoot(index)) : ModelIndex::invalid();
}

ModelSelection ModelProxyHide::mapSelectionFromRoot(const ModelSelection& selection) const
{
    Model* live = source();
    if (live == nullptr)
        return selection;
    ModelSelection fromSource = live->mapSelectionFromRoot(selection);
    if (!isFiltering())
        return fromSource;
    return shownOf(fromSource);
}

ModelSelection ModelProxyHide::mapSelectionFromSource(const ModelSelection& selection) const
{
    if (!isFiltering() || source() == nullptr)
        return Model::mapSelectionFromSource(selection);
    ModelSelection result = shownOf(selection);
    // shownOf builds a fresh selection from the entries alone, so anchor and current are mapped
    // separately.
    result.setAnchorAndCurrent(mapFromSource(selection.anchor()), mapFromSource(selection.current()));
    return result;
}

// A hidden row maps to row -1, which a selection would take for a whole column: such cells
// are left out, so a change of a hidden cell announces nothing.
ModelSelection ModelProxyHide::shownOf(const ModelSelection& selection) const
{
    ModelSelection result;
    for (const ModelIndex& entry : selection) {
        const ModelIndex mapped = mapFromSource(entry);
        // Both rows are compared, because an entry that already came with row -1 means a whole
        // column and has to stay.
        const bool hidden = entry.row() >= 0 && mapped.row() < 0;
        if (mapped.isValid() && !hidden)
            result.select(mapped);
    }
    return result;
}

ModelSelection ModelProxyHide::mapSelectionToRoot(const ModelSelection& selection) const
{
    Model* live = source();
    if (live == nullptr)
        return selection;
    if (!isFiltering())
        return live->mapSelectionToRoot(selection);
    ModelSelection inSource;
    for (const ModelIndex& entry : selection) {
        // Past the end sourceRowOf would give -1, and the entry would turn into a whole column of
        // the source.
        if (entry.row() >= 0 && static_cast<std::size_t>(entry.row()) >= m_visibleRows.size())
            continue;
        if (entry.row() < 0)
            inSource.select(entry);
        else
            inSource.select(ModelIndex(sourceRowOf(entry.row()), entry.column()));
    }
    return live->mapSelectionToRoot(inSource);
}

void ModelProxyHide::emitSignal(Model* newSource)
{
    const GuardedPtr<Model> self(this);
    refilter();
    if (self)
        ModelProxy::emitSignal(newSource);
}

// A source range has no fixed counterpart here, since hidden rows shift the positions, so it is
// not passed on while the proxy is enabled. The test is on m_enabled alone: an enabled proxy
// without a filter takes the structure change route too.
template <class Announce>
void ModelProxyHide::onSourceRows(Announce announce)
{
    if (!m_enabled || source() == nullptr) {
        announce();
        return;
    }
    const GuardedPtr<Model> self(this);
    structureAboutToChange.emit();
    // Refiltering between the two signals lets listeners see the old rows at the first and the new
    // ones at the second.
    if (self)
        refilter();
    if (self)
        structureChanged.emit();
    if (self)
        emitReset();
}

void ModelProxyHide::onSourceRowsInserted(const ModelIndex& parent, int first, int last)
{
    onSourceRows([&] { rowsInserted.emit(parent, first, last); });
}

void ModelProxyHide::onSourceRowsRemoved(const ModelIndex& parent, int first, int last)
{
    onSourceRows([&] { rowsRemoved.emit(parent, first, last); });
}

void ModelProxyHide::onSourceColumnsInserted(const ModelIndex& parent, int first, int last)
{
    columnsInserted.emit(mapFromSource(parent), first, last);
}

void ModelProxyHide::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last)
{
    columnsRemoved.emit(mapFromSource(parent), first, last);
}

// A changed cell can show or hide its row, so the list is brought up to date before the base class
// handles the change.
void ModelProxyHide::onSourceChanged(const ModelSelection& selection, const Model* changedSource)
{
    const GuardedPtr<Model> self(this);
    refilter();
    if (self)
        ModelProxy::onSourceChanged(selection, changedSource);
}

} // namespace kelm
