// The places of the shortcut files in the per-user data folder, and the start-up step that
// puts the user's shortcuts in force.
#pragma once

#include "base/kelm_string.h"

namespace actions {

class ActionRegistry;

// "user_actions.kelmsmact": the shortcuts in force, as far as they differ from the defaults.
kelm::String userActionsPath();
// "action_schemes", created when missing: the named schemes, one "<name>.kelmsmact" each.
kelm::String actionSchemesFolder();

// Reads the user file into a model of the registry's groups, applies it (the registry's
// scheme name included) and has the action handler re-apply the actions at once. Without a
// user file nothing changes. The archive's errors pass to the caller (the main window's
// start-up reports them), with no shortcut changed.
void loadUserActions(ActionRegistry& registry);

} // namespace actions
