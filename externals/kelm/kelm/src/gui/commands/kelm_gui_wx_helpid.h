// Help ids on windows and actions: a window takes its label and tool tip from its help entry
// and answers its id when asked (GetHelpIdEvent); actions take their texts from entries.
#pragma once

#include "xml/kelm_helpid.h"

#include <wx/event.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class wxWindow;

namespace kelm {

// Asks a window for its help id; it does not reach the window's parents.
class GetHelpIdEvent : public wxEvent
{
public:
    GetHelpIdEvent();
    wxEvent* Clone() const override { return new GetHelpIdEvent(*this); }

    std::string helpId;   // UTF-8
};

wxDECLARE_EVENT(EVT_GET_HELP_ID, GetHelpIdEvent);

} // namespace kelm

namespace kelm::gui::wx {

struct Action;

// Nothing for a null window (the id is not looked up); HelpIdNotFoundException for an id the
// registry does not hold.
void AssignHelpId(const char* id, wxWindow* window);
// The tip becomes the tool tip even when empty, a non-empty title the label; the window then
// answers the entry's id, a later assignment first.
void AssignHelpId(const HelpIdData& entry, wxWindow* window);
// Empty for a window never given an id.
std::string helpIdOf(wxWindow* window);

void actionFromHelpEntry(const HelpIdData& entry, Action& action);
void actionFromHelpId(std::string_view id, Action& action);

class App;

// The living App's named resource of that name; InternalException "App pointer invalid"
// without an App. The resources are keyed by name alone, so the kind only documents the
// caller's intent.
std::optional<std::span<const std::uint8_t>> findResource(const String& name, const String& kind);
// The same on the given App (null: the exception).
std::optional<std::span<const std::uint8_t>> findResource(App* app, const String& name, const String& kind);

} // namespace kelm::gui::wx
