// One open CAN interface of the kernel, for the adapters that run without their vendor
// library: a raw CAN socket (CAN FD frames where the interface's MTU allows them) bound to
// the interface, read with poll together with an eventfd that wakeReader signals, the
// kernel's receive time stamps (SO_TIMESTAMPNS) as the frames' times, and error frames turned
// into status bits.
//
// read runs on one reader thread; write, status and wakeReader may come from others. open and
// close are not called while another thread uses the channel.
#pragma once

#include "can/display_canport.h"
#include "can/display_socketcaninterfaces.h"

#include <atomic>
#include <cstdint>

namespace kelm {

class SocketCanChannel
{
public:
    SocketCanChannel() = default;
    ~SocketCanChannel();
    SocketCanChannel(const SocketCanChannel&) = delete;
    SocketCanChannel& operator=(const SocketCanChannel&) = delete;

    // Closes first. Sets no bit rate and brings nothing up: an interface that is down fails
    // with Initialize; one running at another rate than expectedBitRate opens with the caution
    // text (success). A kernel without CAN gives NoDriver, a socket that cannot be made or
    // bound HwInUse (IllHw for an interface that has gone), no eventfd Resource. The texts go
    // to port's monitor.
    CanStatus open(const SocketCanInterface& target, std::uint64_t expectedBitRate, MonitoredPort& port);
    void close();
    bool isOpen() const noexcept { return m_socket >= 0; }
    // The socket carries CAN FD frames.
    bool fdFrames() const noexcept { return m_fdFrames; }
    int interfaceIndex() const noexcept { return m_interfaceIndex; }

    // 0 with a frame and its kernel time stamp (nanoseconds of the real-time clock);
    // QrcvEmpty when none came within timeoutMs or a wake came; the status bits of an error
    // frame; IllHw when the interface went away.
    CanStatus read(CanPortFrame& frame, std::uint64_t& timestamp, int timeoutMs);
    // IllParamVal for a frame the socket cannot carry (an FD frame on a classic interface, a
    // length no frame has); QxmtFull when the queue is full; IllHw when the interface is gone
    // or down.
    CanStatus write(const CanPortFrame& frame);
    // Drops every frame waiting on the socket.
    CanStatus flush();
    // The bus state the last error frames reported (bus-off, error-passive, warning); 0 when
    // the controller is error-active; NoDriver when closed.
    CanStatus status() const;
    void wakeReader();

private:
    enum class Received
    {
        Frame,
        ErrorFrame,
        Nothing,
        Failed,
    };

    Received receive(CanPortFrame& frame, std::uint64_t& timestamp, CanStatus& status);

    int m_socket = -1;
    int m_wake = -1;
    int m_interfaceIndex = 0;
    bool m_fdFrames = false;
    std::atomic<CanStatus> m_busState{0};
};

// The error text when a channel runs at another bit rate than the one asked for.
String canCautionText();

} // namespace kelm
