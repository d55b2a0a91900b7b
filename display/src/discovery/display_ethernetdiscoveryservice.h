// Finding Ethernet displays: one UDP socket bound to each adapter address broadcasts the
// discovery request, the displays' answers are kept as the list of displays present, and the
// rest of the designer hears of arrivals, changes, departures and errors through signals
// emitted on the GUI thread. A search is four broadcasts at least a second apart; a display
// that stops answering leaves the list five seconds after the last broadcast of a later
// search. Between searches the worker waits without waking until an answer, an address change
// or a request arrives.
//
// Threads: the worker owns the sockets; the GUI thread changes the list and emits every
// signal; refresh, setEndpoints and presentSnapshot may be called from any thread.
#pragma once

#include "discovery/display_discoveryendpoints.h"
#include "ports/display_ethernetpresence.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "system/kelm_clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelm {

class EthernetDiscoveryService
{
public:
    static constexpr std::uint8_t BroadcastsPerSearch = 4;
    static constexpr std::int64_t BroadcastSpacingMs = 1000;
    // A record is lost once it is older than this before the last broadcast, looked at only
    // when the last broadcast is at least this long ago.
    static constexpr std::int64_t ExpiryAgeMs = 5000;
    // How long after its last broadcast a search keeps the GUI side looking for departures.
    static constexpr std::int64_t SearchWindowMs = 10000;
    // After an address change the first broadcast waits for the adapters to settle.
    static constexpr std::int64_t AddressChangeDelayMs = 5000;
    static constexpr std::size_t ReceiveBufferSize = 1024;

    enum class Worker
    {
        Thread,   // a worker thread, started at construction
        Manual,   // no thread: step() runs one round of the worker on the caller's thread
    };

    // The process-wide service, made on first use with the configuration of the environment
    // (SCREENMILL_DISCOVERY); a call that finds no worker running starts one.
    static EthernetDiscoveryService& instance();

    // A service of its own, with its endpoints and clock; times are milliseconds of the clock
    // since construction.
    EthernetDiscoveryService(DiscoveryEndpoints endpoints, ClockSource& clock, Worker worker = Worker::Thread);
    // Stops the worker.
    ~EthernetDiscoveryService();
    EthernetDiscoveryService(const EthernetDiscoveryService&) = delete;
    EthernetDiscoveryService& operator=(const EthernetDiscoveryService&) = delete;

    // A new search: four more broadcasts, the first a second after the request and never
    // sooner than two seconds after the previous broadcast. During a search only the count of
    // broadcasts left starts again.
    void refresh();
    // Ends and joins the worker and closes its sockets; the service object lives on.
    void stop();
    // Replaces the configuration: the sockets close and a new search starts a second later.
    void setEndpoints(DiscoveryEndpoints endpoints);

    // A copy of the displays present, taken under the service's lock.
    std::vector<EthernetPresenceInfo> presentSnapshot() const;

    // One round of the worker: receive, send, the address-change check and a poll that does
    // not wait. Manual services only.
    void step();

    // Every valid answer.
    Signal<const EthernetPresenceInfo&> presenceReceived;
    // An answer that no listed display equals was added to the list.
    Signal<const EthernetPresenceInfo&> presenceAdded;
    // A listed display expired.
    Signal<const EthernetPresenceInfo&> presenceLost;
    // The record kept under a serial text is new or changed.
    Signal<const EthernetPresenceInfo&> presenceChanged;
    // An error text, also written to the log.
    Signal<const String&> discoveryMessage;

private:
    class State;
    class WorkerThread;

    std::unique_ptr<State> m_state;
};

} // namespace kelm
