#include "docked/docking_dockedwindow.h"

#include "docked/docking_caption.h"
#include "docked/docking_dockedwindowpanel.h"
#include "docked/docking_tabstrip.h"

// Placeholder bodies.
namespace docking {

DockedWindow::DockedWindow() = default;

DockedWindow::DockedWindow(InfoPtr info)
{
    addWindow(std::move(info));
}

DockedWindow::DockedWindow(wxWindow* window, const kelm::String& title, const kelm::gui::wx::Icon& icon,
                           int attributes)
{
    addWindow(InfoPtr(new DockedWindowInfo(window, title, icon, attributes,
                                           window != nullptr ? window->GetBestSize() : wxSize(-1, -1))));
}

DockedWindow::~DockedWindow() = default;

void DockedWindow::addWindow(InfoPtr info)
{
    m_windows.add(info);
}

void DockedWindow::closeWindow(InfoPtr /*info*/) {}
void DockedWindow::closeActiveWindow() {}
void DockedWindow::closeWindowOf(wxWindow* /*panel*/) {}
void DockedWindow::buildDecorations() {}

DockCaption* DockedWindow::caption() const
{
    return m_caption.get();
}

wxColour DockedWindow::frameColour() const
{
    return {};
}

void DockedWindow::updateTabStripVisibility() {}
void DockedWindow::serialize(kelm::Archive& archive)
{
    serializeBase(archive);
}
void DockedWindow::restoreAutoHide(kelm::Archive& /*archive*/) {}
void DockedWindow::updateSizeHints() {}
void DockedWindow::layout() {}
void DockedWindow::onPanelChanged(DockPanel* /*before*/, DockPanel* /*now*/) {}
void DockedWindow::refreshDecorations() {}

bool DockedWindow::canDock(DockPosition /*position*/, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* /*hint*/)
{
    return false;
}

bool DockedWindow::dock(IDragDockSource* /*source*/, DockPosition /*position*/)
{
    return false;
}

void DockedWindow::onStateChanged(DockState /*now*/, DockState /*before*/) {}
void DockedWindow::prune() {}
void DockedWindow::takeWindows(DockedWindowList& /*list*/) {}

kelm::String DockedWindow::title() const
{
    return {};
}

kelm::gui::wx::Icon DockedWindow::icon() const
{
    return {};
}

void DockedWindow::doShow(bool /*on*/) {}
void DockedWindow::setFocus() {}

bool DockedWindow::activateWindow(wxWindow* /*window*/)
{
    return false;
}

bool DockedWindow::activateWindowInfo(InfoPtr /*info*/)
{
    return false;
}

void DockedWindow::setWindowTitle(InfoPtr /*info*/, const kelm::String& /*title*/) {}

DockedWindow::InfoPtr DockedWindow::findWindowInfo(wxWindow* /*window*/)
{
    return {};
}

DockComponent* DockedWindow::componentOfWindowInfo(InfoPtr /*info*/)
{
    return nullptr;
}

DockComponent* DockedWindow::componentOfWindow(wxWindow* /*window*/)
{
    return nullptr;
}

DockComponent* DockedWindow::componentOfTarget(DockedWindowTarget* /*target*/)
{
    return nullptr;
}

void DockedWindow::setShowTitleBar(bool on)
{
    m_titleBarShown = on;
}

void DockedWindow::setShowBorder(bool on)
{
    m_borderShown = on;
}

void DockedWindow::raise() {}

wxWindow* DockedWindow::window() const
{
    return nullptr;
}

DockedWindow::InfoPtr DockedWindow::findWindowInfoByTitle(const kelm::String& /*title*/)
{
    return {};
}

void DockedWindow::dragFinished(bool /*notAccepted*/) {}
void DockedWindow::createComponents(bool /*refused*/, std::vector<DockComponentPtr>& /*out*/) {}

DragFrame* DockedWindow::createDragFrame()
{
    return nullptr;
}

DockSizeInfo DockedWindow::dragSizeInfo()
{
    return sizeInfo;
}

void DockedWindow::startDrag(int /*button*/, const wxPoint& /*screenPoint*/) {}

void DockedWindow::onFramePanelDestroyed() noexcept
{
    m_panel = nullptr;
}

} // namespace docking
