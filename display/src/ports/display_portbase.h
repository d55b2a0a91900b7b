// The byte-stream port interface: blocking reads and writes of bytes with a time-out and a
// status word, and the locked operations through which the display driver and the simulated
// displays share one port between threads. Port operations never throw for device or network
// failures; only a length beyond a 32-bit parameter throws kelm::narrow_cast_error.
#pragma once

#include "ports/display_monitoredport.h"
#include "ports/display_portstatus.h"
#include "ports/display_runchecker.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm {

// The fixed-size packet of the FTDI-based CAN adapter.
using PortRecord19 = std::array<std::uint8_t, 19>;

class PortBase : public MonitoredPort
{
public:
    ~PortBase() override;

    virtual bool isOpen() const = 0;
    // The port's current error state.
    virtual PortStatus status() = 0;
    // NotOpen when closed; else the bytes waiting to be read and the line status.
    virtual PortStatus poll(std::uint32_t& available) = 0;
    // Discards pending received bytes.
    virtual void flush() = 0;
    // Blocks until length bytes have arrived, the time-out passes, an error occurs or the
    // checker says stop. received may be null.
    virtual PortStatus read(void* data, std::uint32_t length, std::uint32_t* received, PortCanRunChecker& checker) = 0;
    // sent may be null.
    virtual PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) = 0;
    // Milliseconds one byte occupies on the line.
    virtual double byteTimeMs() const = 0;
    // Appends up to count bytes to buffer: the old contents, then what arrived.
    virtual PortStatus readVector(std::vector<std::uint8_t>& buffer, std::uint32_t count,
                                  PortCanRunChecker& checker) final;
    virtual void flushIfOpen() final;
    // The read time-out of later reads.
    virtual PortStatus setTimeout(std::uint32_t ms) = 0;
    virtual std::uint32_t timeout() const = 0;
    // Why the last transfer failed, in words for the user (the display driver puts it into
    // its error messages); empty when it did not fail or the port knows no reason.
    virtual String failureText() const;

    // Each takes portLock around the one operation it names.
    PortStatus lockedStatus();
    PortStatus lockedRead(void* data, std::uint32_t length, std::uint32_t* received, PortCanRunChecker& checker);
    // The whole vector in one write (a null pointer when it is empty); any other count sent
    // than the vector's size is Partial in place of the write's own status.
    PortStatus lockedWrite(const std::vector<std::uint8_t>& bytes);
    PortStatus lockedWriteRecord(const PortRecord19& record, std::uint32_t* sent);
    PortStatus lockedSetTimeout(std::uint32_t ms);
    std::uint32_t lockedTimeout();

    // Written into the channel of every traffic entry.
    std::uint16_t portNumber() const noexcept { return m_portNumber; }

    // recordFrame with the port number and an all-zero frame header.
    void recordTraffic(PortDirection direction, const void* data, std::uint32_t length, PortStatus status);

protected:
    explicit PortBase(ClockSource& clock = systemClockSource());

    // Recursive: a locked operation may reach operations that take it again.
    std::recursive_mutex& portLock() const noexcept { return m_portLock; }

    std::uint16_t m_portNumber = 0;

private:
    mutable std::recursive_mutex m_portLock;
};

// A port's reason for its last failed transfer, readable from another thread than the one
// that transferred.
class PortFailureReason
{
public:
    void set(const String& text);
    void clear() { set(String()); }
    String text() const;

private:
    mutable std::mutex m_mutex;
    String m_text;
};

} // namespace kelm
