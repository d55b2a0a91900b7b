/*
 * Shows a stored list of source indexes as rows: going to the source is a lookup by position,
 * coming back is a linear search for an equal entry. The root mappings chain these with the
 * source's own. The entries carry meaning only for the current source, which is why setting a
 * source empties them and the owner has to fill the list afterwards.
 */
#include "model/kelm_modelproxyindexlist.h"

#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <cstddef>

namespace kelm {

void ModelProxyIndexList::setSource(Model* source)
{
    m_entries.clear();
    m_source = source;
}

bool ModelProxyIndexList::isValidRow(const ModelIndex& index) const
{
    return m_source.get() != nullptr && index.row() >= 0 && static_cast<std::size_t>(index.row()) < m_entries.size();
}

Model* ModelProxyIndexList::sourceModel(const ModelIndex& /*index*/) const
{
    return m_source.get();
}

int ModelProxyIndexList::rowCount(const ModelIndex& /*parent*/) const
{
    return narrow_cast<int>(m_entries.size());
}

// The entry is returned as stored, whatever column was asked for.
ModelIndex ModelProxyIndexList::mapToSource(const ModelIndex& index) const
{
    return isValidRow(index) ? m_entries[static_cast<std::size_t>(index.row())] : ModelIndex::invalid();
}

// With the entries (4, 0) and (7, 0), the index (7, 0) is found at row 1, while (7, 1) gives the
// invalid index.
ModelIndex ModelProxyIndexList::mapFromSource(const ModelIndex& index) const
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), index);
    if (found == m_entries.end())
        return ModelIndex::invalid();
    return ModelIndex(narrow_cast<int>(found - m_entries.begin()), index.column());
}

ModelIndex ModelProxyIndexList::mapToRoot(const ModelIndex& index) const
{
    const ModelIndex mapped = mapToSource(index);
    Model* live = m_source.get();
    return mapped.isInvalid() || live == nullptr ? mapped : live->mapToRoot(mapped);
}

ModelIndex ModelProxyIndexList::mapFromRoot(const ModelIndex& index) const
{
    Model* live = m_source.get();
    return live != nullptr ? mapFromSource(live->mapFromRoot(index)) : ModelIndex::invalid();
}

} // namespace kelm
