// ModelProxyHeader: the column headers (or the row headers) of a source as a model of their own,
// one cell per header, so that a header bar is drawn by the same grid machinery as cells.
#pragma once

#include "model/kelm_modelproxy.h"

namespace kelm {

class ModelProxyHeader : public ModelProxy
{
public:
    // The toolkit's orientation values.
    static constexpr int Horizontal = 4;   // the source's column headers: one row
    static constexpr int Vertical = 8;     // the source's row headers: one column
    static constexpr int DefaultItemFlags = 5;

    explicit ModelProxyHeader(int orientation) : m_orientation(orientation) {}
    ~ModelProxyHeader() override = default;

    int orientation() const noexcept { return m_orientation; }
    void setItemFlags(int flags) noexcept { m_itemFlags = flags; }

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    // The header's value as text; the empty text without a source.
    Variant data(const ModelIndex& index, int role) const override;
    String displayText(const ModelIndex& index, int role) const override;
    int flags(const ModelIndex& /*index*/) const override { return m_itemFlags; }
    // Header cells have no counterpart among the source's cells.
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionFromSource(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToSource(const ModelSelection& selection) const override;
    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceChanged(const ModelSelection& selection, const Model* source) override;

private:
    // The headers along orientation changed: announced as a new source and a reset.
    void headersChanged(int orientation);

    int m_orientation;
    int m_itemFlags = DefaultItemFlags;
};

} // namespace kelm
