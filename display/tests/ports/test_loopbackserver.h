// A TCP server of the test on 127.0.0.1 with a port the system chooses: it accepts one
// connection and runs the test's behaviour on it on a thread of its own, which the test can
// tell to finish (the behaviour waits for it with waitFor) and which is joined at the end.
#pragma once

#include "ports/display_ethernetpresence.h"
#include "ports/display_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace displaytest {

inline constexpr std::uint32_t LoopbackHost = 0x7F000001;

class LoopbackServer
{
public:
    using Behaviour = std::function<void(kelm::Socket& connection, LoopbackServer& server)>;

    explicit LoopbackServer(Behaviour behaviour) : m_listener(m_set), m_behaviour(std::move(behaviour))
    {
        EXPECT_FALSE(m_listener.openStream().failed());
        EXPECT_FALSE(m_listener.setReuseAddress().failed());
        EXPECT_FALSE(m_listener.bindTo(LoopbackHost, 0).failed());
        EXPECT_FALSE(m_listener.listen(1).failed());
        m_port = m_listener.localPort();
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackServer()
    {
        signal("finish");
        if (m_thread.joinable())
            m_thread.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return m_port; }

    // Events between the test and the behaviour, by name.
    void signal(const std::string& event)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        m_condition.notify_all();
    }
    // True once the event (or "finish") was signalled; false after the time-out.
    bool waitFor(const std::string& event, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [&] { return has(event) || has("finish"); }) && has(event);
    }

    // The presence record of a display at 127.0.0.1 (or the given address text) on this
    // server's port.
    kelm::EthernetPresenceInfo presence(const std::string& addressText = "127.0.0.1") const
    {
        kelm::EthernetPresenceInfo info;
        info.raw = kelm::PresenceAnswer::fromTexts("PX4-68", "01X00", 1234, "", m_port).bytes();
        info.addressText = addressText;
        info.senderPort = kelm::DiscoveryPort;
        return info;
    }

private:
    bool has(const std::string& event) const
    {
        for (const std::string& seen : m_events)
            if (seen == event)
                return true;
        return false;
    }

    void serve()
    {
        kelm::SocketPollSet set;
        kelm::Socket connection(set);
        for (;;) {
            if (m_listener.waitReadable(20))
                break;
            const std::lock_guard lock(m_mutex);
            if (has("finish"))
                return;
        }
        if (m_listener.accept(connection).failed())
            return;
        m_behaviour(connection, *this);
    }

    kelm::SocketPollSet m_set;
    kelm::Socket m_listener;
    std::uint16_t m_port = 0;
    Behaviour m_behaviour;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<std::string> m_events;
    std::thread m_thread;
};

// Sends all bytes, waiting for room; false when the connection fails.
inline bool sendAll(kelm::Socket& connection, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const kelm::SocketResult result = connection.send(bytes.data() + done, bytes.size() - done);
        if (result.failed())
            return false;
        done += static_cast<std::size_t>(result.value);
    }
    return true;
}

// Receives exactly count bytes; what arrived when the connection ends first.
inline std::string receiveExactly(kelm::Socket& connection, std::size_t count)
{
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        const kelm::SocketResult result = connection.receive(buffer, std::min(sizeof buffer, count - bytes.size()));
        if (result.failed() || result.value == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(result.value));
    }
    return bytes;
}

} // namespace displaytest
