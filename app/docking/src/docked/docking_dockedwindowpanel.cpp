#include "docked/docking_dockedwindowpanel.h"

#include "core/kelm_scopedflag.h"
#include "docked/docking_dockedwindow.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/paint/kelm_gui_wx_windowshape.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include <algorithm>

namespace docking {

namespace {

// The system colour the frame is painted in (wxSYS_COLOUR_BTNSHADOW).
constexpr int ButtonShadowColour = 16;

} // namespace

// Sibling frame panels never overlap in the layout, so there is nothing to clip against them:
// the toolkit has no clip-siblings style on GTK.
DockedWindowPanel::DockedWindowPanel(wxWindow* parent, DockedWindow* owner)
    : kelm::gui::wx::Panel(parent, L"kelmpanel", wxNO_BORDER), m_owner(owner)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &DockedWindowPanel::onSize, this);
    Bind(wxEVT_MOVE, &DockedWindowPanel::onMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DockedWindowPanel::onCaptureLost, this);
    Bind(wxEVT_CONTEXT_MENU, &DockedWindowPanel::onContextMenu, this);
    for (const wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,
          wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &DockedWindowPanel::onMouse, this);
}

DockedWindowPanel::~DockedWindowPanel()
{
    if (m_owner != nullptr)
        m_owner->onFramePanelDestroyed();
}

void DockedWindowPanel::refreshBackground()
{
    if (wxSizer* sizer = GetSizer()) {
        if (!sizer->GetChildren().empty())
            sizer->GetItem(static_cast<size_t>(0))->SetBorder(0);
        sizer->Layout();
    }
    setBackgroundColour(kelm::gui::wx::SmartColour(ButtonShadowColour));
}

void DockedWindowPanel::setBorderShown(bool on)
{
    m_borderShown = on;
    applyShape();
    refreshBackground();
}

void DockedWindowPanel::setBackground(const kelm::gui::wx::SmartColour& colour)
{
    setBackgroundColour(colour);
}

void DockedWindowPanel::applyShape()
{
    const wxSize client = GetClientSize();
    m_shapeRect = m_borderShown ? wxRect() : wxRect(1, 1, std::max(client.x - 2, 0), std::max(client.y - 2, 0));
    // A window not yet realized takes its shape at the next size change.
    kelm::gui::wx::setChildWindowShape(*this, m_borderShown ? nullptr : &m_shapeRect);
}

void DockedWindowPanel::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kelm::gui::wx::rgbaToColour(background().value())));
    dc.DrawRectangle(GetClientRect());
}

void DockedWindowPanel::onEraseBackground(wxEraseEvent& /*event*/)
{
    // The paint covers the whole client area.
}

void DockedWindowPanel::onSize(wxSizeEvent& event)
{
    if (!m_borderShown)
        applyShape();
    event.Skip();
}

void DockedWindowPanel::onMove(wxMoveEvent& event)
{
    event.Skip();
}

void DockedWindowPanel::onMouse(wxMouseEvent& event)
{
    event.Skip();
}

void DockedWindowPanel::onCaptureLost(wxMouseCaptureLostEvent& event)
{
    event.Skip();
}

void DockedWindowPanel::onContextMenu(wxContextMenuEvent& event)
{
    // The event climbs from the active window to this panel; handing it back down must not
    // bring it here again.
    const kelm::RCPtr<DockedWindowInfo> active = m_owner != nullptr ? m_owner->activeWindowInfo() : nullptr;
    if (m_forwarding || !active || !active->target) {
        event.Skip();
        return;
    }
    const kelm::ScopedFlag forwarding(m_forwarding);
    active->target->processEvent(event);
}

} // namespace docking
