#include "ports/display_socket.h"

#include "base/kelm_narrowcast.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelm {

namespace {

// The events that mean "something to read": data, urgent data, and a connection that closed
// or failed (the next receive reports which).
constexpr short ReadEvents = POLLIN | POLLPRI;
constexpr short ReadableEvents = ReadEvents | POLLERR | POLLHUP;
constexpr std::chrono::milliseconds FailedPollPause{10};

// errno after a failed call; never 0, so a failure always carries a code.
int lastError() noexcept
{
    return errno != 0 ? errno : EIO;
}

SocketResult resultOf(int value) noexcept
{
    return value < 0 ? SocketResult{value, lastError()} : SocketResult{value, 0};
}

SocketResult resultOf(ssize_t value) noexcept
{
    return value < 0 ? SocketResult{-1, lastError()} : SocketResult{static_cast<std::int32_t>(value), 0};
}

// The calls interrupted by a signal before anything happened are simply made again.
template <class Call>
auto retryInterrupted(Call call)
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

SocketResult setOption(int handle, int level, int name, bool on)
{
    const int value = on ? 1 : 0;
    return resultOf(::setsockopt(handle, level, name, &value, sizeof value));
}

SocketResult notOpen()
{
    return {-1, EBADF};
}

} // namespace

std::string SocketResult::errorText() const
{
    return "error " + std::to_string(error) + ": " + SystemErrorText(error).toUtf8();
}

sockaddr_in ipv4SocketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address);
    return result;
}

std::string ipv4AddressText(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

Socket::Socket(SocketPollSet& pollSet) noexcept : m_pollSet(&pollSet) {}

Socket::~Socket()
{
    close();
}

SocketResult Socket::adopt(int handle, int error)
{
    close();
    if (handle < 0)
        return {-1, error != 0 ? error : EIO};
    m_handle = handle;
    if (m_pollSet != nullptr)
        m_pollSet->add(*this);
    return {0, 0};
}

SocketResult Socket::openStream()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return adopt(handle, handle < 0 ? lastError() : 0);
}

SocketResult Socket::receive(void* buffer, std::size_t size)
{
    const int count = narrow_cast<int>(size);
    clearPollFlags();
    if (!isOpen())
        return notOpen();
    return resultOf(retryInterrupted([&] { return ::recv(m_handle, buffer, static_cast<std::size_t>(count), 0); }));
}

SocketResult Socket::send(const void* data, std::size_t length)
{
    const int count = narrow_cast<int>(length);
    if (!isOpen())
        return notOpen();
    return resultOf(
        retryInterrupted([&] { return ::send(m_handle, data, static_cast<std::size_t>(count), MSG_NOSIGNAL); }));
}

SocketResult Socket::bind(std::uint16_t port)
{
    return bindTo(INADDR_ANY, port);
}

SocketResult Socket::bindTo(std::uint32_t address, std::uint16_t port)
{
    if (!isOpen())
        return notOpen();
    const sockaddr_in where = ipv4SocketAddress(address, port);
    return resultOf(::bind(m_handle, reinterpret_cast<const sockaddr*>(&where), sizeof where));
}

std::uint16_t Socket::localPort() const
{
    if (!isOpen())
        return 0;
    sockaddr_in where{};
    socklen_t length = sizeof where;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&where), &length) != 0 || length != sizeof where ||
        where.sin_family != AF_INET)
        return 0;
    return ntohs(where.sin_port);
}

SocketResult Socket::connect(const sockaddr_in& address, std::uint32_t timeoutMs)
{
    if (!isOpen())
        return notOpen();
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags < 0 || ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK) < 0)
        return {-1, lastError()};
    SocketResult result{0, 0};
    if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            result = {-1, lastError()};
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            int ready = 0;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd descriptor{m_handle, POLLOUT, 0};
                ready = ::poll(&descriptor, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
                if (!(ready < 0 && errno == EINTR))
                    break;
            }
            if (ready < 0) {
                result = {-1, lastError()};
            } else if (ready == 0) {
                result = {-1, ETIMEDOUT};
            } else {
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    result = {-1, lastError()};
                else if (error != 0)
                    result = {-1, error};
            }
        }
    }
    ::fcntl(m_handle, F_SETFL, flags);
    return result;
}

SocketResult Socket::listen(int backlog)
{
    if (!isOpen())
        return notOpen();
    return resultOf(::listen(m_handle, backlog));
}

SocketResult Socket::accept(Socket& connection)
{
    clearPollFlags();
    if (!isOpen())
        return notOpen();
    const int handle = retryInterrupted([&] { return ::accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC); });
    return connection.adopt(handle, handle < 0 ? lastError() : 0);
}

SocketResult Socket::setNonBlocking(bool on)
{
    if (!isOpen())
        return notOpen();
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags < 0)
        return {-1, lastError()};
    return resultOf(::fcntl(m_handle, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

SocketResult Socket::setReuseAddress(bool on)
{
    return isOpen() ? setOption(m_handle, SOL_SOCKET, SO_REUSEADDR, on) : notOpen();
}

SocketResult Socket::setBroadcast(bool on)
{
    return isOpen() ? setOption(m_handle, SOL_SOCKET, SO_BROADCAST, on) : notOpen();
}

SocketResult Socket::setSendBufferSize(int bytes)
{
    if (!isOpen())
        return notOpen();
    return resultOf(::setsockopt(m_handle, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes));
}

SocketResult Socket::setNoDelay(bool on)
{
    return isOpen() ? setOption(m_handle, IPPROTO_TCP, TCP_NODELAY, on) : notOpen();
}

SocketResult Socket::setReceiveBufferSize(int bytes)
{
    if (!isOpen())
        return notOpen();
    return resultOf(::setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes));
}

bool Socket::waitFor(short events, int timeoutMs)
{
    if (!isOpen())
        return false;
    pollfd descriptor{m_handle, events, 0};
    const int ready = ::poll(&descriptor, 1, timeoutMs);
    if (ready < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(timeoutMs, 0)));
        return false;
    }
    return ready > 0;
}

bool Socket::waitReadable(int timeoutMs)
{
    return waitFor(ReadEvents, timeoutMs);
}

bool Socket::waitWritable(int timeoutMs)
{
    return waitFor(POLLOUT, timeoutMs);
}

void Socket::close()
{
    if (!isOpen())
        return;
    if (m_pollSet != nullptr)
        m_pollSet->remove(*this);
    ::close(std::exchange(m_handle, InvalidHandle));
    clearPollFlags();
}

SocketResult UdpSocket::open()
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return adopt(handle, handle < 0 ? lastError() : 0);
}

SocketResult UdpSocket::receiveFrom(void* buffer, std::size_t size)
{
    const int count = narrow_cast<int>(size);
    clearPollFlags();
    if (!isOpen())
        return notOpen();
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const SocketResult result = resultOf(retryInterrupted([&] {
        return ::recvfrom(handle(), buffer, static_cast<std::size_t>(count), 0, reinterpret_cast<sockaddr*>(&sender),
                          &length);
    }));
    if (!result.failed())
        m_peerAddress = sender;
    return result;
}

SocketResult UdpSocket::sendTo(const void* data, std::size_t length, const sockaddr_in& address)
{
    const int count = narrow_cast<int>(length);
    if (!isOpen())
        return notOpen();
    return resultOf(retryInterrupted([&] {
        return ::sendto(handle(), data, static_cast<std::size_t>(count), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }));
}

SocketPollSet::~SocketPollSet()
{
    for (Socket* socket : m_sockets)
        socket->m_pollSet = nullptr;
}

void SocketPollSet::add(Socket& socket)
{
    if (!contains(socket))
        m_sockets.push_back(&socket);
}

void SocketPollSet::remove(Socket& socket) noexcept
{
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), &socket), m_sockets.end());
}

bool SocketPollSet::contains(const Socket& socket) const noexcept
{
    return std::find(m_sockets.begin(), m_sockets.end(), &socket) != m_sockets.end();
}

bool SocketPollSet::poll(int timeoutMs, std::span<pollfd> extra)
{
    const std::uint32_t count = narrow_cast<std::uint32_t>(m_sockets.size() + extra.size());
    m_descriptors.clear();
    for (const Socket* socket : m_sockets)
        m_descriptors.push_back({socket->handle(), ReadEvents, 0});
    for (const pollfd& descriptor : extra)
        m_descriptors.push_back({descriptor.fd, descriptor.events, 0});
    const int ready = ::poll(m_descriptors.empty() ? nullptr : m_descriptors.data(), count, timeoutMs);
    if (ready < 0) {
        for (pollfd& descriptor : m_descriptors)
            descriptor.revents = 0;
        std::this_thread::sleep_for(FailedPollPause);
    }
    for (std::size_t i = 0; i < m_sockets.size(); ++i) {
        m_sockets[i]->m_readable = (m_descriptors[i].revents & ReadableEvents) != 0;
        m_sockets[i]->m_polled = true;
    }
    for (std::size_t i = 0; i < extra.size(); ++i)
        extra[i].revents = m_descriptors[m_sockets.size() + i].revents;
    return ready > 0;
}

} // namespace kelm
