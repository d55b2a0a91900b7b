// One user command shown in any number of menus and tool bars. Setters only store and mark;
// the action handler carries the change to every item and tool in one deferred pass.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/commands/kelm_gui_actionflags.h"
#include "gui/commands/kelm_gui_actionlabels.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/accel.h>

#include <cstdint>
#include <string>

class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxAuiToolBarItem;
class wxCommandEvent;
class wxWindow;

namespace kelm::gui::wx {

struct Action;
class MenuItem;
class MenuPopup;

// What a slot of Action::triggered receives; handled false lets the event go on.
struct ActionEventArgs
{
    explicit ActionEventArgs(Action* action) : action(action) {}
    ActionEventArgs(Action* action, wxCommandEvent* commandEvent) : action(action), commandEvent(commandEvent) {}
    // Both event pointers refer to the tool-bar event.
    ActionEventArgs(Action* action, wxAuiToolBarEvent* toolBarEvent);

    bool handled = false;
    Action* action = nullptr;
    wxCommandEvent* commandEvent = nullptr;
    wxAuiToolBarEvent* toolBarEvent = nullptr;
    // 2 when the press hit the tool's drop-down arrow.
    int kind = 0;
};

// Owned by value by its owner: initAction in its constructor, destroyAction in its destructor.
struct Action
{
    enum : std::uint32_t
    {
        Enabled = 0x01,
        Checked = 0x02,
        Checkable = 0x04,
        // A drop-down tool; menu and tool commands of the id are consumed without firing.
        DropDown = 0x08,
        ContentDirty = ActionContentDirty,
        StateDirty = ActionStateDirty,
    };

    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    wxWindow* window = nullptr;
    int id = 0;
    // The bool is Checked after the trigger.
    Signal<bool, ActionEventArgs&> triggered;
    wxAcceleratorEntry accelerator;
    wxAcceleratorEntry defaultAccelerator;
    String idText;
    String label;
    String plainLabelCache;
    String toolLabelCache;
    String help;
    String toolTip;
    String tip;
    Icon icon;
    Icon disabledIcon;
    Icon checkedIcon;
    std::string helpId;   // UTF-8
    std::uint32_t flags = 0;
};

// Empties every member, takes the id (-1: a fresh one outside 4999 to 5999), Enabled and both
// dirty bits, and registers the action.
void initAction(Action& action, int id);
// The label's text after its first tab, when it parses, becomes the accelerator.
void setupAction(Action& action, wxWindow* window, const String& label, const String& help, const Icon& icon);
void destroyAction(Action& action);

void setActionLabel(Action& action, const String& label);
void setActionHelp(Action& action, const String& help);
void setActionTip(Action& action, const String& tip);
void setActionIcon(Action& action, const Icon& icon);
void setActionCheckedIcon(Action& action, const Icon& icon);
void setActionAccelerator(Action& action, int flags, int keyCode);
void setActionCheckable(Action& action);
void setActionEnabled(Action& action, bool enabled);
// Runs the slots like a user toggle when the state changes.
void setActionChecked(Action& action, bool checked);
void markActionChanged(Action& action, bool on);
void markActionStateChanged(Action& action, bool on);
bool isActionCheckable(const Action& action);

// Flips Checked of a checkable action first; leaves handled as the caller set it.
void triggerAction(Action& action, ActionEventArgs& arguments);

// The label before its tab; of its "&" the first, third, ... are dropped.
const String& actionPlainLabel(Action& action);
// The accelerator as the menus show it (acceleratorDisplayText); empty without one.
String actionAcceleratorText(const Action& action);
// "Open (Ctrl+O)", or the plain label alone.
const String& actionToolLabel(Action& action);
String actionToolTipText(Action& action);

MenuItem* appendActionToMenu(Action& action, MenuPopup& popup);
// Registers the popup under the action's window first, so later changes reach the item.
MenuItem* appendBoundActionToMenu(Action& action, MenuPopup& popup);
// Nothing while the action has no window.
void addActionToToolBar(Action& action, wxAuiToolBar& toolBar);
void applyActionToMenuItem(Action& action, MenuItem& item);
// The same with the item's position in its menu already known (-1: not in a menu), so that a
// pass over many items does not search each one's place.
void applyActionToMenuItem(Action& action, MenuItem& item, int position);
void actionToolBarItem(Action& action, wxAuiToolBarItem& item, wxAuiToolBar& toolBar);

} // namespace kelm::gui::wx
