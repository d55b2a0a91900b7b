// ModelProxyBackInserter: a flat source with one extra, empty row after its last one (the
// placeholder). Writing into the placeholder first appends a row to the source: the empty last
// row of editable tables, into which the user types a new entry.
#pragma once

#include "model/kelm_modelproxy.h"

namespace kelm {

class ModelProxyBackInserter : public ModelProxy
{
public:
    ModelProxyBackInserter() = default;
    ~ModelProxyBackInserter() override = default;

    // Without it the proxy shows exactly the source's rows.
    void setEnabled(bool enabled) noexcept { m_enabled = enabled; }
    bool isEnabled() const noexcept { return m_enabled; }
    bool isPlaceholder(const ModelIndex& index) const;
    // The invalid index when no placeholder shows.
    ModelIndex placeholderIndex() const;

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    int flags(const ModelIndex& index) const override;
    // Into the placeholder: appends a source row and writes there.
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    void touch(const ModelIndex& index, int code, const String& argument) override;
    ModelIndex mapToSource(const ModelIndex& index) const override { return index; }
    ModelIndex mapFromSource(const ModelIndex& index) const override { return index; }
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionFromSource(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToSource(const ModelSelection& selection) const override;
    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;

private:
    // Appends a source row for the placeholder and answers the index that now stands there in
    // the source.
    ModelIndex appendRow(Model& source, const ModelIndex& placeholder);

    bool m_enabled = true;
};

} // namespace kelm
