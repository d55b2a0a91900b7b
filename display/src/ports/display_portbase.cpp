#include "ports/display_portbase.h"

#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelm {

namespace {

// Between the partial reads of readVector, so a port that delivers a byte at a time does not
// spin.
constexpr std::chrono::milliseconds PartialReadPause{1};

} // namespace

PortBase::PortBase(ClockSource& clock) : MonitoredPort(clock) {}

PortBase::~PortBase() = default;

String PortBase::failureText() const
{
    return String();
}

PortStatus PortBase::readVector(std::vector<std::uint8_t>& buffer, std::uint32_t count, PortCanRunChecker& checker)
{
    const std::size_t oldSize = buffer.size();
    buffer.resize(oldSize + count, 0);
    std::uint32_t arrived = 0;
    while (arrived < count) {
        if (!checker.canRun())
            break;
        const std::uint32_t wanted = count - arrived;
        std::uint32_t received = 0;
        const PortStatus status = read(buffer.data() + oldSize + arrived, wanted, &received, checker);
        // A port that claims more than was asked is held to what it was given room for.
        received = std::min(received, wanted);
        if (received == wanted || !status.isEmpty()) {
            buffer.resize(oldSize + arrived + received);
            return status;
        }
        arrived += received;
        std::this_thread::sleep_for(PartialReadPause);
    }
    buffer.resize(oldSize + arrived);
    return PortStatus();
}

void PortBase::flushIfOpen()
{
    if (isOpen())
        flush();
}

PortStatus PortBase::lockedStatus()
{
    const std::lock_guard lock(m_portLock);
    return status();
}

PortStatus PortBase::lockedRead(void* data, std::uint32_t length, std::uint32_t* received, PortCanRunChecker& checker)
{
    const std::lock_guard lock(m_portLock);
    return read(data, length, received, checker);
}

PortStatus PortBase::lockedWrite(const std::vector<std::uint8_t>& bytes)
{
    const std::uint32_t length = narrow_cast<std::uint32_t>(bytes.size());
    const std::lock_guard lock(m_portLock);
    std::uint32_t sent = 0;
    const PortStatus status = write(bytes.empty() ? nullptr : bytes.data(), length, &sent);
    return sent != length ? PortStatus(CommsError::Partial) : status;
}

PortStatus PortBase::lockedWriteRecord(const PortRecord19& record, std::uint32_t* sent)
{
    const std::lock_guard lock(m_portLock);
    return write(record.data(), static_cast<std::uint32_t>(record.size()), sent);
}

PortStatus PortBase::lockedSetTimeout(std::uint32_t ms)
{
    const std::lock_guard lock(m_portLock);
    return setTimeout(ms);
}

std::uint32_t PortBase::lockedTimeout()
{
    const std::lock_guard lock(m_portLock);
    return timeout();
}

void PortBase::recordTraffic(PortDirection direction, const void* data, std::uint32_t length, PortStatus status)
{
    recordFrame(m_portNumber, PortFrameInfo{}, direction, data, length, status);
}

void PortFailureReason::set(const String& text)
{
    const std::lock_guard lock(m_mutex);
    m_text = text;
}

String PortFailureReason::text() const
{
    const std::lock_guard lock(m_mutex);
    return m_text;
}

} // namespace kelm
