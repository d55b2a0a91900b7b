// The row of tabs under a docked window's content, one per shown window, in fixed colours.
// Pressing a tab activates its window; dragging it out carries that one window to another
// place as a docked window of its own.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "tree/docking_component.h"
#include "tree/docking_dragsource.h"
#include "windows/docking_windowinfo.h"

#include <wx/window.h>

#include <vector>

class wxDC;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxEraseEvent;

namespace docking {

class DockedWindow;
class DockedWindowList;

// The colours every tab strip draws with, made once per process.
struct DockTabColours
{
    kelm::gui::wx::SmartColour background;
    kelm::gui::wx::SmartColour outline;
    kelm::gui::wx::SmartColour inactive1;
    kelm::gui::wx::SmartColour inactive2;
    kelm::gui::wx::SmartColour topLine;
    kelm::gui::wx::SmartColour active;
    kelm::gui::wx::SmartColour activeLine1;
    kelm::gui::wx::SmartColour activeLine2;
    kelm::gui::wx::SmartColour text;
    kelm::gui::wx::SmartColour textInactive;

    static const DockTabColours& instance();
};

class DockTabStrip : public wxWindow, public IDragDockSource, public IDraggable, public kelm::GuardedObject
{
public:
    // Added to the height of a grid header for the strip's minimum height.
    static constexpr int ExtraHeight = 5;

    DockTabStrip(wxWindow* parent, DockedWindowList* list, DockedWindow* owner);
    ~DockTabStrip() override;

    // IDraggable: the main dock panel follows the drag, with this strip as its source.
    void startDrag(int button, const wxPoint& screenPoint) override;

    // IDragDockSource
    void dragFinished(bool notAccepted) override;
    void createComponents(bool refused, std::vector<DockComponentPtr>& out) override;
    DragFrame* createDragFrame() override;
    DockSizeInfo dragSizeInfo() override;

    // Ends a running tab drag without changing the list (the windows are moving elsewhere).
    void endTabDrag();
    // The owner is going: it clears the drag and forgets the owner and its list.
    void detachOwner();

    // One per list entry as the last paint laid them out; empty rectangles for entries
    // without a tab.
    const std::vector<wxRect>& tabRects() const noexcept { return m_tabRects; }
    // The rectangles for the present client size and list (what a paint would lay out).
    std::vector<wxRect> layoutTabs() const;
    const kelm::RCPtr<DockedWindowInfo>& dragged() const noexcept { return m_dragged; }

    // Draws the strip on dc at the present client size as a paint does, filling tabRects.
    void draw(wxDC& dc);

private:
    void disconnectList();
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onSize(wxSizeEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onActiveChanged(DockedWindowInfo* previous, DockedWindowInfo* current);

    DockedWindow* m_owner;
    DockedWindowList* m_list;
    std::vector<wxRect> m_tabRects;
    kelm::RCPtr<DockedWindowInfo> m_dragged;
};

} // namespace docking
