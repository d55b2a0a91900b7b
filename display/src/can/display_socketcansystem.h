// The part of the SocketCAN layer that needs the kernel's CAN protocol family: a raw CAN
// socket bound to one interface, and the interface's bit rate read over rtnetlink. Everything
// else a channel does (waiting, reading with time stamps, writing, waking) is plain
// descriptor work, which tests run against a socket pair standing in for the CAN socket.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kelm {

struct SocketCanSocket
{
    int handle = -1;     // -1 on failure
    int error = 0;       // the errno value of a failure
    bool fdFrames = false;   // the socket takes and gives CAN FD frames
};

class SocketCanSystem
{
public:
    virtual ~SocketCanSystem() = default;
    // A close-on-exec CAN_RAW socket bound to the interface, receiving every error frame and,
    // when fdFrames is asked for and the kernel allows it, CAN FD frames.
    virtual SocketCanSocket openRawSocket(int interfaceIndex, bool fdFrames) = 0;
    // The interface's nominal bit rate; none when it cannot be read.
    virtual std::optional<std::uint32_t> bitRate(int interfaceIndex) = 0;
    // The kernel has the CAN protocol family: without it no interface can be opened, and the
    // adapter families list none.
    virtual bool hasCanProtocol() = 0;

protected:
    SocketCanSystem() = default;
    SocketCanSystem(const SocketCanSystem&) = default;
    SocketCanSystem& operator=(const SocketCanSystem&) = default;
};

// The installed system: the kernel's unless a test installed a stand-in.
SocketCanSystem& socketCanSystem();
// Installs a stand-in that outlives its use (null: the kernel's again); returns the previous
// stand-in, or null.
SocketCanSystem* setSocketCanSystem(SocketCanSystem* system);

// The bit rate in an rtnetlink answer to a link request (RTM_NEWLINK): the bitrate of
// IFLA_CAN_BITTIMING inside IFLA_LINKINFO / IFLA_INFO_DATA. None for any other message, or
// one that ends inside an attribute.
std::optional<std::uint32_t> canBitRateFromLinkMessage(std::span<const std::uint8_t> message);

} // namespace kelm
