// ModelProxyReflow: a one-column list shown as a wrapped table, row by row, like the icon view
// of a file manager. Every change of the source is answered by a reset, since one inserted row
// moves every later cell.
#pragma once

#include "model/kelm_modelproxy.h"

#include <cstdint>

namespace kelm {

class ModelProxyReflow : public ModelProxy
{
public:
    ModelProxyReflow() = default;
    ModelProxyReflow(const ModelProxyReflow&) = delete;
    ~ModelProxyReflow() override = default;

    // Below 1 throws kelm::Exception and keeps the count; a changed count resets.
    void setColumnCount(std::int32_t columns);
    std::int32_t reflowColumns() const noexcept { return m_columns; }

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    // The cells past the last source row map to the invalid index.
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    bool hasChildren(const ModelIndex& index) const override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceChanged(const ModelSelection& selection, const Model* source) override;
    void onSourceStructureChanged() override;

private:
    int sourceRows() const;

    std::int32_t m_columns = 1;
};

} // namespace kelm
