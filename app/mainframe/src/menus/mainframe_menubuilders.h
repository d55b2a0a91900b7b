// The main window's tool bar, menu bar and recent-files submenu, made from the actions of the
// registry. Menus and tools hold no state of their own: the action handler carries every
// change of an action to each item and tool that shows it.
#pragma once

#include "base/kelm_string.h"

#include <memory>

class RecentFileList;
class wxAuiToolBar;

namespace actions {
class ActionRegistry;
}
namespace kelm::gui::wx {
class Hyperlink;
class MenuBar;
class MenuPopup;
}

namespace mainframe {

// The variable whose non-empty value offers the update check against the testing feed.
inline constexpr const char* UpdatesTestingUrlVariable = "KSM_UPDATES_TESTING_URL";

struct MenuOptions
{
    // Help generation dumps the windows for the manual: no external editor there.
    bool helpGeneration = false;
    bool updatesTesting = false;
};

// Whether UpdatesTestingUrlVariable is set and not empty, now.
bool updatesTestingUrlSet();

// Empties the tool bar and adds the tools in order, then a stretch and the link at the right
// end, and lays it out. The link is made (a child of the tool bar) only when none is given;
// the one used is returned.
kelm::gui::wx::Hyperlink* fillMainToolBar(wxAuiToolBar& toolBar, actions::ActionRegistry& registry,
                                          kelm::gui::wx::Hyperlink* link);

// The label of the File menu's submenu of recent files, by which the help dump knows it.
inline constexpr const wchar_t* recentFilesMenuLabel = L"Recent Files";

// Each submenu of menu but except is enabled exactly while one of its items is.
void enableSubMenusByTheirItems(wxMenu& menu, const wxMenu* except = nullptr);

// Empties menu and fills it with the File items; answers the new "Recent Files" submenu.
kelm::gui::wx::MenuPopup* fillFileMenu(kelm::gui::wx::MenuPopup& menu, actions::ActionRegistry& registry,
                                       const MenuOptions& options);
void fillConfigureMenu(kelm::gui::wx::MenuPopup& menu, actions::ActionRegistry& registry);

// Relabels the recent-file actions from list and shows, numbered from 1, the entries it holds
// that are not empty; reregister also has the handler apply those actions afresh.
void fillRecentFilesMenu(kelm::gui::wx::MenuPopup& menu, actions::ActionRegistry& registry, const RecentFileList& list,
                         bool reregister);

// The seven menus; the pointers name menus the bar owns.
struct MainMenus
{
    std::unique_ptr<kelm::gui::wx::MenuBar> bar;
    kelm::gui::wx::MenuPopup* file = nullptr;
    kelm::gui::wx::MenuPopup* recentFiles = nullptr;
    kelm::gui::wx::MenuPopup* screen = nullptr;
    kelm::gui::wx::MenuPopup* configure = nullptr;
};

// Every menu is bound to the registry's window, so action changes reach its items.
MainMenus makeMainMenus(actions::ActionRegistry& registry, const MenuOptions& options);

} // namespace mainframe
