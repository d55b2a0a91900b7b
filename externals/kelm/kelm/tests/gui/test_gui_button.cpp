// Push buttons in a shown dialog: clicks by mouse and keyboard, where they go, the default
// button and Enter, mnemonics, the standard OK and Cancel buttons, and screenshots.

#include "gui/buttons/kelm_gui_wx_button.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "base/kelm_stringarg.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;
using testgui::sendKey;
using testgui::sendMouse;
using testsupport::runEventLoopUntil;

namespace {

// A shown dialog that counts the wxEVT_BUTTON commands reaching it, by id.
class ButtonDialog : public Dialog
{
public:
    // Records the id of each button command and then lets it go on, so the dialog's own handling
    // of OK and Cancel still runs and emits accepted or rejected. A test can thus check both that
    // a click arrived and what the dialog made of it.
    ButtonDialog() : Dialog(nullptr, L"Buttons")
    {
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            seen.push_back(event.GetId());
            // Without Skip() the command would end here, and the dialog would not get to act on
            // its standard buttons.
            event.Skip();
        });
        accepted.connect([this] { ++accepts; });
        rejected.connect([this] { ++rejects; });
    }

    std::vector<int> seen;
    int accepts = 0;
    int rejects = 0;
};

// Tests create their widgets as children of the dialog, pass the top-level ones to show(), and
// then drive them with focus(), pressEnter() and clickWithMouse(). Since show() hands the sizer to
// the dialog, the dialog deletes it.
class ButtonTest : public testgui::SystemColourTest
{
protected:
    ButtonTest() : dialog(new ButtonDialog) { column = new wxBoxSizer(wxVERTICAL); }

    // Adds the windows from top to bottom in argument order. They have to be direct children of
    // the dialog; a button inside a panel comes along with its panel. A failed ASSERT_TRUE leaves
    // only this method, not the calling test.
    template <class... Windows>
    void show(Windows*... windows)
    {
        (column->Add(windows, 0, wxALL, 4), ...);
        dialog->SetSizerAndFit(column);
        dialog->Show();
        ASSERT_TRUE(runEventLoopUntil([this] { return dialog->IsShownOnScreen(); }));
    }

    // Without a window manager the dialog never becomes active, so GTK sends no focus
    // events: the focus moves and its two events are sent here.
    void focus(wxWindow* window)
    {
        // The window that last got its focus from this method. It is null on the first call, and
        // also when that window has been destroyed since, because m_focused is a weak reference.
        wxWindow* const previous = m_focused;
        window->SetFocus();
        // The focus may move with a delay, so the loop runs until wx reports the window as
        // focused; the events below then agree with FindFocus().
        ASSERT_TRUE(runEventLoopUntil([window] { return wxWindow::FindFocus() == window; }));
        // The loss comes before the gain, and each event names the other window. A button that
        // leaves the focus can so give up its temporary default look before the next window
        // reacts.
        if (previous != nullptr) {
            wxFocusEvent lost(wxEVT_KILL_FOCUS, previous->GetId());
            lost.SetEventObject(previous);
            lost.SetWindow(window);
            previous->HandleWindowEvent(lost);
        }
        wxFocusEvent gained(wxEVT_SET_FOCUS, window->GetId());
        gained.SetEventObject(window);
        gained.SetWindow(previous);
        window->HandleWindowEvent(gained);
        // Kept for the next call, which has to send this window its kill-focus event.
        m_focused = window;
    }

    // As the toolkit delivers a key: the top-level window's char hook first, then, when that
    // lets it go, a key down to the focused window.
    void pressEnter()
    {
        // wxKeyEvent takes no key code in its constructor, so the field is set directly.
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = WXK_RETURN;
        hook.SetEventObject(dialog.get());
        // True means that the hook has used the key, for instance to click the default button.
        // Sending the key down as well could then click twice for one press.
        if (dialog->HandleWindowEvent(hook))
            return;
        if (wxWindow* const focused = wxWindow::FindFocus())
            sendKey(focused, wxEVT_KEY_DOWN, WXK_RETURN);
    }

    // A press and a release at the default position, which counts as over the button. Both are
    // handled at once, so the result can be checked right after the call.
    static void clickWithMouse(wxWindow* button)
    {
        sendMouse(button, wxEVT_LEFT_DOWN);
        sendMouse(button, wxEVT_LEFT_UP);
    }

    Owned<ButtonDialog> dialog;
    wxBoxSizer* column;

private:
    // Weak, because tests delete a focused button: after that, focus() must not send an event to
    // it.
    wxWeakRef<wxWindow> m_focused;
};

TEST_F(ButtonTest, AClickWithoutSlotReachesTheParentAndOneWithASlotStopsAtIt)
{
    Button* const ok = createOkButton(dialog.get());
    // The last two arguments are the style and the id. The id is what appears in the dialog's seen
    // list.
    auto* const other = new Button(dialog.get(), L"Other", 0, 7);
    int slotCalls = 0;
    other->clicked.connect([&slotCalls] { ++slotCalls; });
    show(ok, other);

    // The slot takes the click, so the dialog sees nothing.
    clickWithMouse(other);
    EXPECT_EQ(slotCalls, 1);
    EXPECT_TRUE(dialog->seen.empty());

    // No slot here: the command reaches the dialog, is recorded as wxID_OK and then, being
    // skipped, accepts the dialog.
    clickWithMouse(ok);
    EXPECT_EQ(dialog->seen, std::vector<int>{wxID_OK});
    EXPECT_EQ(dialog->accepts, 1);
}

// A slot whose receiver has gone is no slot: the click must not be swallowed.
TEST_F(ButtonTest, AClickWhoseOnlySlotsReceiverIsGoneReachesTheParent)
{
    struct Receiver : kelm::GuardedObject
    {
    };
    Button* const ok = createOkButton(dialog.get());
    int slotCalls = 0;
    {
        // Connected and clicked while the receiver lives: the slot takes the click. At the closing
        // brace the receiver goes and its connection with it.
        Receiver receiver;
        ok->clicked.connect(&receiver, [&slotCalls] { ++slotCalls; });
        show(ok);
        clickWithMouse(ok);
        EXPECT_EQ(slotCalls, 1);
        EXPECT_TRUE(dialog->seen.empty());
    }
    // The same button, now without a live slot: slotCalls stays at 1, and the dialog gets the
    // command as if nothing had ever been connected.
    clickWithMouse(ok);
    EXPECT_EQ(slotCalls, 1);
    EXPECT_EQ(dialog->seen, std::vector<int>{wxID_OK});
    EXPECT_EQ(dialog->accepts, 1);
}

TEST_F(ButtonTest, MouseSpaceAndDoubleClickEachCountAsPressAndRelease)
{
    auto* const button = new Button(dialog.get(), L"Count");
    int clicks = 0;
    button->clicked.connect([&clicks] { ++clicks; });
    show(button);

    // A press alone does not click. The click is decided at the release, and this one happens
    // outside the button.
    sendMouse(button, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(button->isPressed());
    sendMouse(button, wxEVT_LEFT_UP, wxPoint(-20, -20));   // released outside
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(clicks, 0);

    // The second press of a double click comes as a double-click event.
    sendMouse(button, wxEVT_LEFT_DOWN);
    sendMouse(button, wxEVT_LEFT_UP);
    sendMouse(button, wxEVT_LEFT_DCLICK);
    sendMouse(button, wxEVT_LEFT_UP);
    // Down and up, then double click and up: two presses with their releases make two clicks.
    EXPECT_EQ(clicks, 2);

    // The key below is sent to the dialog and not to the button, so the button needs the focus to
    // receive it.
    focus(button);
    clicks = 0;
    testgui::pressKey(dialog.get(), GDK_KEY_space);
    EXPECT_EQ(clicks, 1);
    // Auto-repeat of a held Space clicks once on release.
    sendKey(button, wxEVT_KEY_DOWN, WXK_SPACE);
    // A repeated key down leaves the button pressed. Two downs and one up add a single click,
    // which takes the count from 1 to 2.
    sendKey(button, wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_TRUE(button->isPressed());
    sendKey(button, wxEVT_KEY_UP, WXK_SPACE);
    EXPECT_EQ(clicks, 2);

    button->Disable();
    // A disabled button ignores the press and the release: the count stays at 2.
    clickWithMouse(button);
    EXPECT_EQ(clicks, 2);
}

// A press shows pressed only while the pointer is over the button, and only a release over
// it clicks; a release after a press elsewhere clicks nothing.
TEST_F(ButtonTest, OnlyAReleaseOverThePressedButtonClicksIt)
{
    auto* const button = new Button(dialog.get(), L"Drag");
    int clicks = 0;
    button->clicked.connect([&clicks] { ++clicks; });
    show(button);
    const wxPoint inside(5, 5), outside(-30, -30);
    // One mouse event, the place where it happens and whether the button has to look pressed right
    // after it.
    struct Step
    {
        wxEventType type;
        wxPoint at;
        bool pressedAfter;
    };
    // The cases share one button, so each sequence ends with a release that leaves it ready for
    // the next. In the first, the pressed look goes true, false, true, false as the pointer leaves
    // and comes back, and the release inside makes one click.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    } cases[] = {
        {"out and back in", {{wxEVT_LEFT_DOWN, inside, true}, {wxEVT_MOTION, outside, false},
                             {wxEVT_MOTION, inside, true}, {wxEVT_LEFT_UP, inside, false}}, 1},
        {"dragged off", {{wxEVT_LEFT_DOWN, inside, true}, {wxEVT_MOTION, outside, false},
                         {wxEVT_LEFT_UP, outside, false}}, 0},
        {"release only", {{wxEVT_LEFT_UP, inside, false}}, 0},
        {"hover only", {{wxEVT_MOTION, inside, false}, {wxEVT_LEFT_UP, inside, false}}, 0},
    };
    for (const auto& c : cases) {
        clicks = 0;
        for (const Step& step : c.steps) {
            sendMouse(button, step.type, step.at);
            EXPECT_EQ(button->isPressed(), step.pressedAfter) << c.name;
        }
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // A capture left behind would keep sending the mouse to this button and spoil the cases
        // that follow.
        EXPECT_FALSE(button->HasCapture()) << c.name;
    }
}

// A button disabled while it is held, itself or through its parent, lets the mouse and the
// Space key go, and the release that follows clicks nothing.
TEST_F(ButtonTest, DisablingAHeldButtonLetsGoWithoutAClick)
{
    // The button sits on a panel of its own, so that it can be disabled either directly or through
    // its parent.
    auto* const page = new wxPanel(dialog.get());
    auto* const button = new Button(page, L"Held");
    int clicks = 0;
    button->clicked.connect([&clicks] { ++clicks; });
    show(page);
    focus(button);
    // Each way of holding, mouse or Space, is paired with each window to disable: the button
    // itself or the page around it.
    const struct
    {
        const char* name;
        bool mouse;
        wxWindow* disabled;
    } cases[] = {{"mouse", true, button}, {"space", false, button}, {"mouse, parent", true, page},
                 {"space, parent", false, page}};
    for (const auto& c : cases) {
        if (c.mouse)
            sendMouse(button, wxEVT_LEFT_DOWN);
        else
            sendKey(button, wxEVT_KEY_DOWN, WXK_SPACE);
        // The case proves nothing unless the button is really held before it is disabled.
        ASSERT_TRUE(button->isPressed()) << c.name;
        c.disabled->Disable();
        if (c.disabled == button) {   // a parent's disabling is seen at the release
            EXPECT_FALSE(button->isPressed()) << c.name;
            EXPECT_FALSE(button->HasCapture()) << c.name;
        }
        // The release matches the way the button was pressed and arrives while it is still
        // disabled. After a parent's disabling this is the point where the button has to let go.
        if (c.mouse)
            sendMouse(button, wxEVT_LEFT_UP);
        else
            sendKey(button, wxEVT_KEY_UP, WXK_SPACE);
        EXPECT_FALSE(button->isPressed()) << c.name;
        EXPECT_FALSE(button->HasCapture()) << c.name;
        // Only after the release, since the release has to meet a disabled button; the next case
        // then starts with one that can be pressed again.
        c.disabled->Enable();
        EXPECT_EQ(clicks, 0) << c.name;
    }
}

TEST_F(ButtonTest, EnterClicksTheDefaultUnlessAFocusedButtonTakesIt)
{
    // A check box takes the focus but has no use for Enter, so the key is left for the default
    // button.
    auto* const check = new wxCheckBox(dialog.get(), wxID_ANY, L"Check");
    auto* const real = new Button(dialog.get(), L"Default", 0, 11);
    auto* const other = new Button(dialog.get(), L"Other", 0, 12);
    show(check, real, other);
    // SetDefault() returns the previous default, and there was none.
    EXPECT_EQ(real->SetDefault(), nullptr);
    EXPECT_TRUE(real->hasDefaultLook());

    focus(check);
    pressEnter();
    EXPECT_EQ(dialog->seen, std::vector<int>{11});

    focus(other);
    // A focused button becomes the temporary default and takes over the look. Enter then clicks
    // it, id 12, while the real default is kept underneath.
    EXPECT_EQ(dialog->GetTmpDefaultItem(), other);
    EXPECT_TRUE(other->hasDefaultLook());
    EXPECT_FALSE(real->hasDefaultLook());
    pressEnter();
    EXPECT_EQ(dialog->seen, (std::vector<int>{11, 12}));

    // Destroyed while it is the temporary default: the real default gets its look back.
    delete other;
    EXPECT_EQ(dialog->GetTmpDefaultItem(), nullptr);
    EXPECT_TRUE(real->hasDefaultLook());
    // The focused button is gone, so no kill-focus event is sent here. The default look must
    // already have gone back without one, as checked above.
    focus(check);
    pressEnter();
    EXPECT_EQ(dialog->seen, (std::vector<int>{11, 12, 11}));
}

// The default button on a hidden page is not on screen: Enter leaves it alone.
TEST_F(ButtonTest, EnterLeavesADefaultButtonOnAHiddenPanelAlone)
{
    auto* const check = new wxCheckBox(dialog.get(), wxID_ANY, L"Check");
    auto* const page = new wxPanel(dialog.get());
    auto* const hidden = new Button(page, L"Default", 0, 11);
    show(check, page);
    hidden->SetDefault();
    // Hides the panel only. The button on it is still the dialog's default and not hidden itself,
    // so its ancestors have to be looked at too.
    page->Hide();
    focus(check);
    pressEnter();
    EXPECT_TRUE(dialog->seen.empty());
}

TEST_F(ButtonTest, ANewDefaultTakesTheLookFromTheOldOne)
{
    auto* const check = new wxCheckBox(dialog.get(), wxID_ANY, L"Check");
    auto* const first = new Button(dialog.get(), L"First", 0, 41);
    auto* const second = new Button(dialog.get(), L"Second", 0, 42);
    show(check, first, second);
    // The return values follow the chain of defaults: none before the first call, then first when
    // it is set again, then first once more when second replaces it.
    EXPECT_EQ(first->SetDefault(), nullptr);
    EXPECT_EQ(first->SetDefault(), first);   // again: keeps its look
    EXPECT_TRUE(first->hasDefaultLook());
    EXPECT_EQ(second->SetDefault(), first);
    EXPECT_FALSE(first->hasDefaultLook());
    EXPECT_TRUE(second->hasDefaultLook());
    // The focus is on a window that is no button, so Enter shows which button is the real default:
    // 42, the second.
    focus(check);
    pressEnter();
    EXPECT_EQ(dialog->seen, std::vector<int>{42});
    // Focus on the old default and away again: the new default keeps the look afterwards.
    focus(first);
    EXPECT_TRUE(first->hasDefaultLook());
    EXPECT_FALSE(second->hasDefaultLook());
    // The kill-focus event sent to first ends its time as temporary default, and the look returns
    // to second.
    focus(check);
    EXPECT_FALSE(first->hasDefaultLook());
    EXPECT_TRUE(second->hasDefaultLook());
}

TEST_F(ButtonTest, TextFieldsThatAskForEnterKeepIt)
{
    // Without wxTE_PROCESS_ENTER a single-line field leaves Enter to the default button.
    auto* const single = new wxTextCtrl(dialog.get(), wxID_ANY, L"plain");
    auto* const asking = new wxTextCtrl(dialog.get(), wxID_ANY, L"enter", wxDefaultPosition, wxDefaultSize,
                                        wxTE_PROCESS_ENTER);
    // Has no wxTE_PROCESS_ENTER but still keeps Enter, which starts a new line in it.
    auto* const multi = new wxTextCtrl(dialog.get(), wxID_ANY, L"lines", wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE);
    // Other text entries ask for Enter with the same style.
    auto* const combo = new wxComboBox(dialog.get(), wxID_ANY, L"combo");
    auto* const askingCombo = new wxComboBox(dialog.get(), wxID_ANY, L"asking combo", wxDefaultPosition,
                                             wxDefaultSize, 0, nullptr, wxTE_PROCESS_ENTER);
    auto* const askingSpin = new wxSpinCtrl(dialog.get(), wxID_ANY, L"", wxDefaultPosition, wxDefaultSize,
                                            wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER);
    auto* const real = new Button(dialog.get(), L"Default", 0, 11);
    show(single, asking, multi, combo, askingCombo, askingSpin, real);
    real->SetDefault();
    const struct
    {
        const char* name;
        wxWindow* field;
        // 1 where Enter goes past the field to the default button, 0 where the field keeps it.
        std::size_t defaultClicks;
    } cases[] = {{"single line", single, 1},         {"asking", asking, 0},
                 {"multi-line", multi, 0},           {"combo box", combo, 1},
                 {"asking combo box", askingCombo, 0}, {"asking spin control", askingSpin, 0}};
    for (const auto& c : cases) {
        focus(c.field);
        // Emptied for each case, so that the size compared below counts this one key press.
        dialog->seen.clear();
        pressEnter();
        EXPECT_EQ(dialog->seen.size(), c.defaultClicks) << c.name;
    }
}

TEST_F(ButtonTest, AltAndTheMnemonicClickTheButtonAnywhereInTheWindow)
{
    // The focus stays on the check box throughout, so the buttons are reached by their mnemonics
    // and not by being focused.
    auto* const check = new wxCheckBox(dialog.get(), wxID_ANY, L"Check");
    auto* const go = new Button(dialog.get(), L"&Go", 0, 21);
    auto* const stop = new Button(dialog.get(), L"S&top", 0, 22);
    show(check, go, stop);
    focus(check);

    // T belongs to "S&top" and G to "&Go". Pressed in this order they give 22 and then 21, the
    // reverse of the layout, so the ids show which key clicked which button.
    testgui::pressKey(dialog.get(), GDK_KEY_t, GDK_MOD1_MASK);
    testgui::pressKey(dialog.get(), GDK_KEY_g, GDK_MOD1_MASK);
    testgui::pressKey(dialog.get(), GDK_KEY_g);   // without Alt: the check box's
    EXPECT_EQ(dialog->seen, (std::vector<int>{22, 21}));

    go->Disable();
    // The mnemonic of a disabled button does nothing: the list keeps its two entries.
    testgui::pressKey(dialog.get(), GDK_KEY_g, GDK_MOD1_MASK);
    EXPECT_EQ(dialog->seen.size(), 2u);
}

// A button on a hidden page is not on screen: its mnemonic does nothing.
TEST_F(ButtonTest, AMnemonicOnAHiddenPanelClicksNothing)
{
    auto* const check = new wxCheckBox(dialog.get(), wxID_ANY, L"Check");
    auto* const shown = new Button(dialog.get(), L"&Go", 0, 21);
    auto* const page = new wxPanel(dialog.get());
    auto* const hidden = new Button(page, L"&Hidden", 0, 31);
    show(check, shown, page);
    page->Hide();
    focus(check);
    // The button's own flag still says shown, as only the panel is hidden. Asking the button alone
    // would therefore not be enough to rule it out.
    ASSERT_TRUE(hidden->IsShown());
    testgui::pressKey(dialog.get(), GDK_KEY_h, GDK_MOD1_MASK);
    // The counter-check: a visible button answers its mnemonic in the same state, so the missing
    // 31 is due to the hidden panel and not to keys getting lost.
    testgui::pressKey(dialog.get(), GDK_KEY_g, GDK_MOD1_MASK);
    EXPECT_EQ(dialog->seen, std::vector<int>{21});
}

TEST_F(ButtonTest, EscapeAndTheStandardButtonsEndTheDialogWithoutSlots)
{
    Button* const cancel = createCancelButton(dialog.get());
    show(cancel);
    EXPECT_EQ(cancel->GetId(), wxID_CANCEL);
    // With no slot connected the command climbs to the dialog, which counts as rejected once.
    clickWithMouse(cancel);
    EXPECT_EQ(dialog->rejects, 1);
}

TEST(ButtonDefault, SetDefaultWithoutTopLevelWindowReports)
{
    // Built with the default constructor and given no parent, so there is no top-level window to
    // hold a default button. The call then returns null and raises a single assertion.
    ButtonBase orphan;
    const testgui::AssertRecorder asserts;
    EXPECT_EQ(orphan.SetDefault(), nullptr);
    EXPECT_EQ(asserts.messages(), std::vector<std::string>{"button without top level window?"});
}

// --- Construction. ---

kelm::String markTranslated(void* /*target*/, const kelm::String& text)
{
    // The prefix makes it visible in a label that the text went through the hook.
    return kelm::String(L"T:") + text;
}

// The text hook is shared by the whole program, so it is taken out again on destruction, also when
// a failed assertion leaves the test early. Copying is ruled out, because a second destructor
// would remove the hook too soon.
class ScopedTextHook
{
public:
    ScopedTextHook() { kelm::textHookInstance().install(nullptr, &markTranslated); }
    ~ScopedTextHook() { kelm::textHookInstance().remove(); }
    ScopedTextHook(const ScopedTextHook&) = delete;
    ScopedTextHook& operator=(const ScopedTextHook&) = delete;
};

// Sets the shared OK icon for one scope. The destructor puts back an empty icon and not the
// earlier one, so these objects must not be nested.
class ScopedOkIcon
{
public:
    explicit ScopedOkIcon(const Icon& icon) { okButtonIcon = icon; }
    ~ScopedOkIcon() { okButtonIcon = Icon(); }
    ScopedOkIcon(const ScopedOkIcon&) = delete;
    ScopedOkIcon& operator=(const ScopedOkIcon&) = delete;
};

class ButtonMaking : public testgui::SystemColourTest
{
protected:
    ButtonMaking() : dialog(new Dialog(nullptr, L"Making")) {}
    Owned<Dialog> dialog;
};

TEST_F(ButtonMaking, StandardButtonsAreTextButtonsUntilTheIconsAreSet)
{
    // Installed before the buttons are made, since their labels pass through the hook on creation.
    const ScopedTextHook hook;
    Button* const ok = createOkButton(dialog.get());
    // 5100 is the value of wxID_OK, and 5101 below that of wxID_CANCEL.
    EXPECT_EQ(ok->GetId(), 5100);
    EXPECT_EQ(ok->GetLabel(), L"T:&Ok");
    EXPECT_EQ(ok->GetName(), L"button");
    EXPECT_FALSE(ok->GetBitmap().IsOk());
    Button* const cancel = createCancelButton(dialog.get());
    EXPECT_EQ(cancel->GetId(), 5101);
    EXPECT_EQ(cancel->GetLabel(), L"T:&Cancel");

    // Set after the first OK button, which was made without it; the next call to createOkButton()
    // picks it up.
    const ScopedOkIcon icon(testgui::solidIcon(*wxGREEN));
    Button* const iconOk = createOkButton(dialog.get());
    EXPECT_EQ(iconOk->GetId(), 5100);
    EXPECT_TRUE(iconOk->GetBitmap().IsOk());
    EXPECT_EQ(iconOk->GetBitmapMargins(), wxSize(-3, -3));
    // One icon was supplied, yet there is a bitmap for the disabled state too.
    EXPECT_TRUE(iconOk->GetBitmapDisabled().IsOk());
}

TEST_F(ButtonMaking, AnIconButtonWithoutLabelHasNoTextAndNoMargins)
{
    auto* const button = new Button(dialog.get(), testgui::solidIcon(*wxRED), L"");
    EXPECT_TRUE(button->HasFlag(wxBU_NOTEXT));
    EXPECT_EQ(button->GetBitmapMargins(), wxSize(0, 0));
    EXPECT_EQ(button->GetBitmapPosition(), wxLEFT);
    // An icon-only button is its icon and the frame.
    const int frame = 2 * ThemedContentMargin + 2;
    // The icon is 16 pixels each way, and the frame counts ThemedContentMargin twice, once for
    // each side.
    EXPECT_EQ(button->GetBestSize(), wxSize(16 + frame, 16 + frame));

    button->setIcon(Icon());
    EXPECT_FALSE(button->GetBitmap().IsOk());
    // Starts after the icon has been removed, so the list holds just the two calls below. Margins
    // and position belong to a bitmap, and without one each setter asserts.
    const testgui::AssertRecorder asserts;
    button->SetBitmapMargins(1, 1);
    button->SetBitmapPosition(wxTOP);
    EXPECT_EQ(asserts.messages(),
              (std::vector<std::string>{"SetBitmap() must be called first", "SetBitmap() must be called first"}));
}

// Clearing one state's bitmap leaves that state to the normal bitmap; only clearing the
// normal bitmap takes the icon away.
TEST_F(ButtonMaking, ClearingAStateBitmapKeepsTheIcon)
{
    auto* const button = new Button(dialog.get(), testgui::solidIcon(*wxRED), L"Icon");
    // Not the default position, so a button that dropped its icon settings and started afresh
    // would be noticed.
    button->SetBitmapPosition(wxTOP);
    const wxBitmapBundle none;
    const struct
    {
        const char* name;
        // Setter and getter as member pointers, which lets one loop run the same checks on each
        // state.
        void (ButtonBaseBase::*clear)(const wxBitmapBundle&);
        wxBitmap (ButtonBaseBase::*get)() const;
    } cases[] = {
        {"current", &ButtonBaseBase::SetBitmapCurrent, &ButtonBaseBase::GetBitmapCurrent},
        {"pressed", &ButtonBaseBase::SetBitmapPressed, &ButtonBaseBase::GetBitmapPressed},
        {"disabled", &ButtonBaseBase::SetBitmapDisabled, &ButtonBaseBase::GetBitmapDisabled},
        {"focus", &ButtonBaseBase::SetBitmapFocus, &ButtonBaseBase::GetBitmapFocus},
    };
    for (const auto& c : cases) {
        (button->*c.clear)(none);
        // The getter of a cleared state gives an invalid bitmap and not the normal one, while
        // icon, position and margins stay as they were.
        EXPECT_FALSE((button->*c.get)().IsOk()) << c.name;
        EXPECT_TRUE(button->GetBitmap().IsOk()) << c.name;
        EXPECT_EQ(button->GetBitmapPosition(), wxTOP) << c.name;
        EXPECT_EQ(button->GetBitmapMargins(), wxSize(-3, -3)) << c.name;
    }
    // Taken before the normal bitmap goes, for the comparison below.
    const wxSize withIcon = button->GetBestSize();
    button->SetBitmapLabel(none);
    EXPECT_FALSE(button->GetBitmap().IsOk());
    EXPECT_EQ(button->GetBitmapMargins(), wxSize(0, 0));
    EXPECT_NE(button->GetBestSize(), withIcon);   // sized again without the icon
    // With the icon gone the button is as large as one that was made with the text alone.
    EXPECT_EQ(button->GetBestSize(), (new Button(dialog.get(), L"Icon"))->GetBestSize());
}

TEST_F(ButtonMaking, ALabelledIconButtonKeepsTheDefaultMarginsOnlyUntilTheThemeApplies)
{
    // A ButtonBase does not apply the theme, so it keeps margins derived from its font: one
    // character width and half a character height. The Button below has replaced them with -3.
    auto* const plain = new ButtonBase(dialog.get(), wxID_ANY, L"Label");
    plain->setIcon(testgui::solidIcon(*wxRED));
    EXPECT_EQ(plain->GetBitmapMargins(), wxSize(plain->GetCharWidth(), plain->GetCharHeight() / 2));
    auto* const themed = new Button(dialog.get(), testgui::solidIcon(*wxRED), L"Label");
    EXPECT_EQ(themed->GetBitmapMargins(), wxSize(-3, -3));
    // Margins of 0 against -3 count on both sides of the icon, so the sizes differ by 2 * 3 = 6 in
    // width and in height.
    plain->SetBitmapMargins(0, 0);
    EXPECT_EQ(plain->GetBestSize() - themed->GetBestSize(), wxSize(6, 6));
}

TEST_F(ButtonMaking, InTheDarkThemeANewButtonIsButtonTextOnButtonFace)
{
    // Switched before the button is made, as the test is about the colours a new button starts
    // with.
    const testgui::ScopedTheme dark(1);
    auto* const button = new Button(dialog.get(), L"Dark");
    EXPECT_EQ(button->GetForegroundColour(), systemColour(wxSYS_COLOUR_BTNTEXT));
    EXPECT_EQ(button->GetBackgroundColour(), systemColour(wxSYS_COLOUR_BTNFACE));
}

TEST_F(ButtonMaking, AStockIdWithoutLabelGetsTheStockLabel)
{
    // Without a label of its own the button takes the stock text for its id. OK comes without a
    // mnemonic, Save with one.
    EXPECT_EQ((new ButtonBase(dialog.get(), wxID_OK, L""))->GetLabel(), wxGetStockLabel(wxID_OK, wxSTOCK_NOFLAGS));
    EXPECT_EQ((new ButtonBase(dialog.get(), wxID_SAVE, L""))->GetLabel(),
              wxGetStockLabel(wxID_SAVE, wxSTOCK_WITH_MNEMONIC));
}

TEST_F(ButtonMaking, ColourRolesFollowTheirSourcesAndLetGoWhenTheButtonGoes)
{
    auto* const button = new Button(dialog.get(), L"Roles");
    const wxColour foreground = button->GetForegroundColour();
    button->setNormalBackground(SmartColour(wxSYS_COLOUR_HIGHLIGHT));
    button->setHotBackground(SmartColour(wxSYS_COLOUR_HOTLIGHT));
    // The button is not touched here: the role follows the system colour and brings the new value
    // to the background by itself.
    changeSystemColour(wxSYS_COLOUR_HIGHLIGHT, Rgba{1, 2, 3, 255});
    EXPECT_EQ(button->GetBackgroundColour(), wxColour(1, 2, 3));
    // An unset normal foreground leaves the window's own.
    EXPECT_EQ(button->GetForegroundColour(), foreground);

    // After this the changes to both colours must find no connection to the deleted button. There
    // is nothing left to compare; the test passes by getting through them.
    delete button;
    changeSystemColour(wxSYS_COLOUR_HIGHLIGHT, Rgba{4, 5, 6, 255});
    changeSystemColour(wxSYS_COLOUR_HOTLIGHT, Rgba{4, 5, 6, 255});
}

// A slot released by the button's own teardown changes the colour its roles follow: the
// button, half gone, must take it or ignore it, and let go of the roles afterwards.
TEST_F(ButtonMaking, ColourRolesChangedWhileTheButtonIsDestroyed)
{
    struct ChangesOnRelease
    {
        // Runs at the moment the last owner lets go, which the test arranges to be in the middle
        // of the button's destruction.
        ~ChangesOnRelease() { changeSystemColour(wxSYS_COLOUR_HIGHLIGHT, Rgba{7, 8, 9, 255}); }
    };
    // First the button is deleted directly, then it goes as a child of the dialog when the inner
    // scope ends.
    for (const bool throughParent : {false, true}) {
        {
            Owned<Dialog> parent(new Dialog(nullptr, L"Teardown"));
            auto* const button = new Button(parent.get(), L"Going");
            // Two roles on the same colour, so that the change made during the teardown concerns
            // more than one of them.
            button->setNormalBackground(SmartColour(wxSYS_COLOUR_HIGHLIGHT));
            button->setPressedForeground(SmartColour(wxSYS_COLOUR_HIGHLIGHT));
            auto change = std::make_shared<ChangesOnRelease>();
            // The slot keeps its own copy of the pointer. Once the local one is reset the slot is
            // the last owner, so the destructor above runs when the button's signal releases its
            // slots.
            button->clicked.connect([change] {});
            change.reset();
            if (!throughParent)
                delete button;
        }
        // Now the button is gone altogether, and the roles must have let go of the colour.
        changeSystemColour(wxSYS_COLOUR_HIGHLIGHT, Rgba{1, 1, 1, 255});
    }
}

// --- Screenshots for people. ---

void shootButtons(int theme)
{
    // Desktop colours and theme are set before any widget exists, so the widgets are built with
    // them. Both objects go back out of scope after the screenshot. Theme 0 is the light one.
    const testgui::ScopedDesktopColours colours(theme != 0);
    const testgui::ScopedTheme scoped(theme);
    Owned<Dialog> dialog(new Dialog(nullptr, L"Buttons"));
    auto* const column = new wxBoxSizer(wxVERTICAL);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    auto* const normal = new Button(dialog.get(), L"&Normal");
    auto* const disabled = new Button(dialog.get(), L"&Disabled");
    disabled->Disable();
    auto* const two = new Button(dialog.get(), L"Two\nlines");
    auto* const exact = new Button(dialog.get(), L"Fit", wxBU_EXACTFIT);
    for (wxWindow* w : std::initializer_list<wxWindow*>{normal, disabled, two, exact})
        row->Add(w, 0, wxALL, 4);
    auto* const icons = new wxBoxSizer(wxHORIZONTAL);
    icons->Add(new Button(dialog.get(), testgui::solidIcon(wxColour(40, 160, 60)), L"Icon left"), 0, wxALL, 4);
    auto* const right = new Button(dialog.get(), testgui::solidIcon(wxColour(40, 60, 160)), L"Icon right");
    right->SetBitmapPosition(wxRIGHT);
    icons->Add(right, 0, wxALL, 4);
    auto* const top = new Button(dialog.get(), testgui::solidIcon(wxColour(160, 60, 40)), L"Icon top");
    top->SetBitmapPosition(wxTOP);
    icons->Add(top, 0, wxALL, 4);
    icons->Add(new Button(dialog.get(), testgui::solidIcon(wxColour(160, 160, 40)), L""), 0, wxALL, 4);
    auto* const hot = new Button(dialog.get(), L"Hot role", wxBORDER_NONE);
    hot->setNormalBackground(SmartColour(wxSYS_COLOUR_HIGHLIGHT));
    hot->setNormalForeground(SmartColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    icons->Add(hot, 0, wxALL, 4);
    auto* const standard = new wxBoxSizer(wxHORIZONTAL);
    // Takes up the free width and so pushes OK and Cancel to the right. It works because this row
    // is added with wxEXPAND below.
    standard->AddStretchSpacer();
    Button* const ok = createOkButton(dialog.get());
    standard->Add(ok, 0, wxALL, 4);
    standard->Add(createCancelButton(dialog.get()), 0, wxALL, 4);
    auto* const iconButtons = new wxBoxSizer(wxHORIZONTAL);
    iconButtons->Add(new BitmapButton(dialog.get(), testgui::solidIcon(wxColour(40, 160, 60))), 0, wxALL, 4);
    auto* const held = new MomentaryBitmapButton(dialog.get(), testgui::solidIcon(wxColour(40, 60, 160)));
    iconButtons->Add(held, 0, wxALL, 4);
    auto* const toggle = new BitmapToggleButton(dialog.get());
    toggle->addItem(1, testgui::solidIcon(wxColour(160, 60, 40)));
    toggle->addItem(2, testgui::solidIcon(wxColour(160, 160, 40)));
    // Moves on from the first item, so the picture shows the second icon.
    toggle->advance();
    iconButtons->Add(toggle, 0, wxALL, 4);
    column->Add(row);
    column->Add(icons);
    column->Add(iconButtons);
    column->Add(standard, 0, wxEXPAND);
    dialog->SetSizerAndFit(column);
    dialog->Show();
    ASSERT_TRUE(runEventLoopUntil([&dialog] { return dialog->IsShownOnScreen(); }));
    // After the dialog is on screen, so that the default look appears in the picture.
    ok->SetDefault();
    // Puts one button into its hover look and holds another pressed. Neither is undone before the
    // screenshot, so that both states can be seen in it.
    sendMouse(normal, wxEVT_ENTER_WINDOW);
    sendMouse(two, wxEVT_LEFT_DOWN);
    const std::string name = std::string("buttons_") + (theme != 0 ? "dark" : "light");
    // An empty result means that no screenshot was saved.
    EXPECT_FALSE(testsupport::saveScreenshot(dialog.get(), name).empty());
    // Ends the press before the dialog is destroyed, and outside the button, so that no click
    // follows.
    sendMouse(two, wxEVT_LEFT_UP, wxPoint(-9, -9));
}

TEST(ButtonScreenshots, LightTheme)
{
    shootButtons(0);
}

TEST(ButtonScreenshots, DarkTheme)
{
    shootButtons(1);
}

} // namespace
