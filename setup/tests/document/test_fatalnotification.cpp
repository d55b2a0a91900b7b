#include "support/test_setupfixture.h"

#include "document/setup_fatalerror.h"

#include "testsupport_logging.h"

#include "base/kelm_logging.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

using setuptest::RecordingListener;

namespace {

// Log lines and flushes on the standard error stream, where a death test reads them.
class StderrPolicy : public kelm::logging::LoggerPolicy
{
public:
    void write(const std::string& line) override { std::fprintf(stderr, "log: %s\n", line.c_str()); }
    void flush() override { std::fprintf(stderr, "log flushed\n"); }
};

} // namespace

// A listener of channel A that writes A's name again from its own notification: each write
// is queued inside the delivery that told of the previous one, so every round is delivered
// one flush deeper.
class NotificationDepthTest : public SetupModelTest
{
protected:
    // Rounds of delivery that post again; the first write is made in a bracket of its own.
    void runChain(int reposts)
    {
        RecordingListener chain;
        int posted = 0;
        chain.onEvent = [&](const SetupNodeEvent&) {
            if (posted < reposts)
                channel(0)->setString(VID_NAME, kelm::String::number(++posted));
        };
        channel(0)->addListener(&chain);
        model().beginInsert();
        channel(0)->setString(VID_NAME, L"start");
        model().endInsert();
        channel(0)->removeListener(&chain);
        EXPECT_EQ(posted, reposts);
        EXPECT_EQ(chain.heard.size(), static_cast<std::size_t>(reposts) + 1);
    }
};

using NotificationDepthDeathTest = NotificationDepthTest;

TEST_F(NotificationDepthTest, DeliveriesNestedUpToTheLimitEndNormally)
{
    runChain(static_cast<int>(SetupModel::NotificationDepthLimit));
    EXPECT_EQ(model().notificationDepth(), 0u);
    EXPECT_FALSE(model().isInserting());
    EXPECT_EQ(channel(0)->getString(VID_NAME), kelm::String::number(SetupModel::NotificationDepthLimit));
}

TEST_F(NotificationDepthDeathTest, OneMoreEndsTheProcessAfterTheBackup)
{
    struct Case
    {
        const char* what;
        SetupBackupWriter writer;
        bool showsItself;
        const char* expected;
    } cases[] = {
        {"a backup was written", [](SetupModel&) { return kelm::String(L"/data/a.px76.backup.px76.ksm"); }, true,
         "log: .*FATAL ERROR: SetupModel::checkNotificationDepth\\(\\): Notification depth exceeded limit\n"
         "(log flushed\n)+"
         "shown: An internal error occurred.\n\nA backup of your setup was saved to:\n/data/a.px76.backup.px76.ksm"},
        {"the writer failed", [](SetupModel&) -> kelm::String { throw std::runtime_error("disk full"); }, true,
         "log flushed\nshown: An internal error occurred.\n\nNo backup of your setup could be saved."},
        {"nothing installed: the text goes to the log", nullptr, false,
         "log flushed\nlog: .*An internal error occurred.\n\nNo backup of your setup could be saved.\nlog flushed"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                testsupport::ScopedLogger logger(
                    std::make_unique<kelm::logging::Logger>(std::make_unique<StderrPolicy>(), 0, 1));
                setSetupBackupWriter(c.writer);
                if (c.showsItself)
                    setSetupErrorMessage(
                        [](const kelm::String& text) { std::fprintf(stderr, "shown: %s\n", text.toUtf8().c_str()); });
                runChain(static_cast<int>(SetupModel::NotificationDepthLimit) + 1);
            },
            c.expected)
            << c.what;
    }
}
