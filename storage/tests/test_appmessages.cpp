// The application's message log hook: a log line until the application installs its own.
#include "storage_appmessages.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Installing an empty function takes the hook away, so the post has to fall back to the log. The
// recorded lines are shared with the logger and are checked after the inner block has ended it.
TEST(AppMessages, WithoutAnInstalledFunctionAnErrorIsAnErrorLineOfTheLog)
{
    const AppLogErrorFunction previous = setAppLogErrorFunction({});
    const auto log = std::make_shared<testsupport::RecordedLog>();
    {
        testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        postAppLogError(L"Could not find copy data root");
    }
    setAppLogErrorFunction(previous);
    // ASSERT and not EXPECT, because the next line reads the first element and must not run on an
    // empty list.
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Error> :Could not find copy data root"), std::string::npos) << log->lines[0];
}

TEST(AppMessages, AnInstalledFunctionTakesEveryErrorUntilItIsReplaced)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    // The lambdas here refer to local vectors, and the hook outlives the test body. The original
    // therefore has to be put back before the vectors go, or a later post would reach dead
    // objects.
    const AppLogErrorFunction original =
        setAppLogErrorFunction([&](const kelm::String& text) { first.push_back(text.toUtf8()); });
    postAppLogError(L"one");
    AppLogErrorFunction replaced =
        setAppLogErrorFunction([&](const kelm::String& text) { second.push_back(text.toUtf8()); });
    postAppLogError(L"two");
    // The setter hands back the function it replaced, still usable.
    replaced(L"three");
    setAppLogErrorFunction(original);

    // "three" lands in the first list because the returned function was called directly, while the
    // second one was still installed.
    EXPECT_EQ(first, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(second, std::vector<std::string>{"two"});
}

// Covers a hook that is entered again and replaced while it runs, which would hang if a plain
// mutex were held during the call.
TEST(AppMessages, TheInstalledFunctionMayPostAndReplaceItself)
{
    std::vector<std::string> heard;
    AppLogErrorFunction previous;
    previous = setAppLogErrorFunction([&](const kelm::String& text) {
        heard.push_back(text.toUtf8());
        // True for the first message alone. "outer" makes the size 1 and posts "nested", which
        // makes it 2 and skips this branch; then the successor is installed, so "last" arrives as
        // "after last".
        if (heard.size() == 1) {
            // Posting from inside, then handing over to a successor, must not lock up.
            postAppLogError(L"nested");
            setAppLogErrorFunction([&](const kelm::String& next) { heard.push_back("after " + next.toUtf8()); });
        }
    });
    postAppLogError(L"outer");
    postAppLogError(L"last");
    setAppLogErrorFunction(previous);
    EXPECT_EQ(heard, (std::vector<std::string>{"outer", "nested", "after last"}));
}

TEST(AppMessages, ErrorsFromManyThreadsAllArrive)
{
    // Posts come from four threads at once, so the hook has to guard the counter itself.
    std::mutex lock;
    std::size_t count = 0;
    const AppLogErrorFunction previous = setAppLogErrorFunction([&](const kelm::String&) {
        const std::lock_guard<std::mutex> guard(lock);
        ++count;
    });
    {
        // The jthread destructors join at the end of this block. All 4 * 250 = 1000 posts are thus
        // done before the hook is replaced and the counter is read without the lock.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] {
                for (int i = 0; i < 250; ++i)
                    postAppLogError(L"error");
            });
    }
    setAppLogErrorFunction(previous);
    EXPECT_EQ(count, 1000u);
}

TEST(AppMessages, WarningsHaveTheirOwnHookAndAWarningLineWithoutOne)
{
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // Installed to show that it stays silent: both warnings, the logged one and the hooked one,
    // are posted while it listens.
    const AppLogErrorFunction previousError =
        setAppLogErrorFunction([&](const kelm::String& text) { errors.push_back(text.toUtf8()); });
    const AppLogWarningFunction previousWarning = setAppLogWarningFunction({});
    const auto log = std::make_shared<testsupport::RecordedLog>();
    {
        testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        postAppLogWarning(L"Group with null UUID detected on page 3");
    }
    // Hands back the empty function installed above, which is why the result is expected to test
    // false.
    const AppLogWarningFunction none =
        setAppLogWarningFunction([&](const kelm::String& text) { warnings.push_back(text.toUtf8()); });
    postAppLogWarning(L"heard");
    setAppLogWarningFunction(previousWarning);
    setAppLogErrorFunction(previousError);

    EXPECT_FALSE(none);
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Warning> :Group with null UUID detected on page 3"), std::string::npos)
        << log->lines[0];
    EXPECT_EQ(warnings, std::vector<std::string>{"heard"});
    // A warning never reaches the error hook.
    EXPECT_TRUE(errors.empty());
}
