/*
 * Runs a simulated display behind real sockets. The constructor binds them and builds the
 * discovery answer, then one thread polls, answers discovery datagrams and passes the client's
 * bytes through the record engine. Sockets and engine are used by that thread alone while it runs,
 * so there is no lock; construction finishes before the start and the destructor joins before
 * closing.
 */
#include "link/display_tcpacceptor.h"

#include "discovery/display_discoveryendpoints.h"

#include "base/kelm_logging.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ListenBacklog = 1;
// An answer the client does not take within this long is dropped with the session.
constexpr int SendRoomWaitMs = 1000;

// Does nothing when no logger exists.
template <typename... Parts>
void logLine(kelm::logging::Level level, const Parts&... parts)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, parts...);
}

bool wouldBlock(const kelm::SocketResult& result)
{
    return result.error == EAGAIN || result.error == EWOULDBLOCK;
}

} // namespace

TcpAcceptorEndpoints loopbackTcpAcceptorEndpoints()
{
    return {kelm::LoopbackAddress, 0};
}

TcpAcceptor::TcpAcceptor(TcpAcceptorEndpoints endpoints)
{
    // Made here rather than on the thread: a failure reaches whoever wanted the display, and
    // the ports are known before anyone asks for them.
    if (m_listener.openStream().failed())
        throw std::runtime_error("TcpAcceptor: Failed to create socket.");
    m_listener.setReuseAddress();
    // run tries an accept on each turn without a client, and a blocking one would stop discovery
    // and hold up the join.
    m_listener.setNonBlocking();
    m_listener.bindTo(endpoints.listenAddress, 0);
    m_listener.listen(ListenBacklog);
    // The bind asked for port 0, so the real number is known only now.
    m_tcpPort = m_listener.localPort();

    // A discovery socket that cannot be opened or bound is not fatal: the discovery port stays 0
    // and TCP clients are still served.
    if (!m_discovery.open().failed()) {
        m_discovery.setNonBlocking();
        m_discovery.setReuseAddress();
        if (!m_discovery.bindTo(endpoints.listenAddress, endpoints.discoveryPort).failed())
            m_discoveryPort = m_discovery.localPort();
    }
    // Built after the bind because the answer carries the TCP port.
    m_presence = kelm::PresenceAnswer::fromTexts(Display::SimulatedModelName, FakeDisplayEngine::Version,
                                                 SerialNumber, "", m_tcpPort)
                     .bytes();
    // Last, since run uses the sockets, the presence bytes and the engine at once.
    start();
}

TcpAcceptor::~TcpAcceptor()
{
    // Joined first, because run works on the sockets closed below and on members that are gone by
    // the time the base destructor runs.
    stopAndJoin();
    m_client.close();
    m_discovery.close();
    m_listener.close();
}

void TcpAcceptor::run()
{
    while (isRunning()) {
        // The time limit lets the loop notice a cleared running flag within about 100 ms when
        // nothing arrives.
        m_pollSet.poll(WaitMs);
        if (m_discovery.readable())
            serveDiscovery();
        // While a client is open no accept is tried, so a second one has to wait until the session
        // ends.
        if (!m_client.isOpen()) {
            // Without waiting: a listener with nobody knocking fails at once.
            if (m_listener.accept(m_client).failed())
                continue;
            m_client.setNonBlocking();
            m_client.setNoDelay();
        }
        if (m_client.readable())
            serveClient();
    }
}

void TcpAcceptor::serveDiscovery()
{
    std::array<std::uint8_t, DatagramSize> datagram{};
    const kelm::SocketResult received = m_discovery.receiveFrom(datagram.data(), datagram.size());
    if (received.failed()) {
        if (!wouldBlock(received))
            logLine(kelm::logging::Level::Error, "Failed to read from discovery socket");
        return;
    }
    const auto size = static_cast<std::size_t>(received.value);
    if (size < kelm::DiscoveryRequestSize)
        return;
    logLine(kelm::logging::Level::Info, "SIM: Received discovery packet");
    if (kelm::isDiscoveryRequest(std::span<const std::uint8_t>(datagram.data(), size)))
        m_discovery.sendTo(m_presence.data(), m_presence.size(), m_discovery.peerAddress());
}

void TcpAcceptor::serveClient()
{
    std::array<std::uint8_t, ClientReceiveSize> bytes{};
    const kelm::SocketResult received = m_client.receive(bytes.data(), bytes.size());
    if (received.failed()) {
        if (wouldBlock(received))
            return;
        logLine(kelm::logging::Level::Error, "Failed to read from client");
        endSession();
        return;
    }
    // A client that closed its end is done: the next one is served.
    if (received.value == 0) {
        endSession();
        return;
    }
    // The count of unhandled records is ignored, so an unknown code brings no answer and the
    // session goes on.
    m_engine.feed(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(received.value)));
    const std::vector<std::uint8_t> answer = m_engine.takeAnswer();
    std::size_t done = 0;
    while (done < answer.size()) {
        // A send may take only part: if 30 of 48 bytes go, the next call starts at offset 30 with
        // 18 left.
        const kelm::SocketResult sent = m_client.send(answer.data() + done, answer.size() - done);
        if (sent.failed()) {
            // The limit applies to each wait, not to the whole answer. Discovery is not served
            // meanwhile.
            if (wouldBlock(sent) && m_client.waitWritable(SendRoomWaitMs))
                continue;
            endSession();
            return;
        }
        done += static_cast<std::size_t>(sent.value);
    }
}

void TcpAcceptor::endSession()
{
    m_client.close();
    // Without this the next client's bytes would complete the old record: with 7 bytes buffered,
    // its first 13 would be swallowed.
    m_engine.reset();
    m_engine.clearAnswer();
}
