#include "model/kelm_propertyexception.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include <utility>

namespace kelm {

namespace {

PropertyExceptionReporter& installedReporter()
{
    static PropertyExceptionReporter reporter;
    return reporter;
}

} // namespace

// The designer's own exceptions keep their text whole; others carry UTF-8.
String propertyExceptionText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->message();
    return String::fromUtf8(error.what());
}

void logPropertyException(const std::exception& error)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "HandlePropertyException: ", propertyExceptionText(error));
}

PropertyExceptionReporter setPropertyExceptionReporter(PropertyExceptionReporter reporter)
{
    return std::exchange(installedReporter(), std::move(reporter));
}

void HandlePropertyException(const std::exception& error)
{
    // A copy: the reporter may replace itself while it runs.
    const PropertyExceptionReporter reporter = installedReporter();
    if (!reporter) {
        logPropertyException(error);
        return;
    }
    try {
        reporter(error);
    } catch (...) {
        // The report must not turn into a second failure of the set.
        logPropertyException(error);
    }
}

} // namespace kelm
