/*
 * Sets up, changes and triggers an Action and copies it onto menu items and toolbar tools. Setters
 * store a value, set dirty bits and ask ActionHandler for a deferred pass instead of touching
 * widgets; the functions at the end bring one item or tool up to date. The plain and tool labels
 * are caches in which an empty string means stale, so a setter that affects one clears it.
 * initAction must come first, since it gives the id that accelerators and items use and registers
 * the action; destroyAction unregisters it.
 */
#include "gui/commands/kelm_gui_wx_action.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/utils.h>

#include <cstddef>
#include <optional>

namespace kelm::gui::wx {

// The one event is kept both as a command event and under its own type.
ActionEventArgs::ActionEventArgs(Action* action, wxAuiToolBarEvent* toolBarEvent)
    : action(action), commandEvent(toolBarEvent), toolBarEvent(toolBarEvent)
{
}

void initAction(Action& action, int id)
{
    action.window = nullptr;
    // A new signal replaces the old one, so slots connected before are not called through this
    // action any more.
    action.triggered = Signal<bool, ActionEventArgs&>();
    action.accelerator = wxAcceleratorEntry();
    action.defaultAccelerator = wxAcceleratorEntry();
    for (String* text : {&action.idText, &action.label, &action.plainLabelCache, &action.toolLabelCache, &action.help,
                         &action.toolTip, &action.tip})
        text->clear();
    action.icon.reset();
    action.disabledIcon.reset();
    action.checkedIcon.reset();
    action.helpId.clear();
    // wxNewId skips the toolkit's reserved range 4999 to 5999.
    action.id = id == -1 ? wxNewId() : id;
    // Checkable, Checked and DropDown are dropped here, so they have to be set after initAction.
    // The id is set before registering because registered actions are sorted by it.
    action.flags = Action::Enabled | Action::ContentDirty | Action::StateDirty;
    ActionHandler::instance().registerAction(&action);
    markActionChanged(action, true);
}

void setupAction(Action& action, wxWindow* window, const String& label, const String& help, const Icon& icon)
{
    action.window = window;
    setActionLabel(action, label);
    setActionHelp(action, help);
    setActionIcon(action, icon);
    // A label without a usable accelerator leaves the action's present one in place, and that one
    // becomes the default below.
    if (const std::optional<wxAcceleratorEntry> parsed = labelAccelerator(label)) {
        action.accelerator.Set(parsed->GetFlags(), parsed->GetKeyCode(), action.id, nullptr);
        // An unchanged label kept its tool label, made without this accelerator.
        action.toolLabelCache.clear();
    }
    action.defaultAccelerator = action.accelerator;
}

void destroyAction(Action& action)
{
    // Unregistered before its fields are emptied, so that the handler does not hold a half-cleared
    // action.
    ActionHandler::instance().unregisterAction(&action);
    action.helpId.clear();
    action.icon.reset();
    action.disabledIcon.reset();
    action.checkedIcon.reset();
    for (String* text : {&action.idText, &action.label, &action.plainLabelCache, &action.toolLabelCache, &action.help,
                         &action.toolTip, &action.tip})
        text->clear();
    action.triggered = Signal<bool, ActionEventArgs&>();
}

// An equal label returns early and causes no rebuild. The accelerator is not read from the new
// text: only setupAction does that.
void setActionLabel(Action& action, const String& label)
{
    if (action.label == label)
        return;
    action.label = label;
    action.plainLabelCache.clear();
    action.toolLabelCache.clear();
    markActionChanged(action, true);
}

void setActionHelp(Action& action, const String& help)
{
    if (action.help == help)
        return;
    action.help = help;
    markActionChanged(action, true);
}

void setActionTip(Action& action, const String& tip)
{
    if (action.tip == tip)
        return;
    action.tip = tip;
    markActionChanged(action, true);
}

// The disabled icon is derived here, once per change, so that showing a tool need not compute it.
void setActionIcon(Action& action, const Icon& icon)
{
    action.icon = icon;
    action.disabledIcon = icon.disabledVersion();
    markActionChanged(action, true);
}

void setActionCheckedIcon(Action& action, const Icon& icon)
{
    action.checkedIcon = icon;
    markActionChanged(action, true);
}

void setActionAccelerator(Action& action, int flags, int keyCode)
{
    action.accelerator.Set(flags, keyCode, action.id, nullptr);
    // Only the tool label, as in "Open (Ctrl+O)", contains the accelerator; the plain label stays
    // valid. defaultAccelerator is left alone.
    action.toolLabelCache.clear();
    markActionChanged(action, true);
}

void setActionCheckable(Action& action)
{
    if ((action.flags & Action::Checkable) != 0)
        return;
    action.flags |= Action::Checkable;
    markActionChanged(action, true);
}

void setActionEnabled(Action& action, bool enabled)
{
    if (((action.flags & Action::Enabled) != 0) == enabled)
        return;
    action.flags = enabled ? (action.flags | Action::Enabled) : (action.flags & ~std::uint32_t{Action::Enabled});
    // Only the state bit is set: enabling needs no texts or icons re-applied, so the lighter pass
    // is enough.
    action.flags |= Action::StateDirty;
    ActionHandler::instance().requestStateUpdate();
}

// Emits triggered just as a user's click would, after the flag has changed. The early return for
// an equal value also ends the recursion when a slot sets the same state again.
void setActionChecked(Action& action, bool checked)
{
    if (((action.flags & Action::Checked) != 0) == checked)
        return;
    action.flags = checked ? (action.flags | Action::Checked) : (action.flags & ~std::uint32_t{Action::Checked});
    // A full pass is asked for because the state pass only enables or disables and would leave the
    // check mark as it was.
    markActionChanged(action, true);
    ActionEventArgs arguments(&action);
    action.triggered.emit(checked, arguments);
}

void markActionChanged(Action& action, bool on)
{
    constexpr std::uint32_t Dirty = Action::ContentDirty | Action::StateDirty;
    // Clearing the bits does not withdraw a pass that was already requested.
    if (!on) {
        action.flags &= ~Dirty;
        return;
    }
    action.flags |= Dirty;
    ActionHandler::instance().requestRebuild();
}

void markActionStateChanged(Action& action, bool on)
{
    if (!on) {
        action.flags &= ~std::uint32_t{Action::StateDirty};
        return;
    }
    action.flags |= Action::StateDirty;
    ActionHandler::instance().requestStateUpdate();
}

bool isActionCheckable(const Action& action)
{
    return (action.flags & Action::Checkable) != 0;
}

void triggerAction(Action& action, ActionEventArgs& arguments)
{
    // The flag flips before the signal goes out, so slots receive the new state: an unchecked
    // action emits true.
    if (isActionCheckable(action)) {
        action.flags ^= Action::Checked;
        markActionChanged(action, true);
    }
    // The handle is copied: a slot may end the action's life.
    const Signal<bool, ActionEventArgs&> triggered = action.triggered;
    triggered.emit((action.flags & Action::Checked) != 0, arguments);
}

// The reference points into the action, so its text changes with the next label change; copy it to
// keep it.
const String& actionPlainLabel(Action& action)
{
    if (action.plainLabelCache.empty())
        action.plainLabelCache = plainLabelText(action.label);
    return action.plainLabelCache;
}

String actionAcceleratorText(const Action& action)
{
    return acceleratorDisplayText(action.accelerator);
}

const String& actionToolLabel(Action& action)
{
    if (action.toolLabelCache.empty())
        action.toolLabelCache = toolLabelText(actionPlainLabel(action), actionAcceleratorText(action));
    return action.toolLabelCache;
}

String actionToolTipText(Action& action)
{
    return toolTipText(action.toolTip, actionToolLabel(action));
}

// The item's callback keeps a plain pointer, so the action must outlive the item. It goes through
// ActionHandler's trigger rather than calling triggerAction directly.
MenuItem* appendActionToMenu(Action& action, MenuPopup& popup)
{
    Action* const target = &action;
    MenuItem* const item = popup.append(action.id, action.label, action.tip, [target] {
        ActionEventArgs arguments(target);
        ActionHandler::instance().trigger(arguments);
    });
    if (item == nullptr)
        return nullptr;
    item->setActionId(action.helpId);
    // Brings the new item up to date now instead of leaving it to the next pass.
    applyActionToMenuItem(action, *item);
    return item;
}

// An action without a window is still appended, only without binding the menu.
MenuItem* appendBoundActionToMenu(Action& action, MenuPopup& popup)
{
    if (action.window != nullptr)
        ActionHandler::instance().bindMenu(&popup, action.window);
    return appendActionToMenu(action, popup);
}

void addActionToToolBar(Action& action, wxAuiToolBar& toolBar)
{
    if (action.window == nullptr)
        return;
    ActionHandler::instance().bindToolBar(&toolBar, action.window);
    wxAuiToolBarItem* const item =
        toolBar.AddTool(action.id, actionToolLabel(action), action.icon.toBitmapBundle(), actionToolTipText(action),
                        isActionCheckable(action) ? wxITEM_CHECK : wxITEM_NORMAL);
    // AddTool covers label, bitmap, tip and kind; this adds the enabled and checked state, the
    // disabled bitmap, the long help and the arrow.
    if (item != nullptr)
        actionToolBarItem(action, *item, toolBar);
}

// Finds the item's place by walking its menu, -1 when it is in none. A caller that already knows
// the position can use the other overload and save the walk.
void applyActionToMenuItem(Action& action, MenuItem& item)
{
    int position = -1;
    if (const wxMenu* const menu = item.GetMenu()) {
        int at = 0;
        for (const wxMenuItem* other : menu->GetMenuItems()) {
            if (other == &item) {
                position = at;
                break;
            }
            ++at;
        }
    }
    applyActionToMenuItem(action, item, position);
}

void applyActionToMenuItem(Action& action, MenuItem& item, int position)
{
    const bool enabled = (action.flags & Action::Enabled) != 0;
    const bool checkable = isActionCheckable(action);
    // The text SetAccel would make, set once and only when it differs: every label change of a
    // GTK item takes its accelerator out of the menu's group and puts it back, which every
    // accelerator label of the menu hears.
    const String text = menuItemText(action.label, action.accelerator);
    if (item.GetItemLabel() != text)
        item.SetItemLabel(text);
    item.Enable(enabled);
    item.SetHelp(action.help);

    // Only a kind or bitmap change needs a fresh native item (taken out and put back);
    // re-creating every item each pass costs the native menu time with the square of its size.
    const bool hasBitmap = item.GetBitmapBundle().IsOk();
    const bool kindChanges = item.GetKind() != (checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    // A check item only ever loses a bitmap. A normal one needs work when the action has an icon
    // that the item lacks or shows differently; the same icon again costs nothing.
    const bool bitmapChanges = checkable ? hasBitmap : !action.icon.isEmpty() && !(hasBitmap && item.icon == action.icon);
    wxMenu* const menu = item.GetMenu();
    // Without a menu there is nothing to take the item out of, so the steps that need a position
    // are skipped.
    if (menu == nullptr)
        position = -1;
    const bool fresh = position >= 0 && (kindChanges || bitmapChanges);
    if (fresh)
        menu->Remove(&item);

    if (kindChanges || bitmapChanges) {
        // Back to the normal kind first, so that the bitmap is set or cleared on a normal item and
        // the check kind comes last.
        item.SetCheckable(false);
        if (checkable) {
            // GTK check items carry no image.
            if (hasBitmap)
                item.SetBitmap(wxBitmapBundle());
            item.SetCheckable(true);
        } else if (!action.icon.isEmpty()) {
            item.setIcon(action.icon);
        }
    }

    if (fresh) {
        menu->Insert(static_cast<std::size_t>(position), &item);
        // The item already holds the value of enabled from above. Going through true makes
        // disabling a real change on the freshly inserted item rather than a repeat.
        item.Enable(true);
        item.Enable(enabled);
    }
    // Done last, when the item has its final kind and is back in the menu. The toolkit lets only
    // checkable items be checked.
    if (position >= 0 && (item.GetKind() == wxITEM_CHECK || item.GetKind() == wxITEM_RADIO))
        item.Check((action.flags & Action::Checked) != 0);
}

void actionToolBarItem(Action& action, wxAuiToolBarItem& item, wxAuiToolBar& toolBar)
{
    item.SetWindow(&toolBar);
    item.SetLabel(actionToolLabel(action));
    item.SetShortHelp(actionToolTipText(action));
    item.SetLongHelp(action.help);
    const bool checkable = isActionCheckable(action);
    item.SetKind(checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    // A check tool takes no drop-down arrow.
    if (!checkable)
        item.SetHasDropDown((action.flags & Action::DropDown) != 0);

    // Starts from the tool's present state and changes only the checked and disabled bits, so that
    // others, such as hover, survive the update.
    int state = item.GetState();
    const Icon* source = &action.icon;
    if (checkable) {
        const bool checked = (action.flags & Action::Checked) != 0;
        state = checked ? (state | wxAUI_BUTTON_STATE_CHECKED) : (state & ~wxAUI_BUTTON_STATE_CHECKED);
        // Without a checked icon of its own, a checked tool keeps the normal one and shows its
        // state by the flag alone.
        if (checked && !action.checkedIcon.isEmpty())
            source = &action.checkedIcon;
    }
    state = (action.flags & Action::Enabled) != 0 ? (state & ~wxAUI_BUTTON_STATE_DISABLED)
                                                  : (state | wxAUI_BUTTON_STATE_DISABLED);
    item.SetBitmap(source->toBitmapBundle());
    item.SetDisabledBitmap(action.disabledIcon.toBitmapBundle());
    item.SetState(state);
}

} // namespace kelm::gui::wx
