/*
 * Links windows and actions to help entries by id. Assigning an entry to a window binds a handler
 * that carries the id, so the binding itself is where a window's id is kept. helpIdOf reads it
 * back by sending the window a GetHelpIdEvent and returning what the handler wrote. Actions need
 * no such query, because their texts and id are stored in the Action directly.
 */
#include "gui/commands/kelm_gui_wx_helpid.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_app.h"

#include <wx/window.h>

namespace kelm {

wxDEFINE_EVENT(EVT_GET_HELP_ID, GetHelpIdEvent);

GetHelpIdEvent::GetHelpIdEvent() : wxEvent(0, EVT_GET_HELP_ID)
{
    m_propagationLevel = wxEVENT_PROPAGATE_NONE;
}

} // namespace kelm

namespace kelm::gui::wx {

void AssignHelpId(const char* id, wxWindow* window)
{
    if (window == nullptr)
        return;
    AssignHelpId(helpEntryForId(id != nullptr ? id : ""), window);
}

void AssignHelpId(const HelpIdData& entry, wxWindow* window)
{
    if (window == nullptr)
        return;
    window->SetToolTip(entry.tip);
    if (!entry.title.empty())
        window->SetLabel(entry.title);
    // The id is captured by value because entry may be gone when the event arrives. The handler
    // does not skip, so the latest binding ends the query before older ones are reached.
    window->Bind(EVT_GET_HELP_ID, [id = entry.id](GetHelpIdEvent& event) { event.helpId = id; });
}

std::string helpIdOf(wxWindow* window)
{
    if (window == nullptr)
        return {};
    GetHelpIdEvent event;
    event.SetEventObject(window);
    // ProcessEvent runs the handlers before it returns, so the local event already holds the
    // answer.
    window->GetEventHandler()->ProcessEvent(event);
    return event.helpId;
}

void actionFromHelpEntry(const HelpIdData& entry, Action& action)
{
    setActionTip(action, entry.tip);
    setActionHelp(action, entry.status);
    action.idText = wxString::FromUTF8(entry.id);
    action.helpId = entry.id;
}

void actionFromHelpId(std::string_view id, Action& action)
{
    actionFromHelpEntry(helpEntryForId(id), action);
}

std::optional<std::span<const std::uint8_t>> findResource(const String& name, const String& kind)
{
    return findResource(App::instance(), name, kind);
}

std::optional<std::span<const std::uint8_t>> findResource(App* app, const String& name, const String& /*kind*/)
{
    if (app == nullptr)
        throw InternalException(L"App pointer invalid");
    const auto& resources = app->namedResources();
    const auto found = resources.find(name);
    if (found == resources.end())
        return std::nullopt;
    // An empty resource still gives a span, unlike an unknown name. The span copies nothing and
    // must not outlive the stored bytes.
    return std::span<const std::uint8_t>(found->second);
}

} // namespace kelm::gui::wx
