// ModelProxyHide: a flat source with the rows a filter picks hidden; the searchable lists use
// it, their search box setting the filter and asking for a refilter. Only top-level rows are
// filtered; indexes below a top-level row pass through untranslated.
#pragma once

#include "model/kelm_modelproxy.h"

#include <deque>
#include <functional>

namespace kelm {

class ModelProxyHide : public ModelProxy
{
public:
    // True for a source row to hide.
    using Filter = std::function<bool(Model* source, int sourceRow)>;

    ModelProxyHide() = default;
    ~ModelProxyHide() override = default;

    // Takes effect at the next refilter.
    void setFilter(Filter filter) { m_filter = std::move(filter); }
    // Rebuilds the visible rows; a reset only when they changed. Without a live source the list
    // is emptied silently.
    void refilter();
    // Stores it, refilters, then a reset in any case.
    void setEnabled(bool enabled);
    bool isEnabled() const noexcept { return m_enabled; }
    // Filtering: enabled and a filter set.
    bool isFiltering() const noexcept { return m_enabled && static_cast<bool>(m_filter); }
    const std::deque<int>& visibleRows() const noexcept { return m_visibleRows; }

    int rowCount(const ModelIndex& parent) const override;
    using Model::rowCount;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapToRoot(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionFromSource(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    void emitSignal(Model* newSource) override;
    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceChanged(const ModelSelection& selection, const Model* source) override;

private:
    // -1 outside the list.
    int sourceRowOf(int row) const;
    // Negative rows stay; -1 for a hidden row.
    int proxyRowOf(int sourceRow) const;
    ModelSelection shownOf(const ModelSelection& selection) const;
    // While enabled: the rows are filtered afresh around a structure change and a reset.
    // Otherwise announce() re-emits the source's signal.
    template <class Announce>
    void onSourceRows(Announce announce);

    std::deque<int> m_visibleRows;
    std::deque<int> m_previousRows;
    bool m_enabled = true;
    Filter m_filter;
};

} // namespace kelm
