/*
 * Ties one application window to a leaf of the dock tree. wrap takes the window on and notes its
 * parent, onPanelChanged moves it under the host window of the dock panel, layout gives it the
 * node's rectangle, and the destructor hands it back. Both windows are held by weak references, so
 * each method has to allow for a window that is already gone.
 */
#include "tree/docking_document.h"

#include "tree/docking_mainpanel.h"
#include "tree/docking_panel.h"
#include "windows/docking_windowarchive.h"

#include <wx/sizer.h>

namespace docking {

DockDocument::DockDocument() = default;

DockDocument::DockDocument(wxWindow* window)
{
    wrap(window);
}

DockDocument::~DockDocument()
{
    wxWindow* window = m_documentWindow.get();
    wxWindow* former = m_formerParent.get();
    if (window != nullptr && former != nullptr && window->GetParent() != former)
        window->Reparent(former);
}

void DockDocument::wrap(wxWindow* window)
{
    m_documentWindow = window;
    if (window == nullptr)
        return;
    sizeInfo.priority = 1;
    // Noted before onPanelChanged can move the window to the host, or the destructor would have no
    // way back to this parent.
    m_formerParent = window->GetParent();
    window->Show();
    // Without effect while the node has no dock panel, as in the constructor; onPanelChanged calls
    // it again once there is one.
    makeCentre();
}

void DockDocument::serialize(kelm::Archive& archive)
{
    serializeBase(archive);
    if (!archive.isLoading()) {
        wxWindow* window = m_documentWindow.get();
        if (window != nullptr)
            serializeWindowElement(archive, window, nullptr);
        return;
    }
    DockPanel* panel = dockPanel();
    wxWindow* window = nullptr;
    serializeWindowElement(archive, window, panel != nullptr ? panel->hostWindow() : nullptr);
    // wrap shows the window, so the state has to be applied after it, not before.
    if (window != nullptr)
        wrap(window);
    // The common form hid a hidden node before its window was read.
    if (state() == Hidden)
        doShow(false);
}

void DockDocument::updateSizeHints()
{
    const wxWindow* window = m_documentWindow.get();
    if (window == nullptr)
        return;
    const wxSize smallest = window->GetMinSize();
    const wxSize largest = window->GetMaxSize();
    // wx reports an unset limit as -1, which fits the size record, where a negative extent means
    // none.
    sizeInfo.horz.min = smallest.x;
    sizeInfo.vert.min = smallest.y;
    sizeInfo.horz.max = largest.x;
    sizeInfo.vert.max = largest.y;
}

void DockDocument::layout()
{
    wxWindow* window = m_documentWindow.get();
    if (window == nullptr)
        return;
    // With wxSIZE_AUTO, a width or height of -1 lets wx choose a default size.
    window->SetSize(rect(), wxSIZE_AUTO);
    window->Layout();
}

void DockDocument::onPanelChanged(DockPanel* /*before*/, DockPanel* now)
{
    wxWindow* window = m_documentWindow.get();
    // When the node leaves its panel, the window stays under the old host until a new panel or the
    // destructor moves it.
    if (now == nullptr || window == nullptr)
        return;
    wxWindow* host = now->hostWindow();
    if (window->GetParent() != host) {
        // Reparent does not take a window out of its sizer, so the old sizer would go on placing
        // it.
        if (wxSizer* holder = window->GetContainingSizer())
            holder->Detach(window);
        window->Reparent(host);
    }
    makeCentre();
}

bool DockDocument::canDock(DockPosition position, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* /*hint*/)
{
    // A document has no tabs to join, so only positions beside it are accepted. hint is left
    // unset.
    return position != DockInside && position != DockInsert;
}

bool DockDocument::dock(IDragDockSource* source, DockPosition position)
{
    MainDockPanel* main = mainDockPanel();
    return main != nullptr && main->insert(source, this, position);
}

void DockDocument::doShow(bool on)
{
    if (wxWindow* window = m_documentWindow.get())
        window->Show(on);
}

void DockDocument::setFocus()
{
    if (wxWindow* window = m_documentWindow.get())
        window->SetFocus();
}

DockComponent* DockDocument::componentOfWindow(wxWindow* window)
{
    // Matches the wrapped window alone, not windows inside it. The null test matters because the
    // weak reference also reads as null once the window is gone.
    return window != nullptr && window == m_documentWindow.get() ? this : nullptr;
}

DockComponent* DockDocument::componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> info)
{
    return info && info->targetWindow() != nullptr && info->targetWindow() == m_documentWindow.get() ? this
                                                                                                    : nullptr;
}

} // namespace docking
