// Menus whose items run a plain function when chosen. GTK draws them natively in its theme
// (the dark variant in the dark theme), so the items carry icons but draw nothing themselves.
#pragma once

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <functional>
#include <string>

namespace kelm::gui::wx {

// GTK gives a menu item of a stock id (New, Open, Quit, Close, Save, ...) the stock item's own
// key whenever its label names none, shown and bound beside every action's key. The stock items
// keep their labels and pictures and lose their keys, so that every key a menu shows is an
// action's (kelm_gui_wx_menukeys_gtk.cpp). Done once per process, by the first menu made while
// a display is open (GTK's stock table asks the display for its keymap); every menu of this
// file makes sure of it. True once done.
bool clearStockAccelerators();

// The text a menu shows for the accelerator: GTK's own key names in its modifier order
// ("Shift+Ctrl+S"). Everything else that shows a shortcut to the user shows this text, so that
// a shortcut reads the same everywhere; empty without one (key code 0).
String acceleratorDisplayText(const wxAcceleratorEntry& accelerator);

class MenuItem : public wxMenuItem
{
public:
    MenuItem(wxMenu* parent, int id, const String& label, const String& help);

    // Also the item's bitmap while it is a normal item: GTK check items take no image.
    void setIcon(const Icon& icon);
    void setCheckedIcon(const Icon& icon);
    void setActionId(const std::string& id) { actionId = id; }

    std::function<void()> handler;
    Icon icon;
    Icon checkedIcon;
    Icon disabledIcon;
    Icon disabledCheckedIcon;
    std::string actionId;   // help id of the action shown, UTF-8
};

class MenuPopup : public wxMenu
{
public:
    explicit MenuPopup(const String& title = {});

    MenuItem* append(int id, const String& label, const String& help, std::function<void()> handler);
    MenuItem* append(const String& label, std::function<void()> handler);
    MenuItem* append(const String& label, const String& help, const Icon& icon, std::function<void()> handler);
    MenuItem* append(const String& label, const Icon& icon, std::function<void()> handler);
    // The item is stored in *place when given.
    MenuPopup* appendSubMenu(const String& label, const Icon& icon, MenuItem** place = nullptr);
    MenuItem* appendSeparator();
    MenuItem* appendItem(MenuItem* item);

    // A title item and its separator at positions 0 and 1; an empty title removes both.
    void setTitle(const String& title);

    // Runs the chosen MenuItem's handler and ends the event; anything else is skipped.
    void onMenu(wxCommandEvent& event);

    int lastSelectedId = -1;
    bool adding = false;
    MenuItem* titleItem = nullptr;   // owned by the menu
};

class MenuBar : public wxMenuBar
{
public:
    MenuBar() = default;

    // Bound by the main window on itself: a MenuItem ends the event, with or without handler.
    void onMenu(wxCommandEvent& event);
};

} // namespace kelm::gui::wx
