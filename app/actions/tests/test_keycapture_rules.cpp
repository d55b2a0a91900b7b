// The shortcut capture held to its rules: modifier pairs add up, a modifier pressed while
// others are down still waits, the first key-down that is not a modifier is taken, Super keeps
// it waiting, and run as the dialog runs it, its hook sees the application's keys while shown
// and goes however the window ends; Escape, Enter and Tab are taken in the toolkit's real order.
#include "dialogs/actions_keycapturedialog.h"
#include "dialogs/actions_shortcutdecisions.h"

#include "gui/buttons/kelm_gui_wx_label.h"

#include "support/actions_testkeys.h"
#include "support/actions_testresources.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/event.h>

#include <optional>
#include <utility>

namespace {

using actions::CapturedKeys;
using actions_test::PresenterScope;

constexpr int Ctrl = wxACCEL_CTRL;
constexpr int Shift = wxACCEL_SHIFT;

using Keys = std::pair<int, int>;   // flags, key code

using actions_test::keyEvent;
using actions_test::pressThroughTheApplication;


// Each pair of modifiers, and a modifier key pressed while others are down.
TEST(KeyCaptureRules, ModifierPairsAddUpAndAModifierKeyStillWaits)
{
    struct Case
    {
        const char* what;
        int keyCode;
        bool ctrl, shift, alt, super;
        std::optional<Keys> want;
    } cases[] = {
        {"Shift pressed while Ctrl and Alt are down", WXK_SHIFT, true, true, true, false, std::nullopt},
        {"Alt pressed while Super is down", WXK_ALT, false, false, true, true, std::nullopt},
        {"Ctrl+Alt+Del", WXK_DELETE, true, false, true, false, Keys{3, WXK_DELETE}},
        {"Alt+Shift+S", 'S', false, true, true, false, Keys{5, 'S'}},
        {"Ctrl+Shift+F5", WXK_F5, true, true, false, false, Keys{6, WXK_F5}},
        // With Super down nothing is taken: written and bound, it would be the bare key.
        {"Alt+Super+X", 'X', false, false, true, true, std::nullopt},
        {"Ctrl+Super+K", 'K', true, false, false, true, std::nullopt},
        {"Shift+Super+Tab", WXK_TAB, false, true, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<CapturedKeys> got = actions::capturedKeys(c.keyCode, c.ctrl, c.shift, c.alt, c.super);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(Keys(got->flags, got->keyCode), *c.want) << c.what;
        }
    }
}

class CaptureWindowRules : public ::testing::Test
{
protected:
    CaptureWindowRules() : capture(new actions::KeyCaptureDialog(nullptr)) {}
    ~CaptureWindowRules() override
    {
        capture->Destroy();
        testsupport::runPendingEvents();
    }

    actions::KeyCaptureDialog* capture;   // top-level: destroyed through the toolkit
};

TEST_F(CaptureWindowRules, TitleAndMessage)
{
    EXPECT_EQ(capture->GetTitle(), wxString(L"Waiting For Key Sequence"));
    EXPECT_TRUE(capture->HasFlag(wxRESIZE_BORDER));
    ASSERT_NE(capture->message(), nullptr);
    ASSERT_NE(capture->message()->label(), nullptr);
    EXPECT_EQ(capture->message()->label()->GetLabel(),
              wxString(L"Press the key sequence you require for the selected action."));
}

TEST_F(CaptureWindowRules, TheFirstKeyDownThatIsNotAModifierIsTaken)
{
    const struct
    {
        wxEventType type;
        int keyCode;
        bool ctrl, shift, alt, meta;
    } presses[] = {
        {wxEVT_KEY_DOWN, WXK_CONTROL, true, false, false, false},
        {wxEVT_KEY_DOWN, WXK_SHIFT, true, true, false, false},
        {wxEVT_KEY_UP, WXK_F5, true, true, false, false},   // a release records nothing
        {wxEVT_CHAR, 'x', false, false, false, false},
    };
    for (const auto& press : presses) {
        wxKeyEvent event = keyEvent(press.type, press.keyCode, press.ctrl, press.shift, press.alt, press.meta);
        capture->onAnyEvent(event);
        EXPECT_FALSE(capture->captured().has_value()) << press.keyCode;
        EXPECT_FALSE(capture->hasEnded()) << press.keyCode;
    }

    wxKeyEvent taken = keyEvent(wxEVT_KEY_DOWN, WXK_F5, true, true, false, false);
    capture->onAnyEvent(taken);
    ASSERT_TRUE(capture->captured().has_value());
    EXPECT_EQ(*capture->captured(), (CapturedKeys{6, WXK_F5}));

    // A later press does not replace the first.
    wxKeyEvent later = keyEvent(wxEVT_KEY_DOWN, 'Q', false, false, false, true);
    capture->onAnyEvent(later);
    EXPECT_EQ(*capture->captured(), (CapturedKeys{6, WXK_F5}));
}

// Super arrives as the toolkit's Meta flag; a press with it keeps the capture waiting, and the
// next press without it is taken.
TEST_F(CaptureWindowRules, SuperFromMetaKeepsTheCaptureWaiting)
{
    wxKeyEvent withSuper = keyEvent(wxEVT_KEY_DOWN, 'E', false, false, true, true);
    capture->onAnyEvent(withSuper);
    EXPECT_FALSE(capture->captured().has_value());
    wxKeyEvent plain = keyEvent(wxEVT_KEY_DOWN, 'E', false, false, true, false);
    capture->onAnyEvent(plain);
    ASSERT_TRUE(capture->captured().has_value());
    EXPECT_EQ(*capture->captured(), (CapturedKeys{wxACCEL_ALT, 'E'}));
}

// The capture window run as onSetup runs it: its hook sees the application's events while it
// is shown and goes with it however the window ended.
TEST(CaptureRunRules, HookTakesKeysWhileShownAndGoesOnEveryPath)
{
    const std::size_t hooksBefore = testsupport::testApp().eventHooks().size();
    struct Case
    {
        const char* what;
        bool pressKeys;
        bool fail;
        std::optional<CapturedKeys> want;
    } cases[] = {
        {"keys pressed", true, false, CapturedKeys{Ctrl | Shift, WXK_F5}},
        {"closed without a key", false, false, std::nullopt},
        {"the window's run failing", false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::size_t hooksWhileShown = 0;
        PresenterScope presenter([&](wxDialog& dialog) {
            hooksWhileShown = testsupport::testApp().eventHooks().size();
            if (c.fail)
                throw std::runtime_error("no display");
            if (!c.pressKeys)
                return int(wxID_CANCEL);
            pressThroughTheApplication(WXK_SHIFT, false, true);
            EXPECT_FALSE(static_cast<kelm::gui::wx::Dialog&>(dialog).hasEnded()) << "Shift alone ended it";
            pressThroughTheApplication(WXK_F5, true, true);
            EXPECT_TRUE(static_cast<kelm::gui::wx::Dialog&>(dialog).hasEnded());
            return dialog.GetReturnCode();
        });
        std::optional<CapturedKeys> got;
        {
            actions::KeyCaptureDialog capture(nullptr);
            try {
                got = capture.run();
            } catch (const std::runtime_error&) {
                EXPECT_TRUE(c.fail) << c.what;
            }
            EXPECT_EQ(testsupport::testApp().eventHooks().size(), hooksBefore) << c.what << ": hook left behind";
        }
        EXPECT_EQ(hooksWhileShown, hooksBefore + 1) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
        // No hook of a window that is gone sees later events.
        pressThroughTheApplication('A', true, false);
    }
}

// A key press reaches the capture window as the toolkit delivers it: first as the window's
// char hook, where a dialog takes Escape as Cancel and Enter for its default button, then,
// when that was passed on, as the key-down.
TEST(CaptureRunRules, EveryKeyAShortcutCanHaveIsTakenEscapeAndEnterIncluded)
{
    const Keys presses[] = {{0, WXK_ESCAPE}, {0, WXK_RETURN}, {Ctrl | Shift, WXK_F5}, {0, WXK_TAB}, {Shift, WXK_ESCAPE}};
    for (const Keys& press : presses) {
        PresenterScope presenter([&](wxDialog& dialog) {
            const bool ctrl = (press.first & Ctrl) != 0;
            const bool shift = (press.first & Shift) != 0;
            wxKeyEvent hook = keyEvent(wxEVT_CHAR_HOOK, press.second, ctrl, shift, false, false);
            hook.SetEventObject(&dialog);
            if (!dialog.ProcessWindowEvent(hook)) {
                wxKeyEvent down = keyEvent(wxEVT_KEY_DOWN, press.second, ctrl, shift, false, false);
                down.SetEventObject(&dialog);
                dialog.ProcessWindowEvent(down);
            }
            return dialog.GetReturnCode();
        });
        actions::KeyCaptureDialog capture(nullptr);
        const std::optional<CapturedKeys> got = capture.run();
        ASSERT_TRUE(got.has_value()) << press.second << ": the capture window was cancelled";
        EXPECT_EQ(Keys(got->flags, got->keyCode), press) << press.second;
    }
}

} // namespace
