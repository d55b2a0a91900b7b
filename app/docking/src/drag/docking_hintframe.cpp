#include "drag/docking_hintframe.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "layout/docking_types.h"

#include <wx/settings.h>

namespace docking {

namespace {

constexpr int InitialSide = 200;

wxPoint screenPositionOf(const wxWindow* window)
{
    return window != nullptr ? window->GetScreenPosition() : wxDefaultPosition;
}

} // namespace

DockHintFrame::DockHintFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxEmptyString, screenPositionOf(parent), wxSize(InitialSide, InitialSide),
              wxBORDER_STATIC | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, L"DockHintFrame")
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    SetBackgroundColour(kelm::gui::wx::systemColour(wxSYS_COLOUR_HIGHLIGHT));
    // Without a compositing window manager the hint is simply opaque.
    if (CanSetTransparent())
        SetTransparent(DropHintAlpha);
    Bind(wxEVT_IDLE, &DockHintFrame::onIdle, this);
}

void DockHintFrame::onIdle(wxIdleEvent& event)
{
    // The frame takes part in idle processing while the tracker moves it, with nothing of its
    // own to do there.
    event.Skip();
}

} // namespace docking
