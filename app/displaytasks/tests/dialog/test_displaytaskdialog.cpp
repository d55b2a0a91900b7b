// The task dialog pattern over a controller whose list the test fills and a scripted task:
// the start button follows the selection until the start and never after, the close request
// asks before it aborts, and the end puts the result icon on the cancel button.
// The clock and scan members carry their own texts.
// Screenshots "displaytask-options" and "displaytask-finished".
#include "dialog/displaytasks_displaytaskdialog.h"
#include "dialog/displaytasks_programclockdialog.h"
#include "devicelist/displaytasks_devicelistui.h"
#include "progress/displaytasks_taskprogresspage.h"

#include "controller/test_controllerfixture.h"

#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/buttons/kelm_gui_wx_throbber.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The resource an icon was found under; empty for the empty icon.
kelm::String iconName(const kelm::gui::wx::Icon& icon)
{
    return icon.source() ? icon.source()->resourceName() : kelm::String();
}

using controllertest::device;
using displaytasks::DisplayTaskDialog;

// A task that does no work of its own: start() and cancel() count their calls, and the test
// decides through end() and say() when it finishes and what it logs. The counts tell whether the
// dialog reached the task at all.
class ScriptedTask final : public Display::Task
{
public:
    // Static because the constructor needs the parameters for its base class, before there is an
    // object. "Test task" is the name the log assertions look for, as in "Test task aborted".
    static Display::TaskParams params()
    {
        return Display::TaskParams{nullptr, nullptr, UserTaskContext(nullptr, L"Test task", nullptr), {}};
    }
    ScriptedTask() : Task(params()) {}

    void start() override { ++starts; }
    // Ends as the real chain does on a cancel, without its own error line.
    void cancel() override
    {
        // The call is counted even when abortOnCancel is false; then the task simply goes on until
        // the test calls end(). With the default, the end happens inside cancel(), so whoever
        // cancelled finds the task finished when the call returns.
        ++cancels;
        if (abortOnCancel)
            end(Aborted);
    }
    void end(State state)
    {
        // The state is set before the signal goes out, so a listener that asks for the state while
        // handling finished already sees the final one.
        exchangeState(state);
        finished.emit();
    }
    void say(kelm::logging::Level level, const kelm::String& text) { message.emit(level, text); }

    int starts = 0;
    int cancels = 0;
    bool abortOnCancel = true;
};

class DisplayTaskDialogTest : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        ControllerFixture::SetUp();
        // The factory keeps a second reference in m_task, so the test can still read the counts
        // after the dialog has let go of its task. m_made counts how often the dialog asked for
        // one, which is how a double start would show.
        m_dialog = new DisplayTaskDialog(nullptr, L"Test Task", *controller, [this] {
            ++m_made;
            m_task = std::make_shared<ScriptedTask>();
            return m_task;
        });
        m_dialog->Show();
        waitIdle();
    }
    void TearDown() override
    {
        if (m_dialog != nullptr)
            m_dialog->Destroy();
        // wxWidgets puts off deleting a top-level window after Destroy() until the event loop is
        // idle. The condition stays false, so the loop runs for the full 20 ms and the deletion
        // takes place here, not in a later test.
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    void list(std::vector<controllertest::DriverFactoryPtr> found)
    {
        enumerate(std::move(found));
        // The condition is never met on purpose: the loop runs its full 50 ms, which lets the
        // panel take in the new list and select a display before the caller looks at the button.
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    std::wstring log() const { return m_dialog->progressPage()->logView()->GetValue().ToStdWstring(); }
    void start()
    {
        // The start button needs a selected display, so one is listed first. The click signal
        // calls its handlers directly, which is why m_task can be checked on the line after it. A
        // failed ASSERT here leaves this helper, not the test that called it.
        list({device("a")});
        ASSERT_TRUE(m_dialog->startButton()->IsEnabled());
        m_dialog->startButton()->clicked.emit();
        ASSERT_NE(m_task, nullptr);
    }

    DisplayTaskDialog* m_dialog = nullptr;
    std::shared_ptr<ScriptedTask> m_task;
    int m_made = 0;
};

TEST_F(DisplayTaskDialogTest, TheStartButtonFollowsTheSelectionUntilTheStartAndNeverAfter)
{
    EXPECT_EQ(m_dialog->pages()->currentPage(), m_dialog->optionsPage());
    EXPECT_FALSE(m_dialog->startButton()->IsEnabled());
    EXPECT_EQ(m_dialog->startButton()->GetLabel(), L"Start");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_dialog->startButton()), "DisplayTaskDialog/start");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_dialog->cancelButton()), "DisplayTaskDialog/cancel");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_dialog->optionsPage()->heading()), "DisplayTaskOptions/displayBox");

    list({device("a")});
    EXPECT_TRUE(m_dialog->startButton()->IsEnabled());
    testsupport::saveScreenshot(m_dialog, "displaytask-options");

    // Activating the row starts as the button does; the page shows the task.
    m_dialog->optionsPage()->deviceList()->activated.emit();
    ASSERT_NE(m_task, nullptr);
    EXPECT_EQ(m_task->starts, 1);
    EXPECT_EQ(m_dialog->pages()->currentPage(), m_dialog->progressPage());
    EXPECT_FALSE(m_dialog->startButton()->IsEnabled());
    // A second activation starts nothing more, and a new selection does not enable the button.
    m_dialog->optionsPage()->deviceList()->activated.emit();
    // Still 1: the second activation did not even get as far as asking the factory for a task.
    EXPECT_EQ(m_made, 1);
    m_dialog->updateStartButton();
    EXPECT_FALSE(m_dialog->startButton()->IsEnabled());

    m_task->end(Job::Succeeded);
    // The dialog drops its task at the end, while m_task still holds it for the test. With no task
    // and a display still listed, the button must stay off all the same: what counts is that a
    // start has happened, not whether a task is running.
    EXPECT_EQ(m_dialog->task(), nullptr);
    m_dialog->updateStartButton();
    EXPECT_FALSE(m_dialog->startButton()->IsEnabled());
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_dialog->cancelButton()), "DisplayTaskDialog/closeOk");
}

TEST_F(DisplayTaskDialogTest, WithoutADisplayOrATaskNothingStarts)
{
    list({});
    // Called directly because the button is disabled without a display; this way the check inside
    // onStart() is what is tested, not the button's state.
    m_dialog->onStart();
    EXPECT_EQ(m_made, 0);
    EXPECT_EQ(m_dialog->pages()->currentPage(), m_dialog->optionsPage());

    // A factory may return null to refuse. The dialog must then stay on the options page and hold
    // no task, as if nothing had been started.
    DisplayTaskDialog refusing(nullptr, L"Refusing", *controller, [] { return std::shared_ptr<Display::Task>(); });
    enumerate({device("a")});
    refusing.onStart();
    EXPECT_EQ(refusing.pages()->currentPage(), refusing.optionsPage());
    EXPECT_EQ(refusing.task(), nullptr);
}

TEST_F(DisplayTaskDialogTest, ClosingWhileATaskRunsAsksBeforeItAborts)
{
    start();
    std::vector<std::string> headings;
    // The presenter captures this by reference, so one scope can answer Cancel to the first prompt
    // and Abort to the second.
    int answer = DisplayTaskDialog::CancelId;
    // The presenter takes the user's place: it is handed each dialog that would be shown modally,
    // and its return value is the answer. The cast to a reference throws if anything other than a
    // task dialog comes up.
    const actions_test::PresenterScope presenter([&](wxDialog& dialog) {
        auto& prompt = dynamic_cast<kelm::gui::wx::TaskDialog&>(dialog);
        headings.push_back(prompt.headingLabel() != nullptr ? prompt.headingLabel()->fullText().toUtf8() : std::string());
        return answer;
    });

    m_dialog->Close();
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_EQ(headings[0], "Abort Task?");
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_EQ(m_task->cancels, 0);
    EXPECT_NE(m_dialog->task(), nullptr);

    answer = DisplayTaskDialog::AbortId;
    // Abort cancels the task but does not close the window: the dialog stays so that the user can
    // read the result. cancel() ends the task at once, so the log is already complete when Close()
    // returns.
    m_dialog->Close();
    EXPECT_EQ(m_task->cancels, 1);
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_NE(log().find(L"Test task aborted"), std::wstring::npos) << log();
    // The scripted task logs no error itself, so the one error counted here comes from the way an
    // aborted end is reported.
    EXPECT_NE(log().find(L"Errors: 1"), std::wstring::npos) << log();
    EXPECT_EQ(m_dialog->progressPage()->progressBar()->state(), kelm::gui::wx::ProgressBar::StateError);
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_dialog->cancelButton()), "DisplayTaskDialog/closeError");
    EXPECT_EQ(m_dialog->cancelButton()->GetLabel(), L"&Cancel");

    // No task is held: the close needs no answer.
    m_dialog->Close();
    // Two prompts for three closes: the last one found no task and went straight through.
    EXPECT_EQ(headings.size(), 2u);
    EXPECT_FALSE(m_dialog->IsShown());
}

TEST_F(DisplayTaskDialogTest, ATaskThatEndsWhileThePromptIsOpenClosesTheDialogOnAbort)
{
    start();
    // The task finishes while the question is still open, so the Abort answer arrives when there
    // is nothing left to cancel. The dialog then closes at once, unlike after a real abort, where
    // it stays to show the result.
    const actions_test::PresenterScope presenter([&](wxDialog&) {
        m_task->end(Job::Succeeded);
        return DisplayTaskDialog::AbortId;
    });
    m_dialog->Close();
    EXPECT_EQ(m_task->cancels, 0);
    EXPECT_FALSE(m_dialog->IsShown());
}

TEST_F(DisplayTaskDialogTest, TheResultIconCountsTheLinesWrittenBeforeTheEnd)
{
    start();
    m_task->say(kelm::logging::Level::Warning, L"first");
    m_task->say(kelm::logging::Level::Warning, L"second");
    // No event loop runs between start() and this line, so the tick is called by hand, before the
    // task ends.
    m_dialog->progressPage()->onProgressTick();
    m_task->end(Job::Succeeded);
    EXPECT_NE(log().find(L"Test task completed successfully"), std::wstring::npos) << log();
    EXPECT_NE(log().find(L"Warnings: 2"), std::wstring::npos) << log();
    // The task succeeded, yet the two warnings decide the icon. The next check makes sure the icon
    // really loaded is the one with this name.
    EXPECT_STREQ(m_dialog->progressPage()->resultIconName(), "warning.png");
    EXPECT_EQ(iconName(m_dialog->progressPage()->resultIcon()), kelm::String(L"warning.png"));
    testsupport::saveScreenshot(m_dialog, "displaytask-finished");

    // The cancel button now closes.
    m_dialog->cancelButton()->clicked.emit();
    EXPECT_FALSE(m_dialog->IsShown());
}

TEST_F(DisplayTaskDialogTest, TheSizeIsRestoredTheNextTime)
{
    const auto factory = [] { return std::shared_ptr<Display::Task>(); };
    wxSize kept;
    {
        // The inner scope ends the first dialog before the second is made, so the size has to be
        // remembered outside the dialog. Growing it by 57 by 43 makes it differ from the size the
        // dialog opened with, so a second dialog at its default size would fail.
        DisplayTaskDialog first(nullptr, L"First", *controller, factory);
        first.Show();
        first.SetSize(first.GetSize() + wxSize(57, 43));
        kept = first.GetSize();
        first.Hide();
    }
    DisplayTaskDialog second(nullptr, L"Second", *controller, factory);
    EXPECT_EQ(second.GetSize(), kept);
}

TEST(DisplayTaskAbortPrompt, HasTheTextsAndTheTwoButtons)
{
    // The prompt's icons by their names: the suite may run alone, before any fixture filed them.
    actions_test::loadShippedIcons();
    // The prompt's contents come from a static function, so they can be checked without a dialog
    // or a running task. Default-made texts give the wording of the plain task dialog.
    const auto config = DisplayTaskDialog::abortPromptConfig(L"Caption", displaytasks::DisplayTaskDialogTexts{});
    EXPECT_EQ(config.title, kelm::String(L"Caption"));
    EXPECT_EQ(config.mainInstruction, kelm::String(L"Abort Task?"));
    EXPECT_EQ(config.content, kelm::String(L"Task is currently in progress.\r\nClosing the upload window will abort it."));
    ASSERT_EQ(config.commandLinks.size(), 2u);
    EXPECT_EQ(config.commandLinks[0].id, 5115);
    EXPECT_EQ(config.commandLinks[0].label, kelm::String(L"Abort Task"));
    EXPECT_EQ(iconName(config.commandLinks[0].icon), kelm::String(L"cross.png"));
    EXPECT_EQ(config.commandLinks[1].id, 5101);
    EXPECT_EQ(config.commandLinks[1].label, kelm::String(L"Cancel"));
    EXPECT_TRUE(config.commandLinks[1].note.empty());
}

} // namespace

namespace {

TEST_F(DisplayTaskDialogTest, TheClockAndScanDialogsCarryTheirOwnTexts)
{
    struct Case
    {
        // Owning the dialog makes a Case movable but not copyable, so the loop below takes each by
        // reference. Both dialogs are gone when the test body ends, before the fixture's TearDown.
        std::unique_ptr<DisplayTaskDialog> dialog;
        const wchar_t* title;
        const wchar_t* windowName;
        const wchar_t* start;
        const char* startHelp;
        const char* boxHelp;
        const wchar_t* abortHeading;
        const wchar_t* abortLabel;
    };
    Case cases[] = {
        {std::make_unique<displaytasks::ProgramClockDialog>(nullptr, *controller), L"Program Clock", L"", L"Program",
         "ProgramClock/program", "ProgramClockOptions/displayBox", L"Abort Programming?", L"Abort programming"},
        {std::make_unique<displaytasks::ObdScanDialog>(nullptr, *controller), L"Scan Vehicle OBDII", L"ObdScanDialog",
         L"Start", "ObdScan/scanButton", "ObdScanOptions/displayBox", L"Abort?", L"Abort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.dialog->GetTitle(), c.title);
        // An empty window name in the table means the name is not checked: the clock dialog's row
        // skips this, the scan dialog's must be "ObdScanDialog".
        if (*c.windowName != 0) {
            EXPECT_EQ(c.dialog->GetName(), c.windowName);
        }
        EXPECT_EQ(c.dialog->startButton()->GetLabel(), c.start);
        EXPECT_FALSE(c.dialog->startButton()->IsEnabled());
        EXPECT_EQ(kelm::gui::wx::helpIdOf(c.dialog->startButton()), c.startHelp);
        EXPECT_EQ(kelm::gui::wx::helpIdOf(c.dialog->optionsPage()->heading()), c.boxHelp);
        // Built from the dialog's own title and texts, so the abort wording is checked without
        // starting a task or opening the prompt.
        const auto config = DisplayTaskDialog::abortPromptConfig(c.dialog->GetTitle(), c.dialog->texts());
        EXPECT_EQ(config.mainInstruction, kelm::String(c.abortHeading));
        EXPECT_EQ(config.commandLinks.at(0).label, kelm::String(c.abortLabel));
    }
}

} // namespace
