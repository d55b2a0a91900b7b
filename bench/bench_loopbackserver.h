// A server on the loopback network for the benchmarks that measure a port against a plain
// socket: it listens on a free port, takes the first connection on its own thread and hands it
// to what the benchmark serves with, until the server is destroyed.
#pragma once

#include "ports/display_socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace benchsupport {

constexpr std::uint32_t Loopback = 0x7F000001;

class LoopbackServer
{
public:
    // serve runs with the accepted connection and returns when stopping() turns true or the
    // connection ends.
    using Serve = std::function<void(kelm::Socket& connection, const std::atomic<bool>& stopping)>;

    explicit LoopbackServer(Serve serve) : m_listener(m_set), m_serve(std::move(serve))
    {
        m_listener.openStream();
        m_listener.setReuseAddress();
        m_listener.bindTo(Loopback, 0);
        m_listener.listen(1);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return m_listener.localPort(); }

private:
    void run()
    {
        kelm::SocketPollSet set;
        kelm::Socket connection(set);
        while (!m_stop.load()) {
            if (m_listener.waitReadable(20)) {
                m_listener.accept(connection);
                m_serve(connection, m_stop);
                return;
            }
        }
    }

    kelm::SocketPollSet m_set;
    kelm::Socket m_listener;
    Serve m_serve;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace benchsupport
