// The main window's one main dock panel: it performs every dock drop (the drop tracker's sites
// and hint during the drag, the structural change at the release), keeps four auto-hide strips
// along its edges and slides an auto-hidden docked window out over the layout.
//
// The docked area is two panels deep: the outer panel clips it, the inner one is the host window
// of the tree. While an auto-hide panel covers one edge the outer panel loses that band and the
// inner one moves back by it, so the docked windows keep their place on screen.
#pragma once

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "tree/docking_mainpanel.h"

#include <wx/timer.h>

#include <array>
#include <memory>

class wxIdleEvent;
class wxPanel;

namespace docking {

class DockAutoHidePanel;
class DockAutoHideStrip;
class DockDropTracker;
class DockedWindow;

class MainDockPanelDocking : public MainDockPanel
{
public:
    // Closes an open auto-hide panel 1.5 s after the pointer and the focus left it.
    static constexpr int CloseDelayMs = 1500;

    explicit MainDockPanelDocking(wxWindow* parent);
    ~MainDockPanelDocking() override;

    wxPanel* outerPanel() const noexcept { return m_outerPanel; }
    wxPanel* innerPanel() const noexcept { return m_innerPanel; }
    // Present from a drag's start (when its source made a frame) to its drop.
    DockDropTracker* tracker() const noexcept { return m_tracker.get(); }
    // The strip of an edge 1 to 4 (top, left, right, bottom); throws std::out_of_range otherwise.
    DockAutoHideStrip& strip(int edge) const;
    DockAutoHidePanel* autoHidePanel() const noexcept { return m_autoHidePanel; }
    wxTimer& closeTimer() noexcept { return m_closeTimer; }

    // MainDockPanel
    wxWindow* clientWindow() override;
    bool insert(IDragDockSource* source, DockComponent* target, DockPosition position) override;
    bool setAutoHide(DockComponent* node, bool on, bool redock) override;
    void closeAutoHidePanel(bool animated) override;
    void removeFromStrips(DockComponent* node) override;
    bool stripsHold(DockComponent* node) override;
    void restoreToStrip(kelm::Archive& archive, DockComponent* node) override;
    bool isAutoHideOpenFor(DockComponent* node) override;
    void startAutoHideCloseTimer(int ms) override;

    // DockPanel and DockComponent
    void clear() override;
    void serialize(kelm::Archive& archive) override;
    void layout() override;

    // IDragHandler. Each takes the drag's state as the record it is given and reads nothing
    // else of the running drag, so a drag can be replayed from made-up records.
    void beginDrag(const kelm::gui::wx::DragInfo& info) override;
    void dragMoved(const kelm::gui::wx::DragInfo& info) override;
    bool dropAt(bool cancelled, const kelm::gui::wx::DragInfo& info) override;
    void dragEnded(bool failed, const kelm::gui::wx::DragInfo& info) override;

    // Brings window forward: the docked window of this panel's tree that holds it makes it its
    // current tab and is raised (an auto-hidden one slides out); a document's window is shown
    // as its document. True when one of them showed it. The panel is laid out again after.
    bool showWindow(wxWindow* window);

    // Shows node in an auto-hide panel at edge; an open panel of another node goes at once.
    void openAutoHidePanel(DockedWindow* node, int edge, bool animated);
    void moveToStrip(DockedWindow& node, DockAutoHideStrip& strip);
    // Places the outer and inner panels around an open auto-hide panel.
    void layoutAutoHide();
    // A strip shows while it holds a window.
    void updateStrips();
    // start: the close timer, unless it runs; otherwise stopped.
    void armCloseTimer(bool start);
    // The idle pass for a pointer position and the focused window, as onIdle reads them.
    void idlePass(const wxPoint& pointer, wxWindow* focused);

protected:
    void onSize(wxSizeEvent& event) override;

private:
    void onIdle(wxIdleEvent& event);
    void onCloseTimer(wxTimerEvent& event);
    static int eventHook(void* context, wxEvent& event);
    void onEventHook(wxEvent& event);
    bool insertBeside(IDragDockSource* source, DockComponent* target, DockPosition position);
    bool insertInside(IDragDockSource* source);
    void destroyAutoHidePanel();

    wxPanel* m_outerPanel;   // children of the window
    wxPanel* m_innerPanel;
    std::unique_ptr<DockDropTracker> m_tracker;
    std::array<DockAutoHideStrip*, 4> m_strips{};   // left, top, right, bottom; children
    DockAutoHidePanel* m_autoHidePanel = nullptr;    // a child while open
    wxTimer m_closeTimer;
    bool m_hookRegistered = false;
    // placing the auto-hide panel sizes it, and its size handler lays out again
    bool m_inLayoutAutoHide = false;
};

} // namespace docking
