// The rule of a docked panel the process has one of: made with its parent on first use, moved
// to another parent later (out of the sizer that held it first), and made under the
// application's top window when a saved layout names its class; its docked window takes it
// into its own frame afterwards. The panel's own file keeps the pointer, so that one object
// holds it whichever library asks.
#pragma once

#include "document/setup_windowregistry.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <cstdint>

template <class Panel>
Panel* placeSinglePanel(Panel*& slot, wxWindow* parent)
{
    if (slot == nullptr) {
        slot = new Panel(parent);   // owned by its parent window
        return slot;
    }
    if (slot->GetParent() != parent) {
        // A window sits in one sizer at a time: the old parent's must let it go first.
        if (wxSizer* const sizer = slot->GetContainingSizer())
            sizer->Detach(slot);
        slot->Reparent(parent);
    }
    return slot;
}

// Registers Panel::instance under Panel::ClassName for saved layouts; answers true, to be kept
// in a namespace-scope constant of the panel's file.
template <class Panel>
bool registerSinglePanelForLayouts()
{
    windowRegistry<wxWindow, wxWindow*>().add<Panel>(Panel::ClassName, +[](std::uint32_t) -> wxWindow* {
        return Panel::instance(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    });
    return true;
}
