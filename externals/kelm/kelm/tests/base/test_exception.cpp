/*
 * Checks what an exception keeps and what it writes to the process-wide logger when it is built,
 * copied, thrown or extended. The fixture installs a recording logger for the length of a test;
 * the test creates exceptions and then compares the recorded lines, stripped of their headers,
 * with the texts it expects. The last test stays outside the fixture because it needs no logger at
 * first and then installs loggers of its own.
 */
#include "base/kelm_exception.h"
#include "base/kelm_logging.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using kelm::logging::Level;
using kelm::logging::Logger;

namespace {

// Every test runs with its own process-wide logger and puts back the one before.
class ExceptionLog : public ::testing::Test
{
protected:
    // The texts after "> :" of the lines written so far.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const std::string& line : m_state->lines) {
            EXPECT_NE(line.find(" > ~ <Error> :"), std::string::npos) << line;
            // The first "> :" is the one that closes "<Error>", since the earlier ">" of the
            // header is followed by " ~". Adding 3 skips the mark itself, so "... <Error> :abc"
            // gives "abc".
            result.push_back(line.substr(line.find("> :") + 3));
        }
        return result;
    }

    // Must be declared before m_logger: members are initialised in declaration order, and the
    // logger's initialiser reads this pointer.
    std::shared_ptr<testsupport::RecordedLog> m_state = std::make_shared<testsupport::RecordedLog>();

private:
    const testsupport::ScopedLogger m_logger{testsupport::recordingLogger(m_state)};
};

using Texts = std::vector<std::string>;

KELM_DECLARE_EXCEPTION(EditingNotAllowedError, kelm::InternalException);
KELM_DECLARE_EXCEPTION(SetupFailure, kelm::Exception);

// A depth of 5 puts six frames on the stack before the throw, so the exception has to travel
// through real unwinding. The depth must not be negative, or the recursion never meets 0.
[[noreturn]] void throwFromDeepDown(int depth)
{
    if (depth == 0)
        throw kelm::NonFatalException(L"deep");
    throwFromDeepDown(depth - 1);
}

} // namespace

TEST_F(ExceptionLog, ConstructionWritesOneFlushedErrorLine)
{
    const kelm::Exception e(L"Could not open file");
    EXPECT_EQ(texts(), Texts{"kelm::Exception: Could not open file"});
    EXPECT_EQ(m_state->flushedAt.size(), 1u);
    EXPECT_STREQ(e.what(), "Could not open file");
    EXPECT_EQ(e.message(), L"Could not open file");
    EXPECT_TRUE(e.detail().empty());
}

TEST_F(ExceptionLog, EveryMemberOfTheFamilyLogsOnConstruction)
{
    const kelm::ResourceNotFoundException a(L"Could not load help resource");
    const kelm::NonFatalException b(L"b");
    const SetupFailure c(L"c");
    // The prefix is the same for the whole family: a SetupFailure is logged as "kelm::Exception",
    // not under its own name.
    EXPECT_EQ(texts(), (Texts{"kelm::Exception: Could not load help resource",
                              "kelm::Exception: b", "kelm::Exception: c"}));
}

TEST_F(ExceptionLog, DetailIsKeptButNotLogged)
{
    const SetupFailure e(L"Setup failed", L"channel 3 has no unit");
    EXPECT_EQ(texts(), Texts{"kelm::Exception: Setup failed"});
    EXPECT_EQ(e.detail(), L"channel 3 has no unit");
    EXPECT_STREQ(e.what(), "Setup failed");
}

TEST_F(ExceptionLog, CopiesAndThrowingByValueAddNoLine)
{
    try {
        try {
            throwFromDeepDown(5);
        } catch (const kelm::NonFatalException& caught) {
            kelm::NonFatalException byValue = caught;
            // Slices to the base type, so copying across types is covered as well as copying
            // within one.
            const kelm::Exception stored = byValue;
            throw byValue;   // copied into the exception object
        }
    } catch (const kelm::Exception& caught) {
        const kelm::Exception again = caught;
        EXPECT_STREQ(again.what(), "deep");
        kelm::Exception assigned(L"second");
        assigned = again;
        EXPECT_EQ(assigned.message(), L"deep");
    }
    // Two constructions from text give two lines. The copies, the rethrown value and the
    // assignment over "second" add none.
    EXPECT_EQ(texts(), (Texts{"kelm::Exception: deep", "kelm::Exception: second"}));
}

TEST_F(ExceptionLog, AppendMessageLogsTheWholeMessageAndKeepsWhat)
{
    kelm::Exception e(L"Cannot read");
    e.appendMessage(L": disk removed");
    // Appending logs a second, complete line rather than just the added part. The narrow text
    // behind what() stays as it was at construction, while message() grows.
    EXPECT_EQ(texts(), (Texts{"kelm::Exception: Cannot read",
                              "kelm::Exception: Cannot read: disk removed"}));
    EXPECT_EQ(e.message(), L"Cannot read: disk removed");
    EXPECT_STREQ(e.what(), "Cannot read");
}

TEST_F(ExceptionLog, InternalErrorsNeverLog)
{
    const kelm::InternalException a(L"invariant broken");
    const EditingNotAllowedError b(L"read-only");
    EXPECT_STREQ(b.what(), "read-only");
    kelm::InternalException c = a;
    EXPECT_TRUE(texts().empty());
    // appendMessage is the one way an internal error reaches the log.
    c.appendMessage(L" twice");
    EXPECT_EQ(texts(), Texts{"kelm::Exception: invariant broken twice"});
}

TEST_F(ExceptionLog, EmptyMessageGivesEmptyWhat)
{
    const kelm::Exception e{kelm::String()};
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(texts(), Texts{"kelm::Exception: "});
}

TEST_F(ExceptionLog, MessageOutsideTheAnsiCodePageIsReplacedInWhatAndLog)
{
    const kelm::String message(L"Gr\u00fc\u00dfe \u4e2d\u6587");
    const kelm::Exception e(message);
    // The two CJK characters become one "?" each, while u-umlaut and sharp s have the single bytes
    // FC and DF. The literal is split after \xDF because a hex escape would otherwise take the
    // following "e" as another digit.
    EXPECT_STREQ(e.what(), "Gr\xFC\xDF" "e ??");
    EXPECT_EQ(texts(), Texts{"kelm::Exception: Gr\xFC\xDF" "e ??"});
    EXPECT_EQ(e.message(), message);
}

TEST_F(ExceptionLog, ExceptionsOfManyThreadsLogWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                const kelm::Exception e(L"worker failure");
        });
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still be appending; 6 threads with 100 exceptions
    // each make the 600 lines.
    const Texts lines = texts();
    ASSERT_EQ(lines.size(), 600u);
    for (const auto& line : lines)
        EXPECT_EQ(line, "kelm::Exception: worker failure");
}

TEST(ExceptionWithoutLog, NoLoggerOrNoPolicyWritesNothing)
{
    const testsupport::ScopedLogger none(nullptr);
    {
        const kelm::Exception e(L"before start-up");
        EXPECT_STREQ(e.what(), "before start-up");
    }

    // Installed but without a policy: nothing to write to, and nothing may fail.
    Logger::install(std::make_unique<Logger>(nullptr, 0, 1));
    {
        kelm::Exception e(L"no policy");
        e.appendMessage(L"!");
        EXPECT_EQ(e.message(), L"no policy!");
    }

    // Held here as well as by the logger, so the record can still be read once uninstall has
    // handed the logger back and the discarded result has destroyed it.
    auto state = std::make_shared<testsupport::RecordedLog>();
    Logger::install(testsupport::recordingLogger(state));
    Logger::uninstall();
    { const kelm::Exception e(L"after removal"); }
    EXPECT_TRUE(state->lines.empty());
}
