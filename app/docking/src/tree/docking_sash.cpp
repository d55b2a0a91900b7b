/*
 * Turns a press on the bar into a drag whose preview is a separate translucent frame. The press
 * starts the drag, each move shifts the frame to a position the handler has limited, and the drop
 * reports the final position to the handler. The bar itself stays put until the handler lays out
 * again.
 */
#include "tree/docking_sash.h"

#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "layout/docking_themecolours.h"
#include "layout/docking_types.h"

#include <wx/dcclient.h>

namespace docking {

DockSashHint::DockSashHint(wxWindow* sash, const wxRect& screenRect)
    : wxFrame(sash, wxID_ANY, wxEmptyString, screenRect.GetPosition(), screenRect.GetSize(),
              wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, L"DockSashHint")
{
    SetBackgroundColour(*wxBLACK);
    if (CanSetTransparent())
        SetTransparent(SashHintAlpha);
}

DockSash::DockSash(wxWindow* parent, IDockSashHandler* handler, int thickness, int orientation)
    : Panel(parent), m_orientation(orientation), m_handler(handler)
{
    // The thickness is fixed as both minimum and maximum; -1 leaves the length free for the
    // splitter to set.
    const wxSize bar = orientation == Vertical ? wxSize(thickness, -1) : wxSize(-1, thickness);
    SetMinSize(bar);
    SetMaxSize(bar);
    // The system no longer erases the background, so onPaint has to fill the whole bar.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(orientation == Horizontal ? wxCURSOR_SIZENS : wxCURSOR_SIZEWE));
    setBackgroundColour(themeColour(L"DockSash"));
    Bind(wxEVT_LEFT_DOWN, &DockSash::onLeftDown, this);
}

DockSash::~DockSash()
{
    destroyHint();
}

void DockSash::destroyHint()
{
    if (m_hint == nullptr)
        return;
    // A top-level window may be deleted later than this call, so the pointer is cleared at once.
    m_hint->Destroy();
    m_hint = nullptr;
}

void DockSash::onLeftDown(wxMouseEvent& event)
{
    if (wxWindow* parent = GetParent())
        parent->SetFocus();
    kelm::gui::wx::beginDragDrop(this, 1, ClientToScreen(event.GetPosition()), nullptr);
}

void DockSash::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(backgroundColour()));
    dc.Clear();
}

void DockSash::beginDrag(const kelm::gui::wx::DragInfo& /*info*/)
{
    destroyHint();
    m_hint = new DockSashHint(this, wxRect(GetScreenPosition(), GetSize()));   // top-level: destroyed by us
    m_hint->Show();
}

void DockSash::dragMoved(const kelm::gui::wx::DragInfo& info)
{
    if (m_hint == nullptr)
        return;
    // The bar has not moved, so the full distance from the start applies: a bar at x 400 grabbed
    // at 402 goes to 450 when the pointer is at 452.
    wxPoint candidate = GetScreenPosition();
    if (m_orientation == Horizontal)
        candidate.y += info.point.y - info.start.y;
    else
        candidate.x += info.point.x - info.start.x;
    if (m_handler != nullptr)
        candidate = m_handler->limitSashPosition(candidate);
    m_hint->Move(candidate);
}

bool DockSash::dropAt(bool cancelled, const kelm::gui::wx::DragInfo& /*info*/)
{
    if (!cancelled && m_hint != nullptr && m_handler != nullptr) {
        // Read before the hint is destroyed; the hint is gone by the time the handler changes the
        // layout.
        const wxPoint at = m_hint->GetPosition();
        destroyHint();
        m_handler->sashMoved(at);
        return true;
    }
    destroyHint();
    return true;
}

} // namespace docking
