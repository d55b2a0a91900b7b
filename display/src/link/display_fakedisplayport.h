// In-memory byte-stream ports that stand for a display: FakeDisplayPort keeps what is written
// and hands out what it was given to answer, and never waits; Display::SimFakeDisplayPort
// answers the command-record protocol through the record engine, the way the development
// fake driver factory puts a simulated display under the command-record driver. Neither
// stores anything: uploads are dropped, downloads find nothing, the identity is fixed.
// Used by one thread at a time, through its driver.
#pragma once

#include "link/display_recordengine.h"

#include "ports/display_portbase.h"

#include "catalogue/setup_driverinfo.h"

#include <cstdint>
#include <deque>
#include <span>

class FakeDisplayPort : public kelm::PortBase
{
public:
    static constexpr std::uint32_t DefaultTimeoutMs = 10000;

    FakeDisplayPort();
    ~FakeDisplayPort() override;

    bool isOpen() const override { return m_open; }
    kelm::PortStatus status() override { return {}; }
    // available: the answer bytes waiting.
    kelm::PortStatus poll(std::uint32_t& available) override;
    // Drops the answer bytes waiting.
    void flush() override;
    // Timeout at once, taking nothing, when fewer than length answer bytes wait.
    kelm::PortStatus read(void* data, std::uint32_t length, std::uint32_t* received,
                          kelm::PortCanRunChecker& checker) override;
    // Every byte goes; kept in the written queue while recording.
    kelm::PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) override;
    double byteTimeMs() const override { return 5.0; }
    // Kept and returned; no read waits.
    kelm::PortStatus setTimeout(std::uint32_t ms) override;
    std::uint32_t timeout() const override { return m_timeoutMs; }

    void setRecordWrites(bool on) { m_recordWrites = on; }
    std::uint64_t bytesWritten() const { return m_bytesWritten; }
    // Bytes written and not yet taken.
    std::deque<std::uint8_t>& writtenQueue() { return m_written; }
    // What the next reads hand out.
    std::deque<std::uint8_t>& answerQueue() { return m_answer; }
    void appendAnswer(std::span<const std::uint8_t> bytes);

private:
    bool m_open = true;
    bool m_recordWrites = true;
    std::deque<std::uint8_t> m_written;
    std::uint64_t m_bytesWritten = 0;
    std::deque<std::uint8_t> m_answer;
    std::uint32_t m_timeoutMs = DefaultTimeoutMs;
};

namespace Display {

class SimFakeDisplayPort : public FakeDisplayPort
{
public:
    static constexpr const char* Version = "02x00";

    // The identity of the model (its name, then "02x00"); "PX4-68" without a model.
    explicit SimFakeDisplayPort(const DriverInfoPtr& driverInfo = nullptr);
    ~SimFakeDisplayPort() override;

    // The base write, then the records it completed are acted on. Throws
    // kelm::InternalException "Unhandled command in fake port" for a record whose code has no
    // action (8, 10, 21, 26-255).
    kelm::PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) override;

    const DisplayRecordEngine& engine() const { return m_engine; }
    void setDeviceInfo(const DeviceInfoRecord& record) { m_engine.setDeviceInfo(record); }

private:
    DisplayRecordEngine m_engine;
};

} // namespace Display
