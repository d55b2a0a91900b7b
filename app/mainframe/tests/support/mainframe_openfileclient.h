// A second start's side of the open-file socket, for tests: connects, sends what the test
// wrote (whole frames, parts of frames or nothing) and waits until the server has closed the
// connection, which it does only once it is done with the frame, the handler included.
#pragma once

#include "base/kelm_string.h"
#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mainframe::test {

class OpenFileClient
{
public:
    explicit OpenFileClient(const kelm::String& socketPath)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const std::string path = kelm::systemPath(socketPath);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (!m_fd || path.empty() || path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.data(), path.size());
        m_connected = ::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    bool connected() const noexcept { return m_connected; }

    bool send(std::span<const std::uint8_t> bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The peer sends nothing more; the server sees the end of the stream.
    void finishSending() { ::shutdown(m_fd.get(), SHUT_WR); }

    // True once the server closed the connection; false when it is still open after a bound far
    // beyond any test's wait, so that a server that never closes fails instead of hanging.
    bool waitForClose()
    {
        constexpr int BoundMilliseconds = 60'000;
        for (;;) {
            pollfd fd{m_fd.get(), POLLIN, 0};
            const int ready = ::poll(&fd, 1, BoundMilliseconds);
            if (ready <= 0)
                return false;
            std::uint8_t byte = 0;
            const ssize_t n = ::recv(m_fd.get(), &byte, 1, 0);
            if (n <= 0)
                return true;   // the end, or a reset of what the server left unread
        }
    }

    // Connects, sends, ends the stream and waits for the server to close. A server that
    // refuses early may close before everything is sent: that counts as closed too.
    static bool exchange(const kelm::String& socketPath, std::span<const std::uint8_t> bytes)
    {
        OpenFileClient client(socketPath);
        if (!client.connected())
            return false;
        client.send(bytes);
        client.finishSending();
        return client.waitForClose();
    }

private:
    kelm::UniqueFd m_fd;
    bool m_connected = false;
};

} // namespace mainframe::test
