// What the discovery tests share: a clock moved by hand, a responder on the loopback network
// that plays the displays, a recorder of the service's signals, a stand-in for the machine's
// address changes, and a count of this process's open sockets.
#pragma once

#include "discovery/display_ethernetdiscoveryservice.h"
#include "ports/display_ethernetpresence.h"
#include "ports/display_socket.h"

#include "core/kelm_guardedobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace displaytest {

// Loopback addresses in host byte order, 0x7F000001 being 127.0.0.1. The responder converts what
// the socket reports to the same order, so the values can be compared directly.
inline constexpr std::uint32_t Host1 = 0x7F000001;
inline constexpr std::uint32_t Host2 = 0x7F000002;
inline constexpr std::uint32_t Host3 = 0x7F000003;

// Time stands still until set() is called, so a test can pass a timeout without waiting for it.
// With a frequency of 1000 the counter ticks once per millisecond and agrees with the timer.
class ManualClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return m_now.load(); }
    std::uint64_t counter() override { return m_now.load(); }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return m_now.load(); }

    void set(std::uint32_t ms) { m_now = ms; }

private:
    // Atomic, so one thread can read the time while the test sets it in another.
    std::atomic<std::uint32_t> m_now{0};
};

struct Datagram
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> bytes;
};

// A UDP socket standing in for the displays: it collects the requests and answers them.
class Responder
{
public:
    // Binds to port 0, which lets the system pick a free port; port() gives the one chosen. Tests
    // running side by side therefore do not collide.
    explicit Responder(std::uint32_t address = Host1) : m_socket(m_set)
    {
        EXPECT_FALSE(m_socket.open().failed());
        EXPECT_FALSE(m_socket.bindTo(address, 0).failed());
    }

    std::uint16_t port() const { return m_socket.localPort(); }

    // Every datagram waiting, after a wait of up to waitMs for the first.
    std::vector<Datagram> take(int waitMs = 0)
    {
        std::vector<Datagram> taken;
        int wait = waitMs;
        // Only the first round may wait. With waitMs 100 and two datagrams queued, both are taken
        // at once and the third poll, with a wait of 0, ends the loop. With nothing queued an
        // empty list comes back after the wait.
        while (m_set.poll(wait) && m_socket.readable()) {
            std::vector<std::uint8_t> buffer(2048);
            const kelm::SocketResult got = m_socket.receiveFrom(buffer.data(), buffer.size());
            if (got.failed())
                break;
            // Cut to the length received, so that comparing the bytes does not include the unused
            // rest of the buffer.
            buffer.resize(static_cast<std::size_t>(got.value));
            // The peer address belongs to the last datagram received, so it has to be read before
            // the next receiveFrom.
            taken.push_back({ntohl(m_socket.peerAddress().sin_addr.s_addr), ntohs(m_socket.peerAddress().sin_port),
                             std::move(buffer)});
            wait = 0;
        }
        return taken;
    }

    void send(const std::vector<std::uint8_t>& bytes, std::uint32_t address, std::uint16_t port)
    {
        EXPECT_EQ(m_socket.sendTo(bytes.data(), bytes.size(), kelm::ipv4SocketAddress(address, port)).value,
                  static_cast<int>(bytes.size()));
    }

private:
    // The socket is constructed with the poll set, which must be declared first and is destroyed
    // last.
    kelm::SocketPollSet m_set;
    kelm::UdpSocket m_socket;
};

inline std::vector<std::uint8_t> answerBytes(const std::string& model, std::uint32_t serial,
                                             const std::string& serialText = "", std::uint16_t tcpPort = 5000)
{
    const kelm::PresenceAnswerBytes bytes =
        kelm::PresenceAnswer::fromTexts(model, "01X00", serial, serialText, tcpPort).bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Every signal of a service, in the order they came.
class SignalRecorder : public kelm::GuardedObject
{
public:
    // Each signal has its own list. Order is kept within a list but not between them, so a test
    // cannot tell from here whether a loss came before an arrival.
    explicit SignalRecorder(kelm::EthernetDiscoveryService& service)
    {
        service.presenceAdded.connect(this, [this](const kelm::EthernetPresenceInfo& info) { added.push_back(info); });
        service.presenceReceived.connect(this,
                                         [this](const kelm::EthernetPresenceInfo& info) { received.push_back(info); });
        service.presenceLost.connect(this, [this](const kelm::EthernetPresenceInfo& info) { lost.push_back(info); });
        service.presenceChanged.connect(this,
                                        [this](const kelm::EthernetPresenceInfo& info) { changed.push_back(info); });
        service.discoveryMessage.connect(this, [this](const kelm::String& text) { messages.push_back(text); });
    }

    // Lets a test check that nothing at all was signalled, or that one expected signal was the
    // only one.
    std::size_t total() const { return added.size() + received.size() + lost.size() + changed.size() + messages.size(); }

    std::vector<kelm::EthernetPresenceInfo> added;
    std::vector<kelm::EthernetPresenceInfo> received;
    std::vector<kelm::EthernetPresenceInfo> lost;
    std::vector<kelm::EthernetPresenceInfo> changed;
    std::vector<kelm::String> messages;
};

// The machine's address changes, played by the test: an eventfd it writes to.
class ChangeTrigger
{
public:
    // Non-blocking, so that asking for changes when there are none returns at once instead of
    // hanging the reader.
    ChangeTrigger() : m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~ChangeTrigger() { ::close(m_event); }
    ChangeTrigger(const ChangeTrigger&) = delete;
    ChangeTrigger& operator=(const ChangeTrigger&) = delete;

    // Adds 1 to the event's counter. Three calls before the next read are seen as one change,
    // since the read takes the whole count.
    void fire()
    {
        const std::uint64_t one = 1;
        EXPECT_EQ(::write(m_event, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }

    // The returned function can be called repeatedly and makes a new watch each time, all on the
    // same descriptor. It refers to this object, which has to outlive the function and its
    // watches.
    std::function<kelm::AddressChangeWatchResult()> watch()
    {
        return [this] { return kelm::AddressChangeWatchResult{std::make_unique<Watch>(m_event), 0}; };
    }

private:
    // Borrows the descriptor and does not close it; that is left to the trigger's destructor.
    class Watch final : public kelm::AddressChangeWatch
    {
    public:
        explicit Watch(int event) : m_event(event) {}
        int descriptor() const override { return m_event; }
        bool takeChanges() override
        {
            // A successful read returns eight bytes and sets the counter back to 0, so a second
            // call reports false until fire() is called again. Two watches share the counter: the
            // one that reads first takes the change.
            std::uint64_t count = 0;
            return ::read(m_event, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
        }

    private:
        int m_event;
    };

    int m_event;
};

// Adapters of the loopback network, each with the mask given.
inline std::function<std::vector<kelm::Ipv4Interface>()> loopbackAdapters(std::vector<std::uint32_t> addresses,
                                                                         std::uint32_t mask = 0xFF000000)
{
    return [addresses, mask] {
        std::vector<kelm::Ipv4Interface> adapters;
        for (const std::uint32_t address : addresses)
            adapters.push_back({address, mask, address | ~mask});
        return adapters;
    };
}

// The sockets this process holds open.
inline std::size_t openSocketCount()
{
    std::size_t count = 0;
    std::error_code error;
    // With an error code given, a directory that cannot be opened yields an empty range and a
    // count of 0. The handle used for this listing is among the entries too, but it links to a
    // directory and is not counted.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        // Sockets show up as links of the form socket:[number]. An entry that can no longer be
        // read, such as one closed meanwhile, is passed over.
        if (!linkError && target.string().rfind("socket:", 0) == 0)
            ++count;
    }
    return count;
}

} // namespace displaytest
