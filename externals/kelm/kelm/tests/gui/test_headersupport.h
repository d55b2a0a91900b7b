// Shared helpers of the header tests: a shown frame holding a header, mouse events sent to
// it as the toolkit would deliver them, and the screen's pixels of a window.
#pragma once

#include "gui/header/kelm_gui_wx_headerctrl.h"
#include "test_gui_app.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

namespace testgui {

// A frame on top, far from where other tests open theirs, with a panel to hold the header
// (a frame would stretch its only child).
class HeaderFrame
{
public:
    explicit HeaderFrame(const wxSize& size = wxSize(520, 120))
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"header", wxPoint(1000, 700), size,
                              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR))
    {
        m_panel = new wxPanel(m_frame.get());
    }

    wxFrame* frame() const { return m_frame.get(); }
    wxPanel* panel() const { return m_panel; }

    // Shows the frame and waits until header is on screen and placed.
    bool show(wxWindow* header, const wxSize& size)
    {
        header->SetSize(0, 0, size.x, size.y);
        m_frame->Show();
        m_frame->Raise();
        return testsupport::runEventLoopUntil([header] { return header->IsShownOnScreen(); });
    }

private:
    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
};

// A mouse event of type at (x, y) in window's client coordinates, processed by its handler.
inline void sendMouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown = false)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = leftDown;
    window->GetEventHandler()->ProcessEvent(event);
}

inline void leftClick(wxWindow* window, int pressX, int releaseX, int y = 5)
{
    sendMouse(window, wxEVT_LEFT_DOWN, pressX, y, true);
    sendMouse(window, wxEVT_LEFT_UP, releaseX, y);
}

inline wxColour pixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace testgui
