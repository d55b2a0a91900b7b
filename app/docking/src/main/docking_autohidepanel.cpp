/*
 * Slides one auto-hidden docked window out at an edge by borrowing its frame panel, and gives the
 * frame back on Destroy. A timer drives opening and closing; place() computes the panel's
 * rectangle from the window's remembered extent. The resulting size event runs layoutChildren(),
 * which writes the extent back once no animation runs. A sash drag takes the same path, so the
 * remembered extent changes through resizing alone.
 */
#include "main/docking_autohidepanel.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "layout/docking_autohidelayout.h"
#include "main/docking_maindockpanel.h"

#include <wx/settings.h>
#include <wx/sizer.h>

namespace docking {

DockAutoHidePanel::DockAutoHidePanel(wxWindow* parent, MainDockPanelDocking* mainPanel,
                                     kelm::GuardedPtr<DockedWindow> window, int edge)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, L"DockAutoHidePanel"),
      m_mainPanel(mainPanel), m_edge(edge), m_component(std::move(window)), m_timer(this)
{
    SetBackgroundColour(kelm::gui::wx::systemColour(wxSYS_COLOUR_BTNSHADOW));
    // The panel's own minimum across its edge is the sash: an open panel then gives its
    // content exactly the remembered extent, and reopening never shrinks it.
    const bool horizontal = isHorizontalEdge(edge);
    SetMinSize(horizontal ? wxSize(-1, SashThickness) : wxSize(SashThickness, -1));
    m_sash = new DockSash(this, this, SashThickness, horizontal ? DockSash::Horizontal : DockSash::Vertical);
    m_content = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"panel");
    Bind(wxEVT_SIZE, &DockAutoHidePanel::onSize, this);

    // If the docked window has already gone, the content stays empty and the panel is still
    // placed.
    if (DockedWindow* docked = m_component.get()) {
        moveFramePanel(m_content);
        m_content->SetMinSize(wxSize(docked->sizeInfo.horz.min, docked->sizeInfo.vert.min));
        auto* sizer = new wxBoxSizer(wxVERTICAL);   // owned by the content window
        if (DockedWindowPanel* frame = docked->framePanel())
            sizer->Add(frame, 1, wxEXPAND);
        m_content->SetSizer(sizer);
        sizer->Fit(m_content);
        docked->show(true);
    }
    Layout();
    // m_animation still has its initial value Opening here, so size events during construction do
    // not overwrite the docked window's remembered extents. It is set to NotAnimating only after
    // this.
    place();
    Bind(wxEVT_TIMER, &DockAutoHidePanel::onTick, this, m_timer.GetId());
    m_animation = NotAnimating;
}

DockAutoHidePanel::~DockAutoHidePanel()
{
    m_timer.Stop();
    m_component.reset();
}

void DockAutoHidePanel::moveFramePanel(wxWindow* parent)
{
    DockedWindow* docked = m_component.get();
    DockedWindowPanel* frame = docked != nullptr ? docked->framePanel() : nullptr;
    if (frame == nullptr || parent == nullptr)
        return;
    // The frame must leave its old sizer before it changes parent, or that sizer would go on
    // laying out a window that is no longer its parent's child. Detach does not destroy the frame.
    if (wxSizer* holder = frame->GetContainingSizer())
        holder->Detach(frame);
    frame->Reparent(parent);
}

bool DockAutoHidePanel::Destroy()
{
    // A window's children are destroyed with it, so the frame has to move out before the base
    // Destroy. It goes to its dock panel's host window, or to the main panel's client window when
    // it has no dock panel.
    if (DockedWindow* docked = m_component.get()) {
        docked->doShow(false);
        DockPanel* panel = docked->dockPanel();
        moveFramePanel(panel != nullptr ? panel->hostWindow() : m_mainPanel->clientWindow());
    }
    m_timer.Stop();
    return wxPanel::Destroy();
}

void DockAutoHidePanel::startOpening()
{
    m_animation = Opening;
    m_step = 0;
    m_timer.Start(TickMs, wxTIMER_CONTINUOUS);
    // Placed at step 0 before it is shown, so the panel does not appear first at its full extent.
    place();
    Show();
}

void DockAutoHidePanel::startClosing()
{
    m_animation = Closing;
    // Closing counts down from 1 to 0, so the first tick, after about 10 ms, ends it.
    m_step = 1;
    m_timer.Start(TickMs, wxTIMER_CONTINUOUS);
}

void DockAutoHidePanel::onTick(wxTimerEvent& /*event*/)
{
    if (m_animation == Opening) {
        // Opening also takes a single tick: the step goes from 0 to 1. The animation is ended
        // before place(), so the last placement is computed as a resting one and its extents may
        // be stored.
        if (++m_step >= 1) {
            m_timer.Stop();
            m_animation = NotAnimating;
        }
        place();
        return;
    }
    if (m_animation == Closing && --m_step <= 0) {
        m_timer.Stop();
        // Destroys this panel: nothing of it may be touched after the call.
        m_mainPanel->closeAutoHidePanel(false);
    }
}

void DockAutoHidePanel::place()
{
    const DockedWindow* docked = m_component.get();
    const bool horizontal = isHorizontalEdge(m_edge);
    const wxSize smallest = GetMinSize();
    // An unset minimum is -1 and counts as 0. For a top or bottom edge the extent is a height, for
    // the others a width.
    const int minExtent = std::max(horizontal ? smallest.y : smallest.x, 0);
    int autoHideExtent = 0;
    if (docked != nullptr)
        autoHideExtent = horizontal ? docked->sizeInfo.vert.autohide : docked->sizeInfo.horz.autohide;
    const wxRect rect = autoHidePanelRect(m_edge, m_mainPanel->availableRect(), minExtent, autoHideExtent,
                                          m_animation != NotAnimating, m_step);
    SetSize(rect, wxSIZE_AUTO);
    Refresh();
}

void DockAutoHidePanel::layoutChildren()
{
    DockedWindow* docked = m_component.get();
    if (m_sash == nullptr || docked == nullptr || docked->framePanel() == nullptr)
        return;
    const bool animating = m_animation != NotAnimating;
    const wxSize autoHide(docked->sizeInfo.horz.autohide, docked->sizeInfo.vert.autohide);
    const AutoHideChildRects rects =
        autoHideChildRects(m_edge, GetClientSize(), m_sash->GetMinSize(), autoHide, animating);
    // While the panel slides, its size is a passing one; storing it would replace the extent the
    // user chose.
    if (!animating) {
        docked->sizeInfo.horz.autohide = rects.extents.x;
        docked->sizeInfo.vert.autohide = rects.extents.y;
    }
    m_sash->SetSize(rects.sash);
    m_content->SetSize(rects.content, wxSIZE_AUTO);
    m_content->Layout();
    docked->layout();
    Refresh();
}

void DockAutoHidePanel::onSize(wxSizeEvent& /*event*/)
{
    // The children are laid out after the sizer pass, so these rectangles win, and the main panel
    // follows last, when the new extent is already stored.
    if (GetAutoLayout())
        Layout();
    layoutChildren();
    m_mainPanel->layoutAutoHide();
}

wxPoint DockAutoHidePanel::limitSashPosition(wxPoint screenPoint)
{
    return limitAutoHideSash(m_edge, m_mainPanel->availableScreenRect(), screenPoint);
}

void DockAutoHidePanel::sashMoved(wxPoint screenPoint)
{
    // A drag during an animation is ignored, because the next placement would override it.
    // Otherwise SetSize raises the size event that stores the new extent.
    if (m_animation != NotAnimating || m_sash == nullptr)
        return;
    const wxRect before = GetRect();
    const wxRect after = autoHideRectAfterSash(m_edge, before, m_sash->GetScreenPosition(), screenPoint);
    if (after != before)
        SetSize(after, wxSIZE_AUTO);
}

} // namespace docking
