#include "drag/docking_rubberband.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "layout/docking_bandrect.h"
#include "layout/docking_types.h"

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/pen.h>
#include <wx/region.h>
#include <wx/settings.h>

namespace docking {

namespace {

// The host's client origin on screen.
wxPoint clientOriginOnScreen(const wxWindow& host)
{
    return host.ClientToScreen(wxPoint(0, 0));
}

} // namespace

RubberHintFrame::RubberHintFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxEmptyString, parent != nullptr ? parent->GetScreenPosition() : wxDefaultPosition,
              wxSize(0, 0),
              wxBORDER_NONE | wxFRAME_SHAPED | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR,
              L"RubberHintFrame")
{
    SetBackgroundColour(kelm::gui::wx::systemColour(wxSYS_COLOUR_HIGHLIGHT));
    // As translucent as the drop hint; without a compositing window manager simply opaque.
    if (CanSetTransparent())
        SetTransparent(DropHintAlpha);
    Bind(wxEVT_PAINT, &RubberHintFrame::onPaint, this);
}

void RubberHintFrame::setBand(const wxRect& band)
{
    SetShape(wxRegion(band));
    m_band = band;
    Refresh(true);
    Update();
}

void RubberHintFrame::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(m_band);
}

RubberBandSelect::RubberBandSelect() = default;

RubberBandSelect::~RubberBandSelect()
{
    destroyHint();
}

void RubberBandSelect::destroyHint()
{
    if (RubberHintFrame* hint = m_hint.get()) {
        m_hint.Release();
        hint->Destroy();
    }
}

void RubberBandSelect::beginDrag(const kelm::gui::wx::DragInfo& /*info*/)
{
    wxWindow* host = m_host.get();
    if (host == nullptr)
        return;
    const wxRect client(clientOriginOnScreen(*host), host->GetClientSize());
    destroyHint();
    auto* hint = new RubberHintFrame(host);   // top-level child of the host: destroyed by us or with it
    m_hint = hint;
    hint->Hide();
    hint->SetSize(client, wxSIZE_AUTO);
}

void RubberBandSelect::dragMoved(const kelm::gui::wx::DragInfo& info)
{
    RubberHintFrame* hint = m_hint.get();
    wxWindow* host = m_host.get();
    if (hint == nullptr || host == nullptr)
        return;
    const wxRect band = rubberBandRect(info.start, info.point, wxRect(clientOriginOnScreen(*host), host->GetSize()));
    hint->setBand(band);
    // An empty shape would give the frame its whole rectangle back: an empty band shows nothing.
    hint->Show(!band.IsEmpty());
    rectChanged->emit(band);
}

bool RubberBandSelect::dropAt(bool /*cancelled*/, const kelm::gui::wx::DragInfo& /*info*/)
{
    if (m_hint.get() == nullptr)
        return false;
    finished.emit();
    return true;
}

void RubberBandSelect::dragEnded(bool /*failed*/, const kelm::gui::wx::DragInfo& /*info*/)
{
    destroyHint();
}

} // namespace docking
