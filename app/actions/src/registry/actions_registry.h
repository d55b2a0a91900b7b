// ActionRegistry: every command of the main window as one toolkit action, found by its
// identifier ("actions/fileSave").
#pragma once

#include "registry/actions_hooks.h"

#include "base/kelm_string.h"
#include "gui/kelm_gui_wx_action.h"

#include <map>

namespace kelm::gui::wx {
class Frame;
}

class RecentFileList;

namespace actions {

class ActionRegistry
{
public:
    // owner: the window the actions belong to (the main frame); handlers: its command
    // handlers, called only while owner lives.
    ActionRegistry(kelm::gui::wx::Frame& owner, AppMainFrameHandlers& handlers);
    ~ActionRegistry();
    ActionRegistry(const ActionRegistry&) = delete;
    ActionRegistry& operator=(const ActionRegistry&) = delete;

    // The registry built first while it lives, else null.
    static ActionRegistry* current() noexcept;

    // Exact, case-sensitive; null for an identifier not entered (the empty one included).
    kelm::gui::wx::Action* find(const kelm::String& identifier) const;
    // Enters action under identifier, replacing what that identifier named.
    void add(const kelm::String& identifier, kelm::gui::wx::Action& action);
    // Removes every identifier that names action.
    void remove(const kelm::gui::wx::Action& action);

    // Relabels the recent-file actions from the list: "&1 <path>" ...
    void refreshRecentFiles(const RecentFileList& list);

    // The active shortcut scheme's name; empty for the defaults or hand edits.
    kelm::String schemeName;

private:
    std::map<kelm::String, kelm::gui::wx::Action*> m_index;
};

} // namespace actions
