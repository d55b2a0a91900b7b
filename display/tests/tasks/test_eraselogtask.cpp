// Erasing the log asks nothing: an empty log is only looked at, a full one erased, a model
// without a logger goes straight to the wait.

#include "tasks/display_eraselogtask.h"

#include "tasks/test_taskfixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tasktest;
using testing::ElementsAre;

// Runs EraseLogTask against a fake display and compares the lines it reports, its final state and
// the display's log directory afterwards. One test goes through models with and without a logger
// and logs with and without data; the other silences the display so that the task fails.
class DisplayTaskEraseLog : public TaskFixture
{
};

TEST_F(DisplayTaskEraseLog, TheLogIsErasedOnlyWhenItHoldsDataAndNothingIsAsked)
{
    struct Case
    {
        Display::DriverInfoPtr model;
        bool logHasData;
        std::vector<std::wstring> lines;
    } cases[] = {
        {loggerModel(), false, {L"Starting task: Erase log", L"Opening display driver", L"Checking for log data", WaitLine}},
        {loggerModel(), true, {L"Starting task: Erase log", L"Opening display driver", L"Checking for log data", L"Erasing log", WaitLine}},
        {plainModel(), true, {L"Starting task: Erase log", L"Opening display driver", WaitLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model->name().toUtf8() << c.logHasData);
        // A new display for each case, so a log erased in one does not affect the next.
        displaytest::FakeDisplay display;
        display.setLogDirectory(c.logHasData ? Display::LogRunList{Display::LogRun{}, Display::LogRun{}} : Display::LogRunList{});
        m_owner.device = std::make_shared<FakeDisplayDevice>(display, c.model);
        // A cancelling answer stands ready, so a task that did ask would not get consent; the
        // check on the asked list below confirms that no question came.
        m_owner.eraseLogAnswer = UserTaskAnswer::Cancel;
        const auto task = std::make_shared<Display::EraseLogTask>(params(L"Erase log"));
        // Collected per case, because the comparison covers the whole list of lines.
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
        EXPECT_EQ(lines.texts(), c.lines);
        EXPECT_TRUE(m_owner.asked.empty());
        // The directory ends up empty if the model has a logger or there was nothing in it. For
        // the plain model with data both parts are false, so its two runs must still be there.
        EXPECT_EQ(display.logDirectory().empty(), c.model->hasLogger() || !c.logHasData);
    }
}

TEST_F(DisplayTaskEraseLog, AFailedEraseEndsTheTaskWithItsError)
{
    m_display.setLogDirectory({Display::LogRun{}});
    // The log holds a run, but the display no longer answers, so the task has to end with a read
    // error.
    m_display.setSilent(true);
    auto device = std::make_shared<FakeDisplayDevice>(m_display, loggerModel(), 200);
    m_owner.device = device;
    const auto task = std::make_shared<Display::EraseLogTask>(params(L"Erase log"));
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    // The failure must end the task before it reaches the wait that closes a successful run.
    EXPECT_FALSE(m_lines.has(WaitLine));
    EXPECT_EQ(task->lastError().code, Error::DeviceReadError);
    EXPECT_EQ(m_lines.all().back().level, Level::Error);
}

} // namespace
