/*
 * Makes the kernel calls behind the CAN channels: opening bound raw sockets, testing for CAN
 * support and asking for an interface's bit rate over netlink. Callers reach them through
 * socketCanSystem, which gives the installed replacement if there is one and the kernel's
 * implementation otherwise. Parsing the netlink answer is kept apart from the socket work, so it
 * needs nothing but the bytes of a message.
 */
#include "can/display_socketcansystem.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kelm {

namespace {

// Must stay below 1000, because it is passed on purely as microseconds, 500000 here, and that
// field has to be less than a full second.
constexpr int NetlinkAnswerTimeoutMs = 500;
constexpr std::size_t NetlinkAnswerSize = 16384;

// Copying avoids a misaligned access; the bytes are in the machine's own order, as netlink sends
// them.
std::uint16_t read16(const std::uint8_t* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t read32(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Attributes start at multiples of four: a length of 9 takes up 12 bytes, one of 8 just 8.
constexpr std::size_t align4(std::size_t length)
{
    return (length + 3) & ~std::size_t(3);
}

// The payload of the first attribute of a type in a run of attributes; empty when there is
// none or the run ends inside one.
std::span<const std::uint8_t> attributeOf(std::span<const std::uint8_t> attributes, std::uint16_t type)
{
    std::size_t at = 0;
    while (attributes.size() - at >= sizeof(rtattr)) {
        const std::uint16_t length = read16(attributes.data() + at);
        // The upper bits of the type field are flags, such as the one for nested attributes, and
        // would spoil the comparison.
        const std::uint16_t kind = read16(attributes.data() + at + 2) & NLA_TYPE_MASK;
        // A length below the header size could keep the loop in place, and one beyond the rest
        // would reach outside the run.
        if (length < sizeof(rtattr) || length > attributes.size() - at)
            return {};
        if (kind == type)
            return attributes.subspan(at + sizeof(rtattr), length - sizeof(rtattr));
        at += align4(length);
        // The last attribute may come without its padding, so the aligned step can pass the end;
        // the unsigned subtraction in the loop condition would then wrap round.
        if (at > attributes.size())
            return {};
    }
    return {};
}

// Holds no state. A descriptor is closed here on each path except a successful openRawSocket,
// where it passes to the caller.
class KernelSocketCan final : public SocketCanSystem
{
public:
    SocketCanSocket openRawSocket(int interfaceIndex, bool fdFrames) override
    {
        SocketCanSocket result;
        const int handle = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
        if (handle < 0) {
            result.error = errno;
            return result;
        }
        // Raw sockets get no error frames unless they ask for them. Asking before bind means none
        // are missed once the socket is attached.
        const can_err_mask_t errors = CAN_ERR_MASK;
        ::setsockopt(handle, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
        if (fdFrames) {
            const int on = 1;
            // A refusal is no failure: the socket goes on with classic frames and the result says
            // so.
            result.fdFrames = ::setsockopt(handle, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof on) == 0;
        }
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = interfaceIndex;
        if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // Saved before close, which may overwrite errno.
            result.error = errno;
            ::close(handle);
            return result;
        }
        result.handle = handle;
        return result;
    }

    bool hasCanProtocol() override
    {
        const int handle = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
        // Only a missing protocol family means no CAN; another failure, such as a lack of
        // descriptors, says nothing about the protocol.
        if (handle < 0)
            return errno != EAFNOSUPPORT;
        ::close(handle);
        return true;
    }

    std::optional<std::uint32_t> bitRate(int interfaceIndex) override
    {
        const int handle = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (handle < 0)
            return std::nullopt;
        // Keeps the caller from hanging when no answer comes; recv then fails and the rate stays
        // empty.
        const timeval timeout{0, NetlinkAnswerTimeoutMs * 1000};
        ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        struct
        {
            nlmsghdr header;
            ifinfomsg link;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = RTM_GETLINK;
        request.header.nlmsg_flags = NLM_F_REQUEST;
        request.header.nlmsg_seq = 1;
        request.link.ifi_family = AF_UNSPEC;
        // A single interface is asked for by index, so one answer message is expected and one recv
        // is enough.
        request.link.ifi_index = interfaceIndex;
        std::optional<std::uint32_t> rate;
        if (::send(handle, &request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) {
            std::array<std::uint8_t, NetlinkAnswerSize> answer;
            const ssize_t received = ::recv(handle, answer.data(), answer.size(), 0);
            if (received > 0)
                rate = canBitRateFromLinkMessage(std::span(answer.data(), static_cast<std::size_t>(received)));
        }
        ::close(handle);
        return rate;
    }
};

KernelSocketCan& kernelSocketCan()
{
    static KernelSocketCan system;
    return system;
}

// Not owned: whoever installs a system must keep it alive while it can be used.
std::atomic<SocketCanSystem*> installedSystem{nullptr};

} // namespace

SocketCanSystem& socketCanSystem()
{
    SocketCanSystem* const installed = installedSystem.load();
    return installed != nullptr ? *installed : kernelSocketCan();
}

SocketCanSystem* setSocketCanSystem(SocketCanSystem* system)
{
    // Returns the former system so that the caller can put it back; null brings back the kernel's.
    return installedSystem.exchange(system);
}

std::optional<std::uint32_t> canBitRateFromLinkMessage(std::span<const std::uint8_t> message)
{
    if (message.size() < sizeof(nlmsghdr) + sizeof(ifinfomsg))
        return std::nullopt;
    const std::uint32_t length = read32(message.data());
    const std::uint16_t type = read16(message.data() + 4);
    // An error answer has another type and ends here. The stated length must also fit into the
    // bytes received, since the spans below are cut by it.
    if (type != RTM_NEWLINK || length < sizeof(nlmsghdr) + sizeof(ifinfomsg) || length > message.size())
        return std::nullopt;
    // The two headers take 16 bytes each, so a message of 132 bytes leaves 100 bytes of
    // attributes.
    const std::span<const std::uint8_t> attributes =
        message.subspan(sizeof(nlmsghdr) + align4(sizeof(ifinfomsg)), length - sizeof(nlmsghdr) - align4(sizeof(ifinfomsg)));
    // The timing lies three levels deep. A level that is not found gives an empty span, in which
    // the next search finds nothing, so one size check at the end is enough.
    const std::span<const std::uint8_t> info = attributeOf(attributes, IFLA_LINKINFO);
    const std::span<const std::uint8_t> data = attributeOf(info, IFLA_INFO_DATA);
    const std::span<const std::uint8_t> timing = attributeOf(data, IFLA_CAN_BITTIMING);
    if (timing.size() < sizeof(std::uint32_t))
        return std::nullopt;
    // The bit rate is the first field of the kernel's can_bittiming.
    return read32(timing.data());
}

} // namespace kelm
