// The broadcast that tells every window of the application that the user settings changed.
// The settings store calls SettingsChangedEvent::broadcastDeferred when it commits; later, on
// the GUI thread, one SettingsChangedEvent goes to every window of the application's top
// window. A command that changed an option and must see its windows follow before it goes on
// calls broadcast instead. Windows that show something a setting decides bind
// settingsChangedEventType.
#pragma once

#include <wx/event.h>

class wxWindow;

namespace kelm::gui::wx {

class SettingsChangedEvent : public wxEvent
{
public:
    // Window id 0, no further data.
    SettingsChangedEvent();

    wxEvent* Clone() const override;

    // Any thread: posts the broadcast to the GUI thread and returns at once. When it runs,
    // nothing happens without a top window; otherwise the event goes through
    // sendToWindowTree from the top window. Each call delivers once.
    static void broadcastDeferred();
    // GUI thread: the same delivery at once, before the call returns.
    static void broadcast();
};

// Made once at program start.
wxDECLARE_EVENT(settingsChangedEventType, SettingsChangedEvent);

// Sends event to every window below window, depth first, each window's children (in their
// list order) before the window itself, and window last. Each window gets it through its own
// event handler without propagation to its parents. A handler may destroy windows: each child
// list is copied before it is walked, and a window destroyed meanwhile is skipped.
void sendToWindowTree(wxWindow* window, wxEvent& event);

} // namespace kelm::gui::wx
