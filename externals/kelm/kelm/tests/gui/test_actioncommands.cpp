// Commands, tool presses and keys reaching actions through the handler, and actions shown in
// AUI tool bars and menus.
#include "gui/commands/kelm_gui_wx_actionhandler.h"

#include "test_gui_actions.h"
#include "test_gui_app.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;
using testgui::ScopedAction;
using testgui::squareIcon;

namespace {

// Brings menus, tool bars and accelerator tables up to date with the changes made so far. The
// tests call it before they look at a widget or send an event to it.
void settle()
{
    testsupport::runPendingEvents();
    ActionHandler::instance().update();
}

// What the slots of an action saw.
struct Firing
{
    int count = 0;
    // No slot has reported yet. The events sent in this group of tests arrive with kind 0 or 2, so
    // -1 cannot be mistaken for either.
    int kind = -1;
    bool hadToolBarEvent = false;
    bool hadCommandEvent = false;
};

// The slot keeps a reference to firing, so firing has to live for as long as the action may still
// be triggered.
void record(Action& action, Firing& firing)
{
    action.triggered.connect([&firing](bool, ActionEventArgs& arguments) {
        ++firing.count;
        firing.kind = arguments.kind;
        firing.hadToolBarEvent = arguments.toolBarEvent != nullptr;
        firing.hadCommandEvent = arguments.commandEvent != nullptr;
    });
}

// A frame registered with the handler for the test.
class HandlerFrame
{
public:
    HandlerFrame() : m_frame(new wxFrame(nullptr, wxID_ANY, L"actions", wxPoint(40, 40), wxSize(420, 240)))
    {
        addHandler(m_frame.get());
    }
    // Balances the addHandler of the constructor. The body runs before m_frame is destroyed, so
    // the frame is still there to be unbound.
    ~HandlerFrame() { removeHandler(m_frame.get()); }
    // A copy would call removeHandler a second time for a single addHandler.
    HandlerFrame(const HandlerFrame&) = delete;
    HandlerFrame& operator=(const HandlerFrame&) = delete;

    wxFrame* get() const { return m_frame.get(); }

    // Whether the frame's handlers processed the command.
    bool command(int id) const
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_frame.get());
        return m_frame->ProcessWindowEvent(event);
    }

    // A key press as GTK announces it before the accelerator table is tried.
    void keyPress(int keyCode, bool control) const
    {
        // This only announces the key. No accelerator table is consulted, so a test sends the
        // command that the table would produce as a separate step afterwards.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = keyCode;
        key.m_controlDown = control;
        key.SetEventObject(m_frame.get());
        m_frame->ProcessWindowEvent(key);
    }

private:
    Owned<wxFrame> m_frame;
};

TEST(ActionCommands, CommandsReachOnlyEnabledActionsThatAreNotDropDowns)
{
    HandlerFrame frame;
    ScopedAction plain;
    ScopedAction dropDown;
    ScopedAction disabled;
    setupAction(*plain, frame.get(), L"Plain", L"", {});
    setupAction(*dropDown, frame.get(), L"Drop", L"", {});
    setupAction(*disabled, frame.get(), L"&Copy\tCtrl+C", L"", {});
    // The flag is set on the action itself and must be there before the command is sent, since it
    // decides whether the command fires.
    dropDown->flags |= Action::DropDown;
    setActionEnabled(*disabled, false);
    Firing plainFired;
    Firing dropFired;
    Firing disabledFired;
    record(*plain, plainFired);
    record(*dropDown, dropFired);
    record(*disabled, disabledFired);
    settle();

    EXPECT_TRUE(frame.command(plain->id));
    EXPECT_EQ(plainFired.count, 1);
    EXPECT_TRUE(plainFired.hadCommandEvent);
    EXPECT_FALSE(plainFired.hadToolBarEvent);
    // A plain command arrives with kind 0, just as a press on the main part of a tool does.
    EXPECT_EQ(plainFired.kind, 0);
    EXPECT_EQ(ActionHandler::instance().currentId(), plain->id);

    // Consumed without firing.
    EXPECT_TRUE(frame.command(dropDown->id));
    EXPECT_EQ(dropFired.count, 0);

    // Left unprocessed, so the focused control gets the key.
    EXPECT_FALSE(frame.command(disabled->id));
    EXPECT_EQ(disabledFired.count, 0);

    // No action of that id.
    EXPECT_FALSE(frame.command(plain->id + 100000));
}

class KeepsSelectAll : public wxTextCtrl, public KeptKeys
{
public:
    explicit KeepsSelectAll(wxWindow* parent) : wxTextCtrl(parent, wxID_ANY, L"text") {}
    bool keepsKey(const wxKeyEvent& key) const override
    {
        // The modifiers are compared for equality, so Ctrl+Shift+A is not kept and stays available
        // to actions.
        return key.GetModifiers() == wxMOD_CONTROL && key.GetKeyCode() == 'A';
    }
};

TEST(ActionCommands, AKeyTheFocusedWindowKeepsIsLeftToIt)
{
    HandlerFrame frame;
    auto* const text = new KeepsSelectAll(frame.get());
    frame.get()->Show();
    text->SetFocus();
    // The focus may arrive only once the event loop has run. It is asserted because the key is
    // offered to the focused window, and with the focus elsewhere the rest would prove nothing.
    ASSERT_TRUE(testsupport::runEventLoopUntil([text] { return wxWindow::FindFocus() == text; }));

    ScopedAction selectAll;
    ScopedAction save;
    setupAction(*selectAll, frame.get(), L"Select &all\tCtrl+A", L"", {});
    setupAction(*save, frame.get(), L"&Save\tCtrl+S", L"", {});
    Firing selectAllFired;
    Firing saveFired;
    record(*selectAll, selectAllFired);
    record(*save, saveFired);
    settle();

    // The key has to be announced before the command: only then is the command known to come from
    // a key the text control wants. It is left unprocessed, and the control gets the key.
    frame.keyPress('A', true);
    EXPECT_FALSE(frame.command(selectAll->id));
    EXPECT_EQ(selectAllFired.count, 0);

    // Ctrl+S is not among the keys the control keeps, so with the same focus the command goes
    // through to its action.
    frame.keyPress('S', true);
    EXPECT_TRUE(frame.command(save->id));
    EXPECT_EQ(saveFired.count, 1);

    // The same command from a menu, with no key being dispatched, runs the action.
    testsupport::runPendingEvents();
    EXPECT_TRUE(frame.command(selectAll->id));
    EXPECT_EQ(selectAllFired.count, 1);
}

class KeepsControlF2AndA : public wxTextCtrl, public KeptKeys
{
public:
    explicit KeepsControlF2AndA(wxWindow* parent) : wxTextCtrl(parent, wxID_ANY, L"text") {}
    bool keepsKey(const wxKeyEvent& key) const override
    {
        // Two keys are kept, one named and one letter, so the cases below can set exact codes
        // against letters that match in either case.
        return key.GetModifiers() == wxMOD_CONTROL && (key.GetKeyCode() == WXK_F2 || key.GetKeyCode() == 'A');
    }
};

// Named keys are numbers, not letters: no case folding may take one for another, whatever
// the locale's character classes make of their codes.
TEST(ActionCommands, OnlyTheKeyBeingDispatchedIsLeftToTheFocus)
{
    // Where the codes of F1 and F2 are a capital and its small letter.
    struct Locale
    {
        // Members are initialised in the order they are declared, so the old name is read before
        // the next line changes the locale. It is copied because a later setlocale call may
        // overwrite the returned text.
        const std::string saved = std::setlocale(LC_CTYPE, nullptr);
        const bool set = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
        // The locale belongs to the whole process, so later tests would run with the changed one
        // if it were not put back.
        ~Locale() { std::setlocale(LC_CTYPE, saved.c_str()); }
    } locale;
    // Without this locale F1 and F2 may not count as one letter in two cases, and the test would
    // pass without trying what it is for.
    if (!locale.set)
        GTEST_SKIP() << "no C.UTF-8 locale";
    HandlerFrame frame;
    auto* const text = new KeepsControlF2AndA(frame.get());
    frame.get()->Show();
    text->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([text] { return wxWindow::FindFocus() == text; }));

    // In wxWidgets F1 is 340 and F2 is 341, which as characters are U+0154 and U+0155, a capital
    // and its small letter. Folding the case would make them equal, and F1's action would wrongly
    // be left to a control that keeps F2.
    const struct
    {
        int actionKey;
        int pressedKey;
        bool leftToFocus;
    } cases[] = {
        {WXK_F2, WXK_F2, true},
        {WXK_F1, WXK_F2, false},
        {WXK_F3, WXK_F2, false},
        {'S', WXK_F2, false},
        // A letter's accelerator in either case is the key.
        {'A', 'A', true},
        {'a', 'A', true},
        {'B', 'A', false},
    };
    for (const auto& c : cases) {
        ScopedAction action;
        setupAction(*action, frame.get(), L"Key", L"", {});
        // The key is set by its code and not through the label, so each row tests exactly the
        // number it names, small 'a' included.
        setActionAccelerator(*action, wxACCEL_CTRL, c.actionKey);
        Firing fired;
        record(*action, fired);
        settle();
        frame.keyPress(c.pressedKey, true);
        // Kept means unprocessed. For 'B' with 'A' pressed the control keeps the pressed key, but
        // the command belongs to another one, so the action runs.
        EXPECT_EQ(frame.command(action->id), !c.leftToFocus) << c.actionKey;
        EXPECT_EQ(fired.count, c.leftToFocus ? 0 : 1) << c.actionKey;
        // Ends this key's dispatch, so the next row does not start with it still remembered.
        testsupport::runPendingEvents();
    }
}

class ToolBarTest : public ::testing::Test
{
protected:
    ToolBarTest()
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"tools", wxPoint(40, 40), wxSize(420, 200))),
          m_toolBar(new wxAuiToolBar(m_frame.get(), wxID_ANY))
    {
    }
    // A test may have destroyed the tool bar already, and the weak reference is then null.
    // Otherwise the tool bar is unbound here, while the frame that owns it still exists.
    ~ToolBarTest() override
    {
        if (m_toolBar)
            unbind(m_toolBar.get());
    }

    wxAuiToolBar* toolBar() const { return m_toolBar.get(); }

    Owned<wxFrame> m_frame;
    // The frame owns the tool bar as its child window. This reference only watches it and turns
    // null when it is destroyed.
    wxWeakRef<wxAuiToolBar> m_toolBar;
};

TEST_F(ToolBarTest, ToolsShowKindStateAndIcons)
{
    const kelm::gui::wx::Icon red = squareIcon(*wxRED);
    const kelm::gui::wx::Icon green = squareIcon(*wxGREEN);

    ScopedAction early;
    // The action has not been through setupAction, and adding it leaves the tool bar as it was.
    addActionToToolBar(*early, *toolBar());
    EXPECT_EQ(toolBar()->GetToolCount(), 0U);

    ScopedAction checked;
    ScopedAction checkedNoIcon;
    ScopedAction dropDownCheck;
    ScopedAction disabled;
    ScopedAction dropDown;
    for (ScopedAction* a : {&checked, &checkedNoIcon, &dropDownCheck, &disabled, &dropDown})
        setupAction(**a, m_frame.get(), L"&Tool\tCtrl+T", L"long help", red);
    for (ScopedAction* a : {&checked, &checkedNoIcon, &dropDownCheck})
        setActionCheckable(**a);
    setActionCheckedIcon(*checked, green);
    setActionChecked(*checked, true);
    // This one is checked but has no icon for that state, so it must go on showing the plain red
    // one.
    setActionChecked(*checkedNoIcon, true);
    // This action is both checkable and a drop-down. The check kind wins, and its tool gets no
    // arrow.
    dropDownCheck->flags |= Action::DropDown;
    dropDown->flags |= Action::DropDown;
    setActionEnabled(*disabled, false);
    for (ScopedAction* a : {&checked, &checkedNoIcon, &dropDownCheck, &disabled, &dropDown})
        addActionToToolBar(**a, *toolBar());
    settle();

    const auto tool = [this](ScopedAction& a) { return toolBar()->FindTool(a->id); };
    // Asserted because the lines below use the result of FindTool without testing it for null.
    ASSERT_EQ(toolBar()->GetToolCount(), 5U);
    EXPECT_EQ(tool(checked)->GetKind(), wxITEM_CHECK);
    EXPECT_NE(tool(checked)->GetState() & wxAUI_BUTTON_STATE_CHECKED, 0);
    // The red channel in the middle of the 16 by 16 image tells the icons apart: it is 0 for pure
    // green and 255 for red.
    EXPECT_EQ(tool(checked)->GetBitmapBundle().GetBitmap(wxSize(16, 16)).ConvertToImage().GetRed(8, 8), 0);
    EXPECT_EQ(tool(checkedNoIcon)->GetBitmapBundle().GetBitmap(wxSize(16, 16)).ConvertToImage().GetRed(8, 8), 255);
    EXPECT_FALSE(tool(dropDownCheck)->HasDropDown());
    EXPECT_TRUE(tool(dropDown)->HasDropDown());
    EXPECT_NE(tool(disabled)->GetState() & wxAUI_BUTTON_STATE_DISABLED, 0);
    EXPECT_EQ(tool(dropDown)->GetState() & wxAUI_BUTTON_STATE_DISABLED, 0);
    // The tool's label and its short help are both the tool label of the action: mnemonic dropped,
    // key added in brackets.
    EXPECT_EQ(tool(dropDown)->GetLabel(), L"Tool (Ctrl+T)");
    EXPECT_EQ(tool(dropDown)->GetShortHelp(), L"Tool (Ctrl+T)");
    EXPECT_EQ(tool(dropDown)->GetLongHelp(), L"long help");

    // Unchecking clears the state bit and puts back the plain icon; enabling clears bit 8.
    setActionChecked(*checked, false);
    setActionEnabled(*disabled, true);
    settle();
    EXPECT_EQ(tool(checked)->GetState() & wxAUI_BUTTON_STATE_CHECKED, 0);
    EXPECT_EQ(tool(checked)->GetBitmapBundle().GetBitmap(wxSize(16, 16)).ConvertToImage().GetRed(8, 8), 255);
    EXPECT_EQ(tool(disabled)->GetState() & wxAUI_BUTTON_STATE_DISABLED, 0);
}

TEST_F(ToolBarTest, OddLabelsGiveDefinedTextsInMenusAndTools)
{
    const struct
    {
        const wchar_t* label;
        const wchar_t* shown;   // the menu item's text without mnemonics, and the tool label
    } cases[] = {
        {L"Trailing&", L"Trailing"},
        {L"&&&", L"&"},
        {L"&Copy\tCtrl+NoSuchKey", L"Copy"},
        {L"Broken\t", L"Broken"},
        {L"a&&b&c\tCtrl+", L"a&bc"},
    };
    for (const auto& c : cases) {
        ScopedAction action;
        MenuPopup menu;
        // The action is new in each round, so a text that cannot be parsed leaves it with key code
        // 0 and no earlier accelerator to fall back on.
        setupAction(*action, m_frame.get(), c.label, L"", squareIcon(*wxRED));
        appendBoundActionToMenu(*action, menu);
        addActionToToolBar(*action, *toolBar());
        settle();
        EXPECT_EQ(action->accelerator.GetKeyCode(), 0) << c.label;
        const wxMenuItem* const item = menu.FindItem(action->id);
        ASSERT_NE(item, nullptr) << c.label;
        EXPECT_EQ(item->GetItemLabelText(), c.shown) << c.label;
        const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        // The toolkit reads accelerators out of item labels itself, so the rejected text after the
        // tab must not reach the item.
        EXPECT_EQ(accelerator, nullptr) << c.label;
        const wxAuiToolBarItem* const tool = toolBar()->FindTool(action->id);
        ASSERT_NE(tool, nullptr) << c.label;
        EXPECT_EQ(tool->GetLabel(), c.shown) << c.label;
        EXPECT_EQ(tool->GetShortHelp(), c.shown) << c.label;
        // The tool bar lives on while the action and the menu end with the round, so the tool is
        // removed and the menu forgotten before they go.
        toolBar()->DeleteTool(action->id);
        ActionHandler::instance().forgetMenu(&menu);
    }
}

TEST_F(ToolBarTest, APressOnAToolFiresItsAction)
{
    ScopedAction menuAction;
    setupAction(*menuAction, m_frame.get(), L"Menu", L"", squareIcon(*wxBLUE));
    menuAction->flags |= Action::DropDown;
    Firing fired;
    record(*menuAction, fired);
    addActionToToolBar(*menuAction, *toolBar());
    settle();

    const auto press = [this, &menuAction](bool onArrow) {
        // A drop-down tool sends this one event for both of its parts, and the flag set below says
        // whether the arrow or the button was hit.
        wxAuiToolBarEvent event(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, menuAction->id);
        event.SetEventObject(toolBar());
        event.SetDropDownClicked(onArrow);
        return toolBar()->ProcessWindowEvent(event);
    };
    EXPECT_TRUE(press(true));
    EXPECT_EQ(fired.count, 1);
    // The arrow is reported as kind 2, the button part further down as kind 0, which lets a slot
    // tell them apart.
    EXPECT_EQ(fired.kind, 2);
    EXPECT_TRUE(fired.hadToolBarEvent);
    // A tool bar event is also a command event by inheritance, so a slot finds both pointers set.
    EXPECT_TRUE(fired.hadCommandEvent);
    EXPECT_TRUE(press(false));
    EXPECT_EQ(fired.count, 2);
    EXPECT_EQ(fired.kind, 0);

    // A slot that refuses the press lets the tool's click follow.
    menuAction->triggered.connect([](bool, ActionEventArgs& arguments) { arguments.handled = false; });
    // The false result means the event was left unprocessed, which is how the tool bar learns to
    // go on with the click.
    EXPECT_FALSE(press(false));
    EXPECT_FALSE(ActionHandler::instance().lastHandled());

    wxAuiToolBarEvent unknown(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, menuAction->id + 100000);
    EXPECT_FALSE(toolBar()->ProcessWindowEvent(unknown));
}

TEST_F(ToolBarTest, DestroyedMenusAndToolBarsAreNotTouched)
{
    ScopedAction action;
    setupAction(*action, m_frame.get(), L"&Open\tCtrl+O", L"", squareIcon(*wxRED));
    {
        // The menu dies at the end of this block with no call to forgetMenu, while the action that
        // was shown in it lives on.
        auto menu = std::make_unique<MenuPopup>();
        appendBoundActionToMenu(*action, *menu);
        addActionToToolBar(*action, *toolBar());
        settle();
    }
    // A child window is deleted by Destroy() at once and not at the next idle time, so the weak
    // reference is null on the next line.
    m_toolBar->Destroy();
    ASSERT_FALSE(m_toolBar);
    // The label makes the next pass a full one. The state change further down then sends the flush
    // through a state pass, so both kinds meet the dead menu and tool bar.
    setActionLabel(*action, L"&Close");
    setActionEnabled(*action, false);
    settle();
    setActionEnabled(*action, true);
    flushStates();
    // The dirty flags are cleared even though no widget was left to receive the change; otherwise
    // the action would stay marked for good.
    EXPECT_EQ(action->flags & (Action::ContentDirty | Action::StateDirty), 0U);
}

TEST_F(ToolBarTest, AToolBarDestroyedWhileBoundLeavesNothingForOneAtItsAddress)
{
    ScopedAction action;
    setupAction(*action, m_frame.get(), L"Menu", L"", squareIcon(*wxBLUE));
    Firing fired;
    record(*action, fired);
    // Both tool bars in one place, so the second takes the first one's address.
    alignas(wxAuiToolBar) std::byte storage[sizeof(wxAuiToolBar)];
    auto* const first = new (storage) wxAuiToolBar(m_frame.get(), wxID_ANY);
    addActionToToolBar(*action, *first);
    settle();
    // Destroyed without unbind. The destructor also takes the window off the frame's list of
    // children, so the frame will not try to delete memory that was never allocated with new.
    first->~wxAuiToolBar();

    auto* const second = new (storage) wxAuiToolBar(m_frame.get(), wxID_ANY);
    addActionToToolBar(*action, *second);
    settle();
    wxAuiToolBarEvent press(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, action->id);
    press.SetEventObject(second);
    // If the first tool bar were still on record, the second would look bound already because of
    // its address, and the press would find no handler.
    EXPECT_TRUE(second->ProcessWindowEvent(press));
    EXPECT_EQ(fired.count, 1);
    // The second tool bar is unbound while it is still whole, and must be destroyed by hand before
    // the frame goes, for its storage is a local array.
    unbind(second);
    second->~wxAuiToolBar();
}

TEST_F(ToolBarTest, AnActionUnregisteredByItsOwnSlot)
{
    auto owned = std::make_unique<ScopedAction>();
    ScopedAction& action = *owned;
    setupAction(*action, m_frame.get(), L"Once", L"", squareIcon(*wxRED));
    MenuPopup menu;
    appendBoundActionToMenu(*action, menu);
    addActionToToolBar(*action, *toolBar());
    settle();
    // The id is copied because the slot destroys the action, after which the reference named
    // action may no longer be used.
    const int id = action->id;
    // This destroys the action, and with it the signal and the slot being run, so nothing may read
    // the action once the slots have returned.
    action->triggered.connect([&owned](bool, ActionEventArgs&) { owned.reset(); });

    wxAuiToolBarEvent press(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, id);
    press.SetEventObject(toolBar());
    // The press counts as handled although its action is gone, so the result cannot have been
    // fetched from the action afterwards.
    EXPECT_TRUE(toolBar()->ProcessWindowEvent(press));
    EXPECT_FALSE(owned);
    EXPECT_EQ(ActionHandler::instance().findAction(id), nullptr);
    // The menu and the tool bar still show the removed action's item and tool, and a pass over
    // them has to cope with an id that finds no action.
    settle();
    ActionHandler::instance().forgetMenu(&menu);
}

TEST_F(ToolBarTest, MenuItemsFollowTheirAction)
{
    ScopedAction first;
    ScopedAction second;
    ScopedAction third;
    MenuPopup menu;
    setupAction(*first, m_frame.get(), L"&First", L"", {});
    setupAction(*second, m_frame.get(), L"&Save\tCtrl+S", L"saves", squareIcon(*wxRED));
    setupAction(*third, m_frame.get(), L"&Third", L"", {});
    second->helpId = "actions/fileSave";
    // Changed after the label was parsed, so the action's accelerator and the text in its label
    // now disagree. The item must show the action's: Ctrl+Shift+S and not Ctrl+S.
    setActionAccelerator(*second, wxACCEL_CTRL | wxACCEL_SHIFT, 'S');
    for (ScopedAction* a : {&first, &second, &third})
        appendBoundActionToMenu(**a, menu);
    // The cast is needed for actionId, which the toolkit's own item class lacks, and it shows that
    // the menu builds its items from MenuItem.
    const auto* item = dynamic_cast<MenuItem*>(menu.FindItem(second->id));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel(), L"&Save\tCtrl+Shift+S");
    EXPECT_EQ(item->GetHelp(), L"saves");
    EXPECT_EQ(item->actionId, "actions/fileSave");
    EXPECT_TRUE(item->GetBitmapBundle().IsOk());
    EXPECT_EQ(menu.FindItemByPosition(1), item);

    // Re-applied as a check item at the same place; GTK check items carry no image.
    setActionCheckable(*second);
    setActionChecked(*second, true);
    setActionEnabled(*second, false);
    settle();
    // Looked up again rather than trusting the old pointer across the change from a plain item to
    // a check item.
    item = dynamic_cast<MenuItem*>(menu.FindItem(second->id));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(menu.FindItemByPosition(1), item);
    EXPECT_EQ(menu.GetMenuItemCount(), 3U);
    EXPECT_TRUE(item->IsCheckable());
    EXPECT_TRUE(item->IsChecked());
    EXPECT_FALSE(item->IsEnabled());
    EXPECT_FALSE(item->GetBitmapBundle().IsOk());

    // The accelerator taken away: the item shows none, though its label was written with one.
    setActionAccelerator(*second, 0, 0);
    settle();
    // The pointer from before this pass is used on purpose: taking a key away has to change the
    // item in place, which the check of position 1 below confirms.
    EXPECT_EQ(item->GetItemLabel(), L"&Save");
    EXPECT_EQ(std::unique_ptr<wxAcceleratorEntry>(item->GetAccel()), nullptr);
    EXPECT_EQ(menu.FindItemByPosition(1), item);

    // A menu item's command fires its action through the popup.
    Firing fired;
    record(*third, fired);
    wxCommandEvent choose(wxEVT_MENU, third->id);
    // The event goes straight to the menu, so it is the popup and not a frame that finds the
    // action, and the popup also notes the chosen id.
    EXPECT_TRUE(menu.ProcessEvent(choose));
    EXPECT_EQ(fired.count, 1);
    EXPECT_EQ(menu.lastSelectedId, third->id);
    ActionHandler::instance().forgetMenu(&menu);
}

} // namespace
