// The window that hosts one dock layout tree, and the sizer that gives the tree the window's
// client area. As a node the panel is the root of its tree with one child, its root.
#pragma once

#include "tree/docking_component.h"

#include <wx/clntdata.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <vector>

namespace docking {

class DragFrame;

// Lays out one node in the sizer's rectangle; holds no sizer items.
class DockWxSizerAdapter : public wxSizer
{
public:
    // Removes every item (no window is deleted) and stores component.
    void setComponent(DockComponentPtr component);
    DockComponent* component() const { return m_component.get(); }

    // The node's minimum (its size hints updated first), or (0, 0) without one.
    wxSize CalcMin() override;
    void RecalcSizes() override;
    void RepositionChildren(const wxSize& minSize) override;
    // Laid out although it has no items.
    bool AreAnyItemsShown() const override { return true; }

private:
    DockComponentPtr m_component;
};

class DockPanel : public wxPanel, public DockComponent
{
public:
    explicit DockPanel(wxWindow* parent);
    ~DockPanel() override;

    // The live panels, oldest first.
    static const std::vector<DockPanel*>& panels();
    // The node of any panel's tree that hosts window (first panel first), or null.
    static DockComponent* findDockComponent(wxWindow* window);

    // Permissions, each false when the outer panel says false.
    bool allowsDrag() const;
    bool allowsResize() const;
    bool allowsClose() const;
    bool allowsAutoHide() const;
    void setAllowDrag(bool on) { m_allowDrag = on; }
    void setAllowResize(bool on) { m_allowResize = on; }
    void setAllowClose(bool on) { m_allowClose = on; }
    void setAllowAutoHide(bool on) { m_allowAutoHide = on; }

    DockPanel* outer() const noexcept { return m_outer; }
    void setOuter(DockPanel* outer) noexcept { m_outer = outer; }

    DockComponent* root() const { return m_root.get(); }
    void setRoot(DockComponentPtr component);
    DockWxSizerAdapter* dockSizer() const noexcept { return m_sizer; }

    bool layoutEnabled() const noexcept { return m_layoutEnabled; }
    void setLayoutEnabled(bool on) noexcept { m_layoutEnabled = on; }
    bool layoutPending() const noexcept { return m_layoutPending; }

    virtual wxWindow* hostWindow() { return this; }
    virtual void clear();
    virtual wxRect layoutToClient(const wxRect& rect) const { return rect; }
    virtual wxRect clientToLayout(const wxRect& rect) const { return rect; }
    virtual wxRect clientToScreen(const wxRect& rect) const;
    virtual void layoutChanged();

    // The drag frame of a dock drag, parented to the host window; made with the drag frames.
    DragFrame* makeCaptionDragFrame(const kelm::String& title, const kelm::gui::wx::Icon& icon);

    // DockComponent
    void collectChildren(std::vector<DockComponent*>& out) override;
    void serialize(kelm::Archive& archive) override;
    void restoreAutoHide(kelm::Archive& archive) override;
    void updateSizeHints() override {}
    void layout() override;
    void onPanelChanged(DockPanel* /*before*/, DockPanel* /*now*/) override {}
    void refreshDecorations() override;
    void setChild(DockComponentPtr component) override { setRoot(std::move(component)); }
    void replaceChild(DockComponentPtr /*old*/, DockComponentPtr replacement) override
    {
        setRoot(std::move(replacement));
    }
    bool canDock(DockPosition position, const kelm::gui::wx::DragInfo& drag, wxRect* hint) override;
    bool dock(IDragDockSource* source, DockPosition position) override;
    void prune() override;
    void takeWindows(DockedWindowList& list) override;
    DockComponent* componentAt(int x, int y, DockComponent* exclude) override;
    void doShow(bool on) override;
    bool isEmpty() const override { return !m_root; }
    DockComponent* componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> info) override;
    DockComponent* componentOfWindow(wxWindow* window) override;
    DockComponent* componentOfTarget(DockedWindowTarget* target) override;
    wxWindow* window() const override { return const_cast<DockPanel*>(this); }

protected:
    void copyRootSizeInfo();
    // The window's size event.
    virtual void onSize(wxSizeEvent& event);

private:

    DockWxSizerAdapter* m_sizer = nullptr;   // owned by the window
    DockComponentPtr m_root;
    bool m_layoutPending = true;
    bool m_layoutEnabled = true;
    DockPanel* m_outer = nullptr;
    bool m_allowDrag = true;
    bool m_allowResize = true;
    bool m_allowClose = true;
    bool m_allowAutoHide = true;
};

// Freezes window for a structural change unless it is frozen already.
class FreezeScope
{
public:
    explicit FreezeScope(wxWindow* window);
    ~FreezeScope();
    FreezeScope(const FreezeScope&) = delete;
    FreezeScope& operator=(const FreezeScope&) = delete;

private:
    wxWindow* m_window;
};

} // namespace docking
