// Key presses made up by tests, and one sent as the application sees it before any window:
// through its event filter, where the shortcut capture's hook listens.
#pragma once

#include "testsupport_gui.h"

#include <wx/event.h>

namespace actions_test {

inline wxKeyEvent keyEvent(wxEventType type, int keyCode, bool ctrl, bool shift, bool alt, bool meta)
{
    wxKeyEvent event(type);
    event.m_keyCode = keyCode;
    event.m_controlDown = ctrl;
    event.m_shiftDown = shift;
    event.m_altDown = alt;
    event.m_metaDown = meta;
    return event;
}

inline void pressThroughTheApplication(int keyCode, bool ctrl, bool shift)
{
    wxKeyEvent event = keyEvent(wxEVT_KEY_DOWN, keyCode, ctrl, shift, false, false);
    testsupport::testApp().FilterEvent(event);
}

} // namespace actions_test
