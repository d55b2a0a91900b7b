/*
 * Drives HandlePropertyException with standard and kelm exceptions and checks where the text ends
 * up. The tests route the logger into a RecordedLog through a ScopedLogger, then search the
 * recorded lines with hasLine. The reporter is state shared by the whole process, so a test that
 * installs one has to put the earlier one back, or the tests after it would no longer find their
 * text in the log.
 */
#include "model/kelm_propertyexception.h"

#include "base/kelm_exception.h"
#include "test_propertyhelpers.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

bool hasLine(const testsupport::RecordedLog& log, const std::string& text)
{
    for (const std::string& line : log.lines) {
        // Both texts must stand in the same line, so the message logged at another level does not
        // count.
        if (line.find("<Error>") != std::string::npos && line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(HandlePropertyException, WithoutAReporterTheTextIsLogged)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    kelm::HandlePropertyException(std::runtime_error("value out of range"));
    kelm::HandlePropertyException(kelm::InternalException(L"owner refused"));
    EXPECT_TRUE(hasLine(*log, "HandlePropertyException: value out of range"));
    EXPECT_TRUE(hasLine(*log, "HandlePropertyException: owner refused"));

    // Texts beyond ASCII arrive whole: a standard exception carries UTF-8, and the log writes
    // the ANSI code page.
    kelm::HandlePropertyException(std::runtime_error("\xC3\xA9t\xC3\xA9 refused"));
    kelm::HandlePropertyException(kelm::InternalException(L"\u00FCber refused"));
    EXPECT_TRUE(hasLine(*log, "HandlePropertyException: \xE9t\xE9 refused"));
    // The literal is split because a hex escape takes in each hex digit that follows: unsplit, the
    // b and e of "ber" would join the FC.
    EXPECT_TRUE(hasLine(*log, "HandlePropertyException: \xFC" "ber refused"));
}

TEST(HandlePropertyException, AnInstalledReporterReplacesTheLogLine)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    {
        testsupport::ReportCollector collector;
        kelm::HandlePropertyException(std::runtime_error("shown"));
        EXPECT_EQ(collector.reports, (std::vector<std::string>{"shown"}));
    }
    // Only the prefix is looked for, so a log line with other wording fails the check too.
    EXPECT_FALSE(hasLine(*log, "HandlePropertyException"));
    // The collector put the default back.
    kelm::HandlePropertyException(std::runtime_error("logged"));
    EXPECT_TRUE(hasLine(*log, "HandlePropertyException: logged"));
}

TEST(HandlePropertyException, AReporterThatFailsFallsBackToTheLog)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    auto previous = kelm::setPropertyExceptionReporter([](const std::exception&) { throw std::logic_error("no box"); });
    EXPECT_NO_THROW(kelm::HandlePropertyException(std::runtime_error("kept")));
    // No ReportCollector restores the reporter here; left in place, the throwing one would serve
    // later tests.
    kelm::setPropertyExceptionReporter(std::move(previous));
    EXPECT_TRUE(hasLine(*log, "HandlePropertyException: kept"));
}
