// CAN frames carried in UDP datagrams between a local port and a remote host and port, for a
// peer that bridges them to a real or simulated bus. There is no hardware and no bit rate.
//
// The port has no thread: frames arrive only inside read, status and flush, which one caller
// runs on one thread; write may come from any thread. Only datagrams from the remote host are
// taken; a port without a remote (no host, or remote port 0) answers the first peer it hears
// from and drops every other sender afterwards.
#pragma once

#include "can/display_candatagram.h"
#include "can/display_canport.h"
#include "ports/display_socket.h"

#include "data/kelm_stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kelm {

// The first IPv4 address of a host name, in host byte order. A failed look-up writes
// "getaddrinfo failed with error: " and the code to the log (Error); without an address the
// answer is 127.0.0.1 for exactly "localhost" and 0 otherwise.
std::uint32_t resolveIPv4Host(const std::string& host);

class CanPortUDP final : public CanPort
{
public:
    static constexpr std::size_t ReceiveBufferSize = 512;
    static constexpr std::size_t FlushBufferSize = 1024;

    // The socket is made by open.
    CanPortUDP(std::string host, std::uint16_t remotePort, std::uint16_t localPort, ClockSource& clock = systemClockSource());
    ~CanPortUDP() override;

    bool isOpen() const override;
    // The requested timing unchanged: there is no bus here.
    CanBitTiming bitTiming(const CanBitTiming& requested) const override;
    // The timing is ignored. Resolves the host (IllNet when it has no address), makes a
    // non-blocking socket (Resource when it cannot) and binds it to the local port: on
    // 127.0.0.1 when the remote is a loopback address, else on every address. A bind that
    // fails (NetInUse) leaves the socket the port had in use; else the new socket replaces it.
    CanStatus open(CanBitTiming timing) override;
    void close() override;
    // Drops queued frames and every datagram waiting on the socket.
    CanStatus flush() override;
    // NoDriver without a socket; 0 with a frame queued; Unknown for a datagram that does not
    // parse; else QrcvEmpty.
    CanStatus status() override;
    // Receives at most one datagram, waiting up to timeoutMs when no frame is queued. Without
    // a place for the frame it stays queued. No time stamp is written.
    CanStatus read(CanPortFrame* frame, std::uint64_t* timestamp, int timeoutMs) override;
    // One frame, one datagram. IllParamVal for a length above 64, Unknown when the send fails
    // or no peer is known yet.
    CanStatus write(const CanPortFrame& frame) override;
    // Flushes and answers 0.
    CanStatus resetBus() override;
    // Nothing: a read ends when a datagram arrives or its time is up.
    void wakeReader() override;

    const std::string& host() const noexcept { return m_host; }
    std::uint16_t remotePort() const noexcept { return m_remotePort; }
    std::uint16_t localPort() const noexcept { return m_localPort; }
    // The resolved remote address (host order); 0 before open or without a host.
    std::uint32_t remoteAddress() const noexcept { return m_remoteAddress; }

private:
    enum class Received
    {
        Nothing,
        Frames,
        Failed,
    };

    Received receiveOne(int waitMs);
    bool hasRemote() const noexcept { return m_remoteAddress != 0 && m_remotePort != 0; }
    // Whether a datagram from sender is taken; the first sender becomes the peer of a port
    // without a remote.
    bool accepts(const sockaddr_in& sender);

    const std::string m_host;
    const std::uint16_t m_remotePort;
    const std::uint16_t m_localPort;
    std::uint32_t m_remoteAddress = 0;
    SocketPollSet m_pollSet;
    std::unique_ptr<UdpSocket> m_socket;
    CanFrameQueue m_rxQueue;
    std::array<std::uint8_t, ReceiveBufferSize> m_rxBuffer{};

    // Writers share the transmit stream and the peer with the reader.
    std::mutex m_txMutex;
    TDynamicMemStream m_txStream;
    std::optional<sockaddr_in> m_peer;
};

} // namespace kelm
