// The byte-stream port to a display reached over Ethernet: a TCP stream to the address and
// port the display announced in its discovery answer. The connection is made at construction
// and ends with the object; there is no reopen. Every transfer ends within the port's
// time-out, whatever the peer does: close, reset, stall or flood.
#pragma once

#include "ports/display_ethernetpresence.h"
#include "ports/display_portbase.h"
#include "ports/display_socket.h"

#include <cstdint>

#include <netinet/in.h>

namespace Display {

class DisplayPortTCP : public kelm::PortBase
{
public:
    static constexpr std::uint32_t DefaultTimeoutMs = 10000;

    // Connects at once, waiting at most the time-out; never throws for a network failure:
    // status() tells the outcome. A failed connect writes two "Error" lines to the log.
    explicit DisplayPortTCP(const kelm::EthernetPresenceInfo& presence,
                            kelm::ClockSource& clock = kelm::systemClockSource());
    ~DisplayPortTCP() override;

    // The socket exists (also after a failed connect; the status tells the difference).
    bool isOpen() const override;
    // NotOpen without a socket, else the status of the last operation.
    kelm::PortStatus status() override;
    // available is 1 when the socket is readable, else 0.
    kelm::PortStatus poll(std::uint32_t& available) override;
    // Drops every byte waiting, in receives of up to 1024 bytes.
    void flush() override;
    // Waits for readiness a second at a time; the bytes that arrived are kept in every case.
    // Timeout when the time-out passes first, IoError when the checker stops the read, the
    // peer closes the connection or a receive fails.
    kelm::PortStatus read(void* data, std::uint32_t length, std::uint32_t* received,
                          kelm::PortCanRunChecker& checker) override;
    // Timeout (with Partial when some bytes went) when the display takes nothing for the
    // time-out; IoError when a send fails (the failure text says so when the display has
    // closed the connection). Returns once the bytes are in the socket's send buffer, which
    // is kept small so that a write follows what the display takes.
    kelm::PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) override;
    double byteTimeMs() const override { return 0.0; }
    kelm::PortStatus setTimeout(std::uint32_t ms) override;
    std::uint32_t timeout() const override { return m_timeoutMs; }
    kelm::String failureText() const override { return m_failure.text(); }

    const kelm::EthernetPresenceInfo& presence() const noexcept { return m_presence; }
    // The address connected to, in network order.
    const sockaddr_in& address() const noexcept { return m_address; }

private:
    void connect();
    std::uint32_t elapsedSince(std::uint32_t start) const;

    kelm::EthernetPresenceInfo m_presence;
    sockaddr_in m_address{};
    kelm::SocketPollSet m_pollSet;
    kelm::Socket m_socket{m_pollSet};
    kelm::PortStatus m_lastStatus;
    std::uint32_t m_timeoutMs = DefaultTimeoutMs;
    kelm::ClockSource* m_clock;
    kelm::PortFailureReason m_failure;
};

// The IPv4 address of a text of four decimal parts, each below 256, in host order; 0 (which
// no connection reaches) for any other text.
std::uint32_t parseDisplayAddress(const std::string& text);

} // namespace Display
