/*
 * Serves a display driver from memory, with no device and no waiting. Reads take bytes from the
 * front of the answer queue, and writes land in the written queue. The simulated port turns each
 * write into a full exchange: it drains the written queue into the record engine and appends the
 * engine's answer, so a reply can be read as soon as the write returns. The queues have no lock.
 */
#include "link/display_fakedisplayport.h"

#include "base/kelm_exception.h"

#include <algorithm>
#include <vector>

FakeDisplayPort::FakeDisplayPort() = default;

FakeDisplayPort::~FakeDisplayPort() = default;

kelm::PortStatus FakeDisplayPort::poll(std::uint32_t& available)
{
    available = static_cast<std::uint32_t>(m_answer.size());
    return {};
}

void FakeDisplayPort::flush()
{
    m_answer.clear();
}

kelm::PortStatus FakeDisplayPort::read(void* data, std::uint32_t length, std::uint32_t* received,
                                       kelm::PortCanRunChecker&)
{
    if (received != nullptr)
        *received = 0;
    // Checked before anything is taken, so a short queue stays whole for a later read. A length of
    // 0 passes even on an empty queue.
    if (m_answer.size() < length)
        return kelm::CommsError::Timeout;
    auto* const bytes = static_cast<std::uint8_t*>(data);
    std::copy_n(m_answer.begin(), length, bytes);
    m_answer.erase(m_answer.begin(), m_answer.begin() + length);
    if (received != nullptr)
        *received = length;
    return {};
}

kelm::PortStatus FakeDisplayPort::write(const void* data, std::uint32_t length, std::uint32_t* sent)
{
    const auto* const bytes = static_cast<const std::uint8_t*>(data);
    if (m_recordWrites && length > 0)
        m_written.insert(m_written.end(), bytes, bytes + length);
    // Counts the bytes whether or not they were recorded.
    m_bytesWritten += length;
    if (sent != nullptr)
        *sent = length;
    return {};
}

kelm::PortStatus FakeDisplayPort::setTimeout(std::uint32_t ms)
{
    m_timeoutMs = ms;
    return {};
}

void FakeDisplayPort::appendAnswer(std::span<const std::uint8_t> bytes)
{
    m_answer.insert(m_answer.end(), bytes.begin(), bytes.end());
}

namespace Display {

namespace {

DeviceInfoRecord identityOf(const DriverInfoPtr& driverInfo)
{
    const std::string model = driverInfo ? driverInfo->name().toAnsi() : std::string(SimulatedModelName);
    return simulatedDeviceInfo(model, SimFakeDisplayPort::Version);
}

} // namespace

SimFakeDisplayPort::SimFakeDisplayPort(const DriverInfoPtr& driverInfo) : m_engine(identityOf(driverInfo)) {}

SimFakeDisplayPort::~SimFakeDisplayPort() = default;

kelm::PortStatus SimFakeDisplayPort::write(const void* data, std::uint32_t length, std::uint32_t* sent)
{
    const kelm::PortStatus status = FakeDisplayPort::write(data, length, sent);
    if (!status.isEmpty())
        return status;
    // The engine keeps the part of a record or data phase that is still to come, so the
    // written queue is handed over whole.
    std::deque<std::uint8_t>& written = writtenQueue();
    std::vector<std::uint8_t> bytes(written.begin(), written.end());
    written.clear();
    // With recording off the base write keeps nothing, so the engine is fed from the caller's
    // buffer instead.
    if (bytes.empty() && length > 0) {
        const auto* const begin = static_cast<const std::uint8_t*>(data);
        bytes.assign(begin, begin + length);
    }
    const std::size_t unhandled = m_engine.feed(bytes);
    const std::vector<std::uint8_t> answer = m_engine.takeAnswer();
    // Appended before the throw below, so answers to the other records stay readable: a write
    // holding a code 14 record and a code 8 record leaves 2 + 46 = 48 bytes, then throws.
    appendAnswer(answer);
    if (unhandled > 0)
        throw kelm::InternalException(L"Unhandled command in fake port");
    return status;
}

} // namespace Display
