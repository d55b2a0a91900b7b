// Logging helpers for the tests of areas that link kelm. Header-only: the test support
// library itself does not link kelm.
#pragma once

#include "base/kelm_logging.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Lines and flushes as a policy sees them; shared, so it outlives the logger owning the policy.
struct RecordedLog
{
    std::vector<std::string> lines;
    std::vector<std::size_t> flushedAt;   // number of lines written at each flush
};

class RecordingPolicy : public kelm::logging::LoggerPolicy
{
public:
    explicit RecordingPolicy(std::shared_ptr<RecordedLog> state) : m_state(std::move(state)) {}
    void write(const std::string& line) override { m_state->lines.push_back(line); }
    void flush() override { m_state->flushedAt.push_back(m_state->lines.size()); }

private:
    std::shared_ptr<RecordedLog> m_state;
};

// Installs a logger for a scope (null: none) and puts back whatever was installed before.
class ScopedLogger
{
public:
    explicit ScopedLogger(std::unique_ptr<kelm::logging::Logger> logger)
        : m_previous(kelm::logging::Logger::uninstall())
    {
        kelm::logging::Logger::install(std::move(logger));
    }
    ~ScopedLogger()
    {
        kelm::logging::Logger::uninstall();
        if (m_previous)
            kelm::logging::Logger::install(std::move(m_previous));
    }
    ScopedLogger(const ScopedLogger&) = delete;
    ScopedLogger& operator=(const ScopedLogger&) = delete;

private:
    std::shared_ptr<kelm::logging::Logger> m_previous;
};

inline std::unique_ptr<kelm::logging::Logger> recordingLogger(const std::shared_ptr<RecordedLog>& state,
                                                              std::uint32_t firstLine = 0,
                                                              std::int32_t flushLevel = 1)
{
    return std::make_unique<kelm::logging::Logger>(std::make_unique<RecordingPolicy>(state), firstLine,
                                                   flushLevel);
}

} // namespace testsupport
