// ModelProxySort: a flat source with its rows in sorted order. A grid's header sets the column
// and the mode; the proxy keeps a permutation of the source rows and rebuilds it lazily, at the
// first question that needs it after a change, starting from the previous order so that a
// source that only grew needs only its new rows placed. The column and mode are kept in the
// user's settings as a small XML text.
#pragma once

#include "model/kelm_modelproxy.h"
#include "model/kelm_modelsort.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kelm {

class SettingsProperty;

// Source rows in proxy order, in fixed blocks so that appending never moves an entry: lists of
// millions of rows grow without copying what they hold.
class ModelRowMap
{
public:
    static constexpr std::size_t BlockSize = 0x40000;

    ModelRowMap() = default;
    ModelRowMap(const ModelRowMap& other);
    ModelRowMap& operator=(const ModelRowMap&) = delete;

    std::size_t size() const noexcept { return m_count; }
    const int& operator[](std::size_t position) const { return block(position)[position % BlockSize]; }
    void push_back(int row);
    // Keeps the first count entries.
    void truncate(std::size_t count) noexcept { m_count = count < m_count ? count : m_count; }
    void clear() noexcept { m_count = 0; }
    std::vector<int> toVector() const;
    // Overwrites the entries in place; rows must hold size() entries.
    void assign(const std::vector<int>& rows);

private:
    int* block(std::size_t position) const { return m_blocks[position / BlockSize].get(); }

    std::vector<std::unique_ptr<int[]>> m_blocks;
    std::size_t m_count = 0;
};

class ModelProxySort : public ModelProxy
{
public:
    ModelProxySort() = default;
    // Same source, row map, column, mode and policy.
    ModelProxySort(const ModelProxySort& other);
    ~ModelProxySort() override = default;

    // The slot of a grid header's sort request; a reset follows.
    void setSort(int column, ModelSortMode mode);
    void setSortMode(ModelSortMode mode);
    void resetSortColumn();
    // Not owned: the installer keeps it alive while installed. No reset.
    void setSortPolicy(const ModelSortPolicy* policy) noexcept { m_sortPolicy = policy; }
    int sortColumn() const noexcept { return m_sortColumn; }
    ModelSortMode sortMode() const noexcept { return m_sortMode; }
    bool isSorting() const noexcept { return m_sortMode != ModelSortMode::None; }

    void invalidate() noexcept { m_valid = false; }
    // Rebuilds the order when a change made it stale. A comparison that throws leaves the
    // previous order and the stale mark, and reaches the caller.
    void ensureSorted() const;

    // <sorting col="3" mode="Descending"/>; the empty text when writing fails.
    String saveState(int archiveOptions) const;
    // Takes column and mode from a text saveState wrote; an attribute that is missing keeps its
    // value, an unknown mode name gives None. Stores and resets only when something differs.
    // Text that cannot be read changes nothing; nothing is thrown.
    void loadState(const String& text, int archiveOptions);
    // A settings item that keeps this proxy's state under key; it outlives the proxy safely.
    std::shared_ptr<SettingsProperty> stateSetting(const String& key);

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapToRoot(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    void emitSignal(Model* newSource) override;
    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceChanged(const ModelSelection& selection, const Model* source) override;

private:
    void rebuild(Model& source) const;
    // The source row shown at row; -1 outside the map.
    int sourceRowOf(int row) const;
    void onSourceRows(bool inserted, const ModelIndex& parent, int first, int last);

    mutable ModelRowMap m_rowMap;
    int m_sortColumn = 0;
    ModelSortMode m_sortMode = ModelSortMode::None;
    const ModelSortPolicy* m_sortPolicy = nullptr;
    mutable bool m_valid = false;
};

} // namespace kelm
