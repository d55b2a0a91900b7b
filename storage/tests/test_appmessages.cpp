// The application's message log hook: a log line until the application installs its own.
#include "storage_appmessages.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

TEST(AppMessages, WithoutAnInstalledFunctionAnErrorIsAnErrorLineOfTheLog)
{
    const AppLogErrorFunction previous = setAppLogErrorFunction({});
    const auto log = std::make_shared<testsupport::RecordedLog>();
    {
        testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        postAppLogError(L"Could not find copy data root");
    }
    setAppLogErrorFunction(previous);
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Error> :Could not find copy data root"), std::string::npos) << log->lines[0];
}

TEST(AppMessages, AnInstalledFunctionTakesEveryErrorUntilItIsReplaced)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    const AppLogErrorFunction original =
        setAppLogErrorFunction([&](const kelm::String& text) { first.push_back(text.toUtf8()); });
    postAppLogError(L"one");
    AppLogErrorFunction replaced =
        setAppLogErrorFunction([&](const kelm::String& text) { second.push_back(text.toUtf8()); });
    postAppLogError(L"two");
    // The setter hands back the function it replaced, still usable.
    replaced(L"three");
    setAppLogErrorFunction(original);

    EXPECT_EQ(first, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(second, std::vector<std::string>{"two"});
}
