// The leaf of the dock layout tree that shows application windows: one or more windows as
// tabs under a caption with close and pin buttons, inside a frame panel whose 1-pixel frame
// shows which docked window has the focus. It keeps the windows' descriptors in its window
// list, shows the active one, tells windows through dock events that they were attached,
// closes and hides windows, and takes part in dock drags as a source and as a drop target.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "tree/docking_component.h"
#include "tree/docking_dragsource.h"
#include "windows/docking_dockbutton.h"
#include "windows/docking_windowinfo.h"
#include "windows/docking_windowlist.h"

#include <wx/colour.h>

class wxBoxSizer;
class wxWindow;

namespace docking {

class AppPanel;
class DockCaption;
class DockTabStrip;
class DockedWindowPanel;

class DockedWindow : public DockComponent, public IDragDockSource, public IDraggable
{
public:
    using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

    // Empty: the content comes from the workspace file.
    DockedWindow();
    // Holds that one window (a tab torn off a strip).
    explicit DockedWindow(InfoPtr info);
    // A descriptor for window with the window's best size.
    DockedWindow(wxWindow* window, const kelm::String& title, const kelm::gui::wx::Icon& icon, int attributes);
    ~DockedWindow() override;

    // Appends and activates; the size hints follow the list; the frame panel and the
    // decorations are made when the window exists.
    void addWindow(InfoPtr info);
    // Hides a non-destructive window, removes any other; an emptied node leaves its parent and
    // is released after the current event.
    void closeWindow(InfoPtr info);
    void closeActiveWindow();
    // The first descriptor whose window is panel or one of its ancestors.
    void closeWindowOf(wxWindow* panel);
    // Caption, buttons, tab strip and sizers over the frame panel and the active window.
    void buildDecorations();

    InfoPtr activeWindowInfo() const { return m_windows.active(); }
    DockedWindowPanel* framePanel() const noexcept { return m_panel; }
    DockCaption* caption() const;
    DockTabStrip* tabStrip() const noexcept { return m_tabStrip; }
    DockButton* closeButton() const noexcept { return m_closeButton.get(); }
    DockButton* pinButton() const noexcept { return m_pinButton.get(); }
    DockedWindowList& windowList() noexcept { return m_windows; }
    const DockedWindowList& windowList() const noexcept { return m_windows; }
    // The focus is inside the frame panel.
    bool isActive() const noexcept { return m_active; }
    // FrameBorder while active, FrameBorderInactive otherwise.
    wxColour frameColour() const;
    // The tab strip shows while not auto-hidden and more than one window is shown.
    void updateTabStripVisibility();

    // DockComponent
    void collectChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    void serialize(kelm::Archive& archive) override;
    void restoreAutoHide(kelm::Archive& archive) override;
    void updateSizeHints() override;
    void layout() override;
    DockedWindow* asDockedWindow() override { return this; }
    void onPanelChanged(DockPanel* before, DockPanel* now) override;
    void refreshDecorations() override;
    void setChild(DockComponentPtr /*component*/) override {}
    void replaceChild(DockComponentPtr /*old*/, DockComponentPtr /*replacement*/) override {}
    bool canDock(DockPosition position, const kelm::gui::wx::DragInfo& drag, wxRect* hint) override;
    bool dock(IDragDockSource* source, DockPosition position) override;
    void onStateChanged(DockState now, DockState before) override;
    void prune() override;
    void takeWindows(DockedWindowList& list) override;
    kelm::String title() const override;
    kelm::gui::wx::Icon icon() const override;
    void doShow(bool on) override;
    void setFocus() override;
    bool activateWindow(wxWindow* window) override;
    bool activateWindowInfo(InfoPtr info) override;
    void setWindowTitle(InfoPtr info, const kelm::String& title) override;
    InfoPtr findWindowInfo(wxWindow* window) override;
    DockComponent* componentOfWindowInfo(InfoPtr info) override;
    DockComponent* componentOfWindow(wxWindow* window) override;
    DockComponent* componentOfTarget(DockedWindowTarget* target) override;
    void setShowTitleBar(bool on) override;
    void setShowBorder(bool on) override;
    bool showTitleBar() const override { return m_titleBarShown; }
    bool showBorder() const override { return m_borderShown; }
    void raise() override;
    wxWindow* window() const override;
    InfoPtr findWindowInfoByTitle(const kelm::String& title) override;

    // IDragDockSource: the whole docked window is carried.
    void dragFinished(bool notAccepted) override;
    void createComponents(bool refused, std::vector<DockComponentPtr>& out) override;
    DragFrame* createDragFrame() override;
    DockSizeInfo dragSizeInfo() override;

    // IDraggable: when the dock panel allows dragging, the main dock panel follows the drag.
    void startDrag(int button, const wxPoint& screenPoint) override;

    // The frame panel is being destroyed.
    void onFramePanelDestroyed() noexcept;

private:
    void createFramePanel(wxWindow* parent);
    // Drops the frame panel and what lives in it (tab strip, sizers) from this node.
    void forgetFramePanel() noexcept;
    // forgetFramePanel, and the panel (with the windows in it) destroyed.
    void destroyFramePanel();
    // Re-parents the window into the frame panel (hidden unless it is the active one).
    void adoptWindow(const InfoPtr& info);
    // Tells the window through its target that it now belongs to this docked window.
    void notifyAttached(const InfoPtr& info);
    // adoptWindow, then notifyAttached.
    void attachWindow(const InfoPtr& info);
    // The active window takes the content place under the caption.
    void placeContent(wxWindow* current, wxWindow* previous);
    void removeDecorations();
    void updateButtons();
    void onPinToggled(bool pressed);
    void onActiveChanged(DockedWindowInfo* previous, DockedWindowInfo* current);
    void onFocusChanged(wxWindow* lost, wxWindow* gained);

    DockedWindowPanel* m_panel = nullptr;   // a child window of the dock panel's window
    kelm::GuardedPtr<DockCaption> m_caption;
    wxBoxSizer* m_outerSizer = nullptr;     // owned by the frame panel
    wxBoxSizer* m_contentSizer = nullptr;   // owned by m_outerSizer
    DockedWindowList m_windows;
    DockTabStrip* m_tabStrip = nullptr;     // a child window of the frame panel
    // Shared with the caption, which may go first with the frame panel.
    kelm::RCPtr<DockButton> m_closeButton;
    kelm::RCPtr<DockButton> m_pinButton;
    bool m_active = false;
    bool m_titleBarShown = true;
    bool m_borderShown = true;
    bool m_activeConnected = false;
    kelm::SignalConnection m_activeConnection;
    kelm::SignalConnection m_focusConnection;
};

} // namespace docking
