/*
 * Carries CAN frames over one UDP socket. open resolves the host, binds a new socket and puts it
 * in m_socket, which read, write, status and flush check first. receiveOne parses an incoming
 * datagram into m_rxQueue, and read hands the frames out from there. write encodes into m_txStream
 * and sends to the configured remote or to the peer that accepts remembered. m_txMutex guards only
 * that stream and the peer, so open and close must not overlap other calls.
 */
#include "can/display_canportudp.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace kelm {

namespace {

constexpr std::uint32_t LocalhostAddress = 0x7F000001;
// Only a flush's first poll waits this long, to catch a datagram just arriving; the later ones do
// not wait.
constexpr int FirstFlushWaitMs = 1;

bool isLoopback(std::uint32_t address)
{
    return (address >> 24) == 127;
}

std::uint32_t hostOrderAddress(const sockaddr_in& address)
{
    return ntohl(address.sin_addr.s_addr);
}

// The port counts too, so two programs on one machine are different peers. Both sides are in
// network order, so no conversion is needed.
bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

String socketErrorText(const SocketResult& result)
{
    return String::fromUtf8(result.errorText());
}

} // namespace

std::uint32_t resolveIPv4Host(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    std::uint32_t address = 0;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, "getaddrinfo failed with error: ", error);
    } else {
        for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
                address = hostOrderAddress(*reinterpret_cast<const sockaddr_in*>(entry->ai_addr));
                break;
            }
        }
        ::freeaddrinfo(found);
    }
    // Lets "localhost" work where the resolver has no entry for it.
    if (address == 0 && host == "localhost")
        return LocalhostAddress;
    return address;
}

CanPortUDP::CanPortUDP(std::string host, std::uint16_t remotePort, std::uint16_t localPort, ClockSource& clock)
    : CanPort(clock), m_host(std::move(host)), m_remotePort(remotePort), m_localPort(localPort)
{
}

CanPortUDP::~CanPortUDP()
{
    close();
}

bool CanPortUDP::isOpen() const
{
    return m_socket != nullptr;
}

CanBitTiming CanPortUDP::bitTiming(const CanBitTiming& requested) const
{
    return requested;
}

CanStatus CanPortUDP::open(CanBitTiming /*timing*/)
{
    // 0 stands for "no remote" and makes hasRemote false. A named host that resolves to 0 is
    // refused below, so it can't be mistaken for an empty one.
    std::uint32_t address = 0;
    if (!m_host.empty()) {
        recordText(translate(L"Resolving remote host: %0").arg(m_host), {});
        address = resolveIPv4Host(m_host);
        if (address == 0)
            return PcanStatus::IllNet;
        // Splits the host-order address from the top byte down: 0xC0A80105 prints as 192.168.1.5.
        recordText(translate(L"Resolved remote host: %0.%1.%2.%3")
                       .arg(address >> 24)
                       .arg(address >> 16 & 0xFF)
                       .arg(address >> 8 & 0xFF)
                       .arg(address & 0xFF),
                   {});
    }
    m_remoteAddress = address;

    auto socket = std::make_unique<UdpSocket>(m_pollSet);
    if (const SocketResult opened = socket->open(); opened.failed()) {
        recordText(translate(L"Open socket failed - %0").arg(socketErrorText(opened)), monitorStatus(PcanStatus::Resource));
        return PcanStatus::Resource;
    }
    // A socket reported readable may still have nothing to give. Non-blocking, the receive then
    // fails with EAGAIN instead of hanging the reader.
    socket->setNonBlocking();
    recordText(translate(L"Binding to local port %0, remote port is %1.").arg(m_localPort).arg(m_remotePort), {});
    // A peer on this machine needs no port open to the network.
    const std::uint32_t bindAddress = isLoopback(address) ? LocalhostAddress : INADDR_ANY;
    if (const SocketResult bound = socket->bindTo(bindAddress, m_localPort); bound.failed()) {
        recordText(translate(L"Bind failed - %0").arg(socketErrorText(bound)), monitorStatus(PcanStatus::NetInUse));
        socket->close();
        return PcanStatus::NetInUse;
    }
    {
        // A peer learned before this open must not receive what the new socket sends. The lock is
        // needed because write reads m_peer.
        const std::lock_guard lock(m_txMutex);
        m_peer.reset();
    }
    m_socket = std::move(socket);
    return PcanStatus::Ok;
}

void CanPortUDP::close()
{
    m_socket.reset();
}

bool CanPortUDP::accepts(const sockaddr_in& sender)
{
    // Only the address is compared, so the remote may send from a port other than m_remotePort.
    if (hasRemote())
        return hostOrderAddress(sender) == m_remoteAddress;
    const std::lock_guard lock(m_txMutex);
    if (!m_peer) {
        m_peer = sender;
        return true;
    }
    return sameEndpoint(*m_peer, sender);
}

CanPortUDP::Received CanPortUDP::receiveOne(int waitMs)
{
    if (!m_rxQueue.empty())
        return Received::Frames;
    m_pollSet.poll(waitMs);
    // Covers the time-out as well as a poll that ended for another reason.
    if (!m_socket->readable())
        return Received::Nothing;
    const SocketResult received = m_socket->receiveFrom(m_rxBuffer.data(), m_rxBuffer.size());
    if (received.failed())
        return received.error == EAGAIN || received.error == EWOULDBLOCK ? Received::Nothing : Received::Failed;
    // Empty datagrams are legal in UDP. Testing for them first keeps one from claiming the peer's
    // place in accepts.
    if (received.value == 0 || !accepts(m_socket->peerAddress()))
        return Received::Nothing;
    const std::span<const std::uint8_t> datagram(m_rxBuffer.data(), static_cast<std::size_t>(received.value));
    return parseCanDatagram(datagram, m_rxQueue) ? Received::Frames : Received::Failed;
}

CanStatus CanPortUDP::read(CanPortFrame* frame, std::uint64_t* /*timestamp*/, int timeoutMs)
{
    if (!m_socket)
        return PcanStatus::NoDriver;
    if (m_rxQueue.empty() && receiveOne(timeoutMs) == Received::Failed)
        return PcanStatus::Unknown;
    // Checks the queue itself, since an ignored sender or an empty datagram also ends receiveOne,
    // possibly before the time is up.
    if (m_rxQueue.empty())
        return PcanStatus::QrcvEmpty;
    if (frame == nullptr)
        return PcanStatus::Ok;
    *frame = m_rxQueue.take();
    const std::span<const std::uint8_t> bytes = frame->bytes();
    recordTraffic(PortDirection::Received, bytes.data(), static_cast<std::uint32_t>(bytes.size()), PcanStatus::Ok);
    return PcanStatus::Ok;
}

CanStatus CanPortUDP::status()
{
    if (!m_socket)
        return PcanStatus::NoDriver;
    if (!m_rxQueue.empty())
        return PcanStatus::Ok;
    // Polls without waiting. A datagram taken in here stays queued for the next read.
    if (receiveOne(0) == Received::Failed)
        return PcanStatus::Unknown;
    return m_rxQueue.empty() ? PcanStatus::QrcvEmpty : PcanStatus::Ok;
}

CanStatus CanPortUDP::write(const CanPortFrame& frame)
{
    if (!m_socket)
        return PcanStatus::NoDriver;
    if (frame.length > CanFdMaxLength)
        return PcanStatus::IllParamVal;
    // Held until the send is done, because sendTo reads straight from the stream that another
    // writer would overwrite.
    const std::lock_guard lock(m_txMutex);
    sockaddr_in destination{};
    if (hasRemote())
        destination = ipv4SocketAddress(m_remoteAddress, m_remotePort);
    else if (m_peer)
        destination = *m_peer;
    else
        return PcanStatus::Unknown;
    // Rewinding reuses the stream's memory. The position after encoding is the datagram's length,
    // so bytes left from a longer earlier frame are not sent.
    m_txStream.seek(0, TStream::FromBeginning);
    encodeCanDatagram(frame, m_txStream);
    const SocketResult sent =
        m_socket->sendTo(m_txStream.data(), static_cast<std::size_t>(m_txStream.position()), destination);
    if (sent.failed())
        return PcanStatus::Unknown;
    const std::span<const std::uint8_t> bytes = frame.bytes();
    recordTraffic(PortDirection::Sent, bytes.data(), static_cast<std::uint32_t>(bytes.size()), PcanStatus::Ok);
    return PcanStatus::Ok;
}

CanStatus CanPortUDP::flush()
{
    if (!m_socket)
        return PcanStatus::NoDriver;
    m_rxQueue.clear();
    // Discarded datagrams skip accepts, so a flush never picks the peer.
    std::array<std::uint8_t, FlushBufferSize> scratch;
    int waitMs = FirstFlushWaitMs;
    while (true) {
        m_pollSet.poll(waitMs);
        if (!m_socket->readable())
            return PcanStatus::Ok;
        if (m_socket->receiveFrom(scratch.data(), scratch.size()).failed())
            return PcanStatus::Ok;
        waitMs = 0;
    }
}

CanStatus CanPortUDP::resetBus()
{
    flush();
    return PcanStatus::Ok;
}

void CanPortUDP::wakeReader() {}

} // namespace kelm
