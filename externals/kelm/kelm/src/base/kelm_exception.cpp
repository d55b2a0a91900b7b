#include "base/kelm_exception.h"

#include "base/kelm_logging.h"

namespace kelm {

namespace {

// Before start-up installs the logger and after static destruction removed it, an
// exception is complete without its line.
void logConstruction(const String& message)
{
    if (const auto logger = logging::Logger::instance())
        logger->logException(message);
}

} // namespace

Exception::Exception(const String& message)
    : std::runtime_error(message.toAnsi()), m_message(message)
{
    logConstruction(m_message);
}

Exception::Exception(const String& message, const String& detail)
    : std::runtime_error(message.toAnsi()), m_message(message), m_detail(detail)
{
    logConstruction(m_message);
}

Exception::Exception(const String& message, Unlogged)
    : std::runtime_error(message.toAnsi()), m_message(message)
{
}

void Exception::appendMessage(const String& text)
{
    m_message += text;
    logConstruction(m_message);
}

} // namespace kelm
