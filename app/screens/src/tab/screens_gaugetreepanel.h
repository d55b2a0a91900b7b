// GaugeTreePanel: the tree of the shown page's gauges and groups beside the screen editor. Its
// row selection and the page's gauge selection stay in step both ways; rows are dragged before,
// after or into a group to reorder the page; the main window's edit commands act on the page's
// selection (on an empty one without a page).
#pragma once

#include "panel/mainframe_apppanel.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <cstdint>
#include <memory>

class GaugeModel;
class GaugeSelection;

namespace kelm {
class ModelSelection;
}
namespace kelm::gui::wx {
class ModelGridDragDrop;
class TreeGrid;
} // namespace kelm::gui::wx

class GaugeTreePanel : public AppPanel
{
public:
    explicit GaugeTreePanel(wxWindow* parent);
    ~GaugeTreePanel() override;
    GaugeTreePanel(const GaugeTreePanel&) = delete;
    GaugeTreePanel& operator=(const GaugeTreePanel&) = delete;

    // Shows the page of that number of the setup held (nothing without the page).
    void setPage(std::uint16_t number);
    std::uint16_t pageNumber() const noexcept { return m_pageNumber; }
    // The shown page's model; null without a page, or once it went.
    GaugeModel* gaugeModel() const { return m_model.get(); }
    // The shown page's selection, else the process's empty one.
    std::shared_ptr<GaugeSelection> selection() const;
    kelm::gui::wx::TreeGrid& grid() const noexcept { return *m_grid; }

    // The page's selection changed: the rows follow when they differ.
    void onPageSelectionChanged();
    // The user changed the rows: the page's selection follows, one undo step.
    void onGridSelectionChanged(const kelm::ModelSelection& rows);

    void setSetup(std::shared_ptr<Setup> setup) override;
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    void group() override;
    void ungroup() override;
    void raise() override;
    void lower() override;
    void raiseToTop() override;
    void lowerToBottom() override;
    void clearScreen() override;
    bool canCut() override;
    bool canCopy() override;
    bool canPaste() override;
    bool canDelete() override;
    bool canSelectAll() override { return true; }
    bool canSelectNone() override { return true; }
    bool canGroup() override;
    bool canUngroup() override;
    bool canRaise() override;
    bool canLower() override;
    bool canRaiseToTop() override;
    bool canLowerToBottom() override;
    bool canClearScreen() override;
    void populateContextMenu(wxMenu& menu, int flags, void* data) override;

private:
    kelm::gui::wx::TreeGrid* m_grid = nullptr;
    std::unique_ptr<kelm::gui::wx::ModelGridDragDrop> m_dragDrop;
    std::uint16_t m_pageNumber = 0;
    kelm::GuardedPtr<GaugeModel> m_model;
    kelm::SignalConnection m_selectionConnection;
    // While the rows are set from the page: the grid's echo is not handed back.
    bool m_syncing = false;
};
