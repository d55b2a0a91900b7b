// The main window's action registry over the shipped help document and icon set, loaded as
// start-up loads them: each action's texts, shortcut, icon and command id, the index, the
// first registry as the current one, and where each action's trigger goes (the frame's
// handler, the focused panel's hook, nowhere once the frame is gone).
#include "registry/actions_registry.h"

#include "settings_recentfilelist.h"

#include "app_icons.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include "support/actions_testresources.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using actions::ActionRegistry;
using actions::AppMainFrameHandlers;
using actions::AppPanelHooks;
using kelm::String;
using kelm::gui::wx::Action;
using kelm::gui::wx::ActionEventArgs;
using kelm::gui::wx::ActionHandler;

namespace {

// What start-up loads before the main frame: the built-in help document and every name of the
// program's icon table with its dark counterpart.
void loadStartupResources()
{
    actions_test::loadShippedHelp();
    actions_test::loadShippedIcons();
}

// The frame's handlers, each recording its name (and the checked state where it gets one).
// The lock-layout handler relabels the action as the main frame does.
class RecordingFrame : public AppMainFrameHandlers
{
public:
    std::vector<std::string> heard;
    std::vector<bool> checkedStates;
    std::vector<int> recentFiles;
    ActionRegistry* registry = nullptr;

    bool onMenuNewSetup() override { return record("onMenuNewSetup"); }
    bool openSetup() override { return record("openSetup"); }
    bool saveSetup() override { return record("saveSetup"); }
    bool saveSetupAs() override { return record("saveSetupAs"); }
    bool saveSetupNewVersion() override { return record("saveSetupNewVersion"); }
    void onUploadToDisplay() override { record("onUploadToDisplay"); }
    void onDownloadFromDisplay() override { record("onDownloadFromDisplay"); }
    void onExportSetupBinary() override { record("onExportSetupBinary"); }
    void onExportRawSetup() override { record("onExportRawSetup"); }
    void onExportLockedSetup() override { record("onExportLockedSetup"); }
    void onExportLoggerSetup() override { record("onExportLoggerSetup"); }
    void onExportXml() override { record("onExportXml"); }
    void onImportXml() override { record("onImportXml"); }
    void toggleLockLayout(bool checked, ActionEventArgs& /*args*/) override
    {
        record("toggleLockLayout", checked);
        kelm::gui::wx::setActionLabel(registry->lockLayout, checked ? L"Unlock Layout" : L"Lock Layout");
    }
    void onAudit() override { record("onAudit"); }
    void onEditObsidia() override { record("onEditObsidia"); }
    void convertSetup() override { record("convertSetup"); }
    bool closeSetup() override { record("closeSetup"); return true; }
    void onRecentFile(bool checked, ActionEventArgs& args) override
    {
        record("onRecentFile", checked);
        recentFiles.push_back(registry->recentFileIndex(args.action));
    }
    void onQuit() override { record("onQuit"); }
    void onUndo() override { record("onUndo"); }
    void onRedo() override { record("onRedo"); }
    void onUndoHistory() override { record("onUndoHistory"); }
    void resetWorkspace() override { record("resetWorkspace"); }
    void onToggleFullscreen() override { record("onToggleFullscreen"); }
    void onHexCanIds() override { record("onHexCanIds"); }
    void onSetupCheck() override { record("onSetupCheck"); }
    void onProgramClock() override { record("onProgramClock"); }
    void onUploadFirmware() override { record("onUploadFirmware"); }
    void onUniqueFonts() override { record("onUniqueFonts"); }
    void onTrackDatabase() override { record("onTrackDatabase"); }
    void onUnitPreferences() override { record("onUnitPreferences"); }
    void displayPreferences() override { record("displayPreferences"); }
    void onActionConfig() override { record("onActionConfig"); }
    void onDarkTheme(bool checked, ActionEventArgs& /*args*/) override { record("onDarkTheme", checked); }
    void onOpenLastSetupAtStartup(bool checked, ActionEventArgs& /*args*/) override
    {
        record("onOpenLastSetupAtStartup", checked);
    }
    void onHelp() override { record("onHelp"); }
    void onAbout() override { record("onAbout"); }
    void onCheckForUpdate() override { record("onCheckForUpdate"); }
    void onCheckForUpdateTest() override { record("onCheckForUpdateTest"); }
    void onUpdateUseBetaChannel(bool checked, ActionEventArgs& /*args*/) override
    {
        record("onUpdateUseBetaChannel", checked);
    }

private:
    // True, so that an answer that leaked into the handled flag would show as a change.
    bool record(const char* name)
    {
        heard.emplace_back(name);
        return true;
    }
    void record(const char* name, bool checked)
    {
        heard.emplace_back(name);
        checkedStates.push_back(checked);
    }
};

// A focused panel recording its hooks; the answers of Delete and the context hooks are set.
class RecordingPanel : public AppPanelHooks
{
public:
    std::vector<std::string> heard;
    bool answer = false;

    void cut() override { heard.emplace_back("cut"); }
    void copy() override { heard.emplace_back("copy"); }
    void paste() override { heard.emplace_back("paste"); }
    bool deleteSelection() override { return answered("deleteSelection"); }
    void selectAll() override { heard.emplace_back("selectAll"); }
    void selectNone() override { heard.emplace_back("selectNone"); }
    void group() override { heard.emplace_back("group"); }
    void ungroup() override { heard.emplace_back("ungroup"); }
    void raise() override { heard.emplace_back("raise"); }
    void lower() override { heard.emplace_back("lower"); }
    void raiseToTop() override { heard.emplace_back("raiseToTop"); }
    void lowerToBottom() override { heard.emplace_back("lowerToBottom"); }
    void selectPrevious() override { heard.emplace_back("selectPrevious"); }
    void selectNext() override { heard.emplace_back("selectNext"); }
    void clearScreen() override { heard.emplace_back("clearScreen"); }
    void moveScreen() override { heard.emplace_back("moveScreen"); }
    void duplicateScreen() override { heard.emplace_back("duplicateScreen"); }
    void importScreen() override { heard.emplace_back("importScreen"); }
    void exportScreen() override { heard.emplace_back("exportScreen"); }
    void selectScreen() override { heard.emplace_back("selectScreen"); }
    void enableScreen() override { heard.emplace_back("enableScreen"); }
    bool configureAction(bool, ActionEventArgs&) override { return answered("configureAction"); }
    bool renameTitle(bool, ActionEventArgs&) override { return answered("renameTitle"); }
    bool copyScreenshot(bool, ActionEventArgs&) override { return answered("copyScreenshot"); }
    bool copySensor(bool, ActionEventArgs&) override { return answered("copySensor"); }
    bool pasteSensor(bool, ActionEventArgs&) override { return answered("pasteSensor"); }

private:
    bool answered(const char* name)
    {
        heard.emplace_back(name);
        return answer;
    }
};

// Fires the action as a menu command does; answers the handled flag.
bool trigger(Action& action)
{
    ActionEventArgs args(&action);
    return ActionHandler::instance().trigger(args);
}

class ActionRegistryTest : public testing::Test
{
protected:
    ActionRegistryTest()
    {
        loadStartupResources();
        actions::setCurrentPanelProvider([this] { return m_panelShown ? &m_panel : nullptr; });
    }
    ~ActionRegistryTest() override
    {
        m_registry.reset();
        actions::setCurrentPanelProvider({});
        // The registry's changes queued a pass; it runs while the frame still exists.
        testsupport::runPendingEvents();
    }

    ActionRegistry& registry()
    {
        if (!m_registry) {
            m_registry = std::make_unique<ActionRegistry>(*m_frame, m_handlers);
            m_handlers.registry = m_registry.get();
        }
        return *m_registry;
    }
    Action& action(const char* identifier)
    {
        Action* const found = registry().find(identifier);
        EXPECT_NE(found, nullptr) << identifier;
        return found != nullptr ? *found : registry().fileNew;
    }
    // Every action of the registry, recent files included.
    std::vector<Action*> allActions()
    {
        registry();
        std::vector<Action*> all;
        for (Action* a : ActionHandler::instance().actions()) {
            if (a->window == m_frame.get())
                all.push_back(a);
        }
        return all;
    }

    std::unique_ptr<kelm::gui::wx::Frame> m_frame =
        std::make_unique<kelm::gui::wx::Frame>(nullptr, L"actions", wxDEFAULT_FRAME_STYLE);
    RecordingFrame m_handlers;
    RecordingPanel m_panel;
    bool m_panelShown = true;
    std::unique_ptr<ActionRegistry> m_registry;
};

constexpr int Fresh = -1;

TEST_F(ActionRegistryTest, ActionsTakeTheirTextsShortcutAndIconFromTheShippedDocument)
{
    // Two texts hold a blank and a non-breaking space where two blanks show: the document
    // writes that one as a character reference, since its "&nbsp;" reads as a plain blank.
    const struct Case
    {
        const char* identifier;
        int id;   // Fresh: from the toolkit's counter
        const wchar_t* label;
        int flags;
        int keyCode;   // 0: no default shortcut
        const wchar_t* status;
        const wchar_t* helpText;
        const char* icon;   // null: none
    } cases[] = {
        {"actions/fileSave", wxID_SAVE, L"&Save Setup\tCtrl-S", wxACCEL_CTRL, 'S', L"Save setup to disk", L"",
         "save.png"},
        {"actions/fileNew", wxID_NEW, L"&New Setup...", 0, 0, L"Create a new setup", L"", "new.png"},
        {"actions/fileSaveNewVersion", Fresh, L"Save New &Version\tCtrl-Alt-S", wxACCEL_CTRL | wxACCEL_ALT, 'S',
         L"Saves the setup with an incremental version number", L"", nullptr},
        // The exports have a help text and no status.
        {"actions/exportXml", Fresh, L"Export Setup to XML...", 0, 0, L"", L"Export setup in XML format.", nullptr},
        {"actions/exportLockedSetup", Fresh, L"Export Compiled / Locked Setup...", 0, 0, L"",
         L"Export locked setup package that may progammed into displays but not modified. \u00A0May be "
         L"programmed by external tools or used by external simulators.",
         nullptr},
        {"actions/updateUseBetaChannel", Fresh, L"Update: Use Beta Version", 0, 0,
         L"Check for application updates in the beta channel. \u00A0Beta releases may not be stable.", L"", nullptr},
        {"actions/importXml", Fresh, L"Import Setup from XML...", 0, 0, L"", L"", nullptr},
        {"actions/screenDuplicate", Fresh, L"Duplicate Screen", 0, 0, L"", L"", "screen-duplicate.png"},
        {"actions/closeSetup", wxID_CLOSE, L"&Close Setup", 0, 0, L"Close the current setup", L"", nullptr},
        {"actions/exit", wxID_EXIT, L"E&xit", 0, 0, L"Quit Application", L"", "cross.png"},
        {"actions/selectAll", wxID_SELECTALL, L"Select &All\tCtrl-A", wxACCEL_CTRL, 'A', L"Select All", L"",
         "select-all.png"},
        {"actions/help", wxID_HELP, L"&Help...\tF1", 0, WXK_F1, L"Help on using the application.", L"", "help.png"},
        {"actions/about", wxID_ABOUT, L"&About...\tShift-F1", wxACCEL_SHIFT, WXK_F1, L"Show application information",
         L"", "info.png"},
        {"actions/fileOpen", wxID_OPEN, L"&Open Setup...", 0, 0, L"Open a setup file", L"", "folder-open.png"},
        {"actions/fileSaveAs", wxID_SAVEAS, L"Save Setup &As...\tCtrl-Shift-S", wxACCEL_CTRL | wxACCEL_SHIFT, 'S',
         L"Save setup under a new name", L"", "saveas.png"},
        {"actions/programClock", Fresh, L"Program Clock...", 0, 0,
         L"Program the PC's local date/time into the display.", L"", "program-clock.png"},
        {"actions/context/renameView", Fresh, L"Rename View\tCtrl-R", wxACCEL_CTRL, 'R', L"Rename view", L"", nullptr},
    };
    for (const Case& c : cases) {
        const Action& a = action(c.identifier);
        if (c.id != Fresh) {
            EXPECT_EQ(a.id, c.id) << c.identifier;
        } else {
            EXPECT_TRUE(a.id < wxID_LOWEST || a.id > wxID_HIGHEST) << c.identifier << " " << a.id;
        }
        EXPECT_EQ(a.label, c.label) << c.identifier;
        EXPECT_EQ(a.accelerator.GetFlags(), c.flags) << c.identifier;
        EXPECT_EQ(a.accelerator.GetKeyCode(), c.keyCode) << c.identifier;
        if (c.keyCode != 0) {
            EXPECT_EQ(a.accelerator.GetCommand(), a.id) << c.identifier;
        }
        EXPECT_EQ(a.defaultAccelerator.GetFlags(), c.flags) << c.identifier;
        EXPECT_EQ(a.defaultAccelerator.GetKeyCode(), c.keyCode) << c.identifier;
        // The toolkit keeps the entry's status as the action's help (menu and status-bar
        // text) and its tip as the tip.
        EXPECT_EQ(a.help, c.status) << c.identifier;
        EXPECT_EQ(a.tip, c.helpText) << c.identifier;
        if (c.icon == nullptr) {
            EXPECT_TRUE(a.icon.isEmpty()) << c.identifier;
        } else {
            EXPECT_FALSE(a.icon.isEmpty()) << c.identifier;
            EXPECT_EQ(a.icon, kelm::gui::wx::findIcon(c.icon)) << c.identifier;
        }
        EXPECT_EQ(a.window, m_frame.get()) << c.identifier;
    }
}

// A shortcut that does not parse leaves its action without one and nothing says so: every
// default shortcut of the menus, in the forms the document writes them.
TEST_F(ActionRegistryTest, EveryDefaultShortcutParsesToItsKey)
{
    const struct Case
    {
        const char* identifier;
        int flags;
        int keyCode;
    } cases[] = {
        {"actions/fileSave", wxACCEL_CTRL, 'S'},
        {"actions/fileSaveAs", wxACCEL_CTRL | wxACCEL_SHIFT, 'S'},
        {"actions/fileSaveNewVersion", wxACCEL_CTRL | wxACCEL_ALT, 'S'},
        {"actions/uploadToDisplay", 0, WXK_F7},
        {"actions/undo", wxACCEL_CTRL, 'Z'},
        {"actions/redo", wxACCEL_CTRL, 'Y'},
        {"actions/undoHistory", wxACCEL_CTRL, 'H'},
        {"actions/editCut", wxACCEL_CTRL, 'X'},
        {"actions/editCopy", wxACCEL_CTRL, 'C'},
        {"actions/editPaste", wxACCEL_CTRL, 'V'},
        {"actions/editDelete", 0, WXK_DELETE},
        {"actions/selectAll", wxACCEL_CTRL, 'A'},
        {"actions/selectNone", 0, WXK_ESCAPE},
        {"actions/group", wxACCEL_CTRL, 'G'},
        {"actions/ungroup", wxACCEL_CTRL | wxACCEL_SHIFT, 'G'},
        {"actions/selectPrevious", wxACCEL_ALT, WXK_LEFT},
        {"actions/selectNext", wxACCEL_ALT, WXK_RIGHT},
        {"actions/screenSelect", wxACCEL_CTRL, WXK_TAB},
        {"actions/toggleFullscreen", 0, WXK_F11},
        {"actions/preferences", wxACCEL_ALT, WXK_F7},
        {"actions/help", 0, WXK_F1},
        {"actions/about", wxACCEL_SHIFT, WXK_F1},
        {"actions/context/configureView", wxACCEL_CTRL, 'Q'},
        {"actions/context/renameView", wxACCEL_CTRL, 'R'},
    };
    std::set<const Action*> withShortcut;
    for (const Case& c : cases) {
        const Action& a = action(c.identifier);
        EXPECT_EQ(a.defaultAccelerator.GetFlags(), c.flags) << c.identifier;
        EXPECT_EQ(a.defaultAccelerator.GetKeyCode(), c.keyCode) << c.identifier;
        EXPECT_EQ(a.defaultAccelerator.GetCommand(), a.id) << c.identifier;
        withShortcut.insert(&a);
    }
    for (const Action* a : allActions()) {
        if (!withShortcut.contains(a)) {
            EXPECT_EQ(a->defaultAccelerator.GetKeyCode(), 0) << a->idText;
        }
    }
}

// An identifier the document lacks would give an action without a label, silently: every
// command has its entry, is indexed under it and carries it as its help id.
TEST_F(ActionRegistryTest, EveryCommandIsIndexedUnderItsOwnEntry)
{
    const std::set<std::string> noText = {"actions/importXml", "actions/screenDuplicate"};
    std::size_t indexed = 0;
    std::set<int> ids;
    for (const Action* a : allActions()) {
        EXPECT_TRUE(ids.insert(a->id).second) << "id " << a->id << " twice";
        if (a->idText.empty())
            continue;
        ++indexed;
        EXPECT_EQ(registry().find(a->idText), a) << a->idText;
        EXPECT_EQ(a->helpId, a->idText.toUtf8());
        EXPECT_FALSE(a->label.empty()) << a->idText;
        // One text each: the status, or the help text of the exports.
        const bool isExport = a->idText.startsWith(L"actions/export");
        if (noText.contains(a->helpId)) {
            EXPECT_TRUE(a->help.empty() && a->tip.empty()) << a->idText;
        } else {
            EXPECT_EQ(a->help.empty(), isExport) << a->idText;
            EXPECT_EQ(a->tip.empty(), !isExport) << a->idText;
        }
    }
    EXPECT_EQ(indexed, 66U);
    EXPECT_EQ(ids.size(), 66U + ActionRegistry::RecentFileCount);

    // The recent files have no identifier, so the empty one finds nothing.
    for (const Action& recent : registry().recentFiles) {
        EXPECT_TRUE(recent.idText.empty());
        EXPECT_TRUE(recent.label.empty());
        EXPECT_EQ(recent.window, m_frame.get());
    }
    EXPECT_EQ(registry().find(L""), nullptr);
}

TEST_F(ActionRegistryTest, FindIsExactAndRemoveDropsEveryIdentifierOfTheAction)
{
    ActionRegistry& r = registry();
    for (const wchar_t* missing : {L"", L"actions/FileSave", L"actions/fileSave ", L"fileSave", L"actions/nothing"})
        EXPECT_EQ(r.find(missing), nullptr) << missing;

    // Another window's action under its own identifier, and a second identifier of Save.
    actions::RegisteredAction browserSave;
    r.add(L"fileBrowser/save", browserSave);
    r.add(L"automation/save", r.fileSave);
    EXPECT_EQ(r.find(L"fileBrowser/save"), &browserSave);
    EXPECT_EQ(r.find(L"automation/save"), &r.fileSave);

    r.remove(r.fileSave);
    EXPECT_EQ(r.find(L"actions/fileSave"), nullptr);
    EXPECT_EQ(r.find(L"automation/save"), nullptr);
    EXPECT_EQ(r.find(L"fileBrowser/save"), &browserSave);
    EXPECT_EQ(r.find(L"actions/fileOpen"), &r.fileOpen);

    // add replaces what the identifier named.
    r.add(L"actions/fileOpen", browserSave);
    EXPECT_EQ(r.find(L"actions/fileOpen"), &browserSave);
    r.remove(browserSave);
    EXPECT_EQ(r.find(L"fileBrowser/save"), nullptr);
    EXPECT_EQ(r.find(L"actions/fileOpen"), nullptr);
}

TEST_F(ActionRegistryTest, TheFirstRegistryIsCurrentUntilItGoes)
{
    ASSERT_EQ(ActionRegistry::current(), nullptr);
    auto first = std::make_unique<ActionRegistry>(*m_frame, m_handlers);
    EXPECT_EQ(ActionRegistry::current(), first.get());
    auto second = std::make_unique<ActionRegistry>(*m_frame, m_handlers);
    EXPECT_EQ(ActionRegistry::current(), first.get());
    second.reset();
    EXPECT_EQ(ActionRegistry::current(), first.get());

    second = std::make_unique<ActionRegistry>(*m_frame, m_handlers);
    first.reset();
    EXPECT_EQ(ActionRegistry::current(), nullptr) << "not handed on to the registry still alive";
    // With none current, the next one built becomes it.
    auto third = std::make_unique<ActionRegistry>(*m_frame, m_handlers);
    EXPECT_EQ(ActionRegistry::current(), third.get());
    third.reset();
    second.reset();
    EXPECT_EQ(ActionRegistry::current(), nullptr);
}

TEST_F(ActionRegistryTest, DestroyingTheRegistryUnregistersEveryAction)
{
    const std::size_t before = ActionHandler::instance().actions().size();
    registry();
    EXPECT_EQ(ActionHandler::instance().actions().size(), before + 66 + ActionRegistry::RecentFileCount);
    EXPECT_EQ(ActionHandler::instance().findAction(wxID_SAVE), &registry().fileSave);
    m_registry.reset();
    EXPECT_EQ(ActionHandler::instance().actions().size(), before);
    EXPECT_EQ(ActionHandler::instance().findAction(wxID_SAVE), nullptr);
}

// Each frame command reaches its own handler, once; a wrong pairing is a plausible slip.
TEST_F(ActionRegistryTest, FrameCommandsCallTheirHandler)
{
    const struct Case
    {
        const char* identifier;
        const char* handler;
    } cases[] = {
        {"actions/fileNew", "onMenuNewSetup"},
        {"actions/fileOpen", "openSetup"},
        {"actions/fileSave", "saveSetup"},
        {"actions/fileSaveAs", "saveSetupAs"},
        {"actions/fileSaveNewVersion", "saveSetupNewVersion"},
        {"actions/uploadToDisplay", "onUploadToDisplay"},
        {"actions/downloadFromDisplay", "onDownloadFromDisplay"},
        {"actions/exportSetupBinary", "onExportSetupBinary"},
        {"actions/exportRawSetup", "onExportRawSetup"},
        {"actions/exportLockedSetup", "onExportLockedSetup"},
        {"actions/exportLoggerSetup", "onExportLoggerSetup"},
        {"actions/exportXml", "onExportXml"},
        {"actions/importXml", "onImportXml"},
        {"actions/lockLayout", "toggleLockLayout"},
        {"actions/audit", "onAudit"},
        {"actions/editObsidia", "onEditObsidia"},
        {"actions/fileConvertSetup", "convertSetup"},
        {"actions/closeSetup", "closeSetup"},
        {"actions/exit", "onQuit"},
        {"actions/undo", "onUndo"},
        {"actions/redo", "onRedo"},
        {"actions/undoHistory", "onUndoHistory"},
        {"actions/resetWorkspaceLayout", "resetWorkspace"},
        {"actions/toggleFullscreen", "onToggleFullscreen"},
        {"actions/hexCanIDs", "onHexCanIds"},
        {"actions/setupCheck", "onSetupCheck"},
        {"actions/programClock", "onProgramClock"},
        {"actions/uploadFirmware", "onUploadFirmware"},
        {"actions/uniqueFonts", "onUniqueFonts"},
        {"actions/trackDB", "onTrackDatabase"},
        {"actions/unitPreferences", "onUnitPreferences"},
        {"actions/preferences", "displayPreferences"},
        {"actions/keyboardShortcuts", "onActionConfig"},
        {"actions/darkTheme", "onDarkTheme"},
        {"actions/openLastSetupAtStartup", "onOpenLastSetupAtStartup"},
        {"actions/help", "onHelp"},
        {"actions/about", "onAbout"},
        {"actions/checkForUpdate", "onCheckForUpdate"},
        {"actions/checkForUpdateTest", "onCheckForUpdateTest"},
        {"actions/updateUseBetaChannel", "onUpdateUseBetaChannel"},
    };
    for (const Case& c : cases) {
        m_handlers.heard.clear();
        // The frame's answers (true here) never reach the handled flag.
        EXPECT_TRUE(trigger(action(c.identifier))) << c.identifier;
        EXPECT_EQ(m_handlers.heard, std::vector<std::string>{c.handler}) << c.identifier;
    }
    EXPECT_TRUE(m_panel.heard.empty());
}

TEST_F(ActionRegistryTest, CheckableCommandsToggleAndHandTheirStateOn)
{
    ActionRegistry& r = registry();
    const std::set<const Action*> checkable = {&r.lockLayout, &r.hexCanIDs, &r.openLastSetupAtStartup,
                                               &r.updateUseBetaChannel};
    for (const Action* a : allActions())
        EXPECT_EQ(kelm::gui::wx::isActionCheckable(*a), checkable.contains(a)) << a->idText;

    // The T forms get the state the trigger left; the F form reads it from the action.
    trigger(r.openLastSetupAtStartup);
    trigger(r.updateUseBetaChannel);
    trigger(r.updateUseBetaChannel);
    EXPECT_EQ(m_handlers.checkedStates, (std::vector<bool>{true, true, false}));
    trigger(r.hexCanIDs);
    EXPECT_NE(r.hexCanIDs.flags & Action::Checked, 0U);
}

TEST_F(ActionRegistryTest, LockLayoutTriggeredTwiceEndsUnlockedWithTheEditIcon)
{
    Action& lock = registry().lockLayout;
    const kelm::gui::wx::Icon editIcon = kelm::gui::wx::findIcon("layout-edit.png");
    const kelm::gui::wx::Icon lockIcon = kelm::gui::wx::findIcon("layout-lock.png");
    EXPECT_EQ(lock.icon, editIcon);
    EXPECT_EQ(lock.checkedIcon, lockIcon);
    EXPECT_FALSE(lock.icon == lock.checkedIcon);

    trigger(lock);
    EXPECT_NE(lock.flags & Action::Checked, 0U);
    EXPECT_EQ(lock.label, L"Unlock Layout");
    trigger(lock);
    EXPECT_EQ(lock.flags & Action::Checked, 0U);
    EXPECT_EQ(lock.label, L"Lock Layout");
    EXPECT_EQ(lock.icon, editIcon);
    EXPECT_EQ(lock.checkedIcon, lockIcon);
    EXPECT_EQ(m_handlers.checkedStates, (std::vector<bool>{true, false}));
}

// The panel's commands and context hooks go to the focused panel; the context hooks' and
// Delete's answers become the handled flag, so an unhandled key goes on to the focused control.
TEST_F(ActionRegistryTest, PanelCommandsReachTheCurrentPanel)
{
    enum class Handled
    {
        Left,     // stays as the trigger prepared it
        Answer,   // the panel's answer
    };
    const struct Case
    {
        const char* identifier;
        const char* hook;
        Handled handled;
    } cases[] = {
        {"actions/editCut", "cut", Handled::Left},
        {"actions/editCopy", "copy", Handled::Left},
        {"actions/editPaste", "paste", Handled::Left},
        {"actions/editDelete", "deleteSelection", Handled::Answer},
        {"actions/selectAll", "selectAll", Handled::Left},
        {"actions/selectNone", "selectNone", Handled::Left},
        {"actions/group", "group", Handled::Left},
        {"actions/ungroup", "ungroup", Handled::Left},
        {"actions/raise", "raise", Handled::Left},
        {"actions/lower", "lower", Handled::Left},
        {"actions/raiseToTop", "raiseToTop", Handled::Left},
        {"actions/lowerToBottom", "lowerToBottom", Handled::Left},
        {"actions/selectPrevious", "selectPrevious", Handled::Left},
        {"actions/selectNext", "selectNext", Handled::Left},
        {"actions/screenClear", "clearScreen", Handled::Left},
        {"actions/screenMove", "moveScreen", Handled::Left},
        {"actions/screenDuplicate", "duplicateScreen", Handled::Left},
        {"actions/screenImport", "importScreen", Handled::Left},
        {"actions/screenExport", "exportScreen", Handled::Left},
        {"actions/screenSelect", "selectScreen", Handled::Left},
        {"actions/screenEnable", "enableScreen", Handled::Left},
        {"actions/context/configureView", "configureAction", Handled::Answer},
        {"actions/context/renameView", "renameTitle", Handled::Answer},
        {"actions/context/screenShot", "copyScreenshot", Handled::Answer},
        {"actions/context/copySensor", "copySensor", Handled::Answer},
        {"actions/context/pasteSensor", "pasteSensor", Handled::Answer},
    };
    for (const Case& c : cases) {
        for (const bool answer : {false, true}) {
            m_panel.heard.clear();
            m_panel.answer = answer;
            const bool handled = trigger(action(c.identifier));
            EXPECT_EQ(handled, c.handled == Handled::Left || answer) << c.identifier << " " << answer;
            EXPECT_EQ(m_panel.heard, std::vector<std::string>{c.hook}) << c.identifier;
        }

        // Without a panel: nothing is called; the commands stay handled, the hooks with an
        // answer are not.
        m_panel.heard.clear();
        m_panelShown = false;
        EXPECT_EQ(trigger(action(c.identifier)), c.handled == Handled::Left) << c.identifier;
        m_panelShown = true;
        EXPECT_TRUE(m_panel.heard.empty()) << c.identifier;
    }
    EXPECT_TRUE(m_handlers.heard.empty());

    // No provider installed at all: the same as no panel.
    actions::setCurrentPanelProvider({});
    EXPECT_FALSE(trigger(registry().editDelete));
    EXPECT_FALSE(trigger(registry().contextCopySensor));
    EXPECT_TRUE(trigger(registry().editCut));
    EXPECT_TRUE(m_panel.heard.empty());
}

TEST_F(ActionRegistryTest, RecentFileActionsTellTheFrameWhichFile)
{
    ActionRegistry& r = registry();
    trigger(r.recentFiles[3]);
    trigger(r.recentFiles[0]);
    trigger(r.recentFiles[9]);
    EXPECT_EQ(m_handlers.heard, (std::vector<std::string>{"onRecentFile", "onRecentFile", "onRecentFile"}));
    EXPECT_EQ(m_handlers.recentFiles, (std::vector<int>{3, 0, 9}));
    EXPECT_EQ(r.recentFileIndex(&r.fileOpen), -1);
    EXPECT_EQ(r.recentFileIndex(&r.exit), -1);
    EXPECT_EQ(r.recentFileIndex(nullptr), -1);
}

TEST_F(ActionRegistryTest, NoHandlerRunsOnceTheFrameIsGone)
{
    ActionRegistry& r = registry();
    m_frame.reset();
    for (Action* a : {static_cast<Action*>(&r.fileSave), static_cast<Action*>(&r.lockLayout),
                      static_cast<Action*>(&r.editCut), static_cast<Action*>(&r.editDelete),
                      static_cast<Action*>(&r.contextConfigureView), static_cast<Action*>(&r.recentFiles[0])})
        trigger(*a);
    EXPECT_TRUE(m_handlers.heard.empty());
    EXPECT_TRUE(m_panel.heard.empty());
    // The actions name the dead frame as their window: they go before the next pass.
    m_registry.reset();
}

// The list's placeholder is empty until its own code lands: an empty list relabels nothing.
TEST_F(ActionRegistryTest, AnEmptyRecentFileListKeepsEveryLabel)
{
    ActionRegistry& r = registry();
    for (std::size_t i = 0; i < r.recentFiles.size(); ++i)
        kelm::gui::wx::setActionLabel(r.recentFiles[i], L"before " + String::number(static_cast<int>(i)));
    r.refreshRecentFiles(RecentFileList());
    for (std::size_t i = 0; i < r.recentFiles.size(); ++i)
        EXPECT_EQ(r.recentFiles[i].label, L"before " + String::number(static_cast<int>(i)));
}

} // namespace
