// ActionRegistry: every command of the main window as one toolkit action, found by its
// identifier ("actions/fileSave").
#pragma once

#include "registry/actions_hooks.h"

#include "base/kelm_string.h"
#include "gui/commands/kelm_gui_wx_action.h"

#include <wx/defs.h>

#include <array>
#include <cstddef>
#include <map>

namespace kelm::gui::wx {
class Frame;
}

class RecentFileList;

namespace actions {

// An action registered with the toolkit's action handler from its construction to its
// destruction; -1 takes a fresh command id.
struct RegisteredAction : kelm::gui::wx::Action
{
    RegisteredAction() : RegisteredAction(-1) {}
    explicit RegisteredAction(int id) { kelm::gui::wx::initAction(*this, id); }
    ~RegisteredAction() { kelm::gui::wx::destroyAction(*this); }
    RegisteredAction(const RegisteredAction&) = delete;
    RegisteredAction& operator=(const RegisteredAction&) = delete;
};

class ActionRegistry
{
public:
    static constexpr std::size_t RecentFileCount = 10;

    // owner: the window the actions belong to (the main frame); handlers: its command
    // handlers, called only while owner lives. The help texts and the icons must be loaded:
    // labels, shortcuts and texts come from the help entries of the identifiers.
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

    // Relabels the recent-file actions from the list: "&1 <path>", ..., an empty label for an
    // empty entry; the actions past the list's end keep their labels.
    void refreshRecentFiles(const RecentFileList& list);
    // Which recent file a recent-file action opens (0 for the most recent); -1 for any other
    // action.
    int recentFileIndex(const kelm::gui::wx::Action* action) const noexcept;

    // The actions, in the order of the main window's menus. Their members' order is their
    // construction order: the fresh command ids are drawn in it.
    RegisteredAction fileNew{wxID_NEW};
    RegisteredAction fileOpen{wxID_OPEN};
    RegisteredAction fileSave{wxID_SAVE};
    RegisteredAction fileSaveAs{wxID_SAVEAS};
    RegisteredAction fileSaveNewVersion;
    RegisteredAction uploadToDisplay;
    RegisteredAction downloadFromDisplay;
    RegisteredAction exportSetupBinary;
    RegisteredAction exportRawSetup;
    RegisteredAction exportLockedSetup;
    RegisteredAction exportLoggerSetup;
    RegisteredAction exportXml;
    RegisteredAction importXml;
    RegisteredAction lockLayout;
    RegisteredAction audit;
    RegisteredAction editObsidia;
    RegisteredAction fileConvertSetup;
    RegisteredAction closeSetup{wxID_CLOSE};
    // No identifier: they are not in the index.
    std::array<RegisteredAction, RecentFileCount> recentFiles;
    RegisteredAction exit{wxID_EXIT};
    RegisteredAction undo;
    RegisteredAction redo;
    RegisteredAction undoHistory;
    RegisteredAction editCut;
    RegisteredAction editCopy;
    RegisteredAction editPaste;
    RegisteredAction editDelete;
    RegisteredAction selectAll{wxID_SELECTALL};
    RegisteredAction selectNone;
    RegisteredAction group;
    RegisteredAction ungroup;
    RegisteredAction raise;
    RegisteredAction lower;
    RegisteredAction raiseToTop;
    RegisteredAction lowerToBottom;
    RegisteredAction selectPrevious;
    RegisteredAction selectNext;
    RegisteredAction screenClear;
    RegisteredAction screenMove;
    RegisteredAction screenDuplicate;
    RegisteredAction screenImport;
    RegisteredAction screenExport;
    RegisteredAction screenSelect;
    RegisteredAction screenEnable;
    RegisteredAction resetWorkspaceLayout;
    RegisteredAction toggleFullscreen;
    RegisteredAction hexCanIDs;
    RegisteredAction setupCheck;
    RegisteredAction programClock;
    RegisteredAction uploadFirmware;
    RegisteredAction uniqueFonts;
    RegisteredAction trackDB;
    RegisteredAction unitPreferences;
    RegisteredAction preferences;
    RegisteredAction keyboardShortcuts;
    RegisteredAction darkTheme;
    RegisteredAction openLastSetupAtStartup;
    RegisteredAction help{wxID_HELP};
    RegisteredAction about{wxID_ABOUT};
    RegisteredAction checkForUpdate;
    RegisteredAction checkForUpdateTest;
    RegisteredAction updateUseBetaChannel;
    RegisteredAction contextConfigureView;
    RegisteredAction contextRenameView;
    RegisteredAction contextScreenShot;
    RegisteredAction contextCopySensor;
    RegisteredAction contextPasteSensor;

    // The active shortcut scheme's name; empty for the defaults or hand edits.
    kelm::String schemeName;

private:
    std::map<kelm::String, kelm::gui::wx::Action*> m_index;
};

} // namespace actions
