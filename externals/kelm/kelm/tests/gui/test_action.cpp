/*
 * Drives actions through their setters and compares what the shared ActionHandler then does to
 * flags, menus, frames and accelerator tables. A setter that changes something marks the action
 * dirty and asks the handler for a pass, which runs later from a queued event or at once through
 * update() or flushStates(). A full pass carries labels, icons and accelerators to the widgets, a
 * state pass only enabled and checked states. The handler is one object for all tests, so its
 * counters are compared with a value taken at the start, and live menus and windows are taken out
 * of it before they go.
 */
#include "gui/commands/kelm_gui_wx_action.h"

#include "test_gui_actions.h"
#include "test_gui_app.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

using namespace kelm::gui::wx;
using testgui::ScopedAction;
using testgui::squareIcon;

namespace {

ActionHandler& handler()
{
    return ActionHandler::instance();
}

// Runs what earlier changes queued, so a test starts with both flags clear.
void settle()
{
    // The queue is emptied first, so that no event left by an earlier change can run a pass in the
    // middle of the test that follows.
    testsupport::runPendingEvents();
    handler().update();
}

TEST(Action, InitActionTakesDistinctIdsOutsideTheReservedRange)
{
    // All twenty actions stay alive until the end of the test, so an id that was given back and
    // used again could not pass for a distinct one.
    std::vector<std::unique_ptr<ScopedAction>> actions;
    std::set<int> ids;
    for (int i = 0; i < 20; ++i) {
        actions.push_back(std::make_unique<ScopedAction>());
        const int id = (*actions.back())->id;
        // wxWidgets keeps the ids from wxID_LOWEST to wxID_HIGHEST for stock commands such as
        // wxID_OPEN, so a generated id may lie on either side of that range but not in it.
        EXPECT_TRUE(id < wxID_LOWEST || id > wxID_HIGHEST) << id;
        ids.insert(id);
    }
    // The set drops duplicates, so it reaches 20 only if no two of the ids were equal.
    EXPECT_EQ(ids.size(), 20U);

    ScopedAction fixed(4242);
    EXPECT_EQ(fixed->id, 4242);
    // A new action starts with both dirty flags set, so the first pass applies its content and its
    // state without any setter having been called.
    EXPECT_EQ(fixed->flags, Action::Enabled | Action::ContentDirty | Action::StateDirty);
    // Key code 0 is how an action without an accelerator is told from one that has a key.
    EXPECT_EQ(fixed->accelerator.GetKeyCode(), 0);
    EXPECT_EQ(handler().findAction(4242), fixed.get());
}

TEST(Action, SetupActionTakesTheAcceleratorAfterTheTabWhenItParses)
{
    // Each row gives the label and the accelerator expected afterwards. Alt with X is the preset
    // made in the loop, so a row that expects it says the text after the tab was rejected or that
    // there was none.
    const struct
    {
        const wchar_t* label;
        int flags;
        int keyCode;
    } cases[] = {
        {L"&Copy\tCtrl-C", wxACCEL_CTRL, 'C'},
        {L"&Save\tCtrl+Shift+S", wxACCEL_CTRL | wxACCEL_SHIFT, 'S'},
        // Not parsed: the accelerator set before stays.
        {L"&Copy\tCtrl+NoSuchKey", wxACCEL_ALT, 'X'},
        {L"Broken\t", wxACCEL_ALT, 'X'},
        {L"Trailing&", wxACCEL_ALT, 'X'},
        {L"&&&", wxACCEL_ALT, 'X'},
        // Keys the toolkit parses but cannot write.
        {L"Control\t\x01", wxACCEL_ALT, 'X'},
        {L"Umlaut\tCtrl+\u00d6", wxACCEL_ALT, 'X'},
        {L"Named\tShift+F12", wxACCEL_SHIFT, WXK_F12},
    };
    wxFrame* const window = nullptr;
    for (const auto& c : cases) {
        ScopedAction action;
        // No label in the table asks for Alt+X, so finding it afterwards proves the old
        // accelerator survived, while "&Copy\tCtrl-C" must have replaced it with Ctrl and C.
        setActionAccelerator(*action, wxACCEL_ALT, 'X');
        setupAction(*action, window, c.label, L"help", {});
        EXPECT_EQ(action->accelerator.GetFlags(), c.flags) << c.label;
        EXPECT_EQ(action->accelerator.GetKeyCode(), c.keyCode) << c.label;
        // The entry's command has to be the action's id, since that is the command an accelerator
        // table sends when the key is pressed.
        EXPECT_EQ(action->accelerator.GetCommand(), action->id) << c.label;
        // The default follows whatever accelerator is in force after the call, even when nothing
        // was parsed: for "Broken\t" both end up as Alt+X.
        EXPECT_EQ(action->defaultAccelerator.GetFlags(), action->accelerator.GetFlags()) << c.label;
        EXPECT_EQ(action->defaultAccelerator.GetKeyCode(), action->accelerator.GetKeyCode()) << c.label;
        EXPECT_EQ(action->defaultAccelerator.GetCommand(), action->id) << c.label;
        EXPECT_EQ(action->label, c.label);
        EXPECT_EQ(action->help, L"help");
    }

    // A NUL after the tab, which the toolkit's parser cannot take.
    ScopedAction withNul;
    setActionAccelerator(*withNul, wxACCEL_ALT, 'X');
    // The explicit length 5 counts N, u, l, the tab and the NUL, which makes the NUL a part of the
    // label.
    setupAction(*withNul, window, kelm::String(L"Nul\t\0", 5), L"", {});
    EXPECT_EQ(withNul->accelerator.GetKeyCode(), 'X');
}

TEST(Action, DerivedTexts)
{
    // The plain label ends at the tab, a single & is dropped and a pair becomes one &. "&&&" is
    // therefore a pair giving "&" and a lone & that vanishes, and "\tCtrl+S" leaves nothing.
    const struct
    {
        const wchar_t* label;
        const wchar_t* plain;
    } plainCases[] = {
        {L"&Save && Exit\tCtrl+S", L"Save & Exit"},
        {L"&Open", L"Open"},
        {L"Trailing&", L"Trailing"},
        {L"&&&", L"&"},
        {L"a&&b&c", L"a&bc"},
        {L"\tCtrl+S", L""},
        {L"", L""},
    };
    for (const auto& c : plainCases) {
        ScopedAction action;
        setActionLabel(*action, c.label);
        EXPECT_EQ(actionPlainLabel(*action), c.plain) << c.label;
    }

    ScopedAction open;
    setActionLabel(*open, L"&Open");
    // This read also fills the cached tool label while there is no accelerator, which is what
    // makes the later check for "Open (Ctrl+O)" a test of the cache being dropped.
    EXPECT_EQ(actionToolLabel(*open), L"Open");
    EXPECT_EQ(actionAcceleratorText(*open), L"");
    // The cached tool label follows a later accelerator.
    setActionAccelerator(*open, wxACCEL_CTRL, 'O');
    EXPECT_EQ(actionAcceleratorText(*open), L"Ctrl+O");
    EXPECT_EQ(actionToolLabel(*open), L"Open (Ctrl+O)");
    // With no tip of its own the action falls back to the tool label, accelerator included.
    EXPECT_EQ(actionToolTipText(*open), L"Open (Ctrl+O)");
    // The field is written directly, without setActionTip; the text is still found because a tip
    // that is not empty goes before the tool label.
    open->toolTip = L"Opens a setup";
    EXPECT_EQ(actionToolTipText(*open), L"Opens a setup");
    // And the cached plain label a later label.
    setActionLabel(*open, L"&Close");
    EXPECT_EQ(actionPlainLabel(*open), L"Close");
    EXPECT_EQ(actionToolLabel(*open), L"Close (Ctrl+O)");

    ScopedAction unlabelled;
    setActionAccelerator(*unlabelled, wxACCEL_CTRL, 'U');
    // Without a label there is nothing to put the key behind, so the result is empty and not "
    // (Ctrl+U)".
    EXPECT_EQ(actionToolLabel(*unlabelled), L"");

    // The label was set before and its tool label read; setupAction with the same label then
    // takes its accelerator, which the tool label must show.
    ScopedAction early;
    setActionLabel(*early, L"&Save\tCtrl+S");
    // setActionLabel leaves the accelerator alone, so the text after the tab adds no key here. The
    // read caches "Save", which setupAction has to discard although the label it gets is the same.
    EXPECT_EQ(actionToolLabel(*early), L"Save");
    setupAction(*early, nullptr, L"&Save\tCtrl+S", L"", {});
    EXPECT_EQ(actionToolLabel(*early), L"Save (Ctrl+S)");
    EXPECT_EQ(actionToolTipText(*early), L"Save (Ctrl+S)");
}

TEST(Action, SettersRequestAPassOnlyForAChange)
{
    ScopedAction action;
    setActionLabel(*action, L"&Open");
    setActionHelp(*action, L"Opens");
    setActionTip(*action, L"Tip");
    settle();
    // These are asserted because a request still open from the setup would make every check for
    // "no request" below meaningless.
    ASSERT_FALSE(handler().rebuildRequested());
    ASSERT_FALSE(handler().updatePending());

    setActionLabel(*action, L"&Open");
    setActionHelp(*action, L"Opens");
    setActionTip(*action, L"Tip");
    // A new action is enabled and unchecked, so these two calls, like the three before them, set
    // what is already there.
    setActionEnabled(*action, true);
    setActionChecked(*action, false);
    EXPECT_FALSE(handler().rebuildRequested());
    EXPECT_FALSE(handler().updatePending());
    EXPECT_EQ(action->flags & (Action::ContentDirty | Action::StateDirty), 0U);

    // An icon has no equality test.
    setActionIcon(*action, action->icon);
    EXPECT_TRUE(handler().rebuildRequested());
    EXPECT_TRUE(handler().updatePending());
    EXPECT_NE(action->flags & Action::ContentDirty, 0U);
    settle();

    setActionEnabled(*action, false);
    EXPECT_FALSE(handler().rebuildRequested());
    EXPECT_TRUE(handler().updatePending());
    // Of the three bits only StateDirty may remain: Enabled was just cleared, and ContentDirty
    // must stay clear or a cheap state change would cost a full pass.
    EXPECT_EQ(action->flags & (Action::ContentDirty | Action::StateDirty | Action::Enabled), Action::StateDirty);
    settle();

    // The first call turns the action into a checkable one and is settled away, so a rebuild
    // request after the second call could only come from the repetition.
    setActionCheckable(*action);
    EXPECT_TRUE(isActionCheckable(*action));
    settle();
    setActionCheckable(*action);
    EXPECT_FALSE(handler().rebuildRequested());
}

TEST(Action, CheckingAndTriggeringRunTheSlots)
{
    ScopedAction action;
    std::vector<bool> seen;
    std::vector<bool> flagSeen;
    action->triggered.connect([&](bool checked, ActionEventArgs& arguments) {
        seen.push_back(checked);
        // The flag is read from inside the slot to show that Checked already has its new value
        // when the slots run, and is not changed after them.
        flagSeen.push_back((arguments.action->flags & Action::Checked) != 0);
    });

    setActionChecked(*action, true);
    // The repeated value is no change, so the slot runs once for the two calls.
    setActionChecked(*action, true);
    ASSERT_EQ(seen, std::vector<bool>{true});

    // The action is checked at this point. Triggering a checkable action flips it before the slots
    // run, so they are told false and find the flag cleared.
    setActionCheckable(*action);
    seen.clear();
    flagSeen.clear();
    ActionEventArgs arguments(action.get());
    // The slot does not touch handled, so the true result shows that the handler counts an event
    // as handled unless a slot says otherwise.
    EXPECT_TRUE(handler().trigger(arguments));
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_EQ(flagSeen, std::vector<bool>{false});
    EXPECT_EQ(handler().currentId(), action->id);
    EXPECT_TRUE(handler().lastHandled());

    // A slot may refuse the event.
    action->triggered.connect([](bool, ActionEventArgs& args) { args.handled = false; });
    ActionEventArgs again(action.get());
    EXPECT_FALSE(handler().trigger(again));
    EXPECT_FALSE(handler().lastHandled());
    // Refusing the event does not undo the flip: the action went from unchecked back to checked,
    // which gives false and then true.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));

    // A direct trigger leaves handled as the caller set it; a plain action keeps Checked.
    ScopedAction plain;
    int calls = 0;
    plain->triggered.connect([&](bool checked, ActionEventArgs&) {
        ++calls;
        EXPECT_FALSE(checked);
    });
    ActionEventArgs direct(plain.get());
    // triggerAction goes past the handler, so nothing sets handled beforehand and it keeps the
    // false it was constructed with.
    triggerAction(*plain, direct);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(direct.handled);
    // After the reset, -1 stands for no current action, which sets it apart from the id left by
    // the last trigger.
    handler().resetDispatchState();
    EXPECT_EQ(handler().currentId(), -1);
    EXPECT_FALSE(handler().lastHandled());
}

TEST(ActionHandler, FindsTheActionRegisteredLastOfEqualIds)
{
    // The ids are registered out of order, with 7001 twice, so the handler has to sort them itself
    // and keep the order of registration among equal ones.
    ScopedAction first(7001);
    ScopedAction lower(7000);
    ScopedAction second(7001);
    ScopedAction higher(7002);
    EXPECT_EQ(handler().findAction(7001), second.get());
    EXPECT_EQ(handler().findAction(7000), lower.get());
    EXPECT_EQ(handler().findAction(7002), higher.get());
    // 6999 and 7003 lie just outside both ends of these ids, where a search in a sorted list could
    // easily return a neighbour.
    EXPECT_EQ(handler().findAction(6999), nullptr);
    EXPECT_EQ(handler().findAction(7003), nullptr);
    const auto& all = handler().actions();
    // The comparison is a strict less-than, so the two actions with id 7001 may stand side by side
    // in either order without failing it.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Action* a, const Action* b) { return a->id < b->id; }));

    // Two actions have id 7001, so the handler must remove this very object and not just some
    // action with its id; the older one then becomes visible again.
    destroyAction(*second);
    EXPECT_EQ(handler().findAction(7001), first.get());
    // Registers the action again, so that its ScopedAction goes out of scope in the same condition
    // as the others.
    initAction(*second, 7001);
}

TEST(ActionHandler, PassesAreCoalescedAndStateChangesTakeTheStatePass)
{
    // A menu no window shows: the passes run without a top window to lock.
    ASSERT_EQ(wxTheApp->GetTopWindow(), nullptr);
    ScopedAction action;
    setActionLabel(*action, L"First");
    MenuPopup menu;
    appendActionToMenu(*action, menu);
    // appendActionToMenu only adds the item; it is this call that makes the menu known to the
    // handler, so that later passes reach it.
    handler().bindMenu(&menu, nullptr);
    settle();
    // The counters run on from one test to the next, so only differences from this copy mean
    // anything.
    const ActionHandler::PassCounts before = handler().passCounts();

    // Each of the ten labels differs from the one before, so each call is a real change and asks
    // for a pass. They must still share one, which applies the item once with the last text.
    for (int i = 0; i < 10; ++i)
        setActionLabel(*action, wxString::Format(L"Label %d", i));
    testsupport::runPendingEvents();
    EXPECT_EQ(handler().passCounts().fullPasses, before.fullPasses + 1);
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses);
    EXPECT_EQ(handler().passCounts().menuItemsApplied, before.menuItemsApplied + 1);
    EXPECT_EQ(menu.FindItem(action->id)->GetItemLabel(), L"Label 9");

    setActionEnabled(*action, false);
    testsupport::runPendingEvents();
    EXPECT_EQ(handler().passCounts().fullPasses, before.fullPasses + 1);
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses + 1);
    // The state pass sets the enabled state on the existing item: it neither applies the item anew
    // nor sets an accelerator table.
    EXPECT_EQ(handler().passCounts().menuItemsApplied, before.menuItemsApplied + 1);
    EXPECT_EQ(handler().passCounts().tablesSet, before.tablesSet);
    EXPECT_FALSE(menu.FindItem(action->id)->IsEnabled());

    // A state change queues one event and a later label change a second: the first runs the
    // full pass, the second finds nothing to do.
    setActionEnabled(*action, true);
    setActionLabel(*action, L"Last");
    testsupport::runPendingEvents();
    EXPECT_EQ(handler().passCounts().fullPasses, before.fullPasses + 2);
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses + 1);
    EXPECT_TRUE(menu.FindItem(action->id)->IsEnabled());
    EXPECT_FALSE(handler().updatePending());

    // flushStates runs a pending state pass at once.
    setActionEnabled(*action, false);
    flushStates();
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses + 2);
    EXPECT_FALSE(menu.FindItem(action->id)->IsEnabled());
    // The handler outlives this local menu, so the menu is taken out of it while it still exists.
    handler().forgetMenu(&menu);
}

TEST(ActionHandler, AStateFlushLeavesTheDueRebuildToTheQueuedEvent)
{
    ScopedAction action;
    setActionLabel(*action, L"Old");
    MenuPopup menu;
    appendActionToMenu(*action, menu);
    handler().bindMenu(&menu, nullptr);
    settle();
    const ActionHandler::PassCounts before = handler().passCounts();

    // Both kinds of change are open when the flush comes, so the flush has to pick out the state
    // and leave the content marked as due.
    setActionLabel(*action, L"New");
    setActionEnabled(*action, false);
    flushStates();
    // Only the enabled state so far: the label waits for the full pass.
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses + 1);
    EXPECT_EQ(handler().passCounts().fullPasses, before.fullPasses);
    EXPECT_FALSE(menu.FindItem(action->id)->IsEnabled());
    EXPECT_EQ(menu.FindItem(action->id)->GetItemLabel(), L"Old");
    // The two requests are separate: the flush has answered the pending update, but the rebuild
    // stays on record for the queued event to find.
    EXPECT_TRUE(handler().rebuildRequested());
    EXPECT_FALSE(handler().updatePending());
    // A second flush has nothing pending.
    flushStates();
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses + 1);

    // The event queued by the label change still runs the full pass, once.
    testsupport::runPendingEvents();
    EXPECT_EQ(handler().passCounts().fullPasses, before.fullPasses + 1);
    // The state went out with the flush, so the event adds a full pass and no second state pass.
    EXPECT_EQ(handler().passCounts().statePasses, before.statePasses + 1);
    EXPECT_EQ(menu.FindItem(action->id)->GetItemLabel(), L"New");
    EXPECT_FALSE(menu.FindItem(action->id)->IsEnabled());
    EXPECT_FALSE(handler().rebuildRequested());
    EXPECT_EQ(action->flags & (Action::ContentDirty | Action::StateDirty), 0U);
    handler().forgetMenu(&menu);
}

// Counts the real freezes and thaws (the outermost of nested ones).
template <class Window>
class FreezeCounting : public Window
{
public:
    using Window::Window;
    int freezes = 0;
    int thaws = 0;

protected:
    void DoFreeze() override
    {
        ++freezes;
        // The base class still does the work, so IsFrozen() and the drawing behave as they would
        // without the counting.
        Window::DoFreeze();
    }
    void DoThaw() override
    {
        ++thaws;
        Window::DoThaw();
    }
};

TEST(ActionHandler, TheFullPassFreezesTheTopFramesMenuBarUnlessFrozenAndBothPassesLockTheTopWindow)
{
    auto* const frameWindow = new FreezeCounting<wxFrame>(nullptr, wxID_ANY, L"top");
    testgui::Owned<FreezeCounting<wxFrame>> frame(frameWindow);
    auto* const bar = new FreezeCounting<MenuBar>();
    MenuPopup* const menu = new MenuPopup();
    // From here the menu bar owns the menu, and after SetMenuBar the frame owns the bar, so
    // neither is deleted by the test.
    bar->Append(menu, L"&File");
    frame->SetMenuBar(bar);
    // The passes look for the window to lock through the application object, so the frame must be
    // made the top window.
    wxTheApp->SetTopWindow(frame.get());
    // Declared after the frame, so it is destroyed before it and the application does not keep a
    // pointer to the frame. Another test asserts that there is no top window.
    struct ResetTop
    {
        ~ResetTop() { wxTheApp->SetTopWindow(nullptr); }
    } resetTop;

    ScopedAction action;
    setupAction(*action, frame.get(), L"&Open", L"", {});
    appendBoundActionToMenu(*action, *menu);
    settle();
    // The order is frame freezes, frame thaws, bar freezes, bar thaws; the expected vectors below
    // are read the same way.
    const auto counts = [&] { return std::vector<int>{frame->freezes, frame->thaws, bar->freezes, bar->thaws}; };
    // Setting up and settling may already have frozen things, so the checks subtract this starting
    // point.
    const std::vector<int> start = counts();
    const auto since = [&] {
        std::vector<int> now = counts();
        for (std::size_t i = 0; i < now.size(); ++i)
            now[i] -= start[i];
        return now;
    };

    setActionLabel(*action, L"&Close");
    testsupport::runPendingEvents();
    EXPECT_EQ(since(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(menu->FindItem(action->id)->GetItemLabelText(), L"Close");

    // The state pass locks the top window only.
    setActionEnabled(*action, false);
    testsupport::runPendingEvents();
    // The bar stays at 1 although the frame was frozen again, so locking the frame does not reach
    // the bar. That is why the full pass has to freeze the bar by itself.
    EXPECT_EQ(since(), (std::vector<int>{2, 2, 1, 1}));

    // A menu bar frozen by someone else stays frozen: the pass neither freezes nor thaws it.
    bar->Freeze();
    setActionLabel(*action, L"&Quit");
    testsupport::runPendingEvents();
    EXPECT_TRUE(bar->IsFrozen());
    bar->Thaw();
    EXPECT_FALSE(bar->IsFrozen());
    EXPECT_FALSE(frame->IsFrozen());
    // The pass takes the frame from 2 to 3. The bar's step from 1 to 2 comes from the test's own
    // Freeze and Thaw and not from the pass.
    EXPECT_EQ(since(), (std::vector<int>{3, 3, 2, 2}));
    handler().forgetMenu(menu);
}

TEST(ActionHandler, FullPassReachesSubMenusAndEveryRegisteredMenuKeepingPositions)
{
    ScopedAction before;
    ScopedAction action;
    ScopedAction after;
    setActionLabel(*before, L"Before");
    setActionLabel(*after, L"After");
    setActionLabel(*action, L"&Toggle");
    setActionAccelerator(*action, wxACCEL_CTRL, 'T');
    MenuPopup top;
    MenuPopup other;
    appendActionToMenu(*before, top);
    MenuPopup* const sub = top.appendSubMenu(L"Sub", {});
    appendActionToMenu(*before, *sub);
    appendActionToMenu(*action, *sub);
    appendActionToMenu(*after, *sub);
    appendActionToMenu(*action, other);
    appendActionToMenu(*after, other);
    // Only the outer menu is registered, so the item in the sub-menu can be reached only by
    // walking down from it.
    handler().bindMenu(&top, nullptr);
    handler().bindMenu(&other, nullptr);
    settle();

    const auto itemAt = [](wxMenu& menu, std::size_t position) {
        return menu.GetMenuItems().Item(position)->GetData();
    };
    // The item pointers are kept to show that a change, even one to a check item, alters the
    // existing item and does not put a new one in its place.
    const wxMenuItem* const inSub = sub->FindItem(action->id);
    const wxMenuItem* const inOther = other.FindItem(action->id);
    // Each change re-applies the item in the sub-menu and in the second menu, in place.
    const struct
    {
        bool checkable;
        bool icon;
        const wchar_t* label;
    } steps[] = {
        {false, true, L"With icon"},
        {true, false, L"Checkable"},
        {true, false, L"Checkable again"},
    };
    for (const auto& step : steps) {
        if (step.icon)
            setActionIcon(*action, squareIcon(*wxRED));
        if (step.checkable) {
            setActionCheckable(*action);
            setActionChecked(*action, true);
        }
        setActionLabel(*action, step.label);
        settle();
        for (wxMenu* menu : {static_cast<wxMenu*>(sub), static_cast<wxMenu*>(&other)}) {
            // The action stands between two others in the sub-menu, at position 1, and first in
            // the second menu, at position 0.
            const std::size_t position = menu == sub ? 1 : 0;
            wxMenuItem* const item = itemAt(*menu, position);
            EXPECT_EQ(item, menu == sub ? inSub : inOther) << step.label;
            EXPECT_EQ(item->GetId(), action->id) << step.label;
            EXPECT_EQ(item->GetItemLabelText(), step.label) << step.label;
            // GetAccel() returns a new entry that belongs to the caller, or null when the item has
            // no accelerator.
            const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
            EXPECT_EQ(accelerator != nullptr ? accelerator->GetKeyCode() : 0, 'T') << step.label;
            EXPECT_EQ(item->IsCheckable(), step.checkable) << step.label;
            if (step.checkable)
                EXPECT_TRUE(item->IsChecked()) << step.label;
            else
                EXPECT_EQ(item->GetBitmapBundle().IsOk(), step.icon) << step.label;
        }
        // The neighbours are checked too, since an item moved or inserted during the pass would
        // shift them.
        EXPECT_EQ(itemAt(*sub, 2)->GetId(), after->id);
        EXPECT_EQ(itemAt(other, 1)->GetId(), after->id);
    }
    handler().forgetMenu(&top);
    handler().forgetMenu(&other);
}

TEST(ActionHandler, RemovingAWindowSparesAMenuAtTheAddressOfItsDeadOne)
{
    testgui::Owned<wxFrame> first(new wxFrame(nullptr, wxID_ANY, L"first"));
    testgui::Owned<wxFrame> second(new wxFrame(nullptr, wxID_ANY, L"second"));
    addHandler(first.get());
    addHandler(second.get());
    ScopedAction ofFirst;
    ScopedAction ofSecond;
    setupAction(*ofFirst, first.get(), L"First", L"", {});
    setupAction(*ofSecond, second.get(), L"Old", L"", {});

    // Both menus in one place, so the second takes the dead one's address.
    alignas(MenuPopup) std::byte storage[sizeof(MenuPopup)];
    auto* const dead = new (storage) MenuPopup();
    // Appending through ofFirst ties this menu to the first frame, and the handler notes it under
    // its address.
    appendBoundActionToMenu(*ofFirst, *dead);
    settle();
    // Destroyed without forgetMenu, so the handler gets no call from the test telling it that the
    // address is free again.
    dead->~MenuPopup();
    auto* const menu = new (storage) MenuPopup();
    appendBoundActionToMenu(*ofSecond, *menu);
    settle();

    // Whatever is still kept for the first frame goes here. Were the dead menu matched by address
    // alone, the live one would go with it and its item would keep the label "Old".
    removeHandler(first.get());
    setActionLabel(*ofSecond, L"New");
    settle();
    EXPECT_EQ(menu->FindItem(ofSecond->id)->GetItemLabelText(), L"New");
    handler().forgetMenu(menu);
    // An object built by placement new needs its destructor called by hand, and only after the
    // handler has forgotten it.
    menu->~MenuPopup();
    removeHandler(second.get());
}

TEST(ActionHandler, BuildsEachWindowsAcceleratorTable)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"keys"));
    // The higher id is registered first, so the expected order 7101, 7102 must come from the ids
    // and not from the order of creation.
    ScopedAction high(7102);
    ScopedAction low(7101);
    ScopedAction other(7103);
    setupAction(*high, frame.get(), L"&Save\tCtrl+S", L"", {});
    setupAction(*low, frame.get(), L"Save &all\tCtrl+S", L"", {});
    // An action without a window belongs to no table, so its Ctrl+W must not turn up in either
    // list.
    setupAction(*other, nullptr, L"No window\tCtrl+W", L"", {});
    // Another window's action on the same key, with the lowest id of all.
    testgui::Owned<wxFrame> second(new wxFrame(nullptr, wxID_ANY, L"other keys"));
    // If entries were not sorted by window, 7100 would come first in the other frame's table and
    // take its Ctrl+S.
    ScopedAction ofSecond(7100);
    setupAction(*ofSecond, second.get(), L"Save here\tCtrl+S", L"", {});
    settle();

    const std::vector<wxAcceleratorEntry> secondList = handler().acceleratorList(second.get());
    ASSERT_EQ(secondList.size(), 1U);
    EXPECT_EQ(secondList[0].GetCommand(), 7100);
    const std::vector<wxAcceleratorEntry> list = handler().acceleratorList(frame.get());
    // Both entries for Ctrl+S are kept although only one can answer the key; the second takes over
    // once the first changes its key.
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].GetCommand(), 7101);
    EXPECT_EQ(list[1].GetCommand(), 7102);
    for (const wxAcceleratorEntry& entry : list) {
        EXPECT_EQ(entry.GetFlags(), wxACCEL_CTRL);
        EXPECT_EQ(entry.GetKeyCode(), 'S');
    }
    ASSERT_TRUE(frame->GetAcceleratorTable()->IsOk());
    // The command the window's own table gives a key press.
    const auto commandFor = [&frame](int keyCode, bool shift) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = keyCode;
        key.m_controlDown = true;
        key.m_shiftDown = shift;
        return frame->GetAcceleratorTable()->GetCommand(key);
    };
    // The table returns the first entry that matches, so of two equal keys the action with the
    // lower id wins.
    EXPECT_EQ(commandFor('S', false), 7101);
    wxKeyEvent controlS(wxEVT_KEY_DOWN);
    controlS.m_keyCode = 'S';
    controlS.m_controlDown = true;
    EXPECT_EQ(second->GetAcceleratorTable()->GetCommand(controlS), 7100);

    // A changed key reaches the table at the next pass.
    setActionAccelerator(*low, wxACCEL_CTRL | wxACCEL_SHIFT, 'S');
    settle();
    // Action 7101 now needs Shift as well, so plain Ctrl+S falls to 7102, which was hidden behind
    // it.
    EXPECT_EQ(commandFor('S', false), 7102);
    EXPECT_EQ(commandFor('S', true), 7101);

    // The last accelerator gone: the window keeps the table it had.
    const int tablesBefore = handler().passCounts().tablesSet;
    // Flags 0 and key code 0 take the accelerator away.
    setActionAccelerator(*high, 0, 0);
    setActionAccelerator(*low, 0, 0);
    settle();
    EXPECT_TRUE(handler().acceleratorList(frame.get()).empty());
    // Only the other window, which still has its entry, got a table.
    EXPECT_EQ(handler().passCounts().tablesSet, tablesBefore + 1);
    ASSERT_TRUE(frame->GetAcceleratorTable()->IsOk());
    // The keys still answer as in the old table, because an empty list does not replace it. Until
    // a new accelerator comes, the handler's list and the window's table may differ.
    EXPECT_EQ(commandFor('S', false), 7102);
    EXPECT_EQ(commandFor('S', true), 7101);

    // A new accelerator later gives the window a new table again.
    setActionAccelerator(*high, wxACCEL_CTRL, 'H');
    settle();
    EXPECT_EQ(commandFor('H', false), 7102);
    // The new table replaces the old one as a whole, so the key left over from before now gives
    // -1, meaning no command.
    EXPECT_EQ(commandFor('S', true), -1);
}

TEST(ActionHandler, AWindowAddedTwiceNeedsTwoRemovalsAndIsBoundOnce)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"handlers"));
    ScopedAction action;
    setupAction(*action, frame.get(), L"Go", L"", {});
    int calls = 0;
    // Unhandled, so a second binding would fire the action again.
    action->triggered.connect([&](bool, ActionEventArgs& arguments) {
        ++calls;
        arguments.handled = false;
    });
    // Tells whether the frame processed the command. The slot refuses each one, so the result
    // stays false and only the number of calls shows whether the binding exists.
    const auto send = [&] {
        wxCommandEvent command(wxEVT_MENU, action->id);
        command.SetEventObject(frame.get());
        return frame->ProcessWindowEvent(command);
    };

    addHandler(frame.get());
    addHandler(frame.get());
    // Two additions and one command give one call. With two bindings the refused event would have
    // gone on to the second, for a count of 2.
    EXPECT_FALSE(send());
    EXPECT_EQ(calls, 1);
    removeHandler(frame.get());
    EXPECT_FALSE(send());
    // One removal only balances one of the two additions, so the command still arrives. The next
    // removal ends the binding and the count stays at 2.
    EXPECT_EQ(calls, 2);
    removeHandler(frame.get());
    EXPECT_FALSE(send());
    EXPECT_EQ(calls, 2);
    // A window without an entry is still unbound without harm.
    removeHandler(frame.get());
}

} // namespace
