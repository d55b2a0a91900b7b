// The base of every port, byte-stream links and CAN adapters alike, with its optional traffic
// monitor: each block of bytes or frame that goes in or out, each failed transfer and each
// status text can be handed, time-stamped, to a monitor sink. Without a sink recording costs
// one lock and one reference copy.
#pragma once

#include "ports/display_portstatus.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "system/kelm_clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace kelm {

// One part of a monitor entry's payload.
struct ByteSpan
{
    const std::uint8_t* data = nullptr;
    std::uint64_t length = 0;
};

// The header of a CAN frame as its adapter gives it (identifier word first); all zero for
// byte-stream ports and text entries.
using PortFrameInfo = std::array<std::uint8_t, 17>;

enum class PortMonitorKind : std::uint8_t
{
    Sent = 1,
    Received = 2,
    Information = 3,
    ErrorText = 5,
    SendError = 7,
    ReceiveError = 8,
};

// The header of one monitor entry.
struct PortMonitorRecord
{
    std::uint64_t time = 0;   // the port's clock in microseconds
    PortMonitorKind kind = PortMonitorKind::Sent;
    std::uint16_t channel = 0;   // the port number for traffic, PortMonitorTextChannel otherwise
    PortFrameInfo frameInfo{};
};

// Error and text entries are filed under this channel.
inline constexpr std::uint16_t PortMonitorTextChannel = 3;
// What an error entry carries in place of the data, which is not passed on.
inline constexpr char PortMonitorErrorPayload[] = "ERROR";

// Entries arrive from whatever thread transferred the data, outside every lock of the port:
// an implementation must be safe to call from any thread.
class PortMonitorSink
{
public:
    virtual ~PortMonitorSink() = default;
    // Called with exactly one part.
    virtual void write(const PortMonitorRecord& record, const ByteSpan* parts, std::size_t count) = 0;

protected:
    PortMonitorSink() = default;
    PortMonitorSink(const PortMonitorSink&) = default;
    PortMonitorSink& operator=(const PortMonitorSink&) = default;
};

enum class PortDirection : int
{
    Sent = 0,
    Received = 1,
};

class MonitoredPort : public RefCountedGuardedObject
{
public:
    ~MonitoredPort() override;

    // The one way a sink is installed (null removes it): a monitor window, or a test. An entry
    // being written meanwhile finishes with the sink it started with.
    void setMonitor(std::shared_ptr<PortMonitorSink> monitor);

    // direction Sent or Received. A zero status gives a traffic entry with the data; any other
    // an error entry on the text channel with the payload "ERROR".
    void recordFrame(std::uint16_t channel, const PortFrameInfo& frameInfo, PortDirection direction,
                     const void* data, std::uint32_t length, PortStatus status);
    // An information text when status is 0, else an error text; the payload is its UTF-8 form.
    void recordText(const String& text, PortStatus status);

protected:
    // The clock stamps the entries; tests pass their own.
    explicit MonitoredPort(ClockSource& clock = systemClockSource());

    // monitorLock guards only the monitor reference and the clock.
    std::recursive_mutex& monitorLock() const noexcept { return m_monitorLock; }

private:
    std::shared_ptr<PortMonitorSink> currentMonitor() const;
    void deliver(PortMonitorSink& sink, PortMonitorRecord record, ByteSpan payload);

    mutable std::recursive_mutex m_monitorLock;
    PerformanceClock m_clock;
    std::shared_ptr<PortMonitorSink> m_monitor;
};

// Ports are shared by counted guarded references; this makes one.
template <class Port, class... Args>
RefCountedGuardedPtr<Port> makePort(Args&&... args)
{
    return RefCountedGuardedPtr<Port>(new Port(std::forward<Args>(args)...));
}

} // namespace kelm
