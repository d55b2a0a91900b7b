// The lines logged during a scope.
#pragma once

#include "testsupport_logging.h"

#include <memory>
#include <string>

namespace apptest {

class LogCapture
{
public:
    LogCapture() : m_logger(testsupport::recordingLogger(m_state)) {}

    std::string text() const
    {
        std::string all;
        for (const std::string& line : m_state->lines)
            all += line + "\n";
        return all;
    }

private:
    // Must stay declared before m_logger: members are initialised in this order, and the logger is
    // built from this state. It is also destroyed after the logger.
    std::shared_ptr<testsupport::RecordedLog> m_state = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger;
};

} // namespace apptest
