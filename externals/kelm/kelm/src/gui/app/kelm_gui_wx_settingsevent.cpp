#include "gui/app/kelm_gui_wx_settingsevent.h"

#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <vector>

namespace kelm::gui::wx {

wxDEFINE_EVENT(settingsChangedEventType, SettingsChangedEvent);

namespace {

void deliverSettingsChanged()
{
    if (wxTheApp == nullptr)
        return;
    wxWindow* const top = wxTheApp->GetTopWindow();
    if (top == nullptr)
        return;
    SettingsChangedEvent event;
    sendToWindowTree(top, event);
}

} // namespace

SettingsChangedEvent::SettingsChangedEvent() : wxEvent(0, settingsChangedEventType)
{
}

wxEvent* SettingsChangedEvent::Clone() const
{
    return new SettingsChangedEvent(*this);
}

void SettingsChangedEvent::broadcastDeferred()
{
    using Delivery = MessageDelegate0<void (*)()>;
    MessageDelegateServer::instance().post(std::make_unique<Delivery>(&deliverSettingsChanged));
}

void SettingsChangedEvent::broadcast()
{
    deliverSettingsChanged();
}

void sendToWindowTree(wxWindow* window, wxEvent& event)
{
    if (window == nullptr)
        return;
    const wxWeakRef<wxWindow> self(window);
    std::vector<wxWeakRef<wxWindow>> children;
    for (wxWindow* const child : window->GetChildren())
        children.emplace_back(child);
    for (const wxWeakRef<wxWindow>& child : children) {
        if (child)
            sendToWindowTree(child.get(), event);
    }
    if (!self)
        return;
    event.StopPropagation();
    window->GetEventHandler()->ProcessEvent(event);
}

} // namespace kelm::gui::wx
