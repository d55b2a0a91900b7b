/*
 * Carries changes of actions to menu items, tools and accelerator tables, and turns the commands
 * of these back into triggers. Requests mark flags and post an event to the handler itself, whose
 * arrival runs a full pass, a state pass or nothing. A pass builds an index from ids to items and
 * tools, walks the registered actions against it and drops it again. The other way, handlers bound
 * to each added window look up the command's id and fire the action, with the key press behind it
 * recorded beforehand by the char hook. Menus and tool bars are held by weak references, windows
 * by plain pointers that leave through removeHandler or their destroy event.
 */
#include "gui/commands/kelm_gui_wx_actionhandler.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <cwctype>
#include <unordered_set>

namespace kelm::gui::wx {

namespace {

// Nothing but the handler itself sends it.
wxDEFINE_EVENT(ActionUpdateEvent, wxCommandEvent);

// The wxACCEL and wxMOD values of these three modifiers agree (1, 2 and 4), so focusKeepsKey can
// compare the result with a key event's modifiers directly: Ctrl+Shift is 6 on both sides.
int keyModifiers(int acceleratorFlags)
{
    return acceleratorFlags & (wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT);
}

// A letter in either case is one key. Named keys are numbers from WXK_START on, some of which
// a locale's case mapping would pair up (F1 and F2 among them): they match only themselves.
bool sameKeyCode(int accelerator, int pressed)
{
    if (accelerator == pressed)
        return true;
    if (accelerator <= 0 || pressed <= 0 || accelerator >= WXK_START || pressed >= WXK_START)
        return false;
    // 'o' (111) and 'O' (79) both become 79 and match.
    return std::towupper(static_cast<wint_t>(accelerator)) == std::towupper(static_cast<wint_t>(pressed));
}

template <class T>
void eraseReferencesTo(std::vector<wxWeakRef<T>>& references, const void* object)
{
    // Compares addresses and never follows object, which may therefore be gone already. A dead
    // reference reads as null and stays for purgeDeadReferences.
    std::erase_if(references, [object](const wxWeakRef<T>& ref) { return static_cast<const void*>(ref.get()) == object; });
}

// Each id's first item in the menu, searched as wxMenu::FindItem does: an item before its
// sub-menu, the items in order.
void indexMenu(const wxMenu& menu, std::unordered_map<int, std::pair<wxMenuItem*, int>>& found)
{
    int position = 0;
    for (wxMenuItem* const item : menu.GetMenuItems()) {
        // try_emplace keeps the earlier entry: an id at positions 2 and 5 stays at 2. Entering the
        // item before descending puts it ahead of an equal id in its own sub-menu.
        found.try_emplace(item->GetId(), item, position);
        if (const wxMenu* const subMenu = item->GetSubMenu())
            indexMenu(*subMenu, found);
        // Every item counts, whether or not its id was new, and each sub-menu starts again at 0,
        // because the position is the place in the item's own menu.
        ++position;
    }
}

template <class T>
bool holds(const std::vector<wxWeakRef<T>>& references, const T* object)
{
    return std::any_of(references.begin(), references.end(), [object](const wxWeakRef<T>& ref) { return ref.get() == object; });
}

} // namespace

ActionHandler& ActionHandler::instance()
{
    static ActionHandler handler;
    return handler;
}

ActionHandler::ActionHandler()
{
    // The handler binds to itself because queueUpdate posts the event to this same object.
    Bind(ActionUpdateEvent, &ActionHandler::onUpdateEvent, this);
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::registerAction(Action* action)
{
    m_actions.add(action);
    // Only marks: no event is posted here, so the new action waits for a pass that something else
    // starts.
    m_flags.markRebuild();
}

void ActionHandler::unregisterAction(Action* action)
{
    m_actions.remove(action);
    m_flags.markRebuild();
}

Action* ActionHandler::findAction(int id) const
{
    return m_actions.find(id);
}

void ActionHandler::queueUpdate()
{
    // The event is copied and handled later from the event loop, so the setters of one burst have
    // finished before the pass reads the actions.
    AddPendingEvent(wxCommandEvent(ActionUpdateEvent, 0));
}

void ActionHandler::requestRebuild()
{
    if (m_flags.requestRebuild())
        queueUpdate();
}

void ActionHandler::requestStateUpdate()
{
    if (m_flags.requestStateUpdate())
        queueUpdate();
}

bool ActionHandler::trigger(ActionEventArgs& arguments)
{
    if (arguments.action != nullptr) {
        // Set before the slots run, so that currentId is right inside them. A slot that triggers
        // another action leaves that action's id here.
        m_currentId = arguments.action->id;
        // A slot must clear it to let the event go on; an action without slots therefore counts as
        // handled.
        arguments.handled = true;
        // The action may be unregistered by its slots: it is not touched afterwards.
        triggerAction(*arguments.action, arguments);
    }
    // Read from the arguments, not from the action. Without an action it is whatever the caller
    // set, false by default.
    m_lastHandled = arguments.handled;
    return m_lastHandled;
}

void ActionHandler::resetDispatchState()
{
    m_lastHandled = false;
    m_currentId = -1;
}

void ActionHandler::addHandler(wxWindow* window)
{
    // The list holds a window once per call and so doubles as its count: two calls here need two
    // of removeHandler before the events are unbound.
    if (std::find(m_handlerWindows.begin(), m_handlerWindows.end(), window) == m_handlerWindows.end()) {
        window->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &ActionHandler::onToolDropDown, this);
        window->Bind(wxEVT_MENU, &ActionHandler::onCommand, this);
        window->Bind(wxEVT_CHAR_HOOK, &ActionHandler::onCharHook, this);
        window->Bind(wxEVT_DESTROY, &ActionHandler::onWindowDestroy, this);
        m_handlerWindows.push_back(window);
        // A pass that is already due runs at once instead of waiting for its event.
        update();
        return;
    }
    m_handlerWindows.push_back(window);
}

void ActionHandler::removeHandler(wxWindow* window)
{
    const auto at = std::find(m_handlerWindows.begin(), m_handlerWindows.end(), window);
    if (at != m_handlerWindows.end())
        m_handlerWindows.erase(at);
    // Another entry means that another caller still needs the bindings.
    if (std::find(m_handlerWindows.begin(), m_handlerWindows.end(), window) != m_handlerWindows.end())
        return;
    // Unbind works on the window itself, so it must still be alive here.
    window->Unbind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &ActionHandler::onToolDropDown, this);
    window->Unbind(wxEVT_MENU, &ActionHandler::onCommand, this);
    window->Unbind(wxEVT_CHAR_HOOK, &ActionHandler::onCharHook, this);
    window->Unbind(wxEVT_DESTROY, &ActionHandler::onWindowDestroy, this);
    // Must precede the erase below, since it reads the window's list from m_registrations.
    forgetRegistrations(window);
    m_registrations.erase(window);
    m_acceleratorLists.forget(window);
}

void ActionHandler::onWindowDestroy(wxWindowDestroyEvent& event)
{
    // Skipped first, on every path, so that the window's other destroy handlers still get the
    // event.
    event.Skip();
    // Children's destroy events may pass by: only the added window itself is forgotten.
    auto* const window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window == nullptr || std::find(m_handlerWindows.begin(), m_handlerWindows.end(), window) == m_handlerWindows.end())
        return;
    // Drops all the window's entries, however often it was added. Nothing is unbound, as the
    // window is going away with its bindings.
    std::erase(m_handlerWindows, window);
    // The window may itself be a tool bar that was registered under another window, so its address
    // is taken out of every list.
    for (auto& entry : m_registrations)
        std::erase(entry.second, static_cast<void*>(window));
    forgetRegistrations(window);
    m_registrations.erase(window);
    m_acceleratorLists.forget(window);
}

void ActionHandler::forgetRegistrations(wxWindow* window)
{
    const auto found = m_registrations.find(window);
    if (found == m_registrations.end())
        return;
    // The list does not say which kind an address is, so each is tried against both menus and tool
    // bars.
    for (const void* object : found->second) {
        eraseReferencesTo(m_menus, object);
        eraseReferencesTo(m_toolBars, object);
    }
}

void ActionHandler::bindMenu(wxMenu* menu, wxWindow* window)
{
    // Has to come before the new address is recorded: once a reused address belongs to a live menu
    // again, purging can no longer tell the stale entry under the old window from the new one.
    purgeDeadReferences();
    // A menu that is already bound stays with its first window, even if another one is passed now.
    if (holds(m_menus, menu))
        return;
    m_registrations[window].push_back(menu);
    m_menus.emplace_back(menu);
    m_flags.markRebuild();
}

void ActionHandler::bindToolBar(wxAuiToolBar* toolBar, wxWindow* window)
{
    purgeDeadReferences();
    if (holds(m_toolBars, toolBar))
        return;
    // May run a pass while the tool bar is not yet in m_toolBars; the rebuild marked at the end
    // makes a later pass cover it.
    addHandler(toolBar);
    m_registrations[window].push_back(toolBar);
    m_toolBars.emplace_back(toolBar);
    m_flags.markRebuild();
}

void ActionHandler::unbind(wxAuiToolBar* toolBar)
{
    if (!holds(m_toolBars, toolBar))
        return;
    // Gives back the one count that bindToolBar took. If the tool bar was also added directly, its
    // events stay bound.
    removeHandler(toolBar);
    // The address may remain under the owning window until the next purge, which keeps only what
    // the two reference lists still hold.
    eraseReferencesTo(m_toolBars, toolBar);
    m_flags.markRebuild();
}

void ActionHandler::forgetMenu(wxMenu* menu)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (wxMenu* const subMenu = item->GetSubMenu())
            forgetMenu(subMenu);
    }
    // Only the references go; the menu and its items are left as they are.
    eraseReferencesTo(m_menus, menu);
    m_flags.markRebuild();
}

void ActionHandler::update()
{
    runPass(m_flags.updatePass());
}

void ActionHandler::flushStates()
{
    runPass(m_flags.flushPass());
}

void ActionHandler::runPass(ActionPass pass)
{
    switch (pass) {
    case ActionPass::Full:
        fullPass();
        break;
    case ActionPass::State:
        statePass();
        break;
    case ActionPass::None:
        break;
    }
}

void ActionHandler::onUpdateEvent(wxCommandEvent& /*event*/)
{
    // A direct call of update may have done the work before this event arrives; with nothing due,
    // no pass runs.
    update();
}

std::vector<wxAcceleratorEntry> ActionHandler::acceleratorList(wxWindow* window) const
{
    return m_acceleratorLists.list(window);
}

void ActionHandler::fullPass()
{
    ++m_counts.fullPasses;
    wxWindow* const top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    wxMenuBar* frozenBar = nullptr;
    if (auto* const frame = dynamic_cast<wxFrame*>(top)) {
        wxMenuBar* const bar = frame->GetMenuBar();
        // frozenBar is set only for a bar frozen here, so the Thaw at the end pairs with this
        // Freeze and leaves a freeze made elsewhere alone.
        if (bar != nullptr && !bar->IsFrozen()) {
            bar->Freeze();
            frozenBar = bar;
        }
    }
    {
        // The inner block ends the lock before the menu bar is thawed.
        const WindowUpdateLock lock(top);
        m_flags.beginPass(ActionPass::Full);
        // refreshAction finds items and tools only through the index, so it must be complete
        // before the loop.
        buildIndex();
        m_acceleratorLists.begin();

        // By index: an action unregistered meanwhile only shortens the list.
        const std::vector<Action*>& actions = m_actions.items();
        for (std::size_t i = 0; i < actions.size(); ++i) {
            Action* const action = actions[i];
            refreshAction(action);
            // Collected from every action, changed or not, because the lists are built anew in
            // each full pass. A disabled action is entered too; onCommand hands its key on.
            if (action->window != nullptr && action->accelerator.GetKeyCode() != 0) {
                m_acceleratorLists.add(action->window, wxAcceleratorEntry(action->accelerator.GetFlags(),
                                                                          action->accelerator.GetKeyCode(), action->id));
            }
        }

        m_counts.tablesSet += m_acceleratorLists.finish([](wxWindow* window, const std::vector<wxAcceleratorEntry>& list) {
            window->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(list.size()), list.data()));
        });
        // The index holds plain pointers to items and tools and is dropped as soon as the last
        // action is done.
        clearIndex();
        // Once for all actions, since new labels or icons can change the size of tools and Realize
        // lays out the whole bar.
        realizeToolBars();
    }
    if (frozenBar != nullptr)
        frozenBar->Thaw();
}

void ActionHandler::statePass()
{
    ++m_counts.statePasses;
    // No accelerators are collected and no bar is realized here: being enabled changes neither a
    // key nor a tool's size.
    const WindowUpdateLock lock(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    m_flags.beginPass(ActionPass::State);
    buildIndex();
    const std::vector<Action*>& actions = m_actions.items();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Action* const action = actions[i];
        const ActionRefreshStep step = actionRefreshStep(action->flags, ActionPass::State);
        // Stored before applyState, which reads Enabled from the action's flags.
        action->flags = step.flags;
        if (step.refresh == ActionRefresh::State)
            applyState(action);
    }
    clearIndex();
}

void ActionHandler::buildIndex()
{
    clearIndex();
    // Nothing the pass runs destroys a menu or a tool bar: the index stays valid to its end.
    purgeDeadReferences();
    std::unordered_map<int, std::pair<wxMenuItem*, int>> found;
    for (const wxWeakRef<wxMenu>& menu : m_menus) {
        // Emptied per menu, so an id used twice in one menu gives one slot, and an id used in two
        // menus gives two.
        found.clear();
        indexMenu(*menu, found);
        for (const auto& [id, slot] : found)
            m_menuIndex[id].push_back({slot.first, slot.second});
    }
    for (const wxWeakRef<wxAuiToolBar>& toolBar : m_toolBars) {
        const int count = static_cast<int>(toolBar->GetToolCount());
        for (int i = 0; i < count; ++i) {
            wxAuiToolBarItem* const item = toolBar->FindToolByIndex(i);
            std::vector<ToolSlot>& slots = m_toolIndex[item->GetId()];
            // A bar's tools are visited in one run, so looking at the last slot is enough. An id
            // on tools 1 and 4 of one bar and tool 0 of the next gives two slots: tool 1 and tool
            // 0.
            if (slots.empty() || slots.back().toolBar != toolBar.get())
                slots.push_back({toolBar.get(), item});
        }
    }
}

void ActionHandler::clearIndex()
{
    m_menuIndex.clear();
    m_toolIndex.clear();
}

void ActionHandler::refreshAction(Action* action)
{
    const ActionRefreshStep step = actionRefreshStep(action->flags, ActionPass::Full);
    action->flags = step.flags;
    switch (step.refresh) {
    case ActionRefresh::Content:
        applyToMenus(action);
        applyToToolBars(action);
        break;
    case ActionRefresh::State:
        applyState(action);
        break;
    case ActionRefresh::None:
        break;
    }
}

void ActionHandler::applyToMenus(Action* action)
{
    const auto found = m_menuIndex.find(action->id);
    if (found == m_menuIndex.end())
        return;
    for (const MenuSlot& slot : found->second) {
        // A plain wxMenuItem with the action's id is passed over here, although applyState does
        // enable or disable it.
        if (auto* const item = dynamic_cast<MenuItem*>(slot.item)) {
            applyActionToMenuItem(*action, *item, slot.position);
            ++m_counts.menuItemsApplied;
        }
    }
}

void ActionHandler::applyToToolBars(Action* action)
{
    const auto found = m_toolIndex.find(action->id);
    if (found == m_toolIndex.end())
        return;
    for (const ToolSlot& slot : found->second)
        actionToolBarItem(*action, *slot.item, *slot.toolBar);
}

void ActionHandler::applyState(Action* action)
{
    const bool enabled = (action->flags & Action::Enabled) != 0;
    if (const auto found = m_menuIndex.find(action->id); found != m_menuIndex.end()) {
        for (const MenuSlot& slot : found->second)
            slot.item->Enable(enabled);
    }
    if (const auto found = m_toolIndex.find(action->id); found != m_toolIndex.end()) {
        // What EnableTool does, without its search for the tool.
        for (const ToolSlot& slot : found->second) {
            const int state = slot.item->GetState();
            // Only the disabled bit changes. A checked tool goes from 32 to 40 when disabled and
            // back to 32 when enabled.
            slot.item->SetState(enabled ? (state & ~wxAUI_BUTTON_STATE_DISABLED) : (state | wxAUI_BUTTON_STATE_DISABLED));
        }
    }
    // SetState does not repaint. The references are followed without a null check, which relies on
    // the purge in buildIndex, so this may run only within a pass.
    for (const wxWeakRef<wxAuiToolBar>& toolBar : m_toolBars)
        toolBar->Refresh(true);
}

void ActionHandler::realizeToolBars()
{
    purgeDeadReferences();
    for (const wxWeakRef<wxAuiToolBar>& toolBar : m_toolBars)
        toolBar->Realize();
}

void ActionHandler::purgeDeadReferences()
{
    std::erase_if(m_menus, [](const wxWeakRef<wxMenu>& ref) { return ref.get() == nullptr; });
    std::erase_if(m_toolBars, [](const wxWeakRef<wxAuiToolBar>& ref) { return ref.get() == nullptr; });
    // A dead menu's or tool bar's address may come back as a new one: forgetting the window
    // that registered the dead one must not forget the new one.
    std::unordered_set<const void*> live;
    for (const wxWeakRef<wxMenu>& menu : m_menus)
        live.insert(menu.get());
    for (const wxWeakRef<wxAuiToolBar>& toolBar : m_toolBars)
        live.insert(toolBar.get());
    // A window's entry stays even when its list becomes empty; removeHandler or onWindowDestroy
    // takes it away.
    for (auto& entry : m_registrations)
        std::erase_if(entry.second, [&live](const void* object) { return !live.contains(object); });
}

void ActionHandler::onCharHook(wxKeyEvent& event)
{
    resetDispatchState();
    // A copy, because the commands that look at the key come after this event has been handled.
    m_dispatchedKey.emplace(event);
    // The key is being dispatched until the events of this press are done.
    const unsigned serial = ++m_keySerial;
    // The hook event travels up through parent windows and can arrive here several times for one
    // press. If calls 1 and 2 are both waiting, call 1 finds the serial at 2 and leaves the key;
    // call 2 clears it.
    CallAfter([this, serial] {
        if (serial == m_keySerial)
            m_dispatchedKey.reset();
    });
    // Without Skip the press would end here and produce neither a command nor a character.
    event.Skip();
}

bool ActionHandler::focusKeepsKey(const Action& action) const
{
    // Without a recorded key the command came from a click, and the focused window has no say.
    if (!m_dispatchedKey)
        return false;
    const wxKeyEvent& key = *m_dispatchedKey;
    // The modifiers must match exactly: Ctrl+Shift+S (6) is not the key of an action on Ctrl+S
    // (2).
    if (keyModifiers(action.accelerator.GetFlags()) != (key.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT)))
        return false;
    if (!sameKeyCode(action.accelerator.GetKeyCode(), key.GetKeyCode()))
        return false;
    // With no focused window the cast yields null, and the key is not kept.
    const auto* const kept = dynamic_cast<const KeptKeys*>(wxWindow::FindFocus());
    return kept != nullptr && kept->keepsKey(key);
}

bool ActionHandler::leavesKeyCommand(int id) const
{
    if (!m_dispatchedKey)
        return false;
    const Action* const action = findAction(id);
    // For a disabled action the recorded key is not compared with its accelerator; for an enabled
    // one focusKeepsKey does that.
    return action != nullptr && ((action->flags & Action::Enabled) == 0 || focusKeepsKey(*action));
}

void ActionHandler::onToolDropDown(wxAuiToolBarEvent& event)
{
    Action* const action = findAction(event.GetId());
    if (action == nullptr) {
        event.Skip();
        return;
    }
    m_currentId = event.GetId();
    ActionEventArgs arguments(action, &event);
    arguments.kind = event.IsDropDownClicked() ? 2 : 0;
    // Skipped only when a slot cleared handled; otherwise the drop-down event ends here.
    if (!trigger(arguments))
        event.Skip();
}

void ActionHandler::onCommand(wxCommandEvent& event)
{
    Action* const action = findAction(event.GetId());
    if (action == nullptr) {
        event.Skip();
        return;
    }
    // GTK's accelerator tables know nothing of enabled states, and a key the focused control
    // keeps must reach it: both are handed on unprocessed, before a drop-down action's command
    // is consumed, as the menus do.
    if ((action->flags & Action::Enabled) == 0 || focusKeepsKey(*action)) {
        event.Skip();
        return;
    }
    // Returning without Skip consumes the command; such an action fires from onToolDropDown
    // instead.
    if ((action->flags & Action::DropDown) != 0)
        return;
    m_currentId = event.GetId();
    ActionEventArgs arguments(action, &event);
    if (!trigger(arguments))
        event.Skip();
}

// This and the functions below go through instance(), so the first call to one of them may also
// create the handler.
void update()
{
    ActionHandler::instance().update();
}

void flushStates()
{
    ActionHandler::instance().flushStates();
}

void addHandler(wxWindow* window)
{
    ActionHandler::instance().addHandler(window);
}

void removeHandler(wxWindow* window)
{
    ActionHandler::instance().removeHandler(window);
}

void unbind(wxAuiToolBar* toolBar)
{
    ActionHandler::instance().unbind(toolBar);
}

} // namespace kelm::gui::wx
