// The progress page over a scripted job: lines wait for a tick and are coloured by level,
// headings stand out, the bar follows the progress or pulses, and the end writes the result
// line with the counts and picks the result icon.
#include "progress/displaytasks_taskprogresspage.h"

#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_throbber.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kelm::logging::Level;
using displaytasks::TaskProgressPage;

// Puts a TaskProgressPage into a real frame and feeds it from a job that does no work: the test
// sets value, emits message and calls end. Messages collect in the page until onProgressTick,
// which the tests call by hand, so no event loop has to run in between. Results are read back from
// the rich text log, as lines for the text and by character position for the style. The fixture
// builds frame, page and job anew for each test, and one test does so again for each of its cases.
class ScriptedJob : public Job
{
public:
    double progress() override { return value; }
    void cancel() override {}
    kelm::String errorText() override { return {}; }
    // There is no thread to wait for, so both waits succeed at once.
    bool wait() override { return true; }
    bool cancelAndWait() override { return true; }

    void end(State state)
    {
        // The state has to be set before finished goes out, because whoever handles that signal
        // asks the job how it ended. The page has written its result by the time end returns.
        exchangeState(state);
        finished.emit();
    }

    // A share from 0 to 1; a negative value means that there is no measure.
    double value = 0;
};

class TaskProgressPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the page is built, as the page shows a result icon and the tests ask for it
        // by name.
        actions_test::loadShippedIcons();
        m_frame = new wxFrame(nullptr, wxID_ANY, L"Progress", wxDefaultPosition, wxSize(420, 320));
        m_page = new TaskProgressPage(m_frame);
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_page, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        // The test keeps its own reference, so the job outlives the page's hold on it and can
        // still emit afterwards.
        m_job = std::make_shared<ScriptedJob>();
        // The name opens the result line: "Upload setup" becomes "Upload setup failed".
        m_page->setTask(m_job, L"Upload setup");
    }
    // The frame takes its child page with it. One test also calls this in the middle, followed by
    // a new SetUp.
    void TearDown() override { m_frame->Destroy(); }

    // Splits the log at its line breaks. Empty lines inside are kept, since the heading test
    // counts them, while those at the end are dropped: "a", empty, "b", empty gives three entries.
    std::vector<std::wstring> lines() const
    {
        std::vector<std::wstring> result;
        const std::wstring text = m_page->logView()->GetValue().ToStdWstring();
        std::size_t begin = 0;
        for (std::size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', begin)) {
            result.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        result.push_back(text.substr(begin));
        while (!result.empty() && result.back().empty())
            result.pop_back();
        return result;
    }
    // The colour of the first character of the first line that reads text.
    wxRichTextAttr styleOf(const std::wstring& text) const
    {
        // Finds the text anywhere, also inside a longer line, so a test has to ask for words that
        // do not occur earlier in the log. The offset serves as the position in the control, where
        // a line break takes one place as well.
        const long position = m_page->logView()->GetValue().ToStdWstring().find(text);
        // EXPECT and not ASSERT, because gtest's ASSERT can only leave a function that returns
        // void.
        EXPECT_NE(position, static_cast<long>(std::wstring::npos)) << "no line " << text;
        wxRichTextAttr attr;
        m_page->logView()->GetStyle(position, attr);
        return attr;
    }

    wxFrame* m_frame = nullptr;
    TaskProgressPage* m_page = nullptr;
    std::shared_ptr<ScriptedJob> m_job;
};

TEST_F(TaskProgressPageTest, LinesWaitForTheTickAndAreColouredByLevelAndCounted)
{
    m_job->message.emit(Level::Info, L"plain info");
    m_job->message.emit(Level::Error, L"an error");
    m_job->message.emit(Level::Warning, L"a warning");
    m_job->message.emit(Level::Debug, L"plain debug");
    EXPECT_EQ(m_page->pendingCount(), 4u);
    EXPECT_TRUE(m_page->logView()->GetValue().empty());

    m_page->onProgressTick();
    EXPECT_EQ(m_page->pendingCount(), 0u);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"plain info", L"an error", L"a warning", L"plain debug"}));
    EXPECT_EQ(m_page->errorCount(), 1);
    EXPECT_EQ(m_page->warningCount(), 1);
    EXPECT_EQ(styleOf(L"an error").GetTextColour(), wxColour(170, 0, 0));
    EXPECT_EQ(styleOf(L"a warning").GetTextColour(), wxColour(170, 170, 0));
    // Plain lines take their colour from the control, so they are only compared with the error
    // colour and with each other.
    EXPECT_NE(styleOf(L"plain info").GetTextColour(), wxColour(170, 0, 0));
    EXPECT_EQ(styleOf(L"plain info").GetTextColour(), styleOf(L"plain debug").GetTextColour());
}

// A tick's lines are written together; what the view reads back and copies is one line per
// message across ticks, each coloured by its own level.
TEST_F(TaskProgressPageTest, LinesOfSeveralTicksReadBackAndCopyOneLinePerMessage)
{
    m_job->message.emit(Level::Info, L"first tick");
    m_job->message.emit(Level::Warning, L"warned");
    m_page->onProgressTick();
    m_job->message.emit(Level::Error, L"second tick");
    m_job->message.emit(Level::Info, L"last");
    m_page->onProgressTick();

    const std::vector<std::wstring> expected{L"first tick", L"warned", L"second tick", L"last"};
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(styleOf(L"warned").GetTextColour(), wxColour(170, 170, 0));
    EXPECT_EQ(styleOf(L"second tick").GetTextColour(), wxColour(170, 0, 0));
    EXPECT_NE(styleOf(L"last").GetTextColour(), wxColour(170, 0, 0));
    // Ten characters, one line break and six characters make 17, so the range ends exactly after
    // "warned".
    EXPECT_EQ(m_page->logView()->GetRange(0, 17).ToStdWstring(), L"first tick\nwarned");

    m_page->logView()->SelectAll();
    m_page->logView()->Copy();
    // The clipboard has to be opened before it can be read, and closed again because all programs
    // share it.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    // Copying keeps the line break after the last message, which lines() would have dropped.
    EXPECT_EQ(copied.GetText().ToStdWstring(), L"first tick\nwarned\nsecond tick\nlast\n");
}

TEST_F(TaskProgressPageTest, TheBarFollowsTheProgressAndPulsesWithoutAMeasure)
{
    m_job->value = 0.5;
    m_page->onProgressTick();
    // The bar counts to 1000, so a progress of 0.5 stands at 500.
    EXPECT_EQ(m_page->progressBar()->GetValue(), 500);
    EXPECT_FALSE(m_page->isPulsing());
    EXPECT_EQ(m_page->progressBar()->GetRange(), 1000);

    m_job->value = -1;
    m_page->onProgressTick();
    EXPECT_TRUE(m_page->isPulsing());

    // A measure that comes back ends the pulsing. 0.2567 of 1000 is 256.7, and the fraction is cut
    // off, not rounded.
    m_job->value = 0.2567;
    m_page->onProgressTick();
    EXPECT_EQ(m_page->progressBar()->GetValue(), 256);
    EXPECT_FALSE(m_page->isPulsing());
}

TEST_F(TaskProgressPageTest, AHeadingIsBoldBlueAndLargerWithTwoEmptyLinesBeforeAndOneAfter)
{
    // Left waiting on purpose: a heading written ahead of it would put the lines in the wrong
    // order.
    m_job->message.emit(Level::Info, L"before");
    m_page->addHeading(L"Programming setup");
    // The heading wrote what was pending first.
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"before", L"", L"", L"Programming setup"}));
    // The empty line after the heading shows up only now that something follows it, as lines()
    // drops empty lines at the end.
    m_page->addMessage(static_cast<int>(Level::Info), L"after");
    m_page->onProgressTick();
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"before", L"", L"", L"Programming setup", L"", L"after"}));

    const wxRichTextAttr heading = styleOf(L"Programming setup");
    EXPECT_EQ(heading.GetTextColour(), wxColour(0, 68, 170));
    EXPECT_EQ(heading.GetFontWeight(), wxFONTWEIGHT_BOLD);
    // Whole-number arithmetic from left to right: 9 points give 45 / 4 = 11. With 5 / 4 worked out
    // first the factor would be 1 and the heading no larger.
    EXPECT_EQ(heading.GetFontSize(), m_page->logView()->GetFont().GetPointSize() * 5 / 4);
    EXPECT_NE(styleOf(L"after").GetFontWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(TaskProgressPageTest, TheEndWritesTheResultLineAndTheCountsOnce)
{
    struct Case
    {
        Job::State state;
        std::vector<Level> logged;
        // The last lines of the log, the result line first and then a count for errors and for
        // warnings, each left out when it is zero.
        std::vector<std::wstring> tail;
        unsigned barState;
        const wchar_t* icon;
    };
    // A result line other than success counts as an error itself: an abort with nothing logged
    // gives "Errors: 1", and a failure after one logged error gives "Errors: 2".
    const std::vector<Case> cases = {
        {Job::Succeeded, {}, {L"Upload setup completed successfully"}, kelm::gui::wx::ProgressBar::StateNormal, L"success.png"},
        {Job::Succeeded, {Level::Warning, Level::Warning},
         {L"Upload setup completed successfully", L"Warnings: 2"}, kelm::gui::wx::ProgressBar::StateNormal, L"warning.png"},
        {Job::Aborted, {}, {L"Upload setup aborted", L"Errors: 1"}, kelm::gui::wx::ProgressBar::StateError, L"error.png"},
        {Job::Failed, {Level::Error, Level::Warning},
         {L"Upload setup failed", L"Errors: 2", L"Warnings: 1"}, kelm::gui::wx::ProgressBar::StateError, L"error.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Each case needs a page with counts at zero. The calls stay in pairs, since gtest has run
        // SetUp before the test and runs TearDown after it.
        TearDown();
        SetUp();
        // Far from the end, so the full bar checked below comes from the finish and not from the
        // progress.
        m_job->value = 0.1;
        for (Level level : c.logged)
            m_job->message.emit(level, L"line");
        // Lines still pending at the end are written and counted before the result.
        m_job->end(c.state);
        std::vector<std::wstring> all = lines();
        // Has to stop the test here, because the subtraction below would go before the beginning
        // of a shorter vector.
        ASSERT_GE(all.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::wstring>(all.end() - static_cast<long>(c.tail.size()), all.end()), c.tail);
        // No line more than expected: the failed case has two logged lines and three at the end,
        // five in all.
        EXPECT_EQ(all.size(), c.logged.size() + c.tail.size());
        EXPECT_EQ(m_page->progressBar()->GetValue(), 1000);
        EXPECT_EQ(m_page->progressBar()->state(), c.barState);
        EXPECT_EQ(std::wstring(kelm::String(m_page->resultIconName()).ToStdWstring()), c.icon);
        EXPECT_FALSE(m_page->isTicking());
        EXPECT_EQ(m_page->task(), nullptr);
        const wxColour result = c.state == Job::Succeeded ? wxColour(68, 170, 0) : wxColour(170, 0, 0);
        EXPECT_EQ(styleOf(c.tail.front()).GetTextColour(), result);

        // The page let go of the job: what it says later is not shown.
        m_job->message.emit(Level::Error, L"late");
        m_page->onProgressTick();
        // An unchanged number of lines shows that neither the late message nor the extra tick
        // wrote anything.
        EXPECT_EQ(lines().size(), all.size());
    }
}

} // namespace

namespace {

TEST(TaskProgressPageTheme, TheDarkThemeInvertsTheLightnessOfTheLevelColours)
{
    kelm::gui::wx::App& app = testsupport::testApp();
    // The theme belongs to the whole application and would stay dark for later tests, so the old
    // one is kept here and set again before the first check.
    const int theme = app.theme();
    app.setTheme(1);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"Dark");
    auto* const page = new TaskProgressPage(frame);
    page->addMessage(static_cast<int>(Level::Error), L"dark error");
    wxRichTextAttr attr;
    // No task is set and no tick is needed: the line is in the log at once, and its first
    // character is at position 0.
    page->logView()->GetStyle(0, attr);
    app.setTheme(theme);
    const wxColour error = attr.GetTextColour();
    // Rules out the light theme's colour by itself, so the comparison below cannot pass with a
    // colour that was left unchanged.
    EXPECT_NE(error, wxColour(170, 0, 0));
    EXPECT_EQ(error, kelm::gui::wx::invertLightness(wxColour(170, 0, 0)));
    frame->Destroy();
}

} // namespace
