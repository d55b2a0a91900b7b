// Shared helpers of the action tests: an action that lives for a scope, and small icons.
#pragma once

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace testgui {

// An action registered for the scope.
class ScopedAction
{
public:
    explicit ScopedAction(int id = -1) { kelm::gui::wx::initAction(m_action, id); }
    ~ScopedAction() { kelm::gui::wx::destroyAction(m_action); }
    ScopedAction(const ScopedAction&) = delete;
    ScopedAction& operator=(const ScopedAction&) = delete;

    kelm::gui::wx::Action& operator*() { return m_action; }
    kelm::gui::wx::Action* operator->() { return &m_action; }
    kelm::gui::wx::Action* get() { return &m_action; }

private:
    kelm::gui::wx::Action m_action;
};

// A square of one colour with a darker frame.
inline kelm::gui::wx::Icon squareIcon(const wxColour& colour, int size = 16)
{
    wxBitmap bitmap(size, size, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(colour));
        dc.Clear();
        dc.SetPen(wxPen(colour.ChangeLightness(50)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, size, size);
    }
    return kelm::gui::wx::Icon(bitmap);
}

} // namespace testgui
