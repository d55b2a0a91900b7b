// The inner node of the dock layout tree: two children side by side or stacked, a sash
// between them, and the main-axis length shared between them by the rules of
// layout/docking_lengths.h.
#pragma once

#include "layout/docking_lengths.h"
#include "tree/docking_component.h"
#include "tree/docking_sash.h"

namespace docking {

class DockSplitter : public DockComponent, public IDockSashHandler
{
public:
    DockSplitter();
    ~DockSplitter() override;

    void setParts(DockComponentPtr first, DockComponentPtr second, int split);
    // Docks component beside the one child; false when both or a wrong position.
    bool insert(DockComponentPtr component, DockPosition position);
    void setSizes(int size1, int size2);
    void applyLayout(int mode);

    DockComponent* first() const { return m_first.get(); }
    DockComponent* second() const { return m_second.get(); }
    DockSash* sash() const { return m_sash.get(); }
    double proportion() const noexcept { return m_proportion; }
    SplitLengths lengths() const noexcept { return m_lengths; }

    // IDockSashHandler
    void sashMoved(wxPoint screenPoint) override;
    wxPoint limitSashPosition(wxPoint screenPoint) override;

    // DockComponent
    void collectChildren(std::vector<DockComponent*>& out) override;
    void serialize(kelm::Archive& archive) override;
    void restoreAutoHide(kelm::Archive& archive) override;
    void updateSizeHints() override;
    void layout() override { applyLayout(0); }
    void setRect(double x, double y, double width, double height, int mode) override;
    void onPanelChanged(DockPanel* before, DockPanel* now) override;
    void refreshDecorations() override;
    void setChild(DockComponentPtr component) override;
    void replaceChild(DockComponentPtr old, DockComponentPtr replacement) override;
    bool canDock(DockPosition /*position*/, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* /*hint*/) override
    {
        return false;
    }
    bool dock(IDragDockSource* source, DockPosition position) override;
    void onStateChanged(DockState now, DockState before) override;
    void prune() override;
    void takeWindows(DockedWindowList& list) override;
    DockComponent* componentAt(int x, int y, DockComponent* exclude) override;
    kelm::String title() const override { return L"DockSplitter"; }
    void doShow(bool on) override;
    bool activateWindow(wxWindow* window) override;
    bool activateWindowInfo(kelm::RCPtr<DockedWindowInfo> info) override;
    DockComponent* componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> info) override;
    DockComponent* componentOfWindow(wxWindow* window) override;
    DockComponent* componentOfTarget(DockedWindowTarget* target) override;
    int splitDirection() const override { return m_split; }
    int childIndex(DockComponent* child) const override;

private:
    static bool visible(const DockComponentPtr& child) { return child && child->state() == Docked; }
    int sashThickness() const;
    // The host window's client point of a screen point, and back.
    wxPoint toClient(wxPoint screen) const;
    wxPoint toScreen(wxPoint client) const;
    void destroySash();

    kelm::GuardedPtr<DockSash> m_sash;
    DockComponentPtr m_first;
    DockComponentPtr m_second;
    int m_split = SplitHorizontal;
    double m_proportion = 0.5;
    SplitLengths m_lengths;
};

} // namespace docking
