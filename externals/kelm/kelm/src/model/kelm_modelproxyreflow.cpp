/*
 * Lays the source rows out left to right, then top to bottom, by plain arithmetic on the column
 * count, with no stored map to keep in step. The count is never below 1, which keeps the divisions
 * from dividing by zero.
 */
#include "model/kelm_modelproxyreflow.h"

#include "base/kelm_exception.h"

namespace kelm {

void ModelProxyReflow::setColumnCount(std::int32_t columns)
{
    if (columns < 1)
        throw Exception(L"ModelProxyReflow: Invalid number of columns.");
    if (columns == m_columns)
        return;
    // Stored before the reset, so that listeners asking for the size already get the new layout.
    m_columns = columns;
    emitReset();
}

int ModelProxyReflow::sourceRows() const
{
    const Model* live = source();
    return live != nullptr ? live->rowCount(ModelIndex::invalid()) : 0;
}

int ModelProxyReflow::rowCount(const ModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = sourceRows();
    // Rounds up: with 3 columns, 8 source rows need 3 rows and 9 need 3 as well. Adding to the row
    // count before dividing could overflow; this form cannot.
    return rows / m_columns + (rows % m_columns != 0 ? 1 : 0);
}

int ModelProxyReflow::columnCount(const ModelIndex& /*parent*/) const
{
    return m_columns;
}

ModelIndex ModelProxyReflow::mapToSource(const ModelIndex& index) const
{
    const Model* live = source();
    if (live == nullptr || index.isInvalid() || index.row() < 0 || index.column() < 0 || index.column() >= m_columns)
        return ModelIndex::invalid();
    // Computed in 64 bits, as row times columns may exceed an int. With 3 columns and 8 source
    // rows, cell (2, 1) is source row 7, while (2, 2) gives 8 and is rejected. Past that check the
    // value fits an int again.
    const long long row = static_cast<long long>(index.row()) * m_columns + index.column();
    if (row >= sourceRows())
        return ModelIndex::invalid();
    return live->index(static_cast<int>(row), 0, ModelIndex::invalid());
}

// The inverse: with 3 columns, source row 7 lands in row 2, column 1. The source column plays no
// part.
ModelIndex ModelProxyReflow::mapFromSource(const ModelIndex& sourceIndex) const
{
    if (sourceIndex.isInvalid() || sourceIndex.row() < 0 || source() == nullptr)
        return ModelIndex::invalid();
    return index(sourceIndex.row() / m_columns, sourceIndex.row() % m_columns, ModelIndex::invalid());
}

ModelIndex ModelProxyReflow::parent(const ModelIndex& /*index*/) const
{
    return ModelIndex::invalid();
}

bool ModelProxyReflow::hasChildren(const ModelIndex& index) const
{
    return index.isInvalid() && rowCount(index) > 0;
}

void ModelProxyReflow::onSourceRowsInserted(const ModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    emitReset();
}

void ModelProxyReflow::onSourceRowsRemoved(const ModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    emitReset();
}

void ModelProxyReflow::onSourceChanged(const ModelSelection& /*selection*/, const Model* /*source*/)
{
    emitReset();
}

void ModelProxyReflow::onSourceStructureChanged()
{
    emitReset();
}

} // namespace kelm
