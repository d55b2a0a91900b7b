// A leaf of the dock layout tree that shows one application panel without caption. Documents
// grow and shrink before tool windows (priority 1), and the last one wrapped is the main dock
// panel's centre.
#pragma once

#include "tree/docking_component.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace docking {

class DockDocument : public DockComponent
{
public:
    // Empty, for the factory: the window comes from the file.
    DockDocument();
    explicit DockDocument(wxWindow* window);
    // Puts the window back under the parent it had when wrapped, if that still exists.
    ~DockDocument() override;

    wxWindow* documentWindow() const { return m_documentWindow.get(); }

    void collectChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    void serialize(kelm::Archive& archive) override;
    void restoreAutoHide(kelm::Archive& /*archive*/) override {}
    void updateSizeHints() override;
    void layout() override;
    void onPanelChanged(DockPanel* before, DockPanel* now) override;
    void refreshDecorations() override {}
    void setChild(DockComponentPtr /*component*/) override {}
    void replaceChild(DockComponentPtr /*old*/, DockComponentPtr /*replacement*/) override {}
    bool canDock(DockPosition position, const kelm::gui::wx::DragInfo& drag, wxRect* hint) override;
    bool dock(IDragDockSource* source, DockPosition position) override;
    void takeWindows(DockedWindowList& /*list*/) override {}
    void doShow(bool on) override;
    void setFocus() override;
    DockComponent* componentOfWindow(wxWindow* window) override;
    DockComponent* componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> info) override;
    void setFrameFlag(bool /*on*/) override {}

private:
    void wrap(wxWindow* window);

    wxWeakRef<wxWindow> m_documentWindow;
    wxWeakRef<wxWindow> m_formerParent;
};

} // namespace docking
