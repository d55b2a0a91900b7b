// A thin layer over POSIX sockets that the network ports share: a Socket with the result
// record of each call, a UdpSocket that remembers the sender of the last datagram, and a
// SocketPollSet that waits on several sockets at once. Failures are returned, never thrown;
// a length or count beyond its 32-bit parameter throws kelm::narrow_cast_error. Every socket
// is close-on-exec, and sends never raise SIGPIPE when the peer has gone.
//
// A poll set and its sockets belong to one user at a time; users that wait concurrently build
// poll sets of their own. The layer has no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>

namespace kelm {

// The outcome of one call: value is the call's return value, negative on failure, and error
// the errno value of a failure (else 0).
struct SocketResult
{
    std::int32_t value = 0;
    std::int32_t error = 0;

    bool failed() const noexcept { return value < 0; }
    // "error <code>: <the system's text for it>", in UTF-8.
    std::string errorText() const;
};

// An IPv4 socket address from a host-order address and port.
sockaddr_in ipv4SocketAddress(std::uint32_t address, std::uint16_t port);
// "a.b.c.d" of a host-order address.
std::string ipv4AddressText(std::uint32_t address);

class SocketPollSet;

class Socket
{
public:
    static constexpr int InvalidHandle = -1;

    // The socket registers in pollSet while it is open; the set must outlive the socket or
    // be destroyed first (it then lets go of its sockets).
    explicit Socket(SocketPollSet& pollSet) noexcept;
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Closes first; creates an IPv4 stream socket and registers it in its poll set.
    SocketResult openStream();

    // Clears readable and polled; at most size bytes, flags 0.
    SocketResult receive(void* buffer, std::size_t size);
    SocketResult send(const void* data, std::size_t length);
    // To 0.0.0.0 and the port (0: any free port).
    SocketResult bind(std::uint16_t port);
    // To one host-order address and port.
    SocketResult bindTo(std::uint32_t address, std::uint16_t port);
    // The bound port; 0 when it cannot be read.
    std::uint16_t localPort() const;

    // Bounded by timeoutMs: an unreachable host fails with ETIMEDOUT instead of holding the
    // caller for the system's minutes. The socket's blocking mode is as it was before.
    SocketResult connect(const sockaddr_in& address, std::uint32_t timeoutMs);
    SocketResult listen(int backlog);
    // Takes the next waiting connection into connection (closed first, then registered in its
    // own poll set).
    SocketResult accept(Socket& connection);

    SocketResult setNonBlocking(bool on = true);
    SocketResult setReuseAddress(bool on = true);
    SocketResult setBroadcast(bool on = true);
    // The kernel's buffer of bytes sent and not yet taken by the peer, and of bytes received
    // and not yet read; fixing one turns its automatic sizing off. Set before connect or
    // listen to count for the connection.
    SocketResult setSendBufferSize(int bytes);
    SocketResult setReceiveBufferSize(int bytes);
    // Sends small writes at once instead of holding them until the peer acknowledges what
    // is in flight: for request and answer protocols, where the peer waits for the request.
    SocketResult setNoDelay(bool on = true);

    // Wait up to timeoutMs for this socket alone to have something to read, or room to send;
    // false on time-out. A failed wait pauses for the time-out instead.
    bool waitReadable(int timeoutMs);
    bool waitWritable(int timeoutMs);

    // Removes the socket from its poll set and closes it; closing twice is harmless.
    void close();

    bool isOpen() const noexcept { return m_handle != InvalidHandle; }
    int handle() const noexcept { return m_handle; }
    // The last poll found data, or a closed or failed connection, to read.
    bool readable() const noexcept { return m_readable; }
    // A poll has run since the last receive.
    bool polled() const noexcept { return m_polled; }

protected:
    // Takes over a new descriptor (closing first) and registers it; value 0 on success.
    SocketResult adopt(int handle, int error);
    void clearPollFlags() noexcept { m_readable = m_polled = false; }

private:
    friend class SocketPollSet;

    bool waitFor(short events, int timeoutMs);

    int m_handle = InvalidHandle;
    SocketPollSet* m_pollSet;
    bool m_readable = false;
    bool m_polled = false;
};

class UdpSocket : public Socket
{
public:
    using Socket::Socket;

    // Closes first; creates an IPv4 datagram socket and registers it in its poll set.
    SocketResult open();
    // Clears readable and polled; one datagram, its sender into peerAddress.
    SocketResult receiveFrom(void* buffer, std::size_t size);
    SocketResult sendTo(const void* data, std::size_t length, const sockaddr_in& address);

    const sockaddr_in& peerAddress() const noexcept { return m_peerAddress; }

private:
    sockaddr_in m_peerAddress{};
};

class SocketPollSet
{
public:
    SocketPollSet() = default;
    ~SocketPollSet();
    SocketPollSet(const SocketPollSet&) = delete;
    SocketPollSet& operator=(const SocketPollSet&) = delete;

    // Waits up to timeoutMs (negative: without limit) until a socket has something to read.
    // Every socket's readable and polled flags are set from the poll. extra descriptors of the
    // caller's are watched along and get their returned events. True when anything is ready; a
    // failed poll pauses 10 ms and gives false.
    bool poll(int timeoutMs, std::span<pollfd> extra = {});

    std::size_t size() const noexcept { return m_sockets.size(); }
    bool contains(const Socket& socket) const noexcept;

private:
    friend class Socket;

    void add(Socket& socket);
    void remove(Socket& socket) noexcept;

    std::vector<Socket*> m_sockets;   // registration order, not owned
    std::vector<pollfd> m_descriptors;
};

} // namespace kelm
