// Setting the display's clock is one driver call and no wait.

#include "tasks/display_programclocktask.h"

#include "tasks/test_taskfixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tasktest;
using testing::ElementsAre;

class DisplayTaskClock : public TaskFixture
{
};

TEST_F(DisplayTaskClock, OneCallAndNoWait)
{
    // The scripted driver writes down its calls, so comparing the whole list also catches an extra
    // one such as waitForDeviceReady.
    auto driver = std::make_shared<ScriptedDriver>(loggerModel());
    // Must replace the fixture's TCP device before run, because the task opens whatever device the
    // owner holds.
    m_owner.device = std::make_shared<ScriptedDevice>(driver);
    const auto task = std::make_shared<Display::ProgramClockTask>(params(L"Program clock"));
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded);
    EXPECT_THAT(driver->calls(), ElementsAre("programClock"));
    EXPECT_THAT(m_lines.texts(), ElementsAre(L"Starting task: Program clock", L"Opening display driver", L"Programming local time"));
}

TEST_F(DisplayTaskClock, TheFakeDisplayReceivesTheClockRecord)
{
    const auto task = std::make_shared<Display::ProgramClockTask>(params(L"Program clock"));
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    // The display is at the far end of a TCP connection, so its bytes are awaited instead of being
    // read as soon as the task succeeds.
    ASSERT_TRUE(m_display.waitUntil([](const displaytest::FakeDisplay& d) { return !d.clockBytes().empty(); }));
    EXPECT_EQ(m_display.clockBytes().size(), 6u);
    EXPECT_EQ(m_display.recordCodes().size(), 1u);
}

} // namespace
