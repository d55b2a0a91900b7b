// The command guard: whatever a command throws reaches the user as one error box with the
// error's own text (or the automation error text while boxes are suppressed), and the
// command counts as failed; a command that throws nothing keeps its own answer.
#include "services/mainframe_commandguard.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "testsupport_logging.h"

#include "base/kelm_exception.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

using kelm::String;
using mainframe::runCommandReportingErrors;
using testing::HasSubstr;

namespace {

// One kind of failure: raise throws it, and shown is the text the user should get. Wrapping the
// throw in a std::function lets unrelated thrown types, even an int, share one table.
struct ThrowCase
{
    const char* name;
    std::function<void()> raise;
    String shown;
};

std::vector<ThrowCase> throwCases()
{
    // The broken UTF-8 case expects the stray byte FF to become U+FFFD; its literal is split
    // because a following b would be read as another hex digit. The system error's expected text
    // is taken from what() at run time, since its wording depends on the platform. An int and a
    // plain string literal are not exceptions with a message, so both give the unspecified text.
    return {
        {"kelm exception", [] { throw kelm::Exception(L"Could not open setup file"); }, L"Could not open setup file"},
        {"derived kelm exception", [] { throw kelm::NonFatalException(L"Gauge \u00fcberlastet"); },
         L"Gauge \u00fcberlastet"},
        {"standard exception, UTF-8", [] { throw std::runtime_error("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"); },
         L"Gr\u00fc\u00df \u20ac"},
        {"standard exception, broken UTF-8", [] { throw std::domain_error("a\xFF" "b"); }, L"a\uFFFDb"},
        {"system error", [] { throw std::system_error(std::make_error_code(std::errc::permission_denied), "open"); },
         String::fromUtf8(std::system_error(std::make_error_code(std::errc::permission_denied), "open").what())},
        {"not an exception", [] { throw 42; }, L"Unspecified Exception"},
        {"a text", [] { throw "text"; }, L"Unspecified Exception"},
    };
}

} // namespace

TEST(CommandGuard, EveryKindOfErrorShowsOneBoxWithItsTextAndFailsTheCommand)
{
    for (const ThrowCase& c : throwCases()) {
        // Made anew for each case, so shown holds the boxes of that case alone.
        mainframetest::DialogScript script({wxID_OK});
        bool ranToTheEnd = false;
        const bool result = runCommandReportingErrors([&] {
            c.raise();
            ranToTheEnd = true;
            // The command would answer true, so the false result comes from the guard and not from
            // the command.
            return true;
        });
        EXPECT_FALSE(result) << c.name;
        EXPECT_FALSE(ranToTheEnd) << c.name;
        // An ASSERT, because the next line reads the first element.
        ASSERT_EQ(script.shown.size(), 1u) << c.name;
        EXPECT_EQ(script.shown[0].text, c.shown) << c.name;
    }
}

TEST(CommandGuard, UnderAutomationTheTextIsLeftForTheScriptAndNothingIsShown)
{
    for (const ThrowCase& c : throwCases()) {
        mainframetest::DialogScript script;
        // Lasts to the end of the iteration, so the error text is read while suppression is still
        // on and the next case starts with a new one.
        mainframetest::SuppressedBoxes suppressed;
        EXPECT_FALSE(runCommandReportingErrors([&] {
            c.raise();
            return true;
        })) << c.name;
        EXPECT_TRUE(script.shown.empty()) << c.name;
        EXPECT_EQ(suppressed.text(), c.shown) << c.name;
    }
}

TEST(CommandGuard, ACommandThatThrowsNothingKeepsItsAnswerAndShowsNothing)
{
    mainframetest::DialogScript script;
    EXPECT_TRUE(runCommandReportingErrors([] { return true; }));
    // A plain false is the command's own answer and not an error, so no box may appear for it.
    EXPECT_FALSE(runCommandReportingErrors([] { return false; }));
    EXPECT_TRUE(script.shown.empty());
}

TEST(CommandGuard, TheErrorTextOfNoErrorIsTheUnspecifiedOne)
{
    // A null exception pointer holds nothing to rethrow, yet it yields the same text as an unknown
    // type.
    EXPECT_EQ(mainframe::commandErrorText(nullptr), L"Unspecified Exception");
    // Only the first of the two texts reaches the user; the detail is left out.
    EXPECT_EQ(mainframe::commandErrorText(std::make_exception_ptr(kelm::Exception(L"m", L"detail"))), L"m");
}

TEST(CommandGuard, AStepRunLoggingErrorsLogsWhatItThrowsAndShowsNothing)
{
    // Shared with the logger, so the test can read the lines after the steps have run.
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    mainframetest::DialogScript script;
    bool ran = false;
    mainframe::runLoggingErrors("saveUserSettings", [&] { ran = true; });
    EXPECT_TRUE(ran);
    mainframe::runLoggingErrors("saveUserSettings", [] { throw kelm::Exception(L"Cannot write recent_files.xml"); });
    mainframe::runLoggingErrors("step", [] { throw 7; });
    // Each logged line carries the step's name before the error text. Contains leaves room for
    // other lines in the log.
    EXPECT_THAT(log->lines, testing::Contains(HasSubstr("saveUserSettings: Cannot write recent_files.xml")));
    EXPECT_THAT(log->lines, testing::Contains(HasSubstr("step: Unspecified Exception")));
    EXPECT_TRUE(script.shown.empty());
}

// A guard inside another: the inner failure is reported once, by the inner guard, and the
// outer command goes on with the inner answer.
TEST(CommandGuard, ANestedGuardReportsOnceAndTheOuterCommandGoesOn)
{
    // Raised and lowered by hand around the commands; the guards catch what is thrown, so the
    // matching decrement is reached.
    ++kelm::gui::wx::msgbox::messageBoxSuppression();
    // Emptied first, so the text checked at the end must come from this run.
    kelm::gui::wx::msgbox::setLastErrorText({});
    bool after = false;
    const bool outer = runCommandReportingErrors([&] {
        // The return type is spelled out because a lambda that only throws would be deduced as
        // void.
        const bool inner = runCommandReportingErrors([]() -> bool { throw std::runtime_error("inner"); });
        after = true;
        // The inner guard returns false, so the outer command answers true.
        return !inner;
    });
    --kelm::gui::wx::msgbox::messageBoxSuppression();
    EXPECT_TRUE(after);
    EXPECT_TRUE(outer);
    // The outer guard had nothing to report and left the inner text in place.
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(), L"inner");
}
