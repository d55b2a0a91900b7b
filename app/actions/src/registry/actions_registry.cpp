#include "registry/actions_registry.h"

#include "settings_recentfilelist.h"

#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace actions {

using kelm::gui::wx::Action;
using kelm::gui::wx::ActionEventArgs;
using kelm::gui::wx::Frame;

namespace {

ActionRegistry* g_current = nullptr;

CurrentPanelProvider& panelProvider()
{
    static CurrentPanelProvider provider;
    return provider;
}

// Every slot below is connected with the frame as its receiver, so it falls silent once the
// frame is gone, and the handlers (the frame itself, in the program) are never reached after.

// A frame method without arguments; its answer, where it gives one, is not the event's.
template <class Result>
void connectHandler(Action& action, Frame& owner, AppMainFrameHandlers& handlers,
                    Result (AppMainFrameHandlers::*method)())
{
    action.triggered.connect(&owner, [&handlers, method](bool, ActionEventArgs&) { (handlers.*method)(); });
}

// A frame method that takes the checked state and the event.
void connectHandler(Action& action, Frame& owner, AppMainFrameHandlers& handlers,
                    void (AppMainFrameHandlers::*method)(bool, ActionEventArgs&))
{
    action.triggered.connect(&owner, [&handlers, method](bool checked, ActionEventArgs& args) {
        (handlers.*method)(checked, args);
    });
}

// A command hook of the current panel; nothing happens without one.
void connectHandler(Action& action, Frame& owner, AppMainFrameHandlers& /*handlers*/,
                    void (AppPanelHooks::*hook)())
{
    action.triggered.connect(&owner, [hook](bool, ActionEventArgs&) {
        if (AppPanelHooks* const panel = currentAppPanel())
            (panel->*hook)();
    });
}

// The one hook whose answer says whether the key was used (Delete): a panel that deleted
// nothing lets the key go on to the focused control.
void connectHandler(Action& action, Frame& owner, AppMainFrameHandlers& /*handlers*/,
                    bool (AppPanelHooks::*hook)())
{
    action.triggered.connect(&owner, [hook](bool, ActionEventArgs& args) {
        AppPanelHooks* const panel = currentAppPanel();
        args.handled = panel != nullptr && (panel->*hook)();
    });
}

// A context hook of the current panel: its answer is the event's handled flag, false without
// a panel.
struct DispatchToAppPanelStruct
{
    bool (AppPanelHooks::*hook)(bool, ActionEventArgs&);

    void operator()(bool checked, ActionEventArgs& args) const
    {
        AppPanelHooks* const panel = currentAppPanel();
        args.handled = panel != nullptr && (panel->*hook)(checked, args);
    }
};

void connectHandler(Action& action, Frame& owner, AppMainFrameHandlers& /*handlers*/,
                    bool (AppPanelHooks::*hook)(bool, ActionEventArgs&))
{
    action.triggered.connect(&owner, DispatchToAppPanelStruct{hook});
}

} // namespace

void setCurrentPanelProvider(CurrentPanelProvider provider)
{
    panelProvider() = std::move(provider);
}

AppPanelHooks* currentAppPanel()
{
    const auto& provider = panelProvider();
    return provider ? provider() : nullptr;
}

ActionRegistry::ActionRegistry(Frame& owner, AppMainFrameHandlers& handlers)
{
    // Label, shortcut and texts come from the identifier's help entry; an empty icon name
    // means no icon.
    const auto bind = [this, &owner, &handlers](Action& action, std::string_view identifier,
                                                std::string_view iconName, auto handler) {
        const kelm::HelpIdData& entry = kelm::findHelpEntry(identifier);
        const kelm::gui::wx::Icon icon =
            iconName.empty() ? kelm::gui::wx::Icon() : kelm::gui::wx::findIcon(std::string(iconName));
        // The status text is the entry's, set below with the identifier.
        kelm::gui::wx::setupAction(action, &owner, entry.title, kelm::String(), icon);
        action.triggered.disconnectAll();
        connectHandler(action, owner, handlers, handler);
        kelm::gui::wx::actionFromHelpEntry(entry, action);
        m_index[action.idText] = &action;
    };
    using F = AppMainFrameHandlers;
    using P = AppPanelHooks;

    bind(fileNew, "actions/fileNew", "new.png", &F::onMenuNewSetup);
    bind(fileOpen, "actions/fileOpen", "folder-open.png", &F::openSetup);
    bind(fileSave, "actions/fileSave", "save.png", &F::saveSetup);
    bind(fileSaveAs, "actions/fileSaveAs", "saveas.png", &F::saveSetupAs);
    bind(fileSaveNewVersion, "actions/fileSaveNewVersion", "", &F::saveSetupNewVersion);
    bind(uploadToDisplay, "actions/uploadToDisplay", "upload.png", &F::onUploadToDisplay);
    bind(downloadFromDisplay, "actions/downloadFromDisplay", "download.png", &F::onDownloadFromDisplay);
    bind(exportSetupBinary, "actions/exportSetupBinary", "", &F::onExportSetupBinary);
    bind(exportRawSetup, "actions/exportRawSetup", "", &F::onExportRawSetup);
    bind(exportLockedSetup, "actions/exportLockedSetup", "", &F::onExportLockedSetup);
    bind(exportLoggerSetup, "actions/exportLoggerSetup", "", &F::onExportLoggerSetup);
    bind(exportXml, "actions/exportXml", "", &F::onExportXml);
    bind(importXml, "actions/importXml", "", &F::onImportXml);
    bind(lockLayout, "actions/lockLayout", "layout-edit.png", &F::toggleLockLayout);
    bind(audit, "actions/audit", "", &F::onAudit);
    bind(editObsidia, "actions/editObsidia", "", &F::onEditObsidia);
    bind(fileConvertSetup, "actions/fileConvertSetup", "convert.png", &F::convertSetup);
    bind(closeSetup, "actions/closeSetup", "", &F::closeSetup);
    bind(exit, "actions/exit", "cross.png", &F::onQuit);
    bind(undo, "actions/undo", "undo.png", &F::onUndo);
    bind(redo, "actions/redo", "redo.png", &F::onRedo);
    bind(undoHistory, "actions/undoHistory", "history.png", &F::onUndoHistory);
    bind(editCut, "actions/editCut", "cut.png", &P::cut);
    bind(editCopy, "actions/editCopy", "copy.png", &P::copy);
    bind(editPaste, "actions/editPaste", "paste.png", &P::paste);
    bind(editDelete, "actions/editDelete", "delete.png", &P::deleteSelection);
    bind(selectAll, "actions/selectAll", "select-all.png", &P::selectAll);
    bind(selectNone, "actions/selectNone", "select-none.png", &P::selectNone);
    bind(group, "actions/group", "group.png", &P::group);
    bind(ungroup, "actions/ungroup", "ungroup.png", &P::ungroup);
    bind(raise, "actions/raise", "z-raise.png", &P::raise);
    bind(lower, "actions/lower", "z-lower.png", &P::lower);
    bind(raiseToTop, "actions/raiseToTop", "z-to-front.png", &P::raiseToTop);
    bind(lowerToBottom, "actions/lowerToBottom", "z-to-back.png", &P::lowerToBottom);
    bind(selectPrevious, "actions/selectPrevious", "", &P::selectPrevious);
    bind(selectNext, "actions/selectNext", "", &P::selectNext);
    bind(screenClear, "actions/screenClear", "screen-clear.png", &P::clearScreen);
    bind(screenMove, "actions/screenMove", "insert-row.png", &P::moveScreen);
    bind(screenDuplicate, "actions/screenDuplicate", "screen-duplicate.png", &P::duplicateScreen);
    bind(screenImport, "actions/screenImport", "", &P::importScreen);
    bind(screenExport, "actions/screenExport", "", &P::exportScreen);
    bind(screenSelect, "actions/screenSelect", "", &P::selectScreen);
    bind(screenEnable, "actions/screenEnable", "", &P::enableScreen);
    bind(resetWorkspaceLayout, "actions/resetWorkspaceLayout", "", &F::resetWorkspace);
    bind(toggleFullscreen, "actions/toggleFullscreen", "fullscreen.png", &F::onToggleFullscreen);
    bind(hexCanIDs, "actions/hexCanIDs", "", &F::onHexCanIds);
    bind(setupCheck, "actions/setupCheck", "box-checked.png", &F::onSetupCheck);
    bind(programClock, "actions/programClock", "program-clock.png", &F::onProgramClock);
    bind(uploadFirmware, "actions/uploadFirmware", "firmware-upload.png", &F::onUploadFirmware);
    bind(uniqueFonts, "actions/uniqueFonts", "format-italic.png", &F::onUniqueFonts);
    bind(trackDB, "actions/trackDB", "track.png", &F::onTrackDatabase);
    bind(unitPreferences, "actions/unitPreferences", "units.png", &F::onUnitPreferences);
    bind(preferences, "actions/preferences", "cog.png", &F::displayPreferences);
    bind(keyboardShortcuts, "actions/keyboardShortcuts", "keyboard.png", &F::onActionConfig);
    bind(darkTheme, "actions/darkTheme", "theme.png", &F::onDarkTheme);
    bind(openLastSetupAtStartup, "actions/openLastSetupAtStartup", "", &F::onOpenLastSetupAtStartup);
    bind(help, "actions/help", "help.png", &F::onHelp);
    bind(about, "actions/about", "info.png", &F::onAbout);
    bind(checkForUpdate, "actions/checkForUpdate", "app-update.png", &F::onCheckForUpdate);
    bind(checkForUpdateTest, "actions/checkForUpdateTest", "app-update.png", &F::onCheckForUpdateTest);
    bind(updateUseBetaChannel, "actions/updateUseBetaChannel", "", &F::onUpdateUseBetaChannel);
    bind(contextConfigureView, "actions/context/configureView", "cog.png", &P::configureAction);
    bind(contextRenameView, "actions/context/renameView", "", &P::renameTitle);
    bind(contextScreenShot, "actions/context/screenShot", "camera.png", &P::copyScreenshot);
    bind(contextCopySensor, "actions/context/copySensor", "copy.png", &P::copySensor);
    bind(contextPasteSensor, "actions/context/pasteSensor", "paste.png", &P::pasteSensor);

    // The frame tells the recent files apart by the action in the event (recentFileIndex).
    for (Action& action : recentFiles) {
        action.window = &owner;
        connectHandler(action, owner, handlers, &F::onRecentFile);
    }

    for (Action* action : {static_cast<Action*>(&lockLayout), static_cast<Action*>(&hexCanIDs),
                           static_cast<Action*>(&openLastSetupAtStartup),
                           static_cast<Action*>(&updateUseBetaChannel)})
        kelm::gui::wx::setActionCheckable(*action);
    kelm::gui::wx::setActionCheckedIcon(lockLayout, kelm::gui::wx::findIcon("layout-lock.png"));
    // Only a registry that was built whole becomes the current one: a throw above runs no
    // destructor that would clear it.
    if (g_current == nullptr)
        g_current = this;
}

ActionRegistry::~ActionRegistry()
{
    if (g_current == this)
        g_current = nullptr;
}

ActionRegistry* ActionRegistry::current() noexcept
{
    return g_current;
}

Action* ActionRegistry::find(const kelm::String& identifier) const
{
    const auto found = m_index.find(identifier);
    return found == m_index.end() ? nullptr : found->second;
}

void ActionRegistry::add(const kelm::String& identifier, Action& action)
{
    m_index[identifier] = &action;
}

void ActionRegistry::remove(const Action& action)
{
    std::erase_if(m_index, [&action](const auto& entry) { return entry.second == &action; });
}

void ActionRegistry::refreshRecentFiles(const RecentFileList& list)
{
    const std::size_t count = std::min(list.count(), RecentFileCount);
    for (std::size_t i = 0; i < count; ++i) {
        kelm::String path = list.entry(i);
        if (path.empty()) {
            kelm::gui::wx::setActionLabel(recentFiles[i], kelm::String());
            continue;
        }
        // An "&" of the path is shown, not taken as the item's mnemonic.
        path.Replace(L"&", L"&&");
        const kelm::String number = kelm::String::number(static_cast<int>(i + 1));
        kelm::gui::wx::setActionLabel(recentFiles[i], L"&" + number + L" " + path);
    }
}

int ActionRegistry::recentFileIndex(const Action* action) const noexcept
{
    for (std::size_t i = 0; i < recentFiles.size(); ++i) {
        if (action == &recentFiles[i])
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace actions
