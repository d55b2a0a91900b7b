#include "ports/display_displayporttcp.h"

#include "base/kelm_logging.h"
#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>

namespace Display {

using kelm::CommsError;
using kelm::PortStatus;

namespace {

// A read waits for the socket at most this long at a time, so the checker is asked often.
constexpr std::uint32_t ReadinessWaitMs = 1000;
// A write that finds no room waits this long before it tries again.
constexpr int WriteRoomWaitMs = 10;
constexpr std::size_t FlushChunk = 1024;
// The bytes a write may leave in the kernel for the display to take. Left to itself Linux
// grows a loopback or LAN send buffer to megabytes: a whole setup would then seem sent (and
// the progress complete) before the display had read any of it, and a display that stops
// reading would go unnoticed until the next answer. The kernel doubles the value asked.
constexpr int SendBufferBytes = 256 * 1024;

constexpr std::size_t AddressParts = 4;
constexpr std::size_t MaximumPartDigits = 3;
constexpr unsigned AddressPartLimit = 256;

bool wouldBlock(const kelm::SocketResult& result)
{
    return result.error == EAGAIN || result.error == EWOULDBLOCK;
}

void logError(const std::string& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, text);
}

kelm::String closedText()
{
    return kelm::translate(L"the display closed the connection");
}

// A send into a connection the display has closed fails with one of these.
bool peerHasClosed(const kelm::SocketResult& result)
{
    return result.error == EPIPE || result.error == ECONNRESET;
}

} // namespace

std::uint32_t parseDisplayAddress(const std::string& text)
{
    std::uint32_t address = 0;
    std::size_t parts = 0;
    std::size_t at = 0;
    while (parts < AddressParts) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < MaximumPartDigits) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value >= AddressPartLimit)
            return 0;
        address = address << 8 | value;
        ++parts;
        if (parts < AddressParts) {
            if (at >= text.size() || text[at] != '.')
                return 0;
            ++at;
        }
    }
    return at == text.size() ? address : 0;
}

DisplayPortTCP::DisplayPortTCP(const kelm::EthernetPresenceInfo& presence, kelm::ClockSource& clock)
    : kelm::PortBase(clock), m_presence(presence), m_clock(&clock)
{
    m_address = kelm::ipv4SocketAddress(parseDisplayAddress(m_presence.addressText), m_presence.tcpPort());
    connect();
}

DisplayPortTCP::~DisplayPortTCP()
{
    m_socket.close();
}

void DisplayPortTCP::connect()
{
    const kelm::SocketResult opened = m_socket.openStream();
    if (opened.failed()) {
        m_lastStatus = CommsError::IoError;
        m_failure.set(kelm::String::fromUtf8(opened.errorText()));
        return;
    }
    m_socket.setSendBufferSize(SendBufferBytes);
    // A record goes at once: the display answers it, and held back it would wait for the
    // acknowledgement of the data before it.
    m_socket.setNoDelay();
    // 0.0.0.0 stands for a text that names no address. Linux would connect it to this machine,
    // where some other server may listen on the port.
    const kelm::SocketResult connected = m_address.sin_addr.s_addr == INADDR_ANY
                                             ? kelm::SocketResult{-1, EADDRNOTAVAIL}
                                             : m_socket.connect(m_address, m_timeoutMs);
    if (connected.failed()) {
        logError("Failed to connect to " + m_presence.displayText().toUtf8() + " on TCP " + m_presence.addressText +
                 ":" + std::to_string(m_presence.tcpPort()));
        logError(connected.errorText());
        m_lastStatus = CommsError::IoError;
        m_failure.set(kelm::String::fromUtf8(connected.errorText()));
        return;
    }
    m_socket.setNonBlocking();
}

std::uint32_t DisplayPortTCP::elapsedSince(std::uint32_t start) const
{
    return m_clock->timerMilliseconds() - start;
}

bool DisplayPortTCP::isOpen() const
{
    return m_socket.isOpen();
}

PortStatus DisplayPortTCP::status()
{
    return isOpen() ? m_lastStatus : PortStatus(CommsError::NotOpen);
}

PortStatus DisplayPortTCP::poll(std::uint32_t& available)
{
    if (!isOpen())
        return CommsError::NotOpen;
    m_pollSet.poll(0);
    available = m_socket.readable() ? 1 : 0;
    return m_lastStatus;
}

void DisplayPortTCP::flush()
{
    if (!isOpen())
        return;
    // Bounded by the time-out: a peer that keeps sending would otherwise hold the flush for
    // ever.
    const std::uint32_t start = m_clock->timerMilliseconds();
    std::array<std::uint8_t, FlushChunk> scratch{};
    for (;;) {
        m_pollSet.poll(0);
        if (!m_socket.readable())
            break;
        const kelm::SocketResult result = m_socket.receive(scratch.data(), scratch.size());
        // A closed connection stays readable with nothing more to come.
        if (result.failed() || result.value == 0 || elapsedSince(start) > m_timeoutMs)
            break;
    }
    m_lastStatus = PortStatus();
}

PortStatus DisplayPortTCP::read(void* data, std::uint32_t length, std::uint32_t* received,
                                kelm::PortCanRunChecker& checker)
{
    if (received != nullptr)
        *received = 0;
    if (!isOpen()) {
        m_lastStatus = CommsError::NotOpen;
        return m_lastStatus;
    }
    // Lengths of 2^31 bytes or more are refused before anything is received.
    static_cast<void>(kelm::narrow_cast<int>(length));
    m_failure.clear();
    auto* const bytes = static_cast<std::uint8_t*>(data);
    std::uint32_t arrived = 0;
    m_lastStatus = length == 0 ? PortStatus() : PortStatus(CommsError::Partial);
    const std::uint32_t start = m_clock->timerMilliseconds();
    while (arrived < length) {
        if (!checker.canRun()) {
            m_lastStatus = CommsError::IoError;
            m_failure.set(kelm::translate(L"the transfer was cancelled"));
            break;
        }
        const std::uint32_t elapsed = elapsedSince(start);
        const std::uint32_t left = elapsed < m_timeoutMs ? m_timeoutMs - elapsed : 0;
        m_socket.waitReadable(static_cast<int>(std::min(ReadinessWaitMs, left)));
        const kelm::SocketResult result = m_socket.receive(bytes + arrived, length - arrived);
        if (result.failed()) {
            if (!wouldBlock(result)) {
                m_lastStatus = CommsError::IoError;
                m_failure.set(kelm::String::fromUtf8(result.errorText()));
                break;
            }
        } else if (result.value == 0) {
            // The peer has closed: nothing more will ever arrive.
            m_lastStatus = CommsError::IoError;
            m_failure.set(closedText());
            break;
        } else {
            m_lastStatus = PortStatus();
            arrived += static_cast<std::uint32_t>(result.value);
        }
        // A reply that completed is a success, however late its last byte came.
        if (arrived < length && elapsedSince(start) > m_timeoutMs) {
            m_lastStatus = CommsError::Timeout;
            break;
        }
    }
    if (received != nullptr)
        *received = arrived;
    recordTraffic(kelm::PortDirection::Received, data, m_lastStatus.isEmpty() ? length : 0, m_lastStatus);
    return m_lastStatus;
}

PortStatus DisplayPortTCP::write(const void* data, std::uint32_t length, std::uint32_t* sent)
{
    if (sent != nullptr)
        *sent = 0;
    if (!isOpen()) {
        m_lastStatus = CommsError::NotOpen;
        return m_lastStatus;
    }
    static_cast<void>(kelm::narrow_cast<int>(length));
    m_failure.clear();
    const auto* const bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t done = 0;
    m_lastStatus = PortStatus();
    std::uint32_t lastProgress = m_clock->timerMilliseconds();
    while (done < length) {
        const kelm::SocketResult result = m_socket.send(bytes + done, length - done);
        if (result.failed()) {
            if (!wouldBlock(result)) {
                m_lastStatus = CommsError::IoError;
                const kelm::String system = kelm::String::fromUtf8(result.errorText());
                m_failure.set(peerHasClosed(result) ? closedText() + L" (" + system + L")" : system);
                break;
            }
            // A display that stops reading must fail the step, not hang it.
            if (elapsedSince(lastProgress) > m_timeoutMs) {
                m_lastStatus = done > 0 ? CommsError::Timeout | CommsError::Partial : CommsError::Timeout;
                m_failure.set(kelm::translate(L"the display stopped accepting data"));
                break;
            }
            m_socket.waitWritable(WriteRoomWaitMs);
            continue;
        }
        m_lastStatus = PortStatus();
        done += static_cast<std::uint32_t>(result.value);
        lastProgress = m_clock->timerMilliseconds();
    }
    if (sent != nullptr)
        *sent = done;
    recordTraffic(kelm::PortDirection::Sent, data, m_lastStatus.isEmpty() ? length : 0, m_lastStatus);
    return m_lastStatus;
}

PortStatus DisplayPortTCP::setTimeout(std::uint32_t ms)
{
    m_timeoutMs = ms;
    return PortStatus();
}

} // namespace Display
