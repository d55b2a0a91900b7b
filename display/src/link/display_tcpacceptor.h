// A simulated Ethernet display on a thread of its own: it answers discovery requests with
// the answer of a "PX4-68" on its TCP port and serves the command-record protocol there, one
// client at a time, through FakeDisplayEngine (uploads dropped, downloads unanswered, unknown
// codes ignored). Nothing in the designer starts one; it is the far end of the real Ethernet
// path (discovery, the TCP display port, the command-record driver) in tests.
#pragma once

#include "link/display_recordengine.h"

#include "ports/display_ethernetpresence.h"
#include "ports/display_socket.h"

#include "system/kelm_thread.h"

#include <cstdint>

// Where the simulated display listens: the designer's default is every address and the
// discovery port; tests keep it on 127.0.0.1 with a port the system chooses.
struct TcpAcceptorEndpoints
{
    std::uint32_t listenAddress = 0;   // host order; 0 is every address
    std::uint16_t discoveryPort = kelm::DiscoveryPort;   // 0: one the system chooses
};

TcpAcceptorEndpoints loopbackTcpAcceptorEndpoints();

class TcpAcceptor final : public kelm::Thread
{
public:
    static constexpr std::uint32_t SerialNumber = 1234;
    static constexpr int WaitMs = 100;
    static constexpr std::size_t DatagramSize = 1024;
    static constexpr std::size_t ClientReceiveSize = 128;

    // Opens both sockets and starts the thread. Throws std::runtime_error "TcpAcceptor:
    // Failed to create socket." when the TCP socket cannot be made.
    explicit TcpAcceptor(TcpAcceptorEndpoints endpoints = {});
    // Clears the running flag, joins the thread and closes the sockets.
    ~TcpAcceptor() override;

    std::uint16_t tcpPort() const { return m_tcpPort; }
    // The bound discovery port; 0 when the UDP socket could not be bound.
    std::uint16_t discoveryPort() const { return m_discoveryPort; }

protected:
    void run() override;

private:
    void serveDiscovery();
    void serveClient();
    void endSession();

    kelm::SocketPollSet m_pollSet;
    kelm::Socket m_listener{m_pollSet};
    kelm::UdpSocket m_discovery{m_pollSet};
    kelm::Socket m_client{m_pollSet};
    std::uint16_t m_tcpPort = 0;
    std::uint16_t m_discoveryPort = 0;
    kelm::PresenceAnswerBytes m_presence{};
    FakeDisplayEngine m_engine;
};
