// A log the open-file server's worker writes while the test reads it: the lines are kept under
// a lock of their own, so a read on the test's thread never overlaps a line the worker adds
// (the logger's own lock is not reachable from outside it).
#pragma once

#include "testsupport_logging.h"

#include "base/kelm_logging.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mainframe::test {

class LockedLog
{
public:
    std::vector<std::string> lines() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->lines;
    }

    // Whether a line logged at Warning holds text.
    bool warned(const std::string& text) const
    {
        for (const std::string& line : lines()) {
            if (line.find("Warning") != std::string::npos && line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // A logger writing here, for testsupport::ScopedLogger.
    std::unique_ptr<kelm::logging::Logger> logger() const
    {
        return std::make_unique<kelm::logging::Logger>(std::make_unique<Policy>(m_state), 0, 1);
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::string> lines;
    };

    class Policy : public kelm::logging::LoggerPolicy
    {
    public:
        explicit Policy(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        void write(const std::string& line) override
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->lines.push_back(line);
        }
        void flush() override {}

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace mainframe::test
