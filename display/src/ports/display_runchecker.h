// The cancellation test every blocking read takes: a read asks it between its waits, so a
// caller on another thread can end the read early.
#pragma once

#include <atomic>

namespace kelm {

class PortCanRunChecker
{
public:
    virtual ~PortCanRunChecker() = default;
    virtual bool canRun() = 0;

protected:
    PortCanRunChecker() = default;
    PortCanRunChecker(const PortCanRunChecker&) = default;
    PortCanRunChecker& operator=(const PortCanRunChecker&) = default;
};

class PortCanRunCheckerAlways final : public PortCanRunChecker
{
public:
    bool canRun() override { return true; }
};

// Reads a flag that another thread clears; the flag is not owned and must outlive the checker.
class PortCanRunCheckerBool final : public PortCanRunChecker
{
public:
    explicit PortCanRunCheckerBool(const std::atomic<bool>& flag) noexcept : m_flag(&flag) {}
    bool canRun() override { return m_flag->load(); }

private:
    const std::atomic<bool>* m_flag;
};

} // namespace kelm
