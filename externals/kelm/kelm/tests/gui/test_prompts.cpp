// The text and password prompts: what each way of ending gives, the masking and its "Show"
// box, the preselected default, the title, the parent and the splash, and bad input.

#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "test_dialogsupport.h"
#include "test_editsupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kelm::gui::wx;
using namespace kelm::gui::wx::msgbox;
using kelm::String;
using testgui::Owned;
using testgui::ScopedPresenter;

namespace {

// Finds the prompt's first text edit by walking its windows. The bounds-checked at(0) throws when
// the prompt has none, so the callers can dereference the result without a null test.
TextEdit* editOf(wxDialog& dialog)
{
    return testgui::windowsOf<TextEdit>(&dialog).at(0);
}

// Ends a shown prompt as the user would.
using Ending = std::function<void(wxDialog&)>;

// Looks the button up by its id, so the endings keep working whatever the button's label says.
void clickButton(wxDialog& dialog, int id)
{
    testgui::click(testgui::windowWithId<kelm::gui::wx::Button>(&dialog, id));
}

// Gives each test a known application title, which the caption checks compare against, and an
// owner frame for the prompts. The frame starts hidden, so tests that depend on real focus or a
// real modal run show it themselves.
class PromptTest : public testing::Test
{
protected:
    testgui::ScopedApplicationTitle title{L"KELM Screen Mill"};
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"owner")};
};

TEST_F(PromptTest, OnlyOkAndEnterGiveTheText)
{
    // Each row runs twice, once per kind of prompt. Typed text comes back unchanged only from OK
    // and Enter; the other endings give the empty string although "Mill 7" stood in the edit. The
    // markup row checks that tags, entities and percent signs are handed back literally.
    const struct
    {
        const char* how;
        const wchar_t* typed;
        Ending end;
        const wchar_t* expected;
    } cases[] = {
        {"ok", L"Mill 7", [](wxDialog& d) { clickButton(d, wxID_OK); }, L"Mill 7"},
        {"enter", L"Mill 7", [](wxDialog& d) { testgui::enter(*editOf(d)); }, L"Mill 7"},
        {"cancel", L"Mill 7", [](wxDialog& d) { clickButton(d, wxID_CANCEL); }, L""},
        {"escape", L"Mill 7", [](wxDialog& d) { testgui::sendKey(&d, wxEVT_CHAR_HOOK, WXK_ESCAPE); }, L""},
        {"close box", L"Mill 7", [](wxDialog& d) { d.Close(); }, L""},
        // Indistinguishable from a cancel, as documented.
        {"ok on empty", L"", [](wxDialog& d) { clickButton(d, wxID_OK); }, L""},
        {"markup", L"<b>&amp;</b> %0", [](wxDialog& d) { clickButton(d, wxID_OK); }, L"<b>&amp;</b> %0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        for (const bool password : {false, true}) {
            SCOPED_TRACE(password ? "password" : "text");
            // The callback drives the dialog itself instead of a modal loop. It hands back the
            // code that the ending left in the dialog, so the dialog's own handlers decide whether
            // the prompt counts as accepted.
            const ScopedPresenter presenter([&c](wxDialog& dialog) {
                dialog.Show();
                // Replaces whatever default the prompt started with. For "ok on empty" this
                // removes the word "default" first, so the expected empty answer comes from the
                // edit and not from a cancel.
                editOf(dialog)->SetValue(c.typed);
                c.end(dialog);
                return dialog.GetReturnCode();
            });
            // The two functions take their arguments in different orders: the password prompt has
            // the parent first, the text prompt has it after the icon.
            const String answer = password ? AppGetPasswordFromUser(frame.get(), L"Password", Icon(), String())
                                           : AppGetTextFromUser(L"Name", L"default", Icon(), frame.get(), String());
            EXPECT_EQ(answer, String(c.expected));
        }
    }
}

TEST_F(PromptTest, FrameOfThePrompt)
{
    testgui::ScopedExtraApp app;
    Owned<wxFrame> top(new wxFrame(nullptr, wxID_ANY, L"top"));
    // The prompt below gets a null parent, so the application's top window is expected to take its
    // place. The earlier top window is kept here to be put back, because the temporary one dies
    // with this test.
    wxWindow* const previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top.get());
    String seenTitle;
    wxWindow* seenParent = nullptr;
    // Starting at -1 tells a callback that never ran from a splash that was never closed, which
    // would give 0.
    int splashCalls = -1;
    std::vector<int> centred;
    bool hasDivider = false;
    int defaultId = wxID_NONE;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        seenTitle = dialog.GetTitle();
        seenParent = dialog.GetParent();
        // Read while the dialog is being presented, so the expected 1 means the splash was closed
        // before the prompt came up, not after it was answered.
        splashCalls = app->closeSplashCalls;
        auto& custom = dynamic_cast<CustomDialog&>(dialog);
        // Collects the ids in sizer order, which is the order on screen, so OK must come before
        // Cancel. GetWindow gives null for a spacer, so the loop relies on this group holding
        // windows only.
        for (wxSizerItem* item : custom.buttonGroup(ButtonGroup::Centre)->GetChildren())
            centred.push_back(item->GetWindow()->GetId());
        hasDivider = !testgui::windowsOf<LabelDivider>(&dialog).empty();
        // Without a default item the id stays wxID_NONE and the comparison with wxID_OK fails,
        // with no null pointer touched.
        if (wxWindow* const item = dialog.GetDefaultItem())
            defaultId = item->GetId();
        return wxID_CANCEL;
    });
    // The caption always gets the application title, even when it holds it already.
    AppGetTextFromUser(L"Name", String(), Icon(), nullptr, L"KELM Screen Mill");
    wxTheApp->SetTopWindow(previousTop);
    EXPECT_EQ(seenTitle, String(L"KELM Screen Mill - KELM Screen Mill"));
    EXPECT_EQ(seenParent, top.get());
    EXPECT_EQ(splashCalls, 1);
    EXPECT_EQ(centred, (std::vector<int>{wxID_OK, wxID_CANCEL}));
    EXPECT_TRUE(hasDivider);
    EXPECT_EQ(defaultId, wxID_OK);
}

TEST_F(PromptTest, TheDefaultIsSelectedAsAWholeOnceTheDialogShows)
{
    frame->Show();
    long from = -1;
    long to = -1;
    bool focused = false;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        dialog.Show();
        TextEdit* const edit = editOf(dialog);
        edit->SetSelection(0, 0);   // the deferred call must still select everything
        // The selection is made by a deferred call, so the test first waits for the focus and then
        // drains the pending events. Reading the selection earlier could still see the empty one
        // set above.
        testsupport::runEventLoopUntil([edit] { return wxWindow::FindFocus() == edit; });
        testsupport::runPendingEvents();
        edit->GetSelection(&from, &to);
        focused = wxWindow::FindFocus() == edit;
        return wxID_CANCEL;
    });
    AppGetTextFromUser(L"Name", L"Default name", Icon(), frame.get(), String());
    EXPECT_EQ(from, 0);
    // "Default name" has 12 characters, so the range 0 to 12 is the whole text.
    EXPECT_EQ(to, 12);
    EXPECT_TRUE(focused);
}

TEST_F(PromptTest, ShowUnmasksThePasswordAndUntickingMasksItAgain)
{
    std::vector<bool> masked;
    String label;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        // The same pointer is read before and after each switch, so the test also relies on the
        // edit staying one window while its masking style changes.
        TextEdit* const edit = editOf(dialog);
        CheckBox* const show = testgui::windowsOf<CheckBox>(&dialog).at(0);
        label = show->GetLabel();
        masked.push_back(edit->HasFlag(wxTE_PASSWORD));
        for (const bool tick : {true, false}) {
            // SetValue changes the box without raising an event. The event is therefore built by
            // hand and given to the handler, with the new state as its integer.
            show->SetValue(tick);
            wxCommandEvent event(wxEVT_CHECKBOX, show->GetId());
            event.SetInt(tick ? 1 : 0);
            show->onCheckBox(event);
            masked.push_back(edit->HasFlag(wxTE_PASSWORD));
        }
        return wxID_CANCEL;
    });
    EXPECT_TRUE(AppGetPasswordFromUser(frame.get(), L"Password", Icon(), String()).empty());
    // The three entries are the state at opening, after ticking and after unticking: masked,
    // readable, masked.
    EXPECT_EQ(masked, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(label, L"Show");
}

// Switching the masking keeps what was typed, and OK then hands it back however it shows.
TEST_F(PromptTest, ShowingThePasswordKeepsWhatWasTyped)
{
    // The box starts unticked and even steps tick it, so one or three ticks end with the text
    // readable and two end with it masked. OK must return the same text in each state.
    for (const int ticks : {1, 2, 3}) {
        SCOPED_TRACE(ticks);
        String shown;
        const ScopedPresenter presenter([&](wxDialog& dialog) {
            dialog.Show();
            editOf(dialog)->SetValue(L"pa ss&%0");
            CheckBox* const show = testgui::windowsOf<CheckBox>(&dialog).at(0);
            for (int i = 0; i < ticks; ++i) {
                const bool tick = i % 2 == 0;
                show->SetValue(tick);
                wxCommandEvent event(wxEVT_CHECKBOX, show->GetId());
                event.SetInt(tick ? 1 : 0);
                show->onCheckBox(event);
            }
            // The edit is looked up again after the switching, so this reads the window the dialog
            // holds at that moment.
            shown = editOf(dialog)->GetValue();
            clickButton(dialog, wxID_OK);
            return dialog.GetReturnCode();
        });
        EXPECT_EQ(AppGetPasswordFromUser(frame.get(), L"Password", Icon(), String()), String(L"pa ss&%0"));
        EXPECT_EQ(shown, String(L"pa ss&%0"));
    }
}

TEST_F(PromptTest, AskTextHasNoDefaultAndNoCaption)
{
    // The preset text shows that the callback ran: the check for an empty default fails if the
    // value was never read.
    String value = L"unset";
    String seenTitle;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        value = editOf(dialog)->GetValue();
        seenTitle = dialog.GetTitle();
        return wxID_CANCEL;
    });
    EXPECT_TRUE(askText(L"Name?", frame.get()).empty());
    EXPECT_TRUE(value.empty());
    // With no caption the title is the application title alone, without the separator that a
    // caption brings.
    EXPECT_EQ(seenTitle, String(L"KELM Screen Mill"));
}

TEST_F(PromptTest, BadInputGivesDefinedPrompts)
{
    const String huge(100000, L'm');
    String seenDefault;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        seenDefault = editOf(dialog)->GetValue();
        clickButton(dialog, wxID_OK);
        return dialog.GetReturnCode();
    });
    // A one-line GTK entry holds just under 65536 characters: the answer is what it holds.
    const String answer = AppGetTextFromUser(huge, huge, Icon(), frame.get(), String(3000, L'c'));
    // Comparing inside EXPECT_TRUE keeps a failure from printing tens of thousands of characters.
    // The two checks after it allow the text to be cut short, but only at its end.
    EXPECT_TRUE(answer == seenDefault);
    EXPECT_GT(answer.size(), 60000u);
    EXPECT_TRUE(huge.StartsWith(answer));
    EXPECT_TRUE(AppGetTextFromUser(String(), String(), testgui::solidIcon(*wxRED), frame.get(), String()).empty());
    // A message made only of mnemonic signs and line breaks, with no parent, must still give a
    // prompt that OK can end; the empty edit then gives the empty answer.
    EXPECT_TRUE(AppGetPasswordFromUser(nullptr, L"&&&\n\n\n", Icon(), L"&").empty());
}

// Once the prompt has answered, the returned text is the only copy of the password: the
// dialog waits for deletion until the next idle time, and its edit must not hold it meanwhile.
TEST_F(PromptTest, NoWindowKeepsThePasswordOnceAnswered)
{
    const String secret = L"s3cret-Pass";
    const struct
    {
        const char* how;
        Ending end;
        const wchar_t* expected;
    } cases[] = {
        {"ok", [](wxDialog& d) { clickButton(d, wxID_OK); }, L"s3cret-Pass"},
        {"enter", [](wxDialog& d) { testgui::enter(*editOf(d)); }, L"s3cret-Pass"},
        {"cancel", [](wxDialog& d) { clickButton(d, wxID_CANCEL); }, L""},
        {"close box", [](wxDialog& d) { d.Close(); }, L""},
    };
    // The cancelled rows matter as much as the accepted ones: the caller gets nothing back, yet
    // the typed text was in the edit and has to be gone from it too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const ScopedPresenter presenter([&](wxDialog& dialog) {
            dialog.Show();
            editOf(dialog)->SetValue(secret);
            c.end(dialog);
            return dialog.GetReturnCode();
        });
        EXPECT_EQ(AppGetPasswordFromUser(frame.get(), L"Password", Icon(), String()), String(c.expected));
        // This wxWidgets list keeps a window until it is destroyed, hidden ones included, so a
        // dialog that is waiting for its deletion is searched as well.
        for (wxWindow* window : wxTopLevelWindows)
            for (TextEdit* edit : testgui::windowsOf<TextEdit>(window))
                EXPECT_FALSE(edit->GetValue().Contains(secret)) << window->GetLabel();
    }
}

// Runs without the fixture, so it sets the application title itself and has no owner frame.
TEST(PromptScreenshots, PasswordPrompt)
{
    const testgui::ScopedApplicationTitle title(L"KELM Screen Mill");
    for (const int theme : {0, 1}) {
        // Desktop colours, theme and presenter live for one pass and are undone in reverse order,
        // so the light pass leaves nothing behind for the dark one. Theme 1 is the dark one and
        // gives "passwordprompt_dark".
        const testgui::ScopedDesktopColours colours(theme == 1);
        const testgui::ScopedTheme scoped(theme);
        const testgui::ScreenshotPresenter shot(std::string("passwordprompt_") + (theme == 1 ? "dark" : "light"),
                                                wxID_CANCEL);
        EXPECT_TRUE(AppGetPasswordFromUser(nullptr, L"The setup is protected. Enter its password to extract it.",
                                           testgui::solidIcon(wxColour(230, 170, 40), 32), L"Extract setup")
                        .empty());
        EXPECT_TRUE(shot.saved);
    }
}

TEST_F(PromptTest, RealPromptTakesTheTypedTextOnOk)
{
    frame->Show();
    // No presenter is installed here, so the prompt blocks in its own modal loop. The call has to
    // be queued beforehand; it then runs inside that loop. The IsModal test skips dialogs that
    // earlier tests ended but that still await deletion.
    wxTheApp->CallAfter([] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* const box = dynamic_cast<CustomDialog*>(window); box != nullptr && box->IsModal()) {
                testgui::retype(*testgui::windowsOf<TextEdit>(box).at(0), L"typed over");
                // Ends the modal loop; without this click the prompt would never return.
                clickButton(*box, wxID_OK);
            }
    });
    EXPECT_EQ(AppGetTextFromUser(L"Name", L"old", Icon(), frame.get(), String()), String(L"typed over"));
}

// The counterpart to the null parent case: a given frame is used as it is, and the top window does
// not replace it.
TEST_F(PromptTest, KeepsTheParentItIsGiven)
{
    wxWindow* seenParent = nullptr;
    const ScopedPresenter presenter([&seenParent](wxDialog& dialog) {
        seenParent = dialog.GetParent();
        return wxID_CANCEL;
    });
    AppGetTextFromUser(L"Name", String(), Icon(), frame.get(), String());
    EXPECT_EQ(seenParent, frame.get());
}

} // namespace
