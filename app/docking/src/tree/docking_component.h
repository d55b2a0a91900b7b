// The node of the dock layout tree. Containers hold their children by counted guarded
// pointers; every other reference to a node is a guarded pointer that reads as null once the
// node is gone. A node's size record is in client coordinates of its dock panel's host window.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_archive.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "layout/docking_types.h"
#include "windows/docking_windowinfo.h"

#include <wx/gdicmn.h>

#include <vector>

class wxWindow;

namespace docking {

class DockComponent;
class DockPanel;
class DockedWindow;
class DockedWindowList;
class IDragDockSource;
class MainDockPanel;
class AppPanel;

using DockComponentPtr = kelm::RefCountedGuardedPtr<DockComponent>;

// A new node held by its first counted pointer.
template <class T, class... Args>
kelm::RefCountedGuardedPtr<T> makeDockNode(Args&&... args)
{
    return kelm::RefCountedGuardedPtr<T>(new T(std::forward<Args>(args)...));
}

// The colours tab strips of a node draw with; the default set only.
struct TabStripColours
{
    bool themed = false;
};

class DockComponent : public kelm::RefCountedGuardedObject
{
public:
    DockComponent();
    DockComponent(const DockComponent&) = delete;
    DockComponent& operator=(const DockComponent&) = delete;
    ~DockComponent() override;

    virtual void collectChildren(std::vector<DockComponent*>& out) = 0;
    virtual void serialize(kelm::Archive& archive) = 0;
    virtual void restoreAutoHide(kelm::Archive& archive) = 0;
    virtual void updateSizeHints() = 0;
    virtual void layout() = 0;
    virtual void setRect(double x, double y, double width, double height, int mode);
    virtual DockedWindow* asDockedWindow() { return nullptr; }
    virtual void onPanelChanged(DockPanel* before, DockPanel* now) = 0;
    virtual void refreshDecorations() = 0;
    virtual void setChild(DockComponentPtr component) = 0;
    virtual void replaceChild(DockComponentPtr old, DockComponentPtr replacement) = 0;
    virtual bool canDock(DockPosition position, const kelm::gui::wx::DragInfo& drag, wxRect* hint) = 0;
    virtual bool dock(IDragDockSource* source, DockPosition position) = 0;
    virtual void onStateChanged(DockState /*now*/, DockState /*before*/) {}
    virtual void prune() {}
    virtual void takeWindows(DockedWindowList& list) = 0;
    virtual DockComponent* componentAt(int x, int y, DockComponent* exclude);
    virtual kelm::String title() const { return {}; }
    virtual kelm::gui::wx::Icon icon() const { return {}; }
    virtual void doShow(bool on) = 0;
    virtual void setFocus() {}
    virtual bool activateWindow(wxWindow* /*window*/) { return false; }
    virtual bool activateWindowInfo(kelm::RCPtr<DockedWindowInfo> /*info*/) { return false; }
    virtual bool isEmpty() const { return false; }
    virtual void setWindowTitle(kelm::RCPtr<DockedWindowInfo> /*info*/, const kelm::String& /*title*/) {}
    virtual kelm::RCPtr<DockedWindowInfo> findWindowInfo(wxWindow* /*window*/) { return {}; }
    virtual DockComponent* componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> /*info*/) { return nullptr; }
    virtual DockComponent* componentOfWindow(wxWindow* /*window*/) { return nullptr; }
    virtual DockComponent* componentOfTarget(DockedWindowTarget* /*target*/) { return nullptr; }
    virtual void setParent(DockComponent* parent);
    virtual int splitDirection() const { return SplitNone; }
    virtual int childIndex(DockComponent* /*child*/) const { return -1; }
    virtual void setShowTitleBar(bool /*on*/) {}
    virtual void setShowBorder(bool /*on*/) {}
    virtual bool showTitleBar() const { return false; }
    virtual bool showBorder() const { return false; }
    virtual void raise() {}
    virtual wxWindow* window() const { return nullptr; }
    virtual void setSelected(bool on) { m_selected = on; }
    virtual bool isSelected() const { return m_selected; }
    virtual kelm::RCPtr<DockedWindowInfo> findWindowInfoByTitle(const kelm::String& /*title*/) { return {}; }
    virtual kelm::RCPtr<DockedWindowInfo> windowInfoQuery() { return {}; }
    virtual void setFrameFlag(bool on) { m_frameFlag = on; }

    // The state machine.
    void setState(DockState state);
    void show(bool on);
    void hide();

    // Throws EBadGuardedPtr when panel is being destroyed; onPanelChanged runs in every case.
    void setDockPanel(DockPanel* panel);
    DockPanel* dockPanel() const;
    MainDockPanel* mainDockPanel() const;
    DockComponent* parent() const { return m_parent.get(); }

    // Moves the node to point keeping its size, or resizes it keeping its position, then lays
    // it out. A node inside a parent first keeps its present rectangle as fractions of the
    // parent's (placementFractions), which a later layout of the parent may go back to.
    void setPosition(const wxPoint& point);
    void setSize(const wxSize& size);

    void select();
    void makeCentre();
    void rememberAutoHideExtents();
    void notifyLayoutChanged();
    bool containsPoint(int x, int y) const;
    // The rectangle within the node's limits; the position stays.
    wxRect clampSize(const wxRect& rect) const;
    // The auto-hide edge (1 top, 2 left, 3 right, 4 bottom), 0 for none.
    int dockEdge() const;
    TabStripColours tabStripColours() const { return {}; }
    DockedWindow* dockedWindowOf(wxWindow* panel);

    // The common form of every node.
    void serializeBase(kelm::Archive& archive);
    // One child slot as a "component" element. Reading: false when the node read failed (the
    // archive got a warning and the slot kept what it held).
    bool serializeChild(kelm::Archive& archive, DockComponentPtr& slot, DockPanel* panel, DockComponent* parent);

    DockState state() const noexcept { return m_state; }
    DockState unhiddenState() const noexcept { return m_unhiddenState; }
    DockState lastState() const noexcept { return m_lastState; }
    bool frameFlag() const noexcept { return m_frameFlag; }

    DockSizeInfo sizeInfo;

protected:
    // The rectangle of the size record.
    wxRect rect() const;

private:
    kelm::GuardedPtr<DockComponent> m_parent;
    kelm::GuardedPtr<DockPanel> m_dockPanel;
    DockState m_state = Docked;
    DockState m_unhiddenState = Docked;
    DockState m_lastState = Docked;
    bool m_selected = false;
    bool m_frameFlag = false;
};

// The fractions of rect within parent on each axis: left / (parent width - 1) and
// (left + width - 1) / (parent width - 1), top and bottom likewise with the height. An axis of
// parent extent 1 or less gives 0 for both.
void placementFractions(DockSizeInfo& info, const wxRect& rect, const wxRect& parent);

// A node without window: the placeholder of a drag, and a plain node for the layout rules.
class DummyHudDockComponent : public DockComponent
{
public:
    void collectChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    void serialize(kelm::Archive& archive) override { serializeBase(archive); }
    void restoreAutoHide(kelm::Archive& /*archive*/) override {}
    void updateSizeHints() override {}
    void layout() override {}
    void onPanelChanged(DockPanel* /*before*/, DockPanel* /*now*/) override {}
    void refreshDecorations() override {}
    void setChild(DockComponentPtr /*component*/) override {}
    void replaceChild(DockComponentPtr /*old*/, DockComponentPtr /*replacement*/) override {}
    bool canDock(DockPosition /*position*/, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* /*hint*/) override
    {
        return false;
    }
    bool dock(IDragDockSource* /*source*/, DockPosition /*position*/) override { return false; }
    void takeWindows(DockedWindowList& /*list*/) override {}
    void doShow(bool on) override { shown = on; }

    // What doShow was told last.
    bool shown = true;
};

} // namespace docking
