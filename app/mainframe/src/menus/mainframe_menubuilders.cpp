/*
 * Fills the main window's menus and tool bar with the registry's actions. makeMainMenus builds the
 * bar once and uses the same fill functions that can later refill the File and Configure menus in
 * place. Those two drop the action handler's hold on the menu, empty it, append the items and bind
 * it again, in that order. The recent files submenu is left empty by the File menu's filling, and
 * fillRecentFilesMenu has to supply its entries afterwards.
 */
#include "menus/mainframe_menubuilders.h"

#include "menus/mainframe_toolbarlink.h"
#include "menus/mainframe_website.h"

#include "registry/actions_registry.h"

#include "settings_recentfilelist.h"

#include "base/kelm_exception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace mainframe {

namespace gui = kelm::gui::wx;

namespace {

using actions::ActionRegistry;
using gui::Action;
using gui::MenuPopup;

// A null entry stands for a separator.
void appendItems(MenuPopup& menu, std::initializer_list<Action*> items)
{
    for (Action* const action : items) {
        if (action == nullptr)
            menu.appendSeparator();
        else
            gui::appendActionToMenu(*action, menu);
    }
}

// The count is read once, before anything is removed: three items go as positions 2, 1, 0.
// Destroying an item that opens a submenu deletes that submenu too, so pointers to it are dead
// afterwards.
void removeAllItems(MenuPopup& menu)
{
    // Last first: the positions of those before stay valid.
    for (std::size_t count = menu.GetMenuItemCount(); count > 0; --count)
        menu.Destroy(menu.FindItemByPosition(count - 1));
}

void bindToRegistryWindow(MenuPopup& menu, const ActionRegistry& registry)
{
    // The window of fileNew stands in for that of every action in the menu, so the registry's
    // actions are expected to share one window.
    gui::ActionHandler::instance().bindMenu(&menu, registry.fileNew.window);
}

MenuPopup* appendMenu(gui::MenuBar& bar, const wchar_t* title)
{
    auto menu = std::make_unique<MenuPopup>();
    // Until Append succeeds the unique_ptr still owns the menu, so the throw frees it; releasing
    // it earlier would leak a refused menu.
    if (!bar.Append(menu.get(), title))
        throw kelm::InternalException(L"The menu bar refused a menu");
    return menu.release();   // the bar owns it now
}

} // namespace

bool updatesTestingUrlSet()
{
    const char* const value = std::getenv(UpdatesTestingUrlVariable);
    // A variable set to an empty text counts as not set; any other text switches the testing on,
    // even "0".
    return value != nullptr && *value != '\0';
}

gui::Hyperlink* fillMainToolBar(wxAuiToolBar& toolBar, ActionRegistry& registry, gui::Hyperlink* link)
{
    // The three locks last until the function returns, so the emptied and half-filled tool bar is
    // not painted between ClearTools and Realize.
    const gui::WindowUpdateLock painting(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    const wxWindowUpdateLocker frameFrozen(toolBar.GetParent());
    const wxWindowUpdateLocker toolBarFrozen(&toolBar);

    toolBar.ClearTools();
    ActionRegistry& r = registry;
    const std::initializer_list<Action*> tools = {&r.fileNew, &r.fileOpen, &r.fileSave, nullptr, &r.uploadToDisplay,
                                                  nullptr, &r.editCut, &r.editCopy, &r.editPaste, nullptr, &r.undo,
                                                  &r.redo, nullptr, &r.unitPreferences};
    for (Action* const action : tools) {
        if (action == nullptr)
            toolBar.AddSeparator();
        else
            gui::addActionToToolBar(*action, toolBar);
    }

    // A refill has to pass the link returned by the first call. Passing null again would create a
    // second control beside the one the tool bar already has as its child.
    if (link == nullptr)
        link = new ToolBarLink(&toolBar, WebSiteLabel, WebSiteAddress);   // the tool bar's child
    // Takes up the spare width, which pushes the link to the far end of the bar.
    toolBar.AddStretchSpacer(1);
    toolBar.AddControl(link);
    // Must follow the last added tool: the tool bar computes its layout here.
    toolBar.Realize();
    return link;
}

// Looks one level deep: a submenu inside a submenu counts by its own item's state and is not
// adjusted itself. The submenu given as except keeps whatever state it has.
void enableSubMenusByTheirItems(wxMenu& menu, const wxMenu* except)
{
    for (wxMenuItem* const item : menu.GetMenuItems()) {
        wxMenu* const sub = item->GetSubMenu();
        if (sub == nullptr || sub == except)
            continue;
        // Stays false for a submenu that is empty or holds only separators, so its title is
        // disabled.
        bool any = false;
        for (const wxMenuItem* const inner : sub->GetMenuItems())
            any = any || (!inner->IsSeparator() && inner->IsEnabled());
        if (item->IsEnabled() != any)
            item->Enable(any);
    }
}

// Returns the new, empty recent files submenu. On a refill the previous one is destroyed with the
// old items, so the caller must replace any pointer it kept to it.
MenuPopup* fillFileMenu(MenuPopup& menu, ActionRegistry& registry, const MenuOptions& options)
{
    gui::ActionHandler::instance().forgetMenu(&menu);
    removeAllItems(menu);
    ActionRegistry& r = registry;

    appendItems(menu, {&r.fileNew, &r.fileOpen, nullptr});
    gui::MenuItem* recentItem = nullptr;
    MenuPopup* const recentFiles = menu.appendSubMenu(recentFilesMenuLabel, gui::Icon(), &recentItem);
    // The help text belongs to the item in the File menu, not to the submenu, which is why
    // appendSubMenu is asked for both.
    recentItem->SetHelp(L"Select from recently opened or saved setup files.");
    appendItems(menu, {nullptr, &r.fileSave, &r.fileSaveAs, &r.fileSaveNewVersion, nullptr, &r.fileConvertSetup, nullptr,
                       &r.uploadToDisplay, &r.downloadFromDisplay, &r.exportLockedSetup, &r.exportLoggerSetup});
    MenuPopup* const exportRaw = menu.appendSubMenu(L"Export Raw", gui::Icon());
    appendItems(*exportRaw, {&r.exportRawSetup, &r.exportSetupBinary});
    appendItems(menu, {nullptr, &r.exportXml, &r.importXml, nullptr, &r.lockLayout, nullptr, &r.audit});
    if (!options.helpGeneration)
        appendItems(menu, {&r.editObsidia});
    appendItems(menu, {nullptr, &r.exit});

    bindToRegistryWindow(menu, registry);
    return recentFiles;
}

void fillConfigureMenu(MenuPopup& menu, ActionRegistry& registry)
{
    gui::ActionHandler::instance().forgetMenu(&menu);
    removeAllItems(menu);
    ActionRegistry& r = registry;
    appendItems(menu, {&r.unitPreferences, &r.preferences, &r.keyboardShortcuts, &r.openLastSetupAtStartup, &r.darkTheme});
    bindToRegistryWindow(menu, registry);
}

void fillRecentFilesMenu(MenuPopup& menu, ActionRegistry& registry, const RecentFileList& list, bool reregister)
{
    // Comes first because the loop below reads the labels from the registry's actions, not from
    // the list.
    registry.refreshRecentFiles(list);
    removeAllItems(menu);
    // The actions past the list's end keep the labels of a longer list shown before: only the
    // list's own entries are offered.
    const std::size_t count = std::min(list.count(), registry.recentFiles.size());
    // With three entries in the list and ten actions, only actions 0 to 2 are looked at; a list
    // longer than the registry is cut to the registry's size.
    for (std::size_t i = 0; i < count; ++i) {
        Action& action = registry.recentFiles[i];
        if (action.label.empty())
            continue;
        gui::appendActionToMenu(action, menu);
        if (reregister)
            gui::markActionChanged(action, true);
    }
}

MainMenus makeMainMenus(ActionRegistry& registry, const MenuOptions& options)
{
    MainMenus menus;
    // The bar owns all menus appended to it, so the plain pointers in the result are valid only
    // while the bar and those menus live. If a later menu is refused, the exception destroys the
    // bar together with the menus it already took.
    menus.bar = std::make_unique<gui::MenuBar>();
    gui::MenuBar& bar = *menus.bar;
    ActionRegistry& r = registry;

    menus.file = appendMenu(bar, L"&File");
    menus.recentFiles = fillFileMenu(*menus.file, registry, options);

    MenuPopup* const edit = appendMenu(bar, L"&Edit");
    appendItems(*edit, {&r.undo, &r.redo, &r.undoHistory, nullptr, &r.editCut, &r.editCopy, &r.editPaste, &r.editDelete,
                        nullptr, &r.selectAll, &r.selectNone, nullptr, &r.group, &r.ungroup, nullptr, &r.raise, &r.lower,
                        &r.raiseToTop, &r.lowerToBottom, nullptr, &r.selectPrevious, &r.selectNext});

    menus.screen = appendMenu(bar, L"&Screen");
    appendItems(*menus.screen, {&r.screenClear, &r.screenMove, &r.screenDuplicate, &r.screenImport, &r.screenExport,
                                nullptr, &r.screenSelect, &r.screenEnable});

    MenuPopup* const view = appendMenu(bar, L"&View");
    appendItems(*view, {&r.toggleFullscreen, nullptr, &r.resetWorkspaceLayout, nullptr, &r.hexCanIDs, nullptr,
                        &r.setupCheck});

    MenuPopup* const tools = appendMenu(bar, L"&Tools");
    appendItems(*tools, {&r.programClock, &r.uploadFirmware, &r.uniqueFonts, &r.trackDB});

    menus.configure = appendMenu(bar, L"&Configure");
    fillConfigureMenu(*menus.configure, registry);

    MenuPopup* const help = appendMenu(bar, L"&Help");
    appendItems(*help, {&r.help, &r.about, nullptr, &r.checkForUpdate, &r.updateUseBetaChannel});
    if (options.updatesTesting)
        appendItems(*help, {&r.checkForUpdateTest});

    // File and Configure are missing here because their fill functions bind them. A new top-level
    // menu filled directly in this function must be added to this list.
    for (MenuPopup* const menu : {edit, menus.screen, view, tools, help})
        bindToRegistryWindow(*menu, registry);
    return menus;
}

} // namespace mainframe
