// Which key presses the shortcut capture takes and the capture window that waits for them:
// modifiers alone and keys the toolkit cannot write keep it waiting, the first taken press
// counts, and its application event hook goes with the window however it ends.
#include "dialogs/actions_keycapturedialog.h"
#include "dialogs/actions_shortcutdecisions.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "support/actions_testresources.h"

#include "testsupport_gui.h"
#include "testsupport_systemcolours.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/event.h>
#include <wx/frame.h>

#include <optional>

namespace {

using actions::CapturedKeys;
using actions_test::PresenterScope;

constexpr int Alt = wxACCEL_ALT;
constexpr int Ctrl = wxACCEL_CTRL;
constexpr int Shift = wxACCEL_SHIFT;

TEST(ShortcutCapture, ModifiersAloneKeepWaitingOtherKeysRecordTheirFlags)
{
    struct Case
    {
        int keyCode;
        bool ctrl, shift, alt, super;
        std::optional<CapturedKeys> want;
    } cases[] = {
        {WXK_SHIFT, false, true, false, false, std::nullopt},
        {WXK_ALT, false, false, true, false, std::nullopt},
        {WXK_CONTROL, true, false, false, false, std::nullopt},
        {WXK_CONTROL, true, true, true, false, std::nullopt},
        {WXK_F5, true, true, false, false, CapturedKeys{Ctrl | Shift, WXK_F5}},
        {'C', true, false, false, false, CapturedKeys{Ctrl, 'C'}},
        {'X', false, false, true, false, CapturedKeys{Alt, 'X'}},
        // Super cannot be held by the toolkit's accelerators here: it would bind the bare key.
        {WXK_F1, false, false, false, true, std::nullopt},
        {WXK_F2, true, true, true, true, std::nullopt},
        {'A', false, false, false, false, CapturedKeys{0, 'A'}},
        {WXK_DELETE, false, true, false, false, CapturedKeys{Shift, WXK_DELETE}},
        // Keys the toolkit cannot name: storing them would clear the row.
        {0, true, false, false, false, std::nullopt},
        {0xE9, false, false, false, false, std::nullopt},
        {WXK_LBUTTON, false, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actions::capturedKeys(c.keyCode, c.ctrl, c.shift, c.alt, c.super), c.want)
            << c.keyCode << " ctrl " << c.ctrl << " shift " << c.shift << " alt " << c.alt << " super " << c.super;
    }
}

wxKeyEvent keyDown(int keyCode, bool ctrl, bool shift)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.m_controlDown = ctrl;
    event.m_shiftDown = shift;
    return event;
}

TEST(KeyCaptureWindow, TheMessageTakesTheThemesButtonTextColour)
{
    const kelm::gui::wx::Rgba themed{0x12, 0x34, 0x56, 0xFF};
    const testsupport::ScopedSystemColours colours{{18, themed}};
    wxFrame* const owner = new wxFrame(nullptr, wxID_ANY, L"capture owner");
    {
        actions::KeyCaptureDialog capture(owner);
        EXPECT_EQ(capture.message()->label()->GetForegroundColour(), wxColour(0x12, 0x34, 0x56));
        EXPECT_TRUE(capture.HasFlag(wxRESIZE_BORDER));
    }
    owner->Destroy();
}

TEST(KeyCaptureWindow, TheHookSeesPressesUntilOneRecordsKeysAndGoesWithTheWindow)
{
    wxFrame* const owner = new wxFrame(nullptr, wxID_ANY, L"capture owner");
    auto* const app = kelm::gui::wx::App::instance();
    ASSERT_NE(app, nullptr);
    const std::size_t hooksBefore = app->eventHooks().size();
    struct Case
    {
        int answer;   // what the window ends with
        std::optional<CapturedKeys> want;
    } cases[] = {{wxID_OK, CapturedKeys{Ctrl | Shift, WXK_F5}}, {wxID_CANCEL, std::nullopt}};
    for (const Case& c : cases) {
        actions::KeyCaptureDialog capture(owner);
        EXPECT_EQ(capture.GetTitle(), L"Waiting For Key Sequence");
        EXPECT_EQ(capture.message()->label()->fullText(),
                  L"Press the key sequence you require for the selected action.");
        bool waitedThroughShift = false;
        std::optional<CapturedKeys> seenInLoop;
        const PresenterScope presenter([&](wxDialog& dialog) {
            EXPECT_EQ(app->eventHooks().size(), hooksBefore + 1);
            wxKeyEvent shift = keyDown(WXK_SHIFT, false, true);
            app->FilterEvent(shift);
            waitedThroughShift = !capture.captured() && !capture.hasEnded();
            if (c.answer == wxID_OK) {
                wxKeyEvent press = keyDown(WXK_F5, true, true);
                app->FilterEvent(press);
                seenInLoop = capture.captured();
                // A later press changes nothing: the first one counts.
                wxKeyEvent later = keyDown('Q', false, false);
                app->FilterEvent(later);
                return dialog.GetReturnCode();
            }
            return c.answer;
        });
        EXPECT_EQ(capture.run(), c.want);
        EXPECT_TRUE(waitedThroughShift);
        if (c.want) {
            EXPECT_EQ(seenInLoop, c.want);
        }
        // Removed on either way out.
        EXPECT_EQ(app->eventHooks().size(), hooksBefore);
    }
    owner->Destroy();
}

} // namespace
