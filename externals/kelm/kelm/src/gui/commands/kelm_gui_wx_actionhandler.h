// The one process-wide tie between actions and the windows that show them: it turns menu,
// accelerator and tool commands into action triggers, builds each window's accelerator table
// from its actions, and carries every change of an action to its items and tools in one
// deferred pass per burst of changes. GUI thread only.
#pragma once

#include "gui/commands/kelm_gui_acceleratorlists.h"
#include "gui/commands/kelm_gui_actionflags.h"
#include "gui/commands/kelm_gui_actionlist.h"

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class wxWindow;

namespace kelm::gui::wx {

struct Action;
struct ActionEventArgs;

class ActionHandler : public wxEvtHandler
{
public:
    // What the passes did, for tests.
    struct PassCounts
    {
        int fullPasses = 0;
        int statePasses = 0;
        int menuItemsApplied = 0;
        int tablesSet = 0;
    };

    // Made on first use, thread-safely; lives to the end of the program.
    static ActionHandler& instance();

    ActionHandler(const ActionHandler&) = delete;
    ActionHandler& operator=(const ActionHandler&) = delete;
    ~ActionHandler() override;

    // Before any action of an equal id, so the newest of equal ids is found.
    void registerAction(Action* action);
    void unregisterAction(Action* action);
    Action* findAction(int id) const;

    void requestRebuild();
    void requestStateUpdate();
    // Fires through triggerAction with handled prepared as true; returns and keeps the result.
    bool trigger(ActionEventArgs& arguments);
    void resetDispatchState();

    // Counts every call; binds the window's handlers on the first.
    void addHandler(wxWindow* window);
    // Unbinds and forgets the window's menus and tool bars once its last entry is gone.
    void removeHandler(wxWindow* window);
    void forgetRegistrations(wxWindow* window);
    void bindMenu(wxMenu* menu, wxWindow* window);
    void bindToolBar(wxAuiToolBar* toolBar, wxWindow* window);
    void unbind(wxAuiToolBar* toolBar);
    // Sub-menus first; before a menu's items are rebuilt.
    void forgetMenu(wxMenu* menu);

    // The full pass when a rebuild is due, else the state pass when an update is pending.
    void update();
    void flushStates();

    int currentId() const noexcept { return m_currentId; }
    bool lastHandled() const noexcept { return m_lastHandled; }
    bool rebuildRequested() const noexcept { return m_flags.rebuildRequested(); }
    bool updatePending() const noexcept { return m_flags.updatePending(); }
    const std::vector<Action*>& actions() const noexcept { return m_actions.items(); }
    // The entries the last full pass collected for the window; empty when none.
    std::vector<wxAcceleratorEntry> acceleratorList(wxWindow* window) const;
    const PassCounts& passCounts() const noexcept { return m_counts; }

    // True while a key is being dispatched whose command names an action that is disabled or
    // whose key the focused window keeps: every handler of the command leaves it unprocessed,
    // so that GTK hands the key on to the focused window.
    bool leavesKeyCommand(int id) const;

    void onToolDropDown(wxAuiToolBarEvent& event);
    void onCommand(wxCommandEvent& event);

private:
    ActionHandler();

    void runPass(ActionPass pass);
    void fullPass();
    void statePass();
    void refreshAction(Action* action);
    // Enables or disables the action's items and tools; the caller settles its dirty bit.
    void applyState(Action* action);
    void applyToMenus(Action* action);
    void applyToToolBars(Action* action);
    void realizeToolBars();
    void purgeDeadReferences();
    // Where each id's items and tools are, found once per pass: looking each action up in
    // every menu and tool bar would make a pass grow with the square of the item count.
    void buildIndex();
    void clearIndex();
    void queueUpdate();
    void onCharHook(wxKeyEvent& event);
    // A window destroyed while added leaves nothing behind that a later window at its address
    // would be taken for.
    void onWindowDestroy(wxWindowDestroyEvent& event);
    void onUpdateEvent(wxCommandEvent& event);
    // Whether the command is the key being dispatched and the focused window keeps it.
    bool focusKeepsKey(const Action& action) const;

    std::vector<wxWindow*> m_handlerWindows;
    SortedActionList<Action> m_actions;
    std::vector<wxWeakRef<wxMenu>> m_menus;
    std::vector<wxWeakRef<wxAuiToolBar>> m_toolBars;
    struct MenuSlot
    {
        wxMenuItem* item;
        int position;   // in the item's own menu
    };
    struct ToolSlot
    {
        wxAuiToolBar* toolBar;
        wxAuiToolBarItem* item;
    };
    // Per id, the first item of each registered menu (sub-menus included) and the first tool
    // of each tool bar, in registration order; valid during a pass only.
    std::unordered_map<int, std::vector<MenuSlot>> m_menuIndex;
    std::unordered_map<int, std::vector<ToolSlot>> m_toolIndex;
    ActionPassFlags m_flags;
    int m_currentId = -1;
    bool m_lastHandled = false;
    AcceleratorLists<wxWindow> m_acceleratorLists;
    std::map<wxWindow*, std::vector<void*>> m_registrations;
    std::optional<wxKeyEvent> m_dispatchedKey;
    unsigned m_keySerial = 0;
    PassCounts m_counts;
};

void update();
void flushStates();
void addHandler(wxWindow* window);
void removeHandler(wxWindow* window);
void unbind(wxAuiToolBar* toolBar);

} // namespace kelm::gui::wx
