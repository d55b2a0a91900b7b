// The base of the main window's one main dock panel: the outermost dock panel, its own outer
// panel, holding the centre node, the secondary panels and the layout-changed signal, and
// docking nodes from code through a simple drag source. Docking by drag, drop tracking and
// auto-hide belong to the derived panel.
#pragma once

#include "core/kelm_signal.h"
#include "tree/docking_dragsource.h"
#include "tree/docking_panel.h"

#include <vector>

namespace docking {

// Carries one existing node, watched weakly.
class SimpleDragSource : public IDragDockSource
{
public:
    explicit SimpleDragSource(DockComponent* node) : m_node(node) {}

    void dragFinished(bool /*notAccepted*/) override {}
    // The node when it still exists, whatever refused says.
    void createComponents(bool refused, std::vector<DockComponentPtr>& out) override;
    DragFrame* createDragFrame() override { return nullptr; }
    // The node's record, or the default one once the node is gone.
    DockSizeInfo dragSizeInfo() override;

private:
    kelm::GuardedPtr<DockComponent> m_node;
};

class MainDockPanel : public DockPanel, public kelm::gui::wx::IDragHandler
{
public:
    explicit MainDockPanel(wxWindow* parent);
    // Clears the outer panel of every secondary panel.
    ~MainDockPanel() override;

    // The window that parents every window of the tree.
    virtual wxWindow* clientWindow() = 0;
    virtual wxRect availableScreenRect();
    virtual wxRect availableRect();
    // Docks node at position of target (the panel itself when null).
    virtual bool add(DockComponentPtr node, DockPosition position, DockComponent* target);
    virtual bool insert(IDragDockSource* source, DockComponent* target, DockPosition position) = 0;
    virtual void snapPoint(int& /*x*/, int& /*y*/) {}
    virtual bool setAutoHide(DockComponent* /*node*/, bool /*on*/, bool /*redock*/) { return false; }
    virtual void closeAutoHidePanel(bool /*animated*/) {}
    virtual void removeFromStrips(DockComponent* /*node*/) {}
    virtual bool stripsHold(DockComponent* /*node*/) { return false; }
    virtual void restoreToStrip(kelm::Archive& /*archive*/, DockComponent* /*node*/) {}
    virtual void selectionChanged() {}
    virtual bool isAutoHideOpenFor(DockComponent* /*node*/) { return false; }
    virtual void startAutoHideCloseTimer(int /*ms*/) {}
    virtual wxRect snapRect(wxRect rect, int /*edges*/, DockComponent* /*exclude*/) { return rect; }
    virtual wxRect clampRect(wxRect rect, int /*edges*/) { return rect; }
    virtual void placementChanged() {}

    void setCentre(DockComponent* node) { m_centre = node; }
    DockComponent* centre() const { return m_centre.get(); }
    // The panel (secondary ones first) whose window is or holds the window under point.
    DockPanel* panelUnder(wxPoint screenPoint);
    const std::vector<DockPanel*>& secondaryPanels() const noexcept { return m_secondaryPanels; }

    // DockPanel
    wxWindow* hostWindow() override { return clientWindow(); }
    void layoutChanged() override { layoutChangedSignal.emit(); }
    void serialize(kelm::Archive& archive) override;
    bool dock(IDragDockSource* source, DockPosition position) override;
    void prune() override;

    kelm::Signal<> layoutChangedSignal;

protected:
    void onSize(wxSizeEvent& event) override;

private:
    std::vector<DockPanel*> m_secondaryPanels;
    kelm::GuardedPtr<DockComponent> m_centre;
};

} // namespace docking
