// The registry against what the main window relies on: every action's id, texts, keys and icon
// as the shipped help document gives them, the handler each one reaches, the index, the
// recent-file labels and the current registry.
#include "registry/actions_registry.h"

#include "settings_recentfilelist.h"

#include "app_icons.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include "support/actions_testresources.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using actions::ActionRegistry;
using actions::AppMainFrameHandlers;
using actions::AppPanelHooks;
using actions::RegisteredAction;
using kelm::gui::wx::Action;
using kelm::gui::wx::ActionEventArgs;

// The icons the registry asks for, as the program files them: each drawing under its PNG name.
const char* const IconNames[] = {
    "new", "folder-open", "save", "saveas", "upload", "download", "layout-edit", "layout-lock", "convert",
    "cross", "undo", "redo", "history", "cut", "copy", "paste", "delete", "select-all", "select-none", "group",
    "ungroup", "z-raise", "z-lower", "z-to-front", "z-to-back", "screen-clear", "insert-row", "screen-duplicate",
    "fullscreen", "program-clock", "firmware-upload", "format-italic", "track", "units", "cog", "keyboard", "theme",
    "help", "info", "app-update", "camera", "box-checked",
};

// The shipped help document in the process registry (once: later loads would only merge the
// same texts) and the icons filed for the fixture's life.
class ResourcesScope
{
public:
    // Files the icons before any registry exists, because the members of the fixture are built in
    // declaration order and this scope comes first. The theme decides later which of the two
    // drawings of a name an action shows, so both are filed here.
    ResourcesScope()
    {
        // Comes before the first build(), since the table further down expects the texts of the
        // help document on actions that have just been constructed.
        actions_test::loadShippedHelp();
        kelm::gui::wx::ImageResourceCollection& images = testsupport::testApp().imageResources();
        // Has to be read before the loop adds anything. Taken after it, the collection would look
        // filled by someone else and the destructor would leave the icons behind.
        m_wereEmpty = images.empty();
        // The array holds plain C strings, so the loop variable is a std::string made anew for
        // each name. That is what lets the lines below join it with + to a suffix.
        for (const std::string name : IconNames) {
            // The drawing is looked up as SVG but filed under a PNG name, which is the name the
            // lookups use. For "save" the two entries are "save.png" from "save.svg" and
            // "dark-save.png" from "dark-save.svg".
            images.add({"svg", name + ".png", 100, app_icons::find(name + ".svg")});
            images.add({"svg", "dark-" + name + ".png", 100, app_icons::find("dark-" + name + ".svg")});
        }
    }
    // Clears the whole collection or nothing. If icons were there before this scope, they stay,
    // and so do the ones it added, because single entries are not taken out again.
    ~ResourcesScope()
    {
        if (m_wereEmpty)
            testsupport::testApp().imageResources().clear();
    }
    // A copy would carry the same m_wereEmpty, and the first of the two to end would clear the
    // collection while the other still counts on it.
    ResourcesScope(const ResourcesScope&) = delete;
    ResourcesScope& operator=(const ResourcesScope&) = delete;

private:
    // True when the collection held nothing at construction, so that everything in it at the end
    // may go.
    bool m_wereEmpty = false;
};

// Every frame handler the registry may call, each call noted by name (with the checked state
// and the event's action for the forms that take them).
class RecordingHandlers : public AppMainFrameHandlers
{
public:
    // One handler call. The forms without arguments leave the last two members at their defaults,
    // so an unchecked state with a null action also stands for a handler that was given neither.
    struct Call
    {
        std::string name;
        bool checked = false;
        // Not owned and not followed by the tests. They compare it with the address of the action
        // they fired.
        Action* action = nullptr;
    };

    // In order of arrival and growing until a test clears it. Most tests clear it before a
    // trigger, so that what they read afterwards belongs to that trigger alone.
    std::vector<Call> calls;
    // What the setup commands answer; the actions must not take it as the event's answer.
    bool setupAnswer = false;

    // Reduces the calls to their names so that one comparison with a one-element vector proves two
    // things: the right handler ran, and it ran exactly once with no other beside it.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Call& call : calls)
            result.push_back(call.name);
        return result;
    }

    // This and the four setup commands after it hand on setupAnswer through note(), so a test can
    // make them all report failure or success at once.
    bool onMenuNewSetup() override { return note("onMenuNewSetup"); }
    bool openSetup() override { return note("openSetup"); }
    bool saveSetup() override { return note("saveSetup"); }
    bool saveSetupAs() override { return note("saveSetupAs"); }
    bool saveSetupNewVersion() override { return note("saveSetupNewVersion"); }
    void onUploadToDisplay() override { note("onUploadToDisplay"); }
    void onDownloadFromDisplay() override { note("onDownloadFromDisplay"); }
    void onExportSetupBinary() override { note("onExportSetupBinary"); }
    void onExportRawSetup() override { note("onExportRawSetup"); }
    void onExportLockedSetup() override { note("onExportLockedSetup"); }
    void onExportLoggerSetup() override { note("onExportLoggerSetup"); }
    void onExportXml() override { note("onExportXml"); }
    void onImportXml() override { note("onImportXml"); }
    void toggleLockLayout(bool checked, ActionEventArgs& args) override { note("toggleLockLayout", checked, args); }
    void onAudit() override { note("onAudit"); }
    void onEditObsidia() override { note("onEditObsidia"); }
    void convertSetup() override { note("convertSetup"); }
    // Answers true whatever setupAnswer says, unlike the open and save commands above.
    bool closeSetup() override { note("closeSetup"); return true; }
    void onRecentFile(bool checked, ActionEventArgs& args) override { note("onRecentFile", checked, args); }
    void onQuit() override { note("onQuit"); }
    void onUndo() override { note("onUndo"); }
    void onRedo() override { note("onRedo"); }
    void onUndoHistory() override { note("onUndoHistory"); }
    void resetWorkspace() override { note("resetWorkspace"); }
    void onToggleFullscreen() override { note("onToggleFullscreen"); }
    void onHexCanIds() override { note("onHexCanIds"); }
    void onSetupCheck() override { note("onSetupCheck"); }
    void onProgramClock() override { note("onProgramClock"); }
    void onUploadFirmware() override { note("onUploadFirmware"); }
    void onUniqueFonts() override { note("onUniqueFonts"); }
    void onTrackDatabase() override { note("onTrackDatabase"); }
    void onUnitPreferences() override { note("onUnitPreferences"); }
    void displayPreferences() override { note("displayPreferences"); }
    void onActionConfig() override { note("onActionConfig"); }
    void onDarkTheme(bool checked, ActionEventArgs& args) override { note("onDarkTheme", checked, args); }
    void onOpenLastSetupAtStartup(bool checked, ActionEventArgs& args) override
    {
        note("onOpenLastSetupAtStartup", checked, args);
    }
    void onHelp() override { note("onHelp"); }
    void onAbout() override { note("onAbout"); }
    void onCheckForUpdate() override { note("onCheckForUpdate"); }
    void onCheckForUpdateTest() override { note("onCheckForUpdateTest"); }
    void onUpdateUseBetaChannel(bool checked, ActionEventArgs& args) override
    {
        note("onUpdateUseBetaChannel", checked, args);
    }

private:
    // Notes a call without state or action and returns setupAnswer. The void handlers drop that
    // result; the bool ones return it to the registry. The name has to be a string that matches
    // the handler column of the tables below.
    bool note(const char* name)
    {
        calls.push_back({name});
        return setupAnswer;
    }
    // The overload for handlers that take the event. It copies the action pointer out of args at
    // once, because args lives in fire() and is gone when the test looks at the call.
    void note(const char* name, bool checked, ActionEventArgs& args) { calls.push_back({name, checked, args.action}); }
};

// A focused panel that notes every hook called and gives the answer it was told to.
class RecordingPanel : public AppPanelHooks
{
public:
    // Hook names in order of arrival, kept apart from the frame handlers' calls so that a test can
    // show that an action reached one side and not the other.
    std::vector<std::string> calls;
    // Returned by deleteSelection() and by the five context hooks. The remaining hooks return
    // nothing, so changing it has no effect on them.
    bool answer = true;

    void cut() override { calls.push_back("cut"); }
    void copy() override { calls.push_back("copy"); }
    void paste() override { calls.push_back("paste"); }
    // The one hook that answers but takes no event arguments, which is why it does its own noting
    // here and is missing from both hook tables below.
    bool deleteSelection() override
    {
        calls.push_back("deleteSelection");
        return answer;
    }
    void selectAll() override { calls.push_back("selectAll"); }
    void selectNone() override { calls.push_back("selectNone"); }
    void group() override { calls.push_back("group"); }
    void ungroup() override { calls.push_back("ungroup"); }
    void raise() override { calls.push_back("raise"); }
    void lower() override { calls.push_back("lower"); }
    void raiseToTop() override { calls.push_back("raiseToTop"); }
    void lowerToBottom() override { calls.push_back("lowerToBottom"); }
    void selectPrevious() override { calls.push_back("selectPrevious"); }
    void selectNext() override { calls.push_back("selectNext"); }
    void clearScreen() override { calls.push_back("clearScreen"); }
    void moveScreen() override { calls.push_back("moveScreen"); }
    void duplicateScreen() override { calls.push_back("duplicateScreen"); }
    void importScreen() override { calls.push_back("importScreen"); }
    void exportScreen() override { calls.push_back("exportScreen"); }
    void selectScreen() override { calls.push_back("selectScreen"); }
    void enableScreen() override { calls.push_back("enableScreen"); }
    // These five receive the checked state and the event but leave args.handled alone. A changed
    // flag after the trigger therefore comes from the registry acting on the returned answer.
    bool configureAction(bool, ActionEventArgs&) override { return context("configureAction"); }
    bool renameTitle(bool, ActionEventArgs&) override { return context("renameTitle"); }
    bool copyScreenshot(bool, ActionEventArgs&) override { return context("copyScreenshot"); }
    bool copySensor(bool, ActionEventArgs&) override { return context("copySensor"); }
    bool pasteSensor(bool, ActionEventArgs&) override { return context("pasteSensor"); }

private:
    // Shared body of the five context hooks: notes the name, then gives the prepared answer.
    bool context(const char* name)
    {
        calls.push_back(name);
        return answer;
    }
};

// Fires the action as a menu or key would: handled prepared as true, the action named.
bool fire(Action& action)
{
    // Names the action in the event, which is how the handlers that take args can tell which
    // action they were called for.
    ActionEventArgs args(&action);
    // Set before the trigger so that a refusal can be seen. Starting from false, an action that
    // left the flag alone and one whose panel answered false would look the same.
    args.handled = true;
    kelm::gui::wx::triggerAction(action, args);
    // Returns the flag as the trigger left it: true when nothing touched it or the answer was
    // true, false when the registry passed on a false answer or found no panel for a hook that
    // answers.
    return args.handled;
}

// A frame owning nothing but the registry's actions; the registry is made on demand, so the
// tests of the current registry decide which is built first.
class RegistryRules : public ::testing::Test
{
protected:
    // Initialises the frame alone. The icons and the help are already in place through the
    // resources member, and the registry stays null until a test calls build().
    RegistryRules() : frame(new kelm::gui::wx::Frame(nullptr, L"registry rules")) {}
    ~RegistryRules() override
    {
        // Goes first, while the frame and the handlers it was given still exist. The provider is
        // dropped next, because it may hold the address of the panel member, which ends with this
        // fixture, and the provider would outlive it into the next test.
        registry.reset();
        actions::setCurrentPanelProvider({});
        // Does nothing when a test has deleted the frame itself and set the pointer to null.
        delete frame;
    }

    // Meant to be called once in a test. On a second call the new registry would be constructed
    // before the old one is destroyed by the assignment, so both would exist for a moment and the
    // new one would not become the current one.
    ActionRegistry& build()
    {
        registry = std::make_unique<ActionRegistry>(*frame, handlers);
        return *registry;
    }
    // Makes the given panel the focused one. With null the provider is still there but answers
    // with no panel, which is a different case from having no provider; the command hook test
    // covers both.
    void focus(AppPanelHooks* panel)
    {
        actions::setCurrentPanelProvider([panel] { return panel; });
    }

    // Declared first so that it is constructed before the frame and any registry, and destroyed
    // after them. Moving it down would let actions look for icons that are not filed yet.
    ResourcesScope resources;
    // Owned by the fixture through a plain pointer, so that a test can destroy the frame early.
    // Whoever does that must set it to null.
    kelm::gui::wx::Frame* frame;
    // Passed to the registry by reference and therefore has to outlive it, which the reset at the
    // start of the destructor ensures.
    RecordingHandlers handlers;
    RecordingPanel panel;
    // Empty until build(). The test of the current registry relies on that, as it begins by
    // checking that there is none.
    std::unique_ptr<ActionRegistry> registry;
};

using Member = RegisteredAction ActionRegistry::*;

// A marker for the table and not an expected value. For such a row the test checks the range of
// the id, as the number itself depends on how many ids were drawn before in the same run.
constexpr int Fresh = -1;
// No modifier keys, the same value as wxACCEL_NORMAL. It stands in rows with a bare key such as F7
// as well as in rows without a shortcut; the key code tells the two apart.
constexpr int None = 0;
constexpr int Alt = wxACCEL_ALT;
constexpr int Ctrl = wxACCEL_CTRL;
// The modifiers are single bits, so Ctrl | Shift is 2 | 4 = 6, and the table test compares the
// combined value as a whole. A shortcut with one modifier too many fails as surely as one with a
// modifier missing.
constexpr int Shift = wxACCEL_SHIFT;

// What one action must look like right after construction. A row describes the defaults, so
// nothing a user may have configured belongs here.
struct ActionRow
{
    // A pointer to member, so the table can name the field before a registry exists. The tests
    // apply it to the registry they have built, and the same row serves for several registries.
    Member member;
    // Compared with the identifier text and the help id of the action, and used as the key for
    // find().
    const char* identifier;
    int commandId;   // Fresh: one of the toolkit's counter
    // With the ampersand that marks the menu mnemonic, but without the tab and shortcut text that
    // may follow it in the action.
    const wchar_t* label;
    int flags;
    int keyCode;   // 0: no default shortcut
    // The plain PNG name, also for the dark theme, where the "dark-" drawing is looked up from it.
    const char* icon;   // null: none
    bool checkable;
    // The names cross over here: this text is compared with the help member of the action, and the
    // help text below it with the tip member.
    const wchar_t* status;
    const wchar_t* help;
};

// Three tests walk this table, not the registry, so an action added to the registry is covered
// once it has a row here. Texts are compared letter for letter with the help, spelling included;
// the one tolerance is for non-breaking blanks in the status and help texts. The recent-file
// actions have no identifier and are tested on their own.
const ActionRow ActionTable[] = {
    {&ActionRegistry::fileNew, "actions/fileNew", wxID_NEW, L"&New Setup...", None, 0, "new.png", false,
     L"Create a new setup", L""},
    {&ActionRegistry::fileOpen, "actions/fileOpen", wxID_OPEN, L"&Open Setup...", None, 0, "folder-open.png", false,
     L"Open a setup file", L""},
    {&ActionRegistry::fileSave, "actions/fileSave", wxID_SAVE, L"&Save Setup", Ctrl, 'S', "save.png", false,
     L"Save setup to disk", L""},
    {&ActionRegistry::fileSaveAs, "actions/fileSaveAs", wxID_SAVEAS, L"Save Setup &As...", Ctrl | Shift, 'S',
     "saveas.png", false, L"Save setup under a new name", L""},
    {&ActionRegistry::fileSaveNewVersion, "actions/fileSaveNewVersion", Fresh, L"Save New &Version", Ctrl | Alt, 'S',
     nullptr, false, L"Saves the setup with an incremental version number", L""},
    {&ActionRegistry::uploadToDisplay, "actions/uploadToDisplay", Fresh, L"Upload To Display", None, WXK_F7,
     "upload.png", false, L"Program the setup into the display", L""},
    {&ActionRegistry::downloadFromDisplay, "actions/downloadFromDisplay", Fresh, L"Download From Display", None, 0,
     "download.png", false, L"Download original setup file from the display if present", L""},
    {&ActionRegistry::exportSetupBinary, "actions/exportSetupBinary", Fresh, L"Export Raw Setup (Unpackaged)...", None,
     0, nullptr, false, L"", L"Export unpackaged setup binary."},
    {&ActionRegistry::exportRawSetup, "actions/exportRawSetup", Fresh, L"Export Raw Setup (Packaged)...", None, 0,
     nullptr, false, L"", L"Export setup package for upload by external tool (for selected display types)."},
    {&ActionRegistry::exportLockedSetup, "actions/exportLockedSetup", Fresh, L"Export Compiled / Locked Setup...", None,
     0, nullptr, false, L"",
     L"Export locked setup package that may progammed into displays but not modified. \u00A0May be programmed by "
     L"external tools or used by external simulators."},
    {&ActionRegistry::exportLoggerSetup, "actions/exportLoggerSetup", Fresh, L"Export Logger Setup...", None, 0,
     nullptr, false, L"", L"Export logger setup."},
    {&ActionRegistry::exportXml, "actions/exportXml", Fresh, L"Export Setup to XML...", None, 0, nullptr, false, L"",
     L"Export setup in XML format."},
    {&ActionRegistry::importXml, "actions/importXml", Fresh, L"Import Setup from XML...", None, 0, nullptr, false, L"",
     L""},
    {&ActionRegistry::lockLayout, "actions/lockLayout", Fresh, L"Lock Layout", None, 0, "layout-edit.png", true,
     L"Protect the layout from mouse editing", L""},
    {&ActionRegistry::audit, "actions/audit", Fresh, L"Audit", None, 0, nullptr, false, L"Generate audit graph", L""},
    {&ActionRegistry::editObsidia, "actions/editObsidia", Fresh, L"Edit Obsidia", None, 0, nullptr, false,
     L"Edit Obsidia file in TQH", L""},
    {&ActionRegistry::fileConvertSetup, "actions/fileConvertSetup", Fresh, L"&Convert Setup", None, 0, "convert.png",
     false, L"Load a setup and convert it to a different display type", L""},
    {&ActionRegistry::closeSetup, "actions/closeSetup", wxID_CLOSE, L"&Close Setup", None, 0, nullptr, false,
     L"Close the current setup", L""},
    {&ActionRegistry::exit, "actions/exit", wxID_EXIT, L"E&xit", None, 0, "cross.png", false, L"Quit Application", L""},
    {&ActionRegistry::undo, "actions/undo", Fresh, L"&Undo", Ctrl, 'Z', "undo.png", false, L"Undo", L""},
    {&ActionRegistry::redo, "actions/redo", Fresh, L"&Redo", Ctrl, 'Y', "redo.png", false, L"Redo", L""},
    {&ActionRegistry::undoHistory, "actions/undoHistory", Fresh, L"&History", Ctrl, 'H', "history.png", false,
     L"Undo History", L""},
    {&ActionRegistry::editCut, "actions/editCut", Fresh, L"Cu&t", Ctrl, 'X', "cut.png", false, L"Cut selection", L""},
    {&ActionRegistry::editCopy, "actions/editCopy", Fresh, L"Cop&y", Ctrl, 'C', "copy.png", false, L"Copy selection",
     L""},
    {&ActionRegistry::editPaste, "actions/editPaste", Fresh, L"&Paste", Ctrl, 'V', "paste.png", false,
     L"Paste selection", L""},
    {&ActionRegistry::editDelete, "actions/editDelete", Fresh, L"&Delete", None, WXK_DELETE, "delete.png", false,
     L"Delete selection", L""},
    {&ActionRegistry::selectAll, "actions/selectAll", wxID_SELECTALL, L"Select &All", Ctrl, 'A', "select-all.png",
     false, L"Select All", L""},
    {&ActionRegistry::selectNone, "actions/selectNone", Fresh, L"Select &None", None, WXK_ESCAPE, "select-none.png",
     false, L"Select None", L""},
    {&ActionRegistry::group, "actions/group", Fresh, L"Group", Ctrl, 'G', "group.png", false, L"Group selected items",
     L""},
    {&ActionRegistry::ungroup, "actions/ungroup", Fresh, L"Ungroup", Ctrl | Shift, 'G', "ungroup.png", false,
     L"Ungroup selected items", L""},
    {&ActionRegistry::raise, "actions/raise", Fresh, L"Bring Forward", None, 0, "z-raise.png", false,
     L"Increment z-order of selection", L""},
    {&ActionRegistry::lower, "actions/lower", Fresh, L"Send Back", None, 0, "z-lower.png", false,
     L"Decrement z-order of selection", L""},
    {&ActionRegistry::raiseToTop, "actions/raiseToTop", Fresh, L"Bring to Front", None, 0, "z-to-front.png", false,
     L"Raise z-order of selection to the top", L""},
    {&ActionRegistry::lowerToBottom, "actions/lowerToBottom", Fresh, L"Send to Back", None, 0, "z-to-back.png", false,
     L"Lower z-order of selection to the bottom", L""},
    {&ActionRegistry::selectPrevious, "actions/selectPrevious", Fresh, L"Select Previous", Alt, WXK_LEFT, nullptr,
     false, L"Select previous item", L""},
    {&ActionRegistry::selectNext, "actions/selectNext", Fresh, L"Select Next", Alt, WXK_RIGHT, nullptr, false,
     L"Select next item", L""},
    {&ActionRegistry::screenClear, "actions/screenClear", Fresh, L"Clear Screen", None, 0, "screen-clear.png", false,
     L"Clear all items from the current screen", L""},
    {&ActionRegistry::screenMove, "actions/screenMove", Fresh, L"Move Screen", None, 0, "insert-row.png", false,
     L"Move the screen to a new position in the screen list", L""},
    {&ActionRegistry::screenDuplicate, "actions/screenDuplicate", Fresh, L"Duplicate Screen", None, 0,
     "screen-duplicate.png", false, L"", L""},
    {&ActionRegistry::screenImport, "actions/screenImport", Fresh, L"Import Screen", None, 0, nullptr, false,
     L"Import a screen from screen library", L""},
    {&ActionRegistry::screenExport, "actions/screenExport", Fresh, L"Export Screen", None, 0, nullptr, false,
     L"Export screen to screen package file", L""},
    {&ActionRegistry::screenSelect, "actions/screenSelect", Fresh, L"Select Screen", Ctrl, WXK_TAB, nullptr, false,
     L"Select screen to edit", L""},
    {&ActionRegistry::screenEnable, "actions/screenEnable", Fresh, L"Enable/Disable Screen", None, 0, nullptr, false,
     L"Allows screens to be excluded when running on the display device", L""},
    {&ActionRegistry::resetWorkspaceLayout, "actions/resetWorkspaceLayout", Fresh, L"Reset Workspace Layout", None, 0,
     nullptr, false, L"Resets the layout of windows docked to the edges of the frame", L""},
    {&ActionRegistry::toggleFullscreen, "actions/toggleFullscreen", Fresh, L"Toggle Fullscreen Mode", None, WXK_F11,
     "fullscreen.png", false, L"Display window full screen", L""},
    {&ActionRegistry::hexCanIDs, "actions/hexCanIDs", Fresh, L"Hexadecimal CAN IDs", None, 0, nullptr, true,
     L"Display CAN IDs in hexadecimal format", L""},
    {&ActionRegistry::setupCheck, "actions/setupCheck", Fresh, L"Setup Check", None, 0, "box-checked.png", false,
     L"Display the Setup Check view", L""},
    {&ActionRegistry::programClock, "actions/programClock", Fresh, L"Program Clock...", None, 0, "program-clock.png",
     false, L"Program the PC's local date/time into the display.", L""},
    {&ActionRegistry::uploadFirmware, "actions/uploadFirmware", Fresh, L"Upload Firmware...", None, 0,
     "firmware-upload.png", false, L"Upload firmware to the display.", L""},
    {&ActionRegistry::uniqueFonts, "actions/uniqueFonts", Fresh, L"Unique Fonts...", None, 0, "format-italic.png",
     false, L"View/edit list of all unique fonts used in the setup", L""},
    {&ActionRegistry::trackDB, "actions/trackDB", Fresh, L"Track Database...", None, 0, "track.png", false,
     L"View/Program track database", L""},
    {&ActionRegistry::unitPreferences, "actions/unitPreferences", Fresh, L"&Unit Preferences...", None, 0, "units.png",
     false, L"Unit/scaling preferences", L""},
    {&ActionRegistry::preferences, "actions/preferences", Fresh, L"&Preferences...", Alt, WXK_F7, "cog.png", false,
     L"Application preferences / settings", L""},
    {&ActionRegistry::keyboardShortcuts, "actions/keyboardShortcuts", Fresh, L"Keyboard &Shortcuts...", None, 0,
     "keyboard.png", false, L"Configure keyboard shortcuts", L""},
    {&ActionRegistry::darkTheme, "actions/darkTheme", Fresh, L"Toggle Dark Theme", None, 0, "theme.png", false,
     L"Enable / disable dark user interface theme", L""},
    {&ActionRegistry::openLastSetupAtStartup, "actions/openLastSetupAtStartup", Fresh, L"Open Last Setup at Startup",
     None, 0, nullptr, true, L"Open last setup when starting the application otherwise ask what to do.", L""},
    {&ActionRegistry::help, "actions/help", wxID_HELP, L"&Help...", None, WXK_F1, "help.png", false,
     L"Help on using the application.", L""},
    {&ActionRegistry::about, "actions/about", wxID_ABOUT, L"&About...", Shift, WXK_F1, "info.png", false,
     L"Show application information", L""},
    {&ActionRegistry::checkForUpdate, "actions/checkForUpdate", Fresh, L"Check for &Update", None, 0, "app-update.png",
     false, L"Check if an update to the application is available via the internet.", L""},
    {&ActionRegistry::checkForUpdateTest, "actions/checkForUpdateTest", Fresh, L"Check for Update (&Test)", None, 0,
     "app-update.png", false,
     L"Check if an update to the application is available via the internet using the testing URL.", L""},
    {&ActionRegistry::updateUseBetaChannel, "actions/updateUseBetaChannel", Fresh, L"Update: Use Beta Version", None, 0,
     nullptr, true, L"Check for application updates in the beta channel. \u00A0Beta releases may not be stable.", L""},
    {&ActionRegistry::contextConfigureView, "actions/context/configureView", Fresh, L"Configure View", Ctrl, 'Q',
     "cog.png", false, L"Configure view", L""},
    {&ActionRegistry::contextRenameView, "actions/context/renameView", Fresh, L"Rename View", Ctrl, 'R', nullptr, false,
     L"Rename view", L""},
    {&ActionRegistry::contextScreenShot, "actions/context/screenShot", Fresh, L"Take Screen Shot", None, 0,
     "camera.png", false, L"Take screen-shot of the view", L""},
    {&ActionRegistry::contextCopySensor, "actions/context/copySensor", Fresh, L"Copy Sensor", None, 0, "copy.png",
     false, L"Copy scaling details to the clipboard.", L""},
    {&ActionRegistry::contextPasteSensor, "actions/context/pasteSensor", Fresh, L"Paste Sensor", None, 0, "paste.png",
     false, L"Paste scaling details from the clipboard.", L""},
};

// Takes the text by value and changes its own copy, so the action keeps its real text. A full stop
// followed by a blank and a non-breaking space comes out with two ordinary blanks. Both sides of a
// comparison have to pass through it.
kelm::String withPlainBlanks(kelm::String text)
{
    text.Replace(L"\u00A0", L" ");
    return text;
}

// Whether an id lies in the range of the toolkit's standard ids, with both ends belonging to it:
// 4999 and 5999 are reserved, 4998 and 6000 are free. A fresh id inside it could be taken for a
// standard command such as wxID_SAVE.
bool isReservedId(int id)
{
    return id >= 4999 && id <= 5999;
}

// ---------------------------------------------------------------------------------------------
// What each action is

TEST_F(RegistryRules, EveryActionTakesItsIdTextsKeysAndIconFromTheShippedHelp)
{
    ActionRegistry& actions = build();
    for (const ActionRow& row : ActionTable) {
        SCOPED_TRACE(row.identifier);
        // The member access binds tighter than the pointer-to-member operator, so this reads as
        // actions.*(row.member). The result is a reference to the registry's own object, which the
        // address check on the next line needs.
        Action& action = actions.*row.member;
        // Compares addresses: the index must lead to the very action the program holds, and not to
        // an equal copy.
        EXPECT_EQ(actions.find(row.identifier), &action);
        EXPECT_EQ(action.idText, kelm::String(row.identifier));
        EXPECT_EQ(action.helpId, row.identifier);
        if (row.commandId == Fresh) {
            // The lower bound keeps clear of small ids. Together with the check for the reserved
            // range, 100 to 4998 and 6000 upwards remain allowed.
            EXPECT_GE(action.id, 100);
            EXPECT_FALSE(isReservedId(action.id)) << action.id;
        } else {
            EXPECT_EQ(action.id, row.commandId);
        }
        EXPECT_EQ(action.window, frame);
        // The label may carry the shortcut behind a tab; what the menus show before it is fixed.
        EXPECT_EQ(action.label.BeforeFirst(L'\t'), kelm::String(row.label));
        // Both shortcuts are checked against the same row, because the one in force and the
        // default have to be equal until someone changes the first. The list holds pointers, so
        // the entries themselves are examined and not copies.
        for (const wxAcceleratorEntry* keys : {&action.accelerator, &action.defaultAccelerator}) {
            EXPECT_EQ(keys->GetFlags(), row.flags);
            EXPECT_EQ(keys->GetKeyCode(), row.keyCode);
            // An entry without a key cannot be pressed, so the command it carries is left open.
            // With a key, the command must be the id of the action, or the key press would arrive
            // for another one.
            if (row.keyCode != 0) {
                EXPECT_EQ(keys->GetCommand(), action.id);
            }
        }
        if (row.icon == nullptr) {
            EXPECT_TRUE(action.icon.isEmpty());
        } else {
            // Needed beside the comparison below: if a drawing were not filed, both lookups would
            // come back empty and could agree with each other.
            EXPECT_FALSE(action.icon.isEmpty());
            EXPECT_TRUE(action.icon == kelm::gui::wx::findIcon(row.icon)) << row.icon;
        }
        EXPECT_EQ(kelm::gui::wx::isActionCheckable(action), row.checkable);
        // Masks the two bits and expects one of them, so the action must be enabled and unchecked
        // at the same time. Other flags, such as the checkable one tested above, do not disturb
        // the result.
        EXPECT_EQ(action.flags & (Action::Enabled | Action::Checked), Action::Enabled);
        // The blank that follows a sentence's first blank in two texts is its own test's.
        EXPECT_EQ(withPlainBlanks(action.help), withPlainBlanks(row.status)) << "status text";
        EXPECT_EQ(withPlainBlanks(action.tip), withPlainBlanks(row.help)) << "help text";
    }
}

TEST_F(RegistryRules, TheTwoDoubleBlanksOfTheHelpAreABlankAndANonBreakingSpace)
{
    // Shown as two blanks, kept together: a line never breaks between the sentences.
    ActionRegistry& actions = build();
    // Compared without withPlainBlanks(), as the kind of blank is the very thing tested. The table
    // test would accept two ordinary blanks here.
    EXPECT_EQ(actions.exportLockedSetup.tip,
              L"Export locked setup package that may progammed into displays but not modified. \u00A0May be "
              L"programmed by external tools or used by external simulators.");
    EXPECT_EQ(actions.updateUseBetaChannel.help,
              L"Check for application updates in the beta channel. \u00A0Beta releases may not be stable.");
}

TEST_F(RegistryRules, FreshIdsAreDistinctFromEachOtherAndFromTheStandardOnes)
{
    ActionRegistry& actions = build();
    // A set keeps one of equal ids, so its size falls behind the count as soon as two actions
    // share one. Counting along the way saves a fixed total that would have to follow the table.
    std::set<int> ids;
    std::size_t count = 0;
    for (const ActionRow& row : ActionTable) {
        // The parentheses are required. Without them the compiler would look for an id in
        // row.member, which is a pointer to member.
        ids.insert((actions.*row.member).id);
        ++count;
    }
    // These actions have no table row, yet their ids share one space with the others and so go
    // into the same set.
    for (const RegisteredAction& action : actions.recentFiles) {
        EXPECT_FALSE(isReservedId(action.id)) << action.id;
        ids.insert(action.id);
        ++count;
    }
    EXPECT_EQ(ids.size(), count);

    // A second registry draws new ids again, so its actions never answer for the first's.
    RegisteredAction& firstSaveNewVersion = actions.fileSaveNewVersion;
    // Built on the same frame while the first is still alive, since two sets of ids can only
    // collide when both are in use.
    ActionRegistry second(*frame, handlers);
    EXPECT_NE(second.fileSaveNewVersion.id, firstSaveNewVersion.id);
    // The standard ids are constants of the toolkit, so two registries have them in common.
    // Distinctness can be asked of the fresh ids alone.
    EXPECT_EQ(second.fileSave.id, wxID_SAVE);
}

TEST_F(RegistryRules, LockLayoutShowsTheLockIconWhileChecked)
{
    ActionRegistry& actions = build();
    // The unchecked state uses the other drawing, "layout-edit.png", as the table row for this
    // action has it.
    EXPECT_TRUE(actions.lockLayout.checkedIcon == kelm::gui::wx::findIcon("layout-lock.png"));
    EXPECT_FALSE(actions.lockLayout.checkedIcon.isEmpty());
    // Only the lock has a checked-state icon.
    EXPECT_TRUE(actions.hexCanIDs.checkedIcon.isEmpty());
    EXPECT_TRUE(actions.updateUseBetaChannel.checkedIcon.isEmpty());
}

TEST_F(RegistryRules, InTheDarkThemeTheIconsAreTheDarkDrawings)
{
    kelm::gui::wx::App& app = testsupport::testApp();
    // Remembered so that the application, which the whole run shares, gets back whatever theme it
    // had.
    const int theme = app.theme();
    // Dark for every decision, without asking GTK to restyle the run's other windows.
    app.setTheme(2);
    // The icons are chosen while the registry is constructed. That is why the theme can be put
    // back on the next line, ahead of the checks, and the actions still show the dark drawings.
    ActionRegistry& actions = build();
    // Restored before the first assertion, so a failing ASSERT further down cannot leave the dark
    // theme on for the tests that follow.
    app.setTheme(theme);
    struct Case
    {
        Action* action;
        const char* icon;
    };
    const Case cases[] = {
        {&actions.fileSave, "save.png"},
        {&actions.fileNew, "new.png"},
        {&actions.editDelete, "delete.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        // Looks for the dark drawing by name, for example "dark-save.png" with "save.png" as the
        // second name.
        const kelm::gui::wx::Icon dark = kelm::gui::wx::findPngIcon(std::string("dark-") + c.icon, c.icon);
        // Stops the test when there is no drawing to compare with, as the next check would then
        // say nothing about the theme.
        ASSERT_FALSE(dark.isEmpty());
        EXPECT_TRUE(c.action->icon == dark);
        // Guards against a lookup that gives the same drawing for both names. The check above
        // would pass in that case although the action shows the plain icon.
        EXPECT_FALSE(c.action->icon == kelm::gui::wx::FindPng(c.icon));
    }
}

// ---------------------------------------------------------------------------------------------
// The identifier index

TEST_F(RegistryRules, FindIsExactAndCaseSensitive)
{
    ActionRegistry& actions = build();
    // Near misses of one valid identifier: empty, other capitals, a blank at either end, the
    // prefix missing or alone, one letter short, one letter more, a part of a longer path and the
    // wrong slash. An index that trims, folds case or matches prefixes would accept at least one
    // of them.
    for (const char* identifier : {"", "actions/FileSave", "Actions/fileSave", "actions/filesave", "actions/fileSave ",
                                   " actions/fileSave", "fileSave", "actions/", "actions/fileSav", "actions/fileSaveX",
                                   "actions/context", "actions\\fileSave"}) {
        // The quotes in the message make a leading or trailing blank visible.
        EXPECT_EQ(actions.find(identifier), nullptr) << '"' << identifier << '"';
    }
    // The counterpart to the loop: without it, an index that finds nothing at all would pass.
    EXPECT_EQ(actions.find("actions/fileSave"), &actions.fileSave);
}

TEST_F(RegistryRules, AnActionOfAnotherWindowMayStandUnderSeveralIdentifiersUntilItIsRemoved)
{
    ActionRegistry& actions = build();
    // Two actions the registry does not own. The index hands out their addresses, so both are
    // removed before they go out of scope at the end of the test, which is before the fixture ends
    // the registry.
    RegisteredAction own;
    RegisteredAction other;
    actions.add("other/first", own);
    // The same action under a second identifier. Adding it must not cost it the first one.
    actions.add("other/second", own);
    actions.add("other/third", other);
    EXPECT_EQ(actions.find("other/first"), &own);
    EXPECT_EQ(actions.find("other/second"), &own);

    // An identifier names one action: entering it again replaces what it named.
    actions.add("other/third", own);
    EXPECT_EQ(actions.find("other/third"), &own);

    // Removal goes by action and not by identifier, so this one call has to take out three
    // entries, the third of which belonged to the other action until it was replaced.
    actions.remove(own);
    for (const char* identifier : {"other/first", "other/second", "other/third"})
        EXPECT_EQ(actions.find(identifier), nullptr) << identifier;
    // The registry's own entries are not touched.
    EXPECT_EQ(actions.find("actions/fileSave"), &actions.fileSave);
    EXPECT_EQ(actions.find("actions/context/pasteSensor"), &actions.contextPasteSensor);

    // Removing what is not entered changes nothing.
    actions.add("other/again", other);
    // At this point own has no entry left. The call must neither fail nor take out the entry of
    // the other action.
    actions.remove(own);
    EXPECT_EQ(actions.find("other/again"), &other);
    // Also the tidying up: from here on the index holds neither of the two local actions.
    actions.remove(other);
    EXPECT_EQ(actions.find("other/again"), nullptr);
}

TEST_F(RegistryRules, RemovingARegistryActionTakesItsOwnIdentifierAndEveryAliasOut)
{
    ActionRegistry& actions = build();
    // An alias beside the action's own identifier, so fileSave now stands under two names.
    actions.add("automation/save", actions.fileSave);
    // Replacing a registry action's own identifier leaves that action under its alias only.
    actions.add("actions/fileOpen", actions.fileSave);
    // By now fileSave stands under three identifiers: its own, the alias, and the one that used to
    // name fileOpen. All three have to go, and fileOpen does not come back under its old name.
    actions.remove(actions.fileSave);
    for (const char* identifier : {"actions/fileSave", "automation/save", "actions/fileOpen"})
        EXPECT_EQ(actions.find(identifier), nullptr) << identifier;
    // This identifier begins with the removed "actions/fileSave". It stays, which shows that
    // removal does not work by prefix.
    EXPECT_EQ(actions.find("actions/fileSaveAs"), &actions.fileSaveAs);
}

// ---------------------------------------------------------------------------------------------
// Handlers

struct FrameHandlerRow
{
    // Which action is fired, again as a pointer to member so that the tables can be constant.
    Member member;
    // The name RecordingHandlers notes for the handler, which often differs from that of the
    // action: exit reaches onQuit, and keyboardShortcuts reaches onActionConfig.
    const char* handler;
};

// The handlers that take no arguments. Being checkable does not decide the table: hexCanIDs is
// checkable, but its handler is not told the state, so it belongs here.
const FrameHandlerRow FrameHandlers[] = {
    {&ActionRegistry::fileNew, "onMenuNewSetup"},
    {&ActionRegistry::fileOpen, "openSetup"},
    {&ActionRegistry::fileSave, "saveSetup"},
    {&ActionRegistry::fileSaveAs, "saveSetupAs"},
    {&ActionRegistry::fileSaveNewVersion, "saveSetupNewVersion"},
    {&ActionRegistry::uploadToDisplay, "onUploadToDisplay"},
    {&ActionRegistry::downloadFromDisplay, "onDownloadFromDisplay"},
    {&ActionRegistry::exportSetupBinary, "onExportSetupBinary"},
    {&ActionRegistry::exportRawSetup, "onExportRawSetup"},
    {&ActionRegistry::exportLockedSetup, "onExportLockedSetup"},
    {&ActionRegistry::exportLoggerSetup, "onExportLoggerSetup"},
    {&ActionRegistry::exportXml, "onExportXml"},
    {&ActionRegistry::importXml, "onImportXml"},
    {&ActionRegistry::audit, "onAudit"},
    {&ActionRegistry::editObsidia, "onEditObsidia"},
    {&ActionRegistry::fileConvertSetup, "convertSetup"},
    {&ActionRegistry::closeSetup, "closeSetup"},
    {&ActionRegistry::exit, "onQuit"},
    {&ActionRegistry::undo, "onUndo"},
    {&ActionRegistry::redo, "onRedo"},
    {&ActionRegistry::undoHistory, "onUndoHistory"},
    {&ActionRegistry::resetWorkspaceLayout, "resetWorkspace"},
    {&ActionRegistry::toggleFullscreen, "onToggleFullscreen"},
    {&ActionRegistry::hexCanIDs, "onHexCanIds"},
    {&ActionRegistry::setupCheck, "onSetupCheck"},
    {&ActionRegistry::programClock, "onProgramClock"},
    {&ActionRegistry::uploadFirmware, "onUploadFirmware"},
    {&ActionRegistry::uniqueFonts, "onUniqueFonts"},
    {&ActionRegistry::trackDB, "onTrackDatabase"},
    {&ActionRegistry::unitPreferences, "onUnitPreferences"},
    {&ActionRegistry::preferences, "displayPreferences"},
    {&ActionRegistry::keyboardShortcuts, "onActionConfig"},
    {&ActionRegistry::help, "onHelp"},
    {&ActionRegistry::about, "onAbout"},
    {&ActionRegistry::checkForUpdate, "onCheckForUpdate"},
    {&ActionRegistry::checkForUpdateTest, "onCheckForUpdateTest"},
};

// The handlers that receive the checked state and the event. darkTheme is among them although its
// action is not checkable. The recent-file handler has the same form but is tested with its own
// actions.
const FrameHandlerRow CheckedFrameHandlers[] = {
    {&ActionRegistry::lockLayout, "toggleLockLayout"},
    {&ActionRegistry::darkTheme, "onDarkTheme"},
    {&ActionRegistry::openLastSetupAtStartup, "onOpenLastSetupAtStartup"},
    {&ActionRegistry::updateUseBetaChannel, "onUpdateUseBetaChannel"},
};

// Like FrameHandlerRow, but for actions that go to the focused panel. The name is the one
// RecordingPanel notes.
struct PanelHookRow
{
    Member member;
    const char* hook;
};

// Hooks without a result. Their actions count as handled whether or not a panel has the focus.
const PanelHookRow CommandHooks[] = {
    {&ActionRegistry::editCut, "cut"},
    {&ActionRegistry::editCopy, "copy"},
    {&ActionRegistry::editPaste, "paste"},
    {&ActionRegistry::selectAll, "selectAll"},
    {&ActionRegistry::selectNone, "selectNone"},
    {&ActionRegistry::group, "group"},
    {&ActionRegistry::ungroup, "ungroup"},
    {&ActionRegistry::raise, "raise"},
    {&ActionRegistry::lower, "lower"},
    {&ActionRegistry::raiseToTop, "raiseToTop"},
    {&ActionRegistry::lowerToBottom, "lowerToBottom"},
    {&ActionRegistry::selectPrevious, "selectPrevious"},
    {&ActionRegistry::selectNext, "selectNext"},
    {&ActionRegistry::screenClear, "clearScreen"},
    {&ActionRegistry::screenMove, "moveScreen"},
    {&ActionRegistry::screenDuplicate, "duplicateScreen"},
    {&ActionRegistry::screenImport, "importScreen"},
    {&ActionRegistry::screenExport, "exportScreen"},
    {&ActionRegistry::screenSelect, "selectScreen"},
    {&ActionRegistry::screenEnable, "enableScreen"},
};

// Hooks whose result becomes the event's answer. deleteSelection() behaves alike but is added in
// the test, as it belongs to an ordinary edit command.
const PanelHookRow ContextHooks[] = {
    {&ActionRegistry::contextConfigureView, "configureAction"},
    {&ActionRegistry::contextRenameView, "renameTitle"},
    {&ActionRegistry::contextScreenShot, "copyScreenshot"},
    {&ActionRegistry::contextCopySensor, "copySensor"},
    {&ActionRegistry::contextPasteSensor, "pasteSensor"},
};

TEST_F(RegistryRules, FrameActionsCallTheirOwnHandlerOnceAndIgnoreItsAnswer)
{
    ActionRegistry& actions = build();
    // A panel is focused on purpose, so that the last check can show that none of these actions
    // strays to it.
    focus(&panel);
    // False is the telling case: a registry that passed the result of saveSetup() on to the event
    // would clear the prepared flag. True is run as well, so that the handler is reached the same
    // way whatever it answers.
    for (const bool answer : {false, true}) {
        handlers.setupAnswer = answer;
        for (const FrameHandlerRow& row : FrameHandlers) {
            SCOPED_TRACE(row.handler);
            handlers.calls.clear();
            // The handled flag stays as the trigger prepared it, whatever a setup command answers.
            EXPECT_TRUE(fire(actions.*row.member));
            // Expects a single call. An action wired twice would give two equal names and fail
            // here.
            EXPECT_EQ(handlers.names(), std::vector<std::string>{row.handler});
        }
    }
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(RegistryRules, CheckedFormHandlersReceiveTheNewStateAndTheirAction)
{
    ActionRegistry& actions = build();
    for (const FrameHandlerRow& row : CheckedFrameHandlers) {
        SCOPED_TRACE(row.handler);
        Action& action = actions.*row.member;
        // Asked of the action, so this test follows the table above: true for lockLayout, false
        // for darkTheme.
        const bool checkable = kelm::gui::wx::isActionCheckable(action);
        // The order matters. Actions start unchecked, so the first trigger turns a checkable one
        // on and the second turns it off again.
        for (const bool expected : {true, false}) {
            handlers.calls.clear();
            fire(action);
            // An ASSERT, because the checks below read the first call and there may be none.
            ASSERT_EQ(handlers.names(), std::vector<std::string>{row.handler});
            // An action that is not checkable reports unchecked every time.
            EXPECT_EQ(handlers.calls[0].checked, checkable && expected);
            // The event must name the action that was fired, by address, so that a handler can
            // change that action.
            EXPECT_EQ(handlers.calls[0].action, &action);
        }
    }
}

TEST_F(RegistryRules, CommandHooksReachTheFocusedPanelAndNothingWithoutOne)
{
    ActionRegistry& actions = build();
    // The casts give both elements one type. Without them the list would mix a RecordingPanel
    // pointer with nullptr and no element type could be deduced.
    for (AppPanelHooks* focused : {static_cast<AppPanelHooks*>(&panel), static_cast<AppPanelHooks*>(nullptr)}) {
        focus(focused);
        for (const PanelHookRow& row : CommandHooks) {
            SCOPED_TRACE(row.hook);
            panel.calls.clear();
            // True with and without a panel: these hooks have no answer, so a missing panel does
            // not turn the event into an unhandled one. The context hooks differ in this.
            EXPECT_TRUE(fire(actions.*row.member));
            if (focused != nullptr) {
                EXPECT_EQ(panel.calls, std::vector<std::string>{row.hook});
            } else {
                EXPECT_TRUE(panel.calls.empty());
            }
        }
    }
    // No provider at all is the same as no panel.
    actions::setCurrentPanelProvider({});
    panel.calls.clear();
    EXPECT_TRUE(fire(actions.editCut));
    EXPECT_TRUE(panel.calls.empty());
    // The frame handlers' calls are not cleared anywhere in this test, so this covers all the
    // triggers above.
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(RegistryRules, ContextHooksAndDeleteAnswerForTheEvent)
{
    ActionRegistry& actions = build();
    // A copy of the table, so that editDelete can be added and run through the same checks.
    std::vector<PanelHookRow> answering(std::begin(ContextHooks), std::end(ContextHooks));
    answering.push_back({&ActionRegistry::editDelete, "deleteSelection"});
    for (const PanelHookRow& row : answering) {
        SCOPED_TRACE(row.hook);
        Action& action = actions.*row.member;
        focus(&panel);
        for (const bool answer : {true, false}) {
            panel.answer = answer;
            panel.calls.clear();
            // With the flag prepared as true, the false round proves that the panel's answer
            // reaches the event, and the true round that the registry does not refuse on its own.
            EXPECT_EQ(fire(action), answer);
            EXPECT_EQ(panel.calls, std::vector<std::string>{row.hook});
        }
        // Without a panel the event goes on unhandled.
        focus(nullptr);
        panel.calls.clear();
        // The flag started as true, so the registry itself has to clear it when there is no panel.
        // A Delete key press can then still serve whatever has the focus.
        EXPECT_FALSE(fire(action));
        EXPECT_TRUE(panel.calls.empty());
    }
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(RegistryRules, LockLayoutTriggeredTwiceEndsUnlockedWithTheEditIcon)
{
    ActionRegistry& actions = build();
    Action& lock = actions.lockLayout;
    fire(lock);
    // The trigger flips the state in the action itself, as the recording handler does nothing
    // beyond noting the call.
    EXPECT_NE(lock.flags & Action::Checked, 0U);
    fire(lock);
    EXPECT_EQ(lock.flags & Action::Checked, 0U);
    // Guards the two index accesses that follow.
    ASSERT_EQ(handlers.calls.size(), 2U);
    // The state noted is the one after the flip: true for the first trigger, false for the second.
    EXPECT_TRUE(handlers.calls[0].checked);
    EXPECT_FALSE(handlers.calls[1].checked);
    // After two triggers the plain icon must be what it was at the start, so showing the lock in
    // between may not have overwritten it.
    EXPECT_TRUE(lock.icon == kelm::gui::wx::findIcon("layout-edit.png"));
    // The label is the frame handler's to change; the registry leaves it as the help gives it.
    EXPECT_EQ(lock.label, L"Lock Layout");
}

TEST_F(RegistryRules, RecentFileActionsOpenTheirOwnEntryAndStandOutsideTheIndex)
{
    ActionRegistry& actions = build();
    for (std::size_t i = 0; i < ActionRegistry::RecentFileCount; ++i) {
        SCOPED_TRACE(i);
        Action& action = actions.recentFiles[i];
        // The position counts from 0, while the labels shown to the user count from 1.
        EXPECT_EQ(actions.recentFileIndex(&action), static_cast<int>(i));
        // With an empty identifier the action has no name to be entered under. The lookup of an
        // empty identifier at the end confirms that none slipped in that way.
        EXPECT_TRUE(action.idText.empty());
        EXPECT_EQ(action.window, frame);
        EXPECT_FALSE(kelm::gui::wx::isActionCheckable(action));
        handlers.calls.clear();
        fire(action);
        ASSERT_EQ(handlers.names(), std::vector<std::string>{"onRecentFile"});
        // All of these actions share one handler, so the action in the event is what tells the
        // handler which entry was chosen; recentFileIndex() turns it into a position.
        EXPECT_EQ(handlers.calls[0].action, &action);
    }
    // An action of the registry that is not a recent file gives -1, and so does null. A caller has
    // to check for that before using the result as a position.
    EXPECT_EQ(actions.recentFileIndex(&actions.fileOpen), -1);
    EXPECT_EQ(actions.recentFileIndex(nullptr), -1);
    EXPECT_EQ(actions.find(""), nullptr);
}

TEST_F(RegistryRules, AFrameGoneBeforeItsRegistryLeavesEveryActionSilent)
{
    ActionRegistry& actions = build();
    // With a panel in focus, silence cannot be put down to a missing panel: the panel actions
    // would have somewhere to go.
    focus(&panel);
    // The frame goes while the registry built on it lives on, the reverse of the order in the
    // fixture's destructor.
    delete frame;
    // Keeps the destructor of the fixture from deleting the frame a second time.
    frame = nullptr;
    for (const ActionRow& row : ActionTable) {
        SCOPED_TRACE(row.identifier);
        // The returned flag is left unchecked, since the test asks solely that no handler and no
        // hook runs.
        fire(actions.*row.member);
    }
    for (RegisteredAction& action : actions.recentFiles)
        fire(action);
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(panel.calls.empty());
    // Done here and not left to the fixture, so that ending a registry whose frame is gone is
    // visibly part of the test.
    registry.reset();
}

// ---------------------------------------------------------------------------------------------
// Recent-file labels

// A "recent_files.xml" of these paths, read into a list.
void loadList(RecentFileList& list, const testsupport::TempDir& folder, const std::vector<std::wstring>& paths)
{
    // The length attribute states the number of items that follow, so for three paths it reads
    // length="3".
    std::wstring text = L"<recent_files last_file=\"\"><files length=\"" + std::to_wstring(paths.size()) + L"\">";
    // Paths go into the XML as they are, without escaping, so a test path must not contain an
    // ampersand or an angle bracket.
    for (const std::wstring& path : paths)
        text += L"<item>" + path + L"</item>";
    text += L"</files></recent_files>";
    // The same name on each call, so a second call with the same folder stands for the file having
    // changed between two loads.
    const std::filesystem::path file = folder / "recent_files.xml";
    // Written as UTF-8, which matters for the case with accented letters and the euro sign.
    testsupport::writeFile(file, kelm::String(text).toUtf8());
    list.load(kelm::String(file.wstring()));
    // The list keeps no more than RecentFileCount entries: 3 paths give 3, and 12 give 10. The
    // count also shows that loading replaces what the list held before. An ASSERT leaves this
    // helper alone; the calling test goes on.
    ASSERT_EQ(list.count(), std::min<std::size_t>(paths.size(), ActionRegistry::RecentFileCount));
}

// Counts from 1 to match the labels: 3 gives /setups/s1.ksm to /setups/s3.ksm, and 0 gives an
// empty list.
std::vector<std::wstring> numberedPaths(int count)
{
    std::vector<std::wstring> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back(L"/setups/s" + std::to_wstring(i) + L".ksm");
    return paths;
}

TEST_F(RegistryRules, RecentFilesRelabelTheirActionsUpToTheListsLength)
{
    struct Case
    {
        const char* name;
        // Written to the file in this order, which is also the order of the actions.
        std::vector<std::wstring> paths;
        // The labels of actions 1 to 10; "kept" for a label the refresh must leave alone.
        std::vector<std::wstring> labels;
    };
    // Any text the refresh would not produce will do. An action that still shows it afterwards was
    // not touched.
    const std::wstring kept = L"kept";
    std::vector<std::wstring> ten;
    // The expected text is an ampersand, the position, a blank and the path, so the tenth reads
    // "&10 /setups/s10.ksm".
    for (int i = 1; i <= 10; ++i)
        ten.push_back(L"&" + std::to_wstring(i) + L" /setups/s" + std::to_wstring(i) + L".ksm");
    // Each row needs ten labels, since the check below reads one for every recent-file action.
    // "twelve" expects the same as "ten" because the surplus paths are dropped. An empty entry
    // gives an empty label without a number, but still takes up its place: the path after it stays
    // number 2.
    const Case cases[] = {
        {"none", {}, std::vector<std::wstring>(10, kept)},
        {"three",
         numberedPaths(3),
         {L"&1 /setups/s1.ksm", L"&2 /setups/s2.ksm", L"&3 /setups/s3.ksm", kept, kept, kept, kept, kept, kept, kept}},
        {"ten", numberedPaths(10), ten},
        {"twelve", numberedPaths(12), ten},
        {"empty entries",
         {L"", L"/setups/b.ksm", L""},
         {L"", L"&2 /setups/b.ksm", L"", kept, kept, kept, kept, kept, kept, kept}},
        {"spaces and non-ASCII",
         {L"/home/a b/\u00E9t\u00E9 \u20AC.ksm"},
         {L"&1 /home/a b/\u00E9t\u00E9 \u20AC.ksm", kept, kept, kept, kept, kept, kept, kept, kept, kept}},
    };
    ActionRegistry& actions = build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One registry serves all cases, so the labels of the case before have to be overwritten
        // first; otherwise an untouched action could not be told from a relabelled one.
        for (RegisteredAction& action : actions.recentFiles)
            kelm::gui::wx::setActionLabel(action, kept);
        // A new folder and a new list for each case, so that no path of an earlier case can show
        // up.
        testsupport::TempDir folder;
        RecentFileList list;
        loadList(list, folder, c.paths);
        actions.refreshRecentFiles(list);
        for (std::size_t i = 0; i < ActionRegistry::RecentFileCount; ++i)
            EXPECT_EQ(actions.recentFiles[i].label, kelm::String(c.labels[i])) << "action " << i + 1;
    }
}

TEST_F(RegistryRules, AShorterListLeavesTheLabelsOfALongerOneBehindIt)
{
    ActionRegistry& actions = build();
    testsupport::TempDir folder;
    RecentFileList list;
    // Labels the first five actions, s1 to s5.
    loadList(list, folder, numberedPaths(5));
    actions.refreshRecentFiles(list);
    // The list now has two entries. The refresh rewrites the first two labels and stops there, so
    // the third to fifth keep s3 to s5 from the longer list.
    loadList(list, folder, {L"/setups/new.ksm", L"/setups/s1.ksm"});
    actions.refreshRecentFiles(list);
    EXPECT_EQ(actions.recentFiles[0].label, L"&1 /setups/new.ksm");
    EXPECT_EQ(actions.recentFiles[1].label, L"&2 /setups/s1.ksm");
    EXPECT_EQ(actions.recentFiles[2].label, L"&3 /setups/s3.ksm");
    EXPECT_EQ(actions.recentFiles[4].label, L"&5 /setups/s5.ksm");
    // The sixth action was beyond both lists and still has the empty label it was constructed
    // with.
    EXPECT_EQ(actions.recentFiles[5].label, L"");
}

// ---------------------------------------------------------------------------------------------
// The current registry

TEST_F(RegistryRules, CurrentIsTheFirstRegistryInEitherOrderOfDestruction)
{
    // Holds because the fixture builds no registry by itself and earlier tests ended theirs. An
    // ASSERT, as the rest means nothing if some other registry is already current.
    ASSERT_EQ(ActionRegistry::current(), nullptr);
    {
        auto first = std::make_unique<ActionRegistry>(*frame, handlers);
        // Constructed while the first is alive, so it must not take its place.
        auto second = std::make_unique<ActionRegistry>(*frame, handlers);
        EXPECT_EQ(ActionRegistry::current(), first.get());
        // Ending a registry that is not the current one must leave the current one in place, so
        // the destructor may not simply reset it to null.
        second.reset();
        EXPECT_EQ(ActionRegistry::current(), first.get());
        first.reset();
        EXPECT_EQ(ActionRegistry::current(), nullptr);
    }
    {
        // The same pair again, now with the older one ending first. It also shows that a new
        // registry can become current after the earlier one has gone.
        auto first = std::make_unique<ActionRegistry>(*frame, handlers);
        auto second = std::make_unique<ActionRegistry>(*frame, handlers);
        // Leaves none current although the second is still alive, so code asking for the current
        // registry has to be ready for null.
        first.reset();
        EXPECT_EQ(ActionRegistry::current(), nullptr);
        // The survivor does not take over, and its end leaves nothing behind.
        second.reset();
        EXPECT_EQ(ActionRegistry::current(), nullptr);
    }
    // Once none is current, the next one built is.
    ActionRegistry& next = build();
    // A survivor is not promoted, but a registry constructed while none is current takes the
    // place.
    EXPECT_EQ(ActionRegistry::current(), &next);
}

} // namespace
