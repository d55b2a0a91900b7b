// The main window's actions without the main window: a plain frame owns a registry whose
// handlers do nothing, with the help texts loaded as start-up loads them, so every action has
// its label and menus can be built from it.
#pragma once

#include "registry/actions_hooks.h"
#include "registry/actions_registry.h"

#include "gui/app/kelm_gui_wx_frame.h"

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace mainframe_test {

// The built-in help document, once per process.
void loadShippedHelp();

class RegistryWindow
{
public:
    RegistryWindow();
    ~RegistryWindow();

    kelm::gui::wx::Frame& frame() { return *m_frame; }
    actions::ActionRegistry& registry() { return *m_registry; }

private:
    // Destroyed in reverse: the registry before the frame its actions name.
    std::unique_ptr<kelm::gui::wx::Frame> m_frame;
    actions::AppMainFrameHandlers m_handlers;
    std::unique_ptr<actions::ActionRegistry> m_registry;
};

// A menu's items as readable names: an action's identifier, "-" for a separator, a submenu's
// label followed by its items in brackets ("Export Raw [actions/exportRawSetup, ...]"); any
// other item by its label.
std::vector<std::string> menuItemNames(const wxMenu& menu);
// Whether an item of the menu or of its submenus has the id.
bool menuHoldsId(const wxMenu& menu, int id);

} // namespace mainframe_test
