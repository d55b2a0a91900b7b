// ModelProxyIndexList: an explicit list of a source's indexes shown as rows (completion pop-ups
// and similar pick lists). It follows no signal of its source: its owner fills and refreshes
// the list.
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_model.h"

#include <vector>

namespace kelm {

class ModelProxyIndexList : public Model
{
public:
    ModelProxyIndexList() = default;
    ~ModelProxyIndexList() override = default;

    // Empties the list, also for the same source; announces nothing.
    void setSource(Model* source);
    std::vector<ModelIndex>& entries() noexcept { return m_entries; }
    const std::vector<ModelIndex>& entries() const noexcept { return m_entries; }
    void clearEntries() noexcept { m_entries.clear(); }
    bool isEmpty() const noexcept { return m_entries.empty(); }
    // A live source and a row inside the list.
    bool isValidRow(const ModelIndex& index) const;

    Model* sourceModel(const ModelIndex& index) const override;
    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    // The first entry equal to index (row, column and node): a cell is not found by its whole
    // row.
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapToRoot(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;

private:
    GuardedPtr<Model> m_source;
    std::vector<ModelIndex> m_entries;
};

} // namespace kelm
