// The bar between a splitter's two children that the user drags to move their boundary, and
// the translucent hint that follows the pointer while it is dragged. The layout changes only
// when the button is released.
#pragma once

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/frame.h>

namespace docking {

// What a sash reports to its owner; points in screen coordinates.
class IDockSashHandler
{
public:
    virtual ~IDockSashHandler() = default;
    virtual void sashMoved(wxPoint screenPoint) = 0;
    virtual wxPoint limitSashPosition(wxPoint screenPoint) = 0;
};

// A translucent black frame of the sash's size.
class DockSashHint : public wxFrame
{
public:
    DockSashHint(wxWindow* sash, const wxRect& screenRect);
};

class DockSash : public kelm::gui::wx::Panel, public kelm::gui::wx::IDragHandler
{
public:
    // A horizontal bar between stacked children, moved up and down.
    static constexpr int Horizontal = 4;
    // A vertical bar between side-by-side children, moved left and right.
    static constexpr int Vertical = 8;
    static constexpr int Thickness = 4;

    DockSash(wxWindow* parent, IDockSashHandler* handler, int thickness, int orientation);
    ~DockSash() override;

    int orientation() const noexcept { return m_orientation; }
    // The hint while a drag runs, else null.
    DockSashHint* hint() const noexcept { return m_hint; }

    void beginDrag(const kelm::gui::wx::DragInfo& info) override;
    void dragMoved(const kelm::gui::wx::DragInfo& info) override;
    bool dropAt(bool cancelled, const kelm::gui::wx::DragInfo& info) override;
    bool startsAtOnce(const kelm::gui::wx::DragInfo& /*info*/) override { return true; }

private:
    void onLeftDown(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event) override;
    void destroyHint();

    int m_orientation;
    IDockSashHandler* m_handler;   // not owned
    DockSashHint* m_hint = nullptr;
};

} // namespace docking
