#include "discovery/display_ethernetdiscoveryservice.h"

#include "ports/display_socket.h"

#include "base/kelm_logging.h"
#include "core/kelm_postsignal.h"
#include "system/kelm_thread.h"
#include "system/kelm_uniquefd.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelm {

namespace {

// Without a wake-up descriptor the worker looks at the clock this often. Otherwise it
// sleeps until the next moment of its search (a broadcast, the departures check, the end)
// and, between searches, until one of its descriptors is ready.
constexpr int PollWithoutWakeMs = 100;
constexpr int WaitWithoutLimit = -1;

void logLine(logging::Level level, const std::string& text)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(level, text);
}

} // namespace

class EthernetDiscoveryService::WorkerThread final : public Thread
{
public:
    explicit WorkerThread(State& state) : m_state(state) {}
    ~WorkerThread() override { stopAndJoin(); }

protected:
    void run() override;
    void stop() override;

private:
    State& m_state;
};

class EthernetDiscoveryService::State
{
public:
    State(EthernetDiscoveryService& owner, DiscoveryEndpoints endpoints, ClockSource& clock, Worker worker)
        : m_owner(owner)
        , m_clock(clock)
        , m_worker(worker)
        , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , m_pendingEndpoints(std::move(endpoints))
    {
        m_clockMs = m_clock.timerMilliseconds();
        m_startMs = m_clockMs;
        // The signal belongs to this object: a wake posted after its end is dropped.
        m_wakeSignal.connect([this] { handleWake(); });
        if (m_worker == Worker::Manual)
            prepare();
    }

    ~State() { stop(); }

    void startIfIdle()
    {
        if (m_worker != Worker::Thread || (m_thread && m_thread->hasWorker() && m_running.load()))
            return;
        if (!m_thread)
            m_thread = std::make_unique<WorkerThread>(*this);
        m_running = true;
        m_thread->start();
    }

    void stop()
    {
        m_running = false;
        if (m_thread)
            m_thread->stopAndJoin();
        if (m_worker == Worker::Manual)
            finish();
    }

    void workerMain()
    {
        setCurrentThreadName(L"Discovery");
        try {
            prepare();
            while (m_running.load())
                round(true);
        } catch (const std::exception& e) {
            report("Exception in device discovery service thread: " + std::string(e.what()));
        } catch (...) {
            report("Unknown exception in device discovery service thread");
        }
        finish();
    }

    void step()
    {
        if (m_worker == Worker::Manual)
            round(false);
    }

    void refresh()
    {
        try {
            const std::lock_guard lock(m_mutex);
            const std::uint8_t before = m_broadcastsLeft.exchange(BroadcastsPerSearch);
            if (before == 0) {
                const std::int64_t now = nowLocked();
                m_lastBroadcastMs = now - m_lastBroadcastMs < BroadcastSpacingMs ? m_lastBroadcastMs + BroadcastSpacingMs
                                                                                 : now;
            }
        } catch (const std::exception& e) {
            report("Exception in requesting refresh via discovery service: " + std::string(e.what()));
        } catch (...) {
            report("Unknown exception requesting refresh via discovery service");
        }
        wake();
    }

    void setEndpoints(DiscoveryEndpoints endpoints)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_pendingEndpoints = std::move(endpoints);
        }
        wake();
    }

    std::vector<EthernetPresenceInfo> presentSnapshot() const
    {
        const std::lock_guard lock(m_mutex);
        return m_present;
    }

    // Interrupts the worker's wait.
    void wake()
    {
        if (m_wake) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
        }
    }

private:
    struct Adapter
    {
        std::uint32_t address = 0;
        std::uint32_t mask = 0;
    };

    std::int64_t nowLocked()
    {
        m_clockMs = extendMilliseconds(m_clockMs, m_clock.timerMilliseconds());
        return static_cast<std::int64_t>(m_clockMs - m_startMs);
    }

    std::int64_t now()
    {
        const std::lock_guard lock(m_mutex);
        return nowLocked();
    }

    std::int64_t lastBroadcast()
    {
        const std::lock_guard lock(m_mutex);
        return m_lastBroadcastMs;
    }

    bool searching() const { return m_broadcastsLeft.load() > 0 || m_searchActive.load(); }

    int pollTimeout()
    {
        if (!m_wake)
            return PollWithoutWakeMs;
        if (!searching())
            return WaitWithoutLimit;
        std::int64_t due = lastBroadcast();
        if (m_broadcastsLeft.load() > 0)
            due += BroadcastSpacingMs;
        else if (!m_departuresChecked)
            due += ExpiryAgeMs + 1;
        else
            due += SearchWindowMs;
        // At least a millisecond, so a clock that has not moved yet is not polled in a loop.
        return static_cast<int>(std::clamp<std::int64_t>(due - now(), 1, SearchWindowMs));
    }

    // Takes over endpoints handed in since the last round: the sockets of the old ones close
    // and, unless these are the first, a new search starts a second later. False when none
    // were handed in.
    bool applyPendingEndpoints()
    {
        std::optional<DiscoveryEndpoints> endpoints;
        {
            const std::lock_guard lock(m_mutex);
            endpoints = std::exchange(m_pendingEndpoints, std::nullopt);
        }
        if (!endpoints)
            return false;
        const bool first = !m_endpoints.has_value();
        closeSockets();
        m_failedAddresses.clear();
        m_endpoints = std::move(*endpoints);
        openChangeWatch();
        readAdapters();
        if (!first) {
            const std::lock_guard lock(m_mutex);
            m_broadcastsLeft = BroadcastsPerSearch;
            m_searchActive = true;
            m_lastBroadcastMs = nowLocked();
        }
        return true;
    }

    void openChangeWatch()
    {
        m_changeWatch.reset();
        if (!m_endpoints || !m_endpoints->enabled || !m_endpoints->addressChanges)
            return;
        AddressChangeWatchResult opened = m_endpoints->addressChanges();
        if (opened.watch)
            m_changeWatch = std::move(opened.watch);
        else
            report("Failed to notify address change: " + SystemErrorText(opened.error).toUtf8());
    }

    // The worker's start: the endpoints handed in, or those of its previous run again.
    void prepare()
    {
        if (applyPendingEndpoints())
            return;
        openChangeWatch();
        readAdapters();
    }

    // The worker's end: its sockets and its watch go with it.
    void finish()
    {
        closeSockets();
        m_changeWatch.reset();
    }

    void readAdapters()
    {
        m_adapters.clear();
        if (!m_endpoints || !m_endpoints->enabled || !m_endpoints->adapters)
            return;
        for (const Ipv4Interface& adapter : m_endpoints->adapters())
            m_adapters.push_back({adapter.address, adapter.mask});
    }

    void closeSockets()
    {
        // Each socket leaves the poll set as it closes.
        m_socketsByAddress.clear();
    }

    // One pass of the worker's loop; wait says whether its poll may wait.
    void round(bool wait)
    {
        applyPendingEndpoints();
        receive();
        send();
        checkAddressChange();
        const int timeoutMs = wait ? pollTimeout() : 0;
        std::array<pollfd, 2> extra{};
        std::size_t count = 0;
        if (m_wake)
            extra[count++] = {m_wake.get(), POLLIN, 0};
        if (m_changeWatch)
            extra[count++] = {m_changeWatch->descriptor(), POLLIN, 0};
        m_socketSet.poll(timeoutMs, std::span(extra.data(), count));
        if (m_wake && (extra[0].revents & POLLIN) != 0) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wake.get(), &value, sizeof value);
        }
    }

    void receive()
    {
        for (auto& [address, socket] : m_socketsByAddress) {
            if (!socket)
                continue;
            if (!socket->polled())
                m_socketSet.poll(0);
            if (!socket->readable())
                continue;
            const SocketResult got = socket->receiveFrom(m_receiveBuffer.data(), m_receiveBuffer.size());
            if (got.failed() || static_cast<std::size_t>(got.value) < PresenceAnswerSize)
                continue;
            accept(std::span<const std::uint8_t>(m_receiveBuffer.data(), static_cast<std::size_t>(got.value)),
                   socket->peerAddress(), address);
        }
    }

    std::uint32_t maskOf(std::uint32_t address) const
    {
        for (const Adapter& adapter : m_adapters)
            if (adapter.address == address)
                return adapter.mask;
        return 0xFFFFFFFF;
    }

    void accept(std::span<const std::uint8_t> datagram, const sockaddr_in& from, std::uint32_t socketAddress)
    {
        if (!PresenceAnswer::parse(datagram))
            return;
        // Only a neighbour on this socket's own subnet is taken for a display.
        const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
        const std::uint32_t mask = maskOf(socketAddress);
        if ((sender & mask) != (socketAddress & mask))
            return;
        EthernetPresenceInfo info;
        std::copy_n(datagram.begin(), PresenceAnswerSize, info.raw.begin());
        info.addressText = ipv4AddressText(sender);
        info.senderPort = ntohs(from.sin_port);
        {
            const std::lock_guard lock(m_mutex);
            info.receivedMs = static_cast<std::uint64_t>(nowLocked());
            m_incoming.push_back(std::move(info));
        }
        postWake();
    }

    void postWake()
    {
        if (!m_notifyPending.exchange(true))
            postSignal(m_wakeSignal);
    }

    void send()
    {
        if (!m_endpoints || !m_endpoints->enabled) {
            m_broadcastsLeft = 0;
            m_searchActive = false;
            return;
        }
        if (m_broadcastsLeft.load() == 0) {
            if (!m_searchActive.load())
                return;
            const std::int64_t since = now() - lastBroadcast();
            // A display is lost once the last broadcast is older than the expiry age and its
            // answer older still: the GUI side looks for departures once, at that moment.
            if (since > ExpiryAgeMs && !m_departuresChecked) {
                m_departuresChecked = true;
                postWake();
            }
            if (since >= SearchWindowMs)
                m_searchActive = false;
            return;
        }
        m_searchActive = true;
        const std::int64_t time = now();
        if (time - lastBroadcast() < BroadcastSpacingMs)
            return;
        --m_broadcastsLeft;
        m_departuresChecked = false;
        broadcast();
        const std::lock_guard lock(m_mutex);
        m_lastBroadcastMs = time;
    }

    void broadcast()
    {
        const DiscoveryRequest request = discoveryRequest();
        const sockaddr_in target = ipv4SocketAddress(m_endpoints->targetAddress, m_endpoints->targetPort);
        for (const Adapter& adapter : m_adapters) {
            std::unique_ptr<UdpSocket>& socket = m_socketsByAddress[adapter.address];
            if (!socket && !m_failedAddresses.contains(adapter.address))
                socket = openSocket(adapter.address);
            if (socket)
                socket->sendTo(request.data(), request.size(), target);
            else
                m_failedAddresses.insert(adapter.address);
        }
    }

    std::unique_ptr<UdpSocket> openSocket(std::uint32_t address)
    {
        auto socket = std::make_unique<UdpSocket>(m_socketSet);
        if (socket->open().failed())
            return nullptr;
        socket->setNonBlocking();
        socket->setReuseAddress();
        const SocketResult bound = socket->bindTo(address, 0);
        if (bound.failed()) {
            report("Failed to bind device discovery network socket to " + ipv4AddressText(address) + ": " +
                   bound.errorText());
            return nullptr;
        }
        socket->setBroadcast();
        logLine(logging::Level::Info, "Device discovery service listening on " + ipv4AddressText(address) + ":" +
                                          std::to_string(socket->localPort()));
        return socket;
    }

    void checkAddressChange()
    {
        if (!m_changeWatch || !m_changeWatch->takeChanges())
            return;
        logLine(logging::Level::Info, "Device discovery service: detected change to list of network adaptors.");
        readAdapters();
        m_failedAddresses.clear();
        closeSockets();
        const std::lock_guard lock(m_mutex);
        m_broadcastsLeft = BroadcastsPerSearch;
        m_searchActive = true;
        m_lastBroadcastMs = nowLocked() + AddressChangeDelayMs;
    }

    // The error report of any thread: a log line, and the message on the GUI thread.
    void report(const std::string& text)
    {
        logLine(logging::Level::Error, text);
        m_owner.discoveryMessage.proxy().postEmit(String::fromUtf8(text));
    }

    // On the GUI thread.
    void handleWake()
    {
        std::vector<EthernetPresenceInfo> taken;
        {
            const std::lock_guard lock(m_mutex);
            m_notifyPending = false;
            taken.swap(m_incoming);
        }
        for (const EthernetPresenceInfo& info : taken)
            take(info);
        expire();
    }

    void take(const EthernetPresenceInfo& info)
    {
        bool added = false;
        {
            const std::lock_guard lock(m_mutex);
            const auto listed = std::find(m_present.begin(), m_present.end(), info);
            if (listed == m_present.end()) {
                m_present.push_back(info);
                added = true;
            } else {
                // A display that keeps answering keeps its place in the list.
                listed->receivedMs = info.receivedMs;
            }
        }
        if (added)
            m_owner.presenceAdded.emit(info);
        m_owner.presenceReceived.emit(info);
        const std::string serial = info.serialText();
        if (serial.empty())
            return;
        const auto [entry, created] = m_bySerial.try_emplace(serial, info);
        const bool changed = created || !(entry->second == info);
        entry->second = info;
        if (changed) {
            const EthernetPresenceInfo kept = entry->second;
            m_owner.presenceChanged.emit(kept);
        }
    }

    std::optional<EthernetPresenceInfo> firstExpired(std::int64_t lastBroadcastMs) const
    {
        const std::lock_guard lock(m_mutex);
        for (const EthernetPresenceInfo& info : m_present)
            if (static_cast<std::int64_t>(info.receivedMs) + ExpiryAgeMs < lastBroadcastMs)
                return info;
        return std::nullopt;
    }

    void expire()
    {
        std::int64_t time = 0;
        std::int64_t last = 0;
        {
            const std::lock_guard lock(m_mutex);
            time = nowLocked();
            last = m_lastBroadcastMs;
        }
        if (time - last <= ExpiryAgeMs)
            return;
        // Out of the list before it is announced: a listener, or the device enumeration it
        // starts on another thread, reads the list and must not find the display still there.
        while (const std::optional<EthernetPresenceInfo> lost = firstExpired(last)) {
            {
                const std::lock_guard lock(m_mutex);
                const auto at = std::find_if(m_present.begin(), m_present.end(), [&](const EthernetPresenceInfo& info) {
                    return info == *lost && static_cast<std::int64_t>(info.receivedMs) + ExpiryAgeMs < last;
                });
                if (at != m_present.end())
                    m_present.erase(at);
            }
            m_owner.presenceLost.emit(*lost);
        }
    }

    EthernetDiscoveryService& m_owner;
    ClockSource& m_clock;
    const Worker m_worker;

    std::atomic<bool> m_running{false};
    std::array<std::uint8_t, ReceiveBufferSize> m_receiveBuffer{};
    std::uint64_t m_clockMs = 0;   // under m_mutex
    std::uint64_t m_startMs = 0;
    std::vector<EthernetPresenceInfo> m_incoming;   // under m_mutex
    mutable std::recursive_mutex m_mutex;
    std::atomic<bool> m_notifyPending{false};
    Signal<> m_wakeSignal;
    std::vector<EthernetPresenceInfo> m_present;   // changed on the GUI thread, under m_mutex
    std::map<std::string, EthernetPresenceInfo> m_bySerial;   // GUI thread only
    std::atomic<std::uint8_t> m_broadcastsLeft{BroadcastsPerSearch};
    std::int64_t m_lastBroadcastMs = 0;   // under m_mutex
    std::atomic<bool> m_searchActive{true};
    bool m_departuresChecked = false;   // since the last broadcast; worker only
    std::unique_ptr<AddressChangeWatch> m_changeWatch;
    UniqueFd m_wake;   // an eventfd that interrupts the worker's wait
    std::set<std::uint32_t> m_failedAddresses;
    std::vector<Adapter> m_adapters;
    std::optional<DiscoveryEndpoints> m_endpoints;          // the worker's
    std::optional<DiscoveryEndpoints> m_pendingEndpoints;   // handed in, under m_mutex
    // Declared after the poll set they register in, so they leave it before it goes.
    SocketPollSet m_socketSet;
    std::map<std::uint32_t, std::unique_ptr<UdpSocket>> m_socketsByAddress;
    std::unique_ptr<WorkerThread> m_thread;
};

void EthernetDiscoveryService::WorkerThread::run()
{
    m_state.workerMain();
}

void EthernetDiscoveryService::WorkerThread::stop()
{
    m_state.wake();
}

EthernetDiscoveryService& EthernetDiscoveryService::instance()
{
    static std::mutex creation;
    const std::lock_guard lock(creation);
    static EthernetDiscoveryService service(discoveryEndpointsFromEnvironment(), systemClockSource(), Worker::Thread);
    service.m_state->startIfIdle();
    return service;
}

EthernetDiscoveryService::EthernetDiscoveryService(DiscoveryEndpoints endpoints, ClockSource& clock, Worker worker)
    : m_state(std::make_unique<State>(*this, std::move(endpoints), clock, worker))
{
    m_state->startIfIdle();
}

EthernetDiscoveryService::~EthernetDiscoveryService()
{
    m_state->stop();
}

void EthernetDiscoveryService::refresh()
{
    m_state->refresh();
}

void EthernetDiscoveryService::stop()
{
    m_state->stop();
}

void EthernetDiscoveryService::setEndpoints(DiscoveryEndpoints endpoints)
{
    m_state->setEndpoints(std::move(endpoints));
}

std::vector<EthernetPresenceInfo> EthernetDiscoveryService::presentSnapshot() const
{
    return m_state->presentSnapshot();
}

void EthernetDiscoveryService::step()
{
    m_state->step();
}

} // namespace kelm
