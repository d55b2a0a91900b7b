// The session's two simulated CAN buses, CAN1 and CAN2 (numbered 0 and 1): the frames the
// firmware sends on a bus, the frames the designer sends it (from channel values, ViVuR data
// streams and the OBDII responder of each bus), and the binding of a bus to a real CAN
// adapter, which carries frames both ways. Bindings are kept process-wide, so that the next
// session starts bound.
//
// ViVuR data stream of a bus (n = 2 x the bus's templates), sent in 8-byte chunks on its
// stream identifier:
//   type 1: n + 5 bytes: the value of slot s big-endian at 2s; n, FC, FB, FA at n to n+3;
//           at n+4 the 8-bit sum of all the other bytes
//   type 3: n + 8 bytes: 82, 81, 80, the template count at 0 to 3; slot s at 2s + 4; at n+4
//           the CRC-32 (zlib's) of the first n+4 bytes, most significant byte first
//
// The session's parts run on the GUI thread. Only the inbox of a bus is shared: a CAN trace
// playing on its own thread appends frames there (SimCanPortProxy), and the step drains it.
#pragma once

#include "can/simulator_canframes.h"
#include "can/simulator_hostlink.h"
#include "can/simulator_obdresponder.h"

#include "can/display_canport.h"

#include "core/kelm_rcobject.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class Setup;
class SetupItem;

struct SimCanBindOptions
{
    // Frames the firmware sends on the bus are written to the adapter.
    bool enableTx = true;
    // Frames the adapter receives are passed to the firmware.
    bool enableRx = true;

    bool operator==(const SimCanBindOptions&) const = default;
};

struct SimCanBinding
{
    kelm::RefCountedGuardedPtr<kelm::CanPort> port;
    SimCanBindOptions options;
};

inline constexpr std::size_t SimCanBusCount = 2;

// The bindings of the process, one per bus, empty at start; every new pair starts with them.
// GUI thread only.
std::array<SimCanBinding, SimCanBusCount>& simCanBindings();

// Frames for the firmware on one bus, written from any thread, taken by the session that
// holds the inbox open. While no session holds it, appends are dropped; a session that does
// not step holds at most MaxFrames, the oldest dropped first.
class SimCanInbox
{
public:
    static constexpr std::size_t MaxFrames = 65536;

    void append(const kelm::CanPortFrame& frame);
    // Everything queued, oldest first.
    std::vector<kelm::CanPortFrame> take();

    // owner holds it open from now on; the queue starts empty.
    void open(const void* owner);
    // Closed and emptied, when owner is the one holding it.
    void close(const void* owner);
    bool isOpen() const;

private:
    mutable std::mutex m_mutex;
    const void* m_owner = nullptr;
    std::deque<kelm::CanPortFrame> m_frames;
};

struct SimCanBus
{
    kelm::RefCountedGuardedPtr<kelm::CanPort> port;
    SimCanBindOptions options;
    std::uint8_t index = 0;

    // The bus's own frames.
    std::vector<SimCanFrameDefinition> definitions;
    // One per definition, made once the definitions are complete: feeds point into it.
    std::vector<SimCanFrameTemplate> templates;
    std::unique_ptr<SimObdResponder> responder;
    std::uint8_t streamType = 0;
    std::uint32_t streamId = 0;

    // Adapter frames waiting for the host, oldest first.
    std::vector<kelm::CanPortFrame> received;
    std::shared_ptr<SimCanInbox> inbox;

    bool portLive() const { return port.alive(); }
    // A frame the host sent on this bus: the responder sees it, and with enableTx it goes to
    // the bound adapter.
    void fromHost(const Message::CanFrame& frame);
};

class SimCanBusPair
{
public:
    // ViVuR stream types.
    static constexpr std::uint8_t StreamNone = 0;
    static constexpr std::uint8_t StreamSummed = 1;
    static constexpr std::uint8_t StreamCrc = 3;
    // At most this many reads of one adapter per step: a bus that never goes quiet cannot hold
    // the GUI thread.
    static constexpr int MaxAdapterReadsPerStep = 4096;
    static constexpr int AdapterReadTimeoutMs = 1;

    // Both buses bound as simCanBindings says.
    SimCanBusPair();
    ~SimCanBusPair();
    SimCanBusPair(const SimCanBusPair&) = delete;
    SimCanBusPair& operator=(const SimCanBusPair&) = delete;

    SimCanBus& bus(std::size_t index) { return m_buses.at(index); }
    const SimCanBus& bus(std::size_t index) const { return m_buses.at(index); }

    // Binds the bus here and in simCanBindings (an empty port unbinds it); kelm::Exception
    // "Invalid CAN port ID" for a bus of 2 or more.
    void bind(std::size_t bus, kelm::RefCountedGuardedPtr<kelm::CanPort> port, SimCanBindOptions options);
    // The inboxes the frames of a trace arrive in, held open while this pair lives.
    void attachInboxes(const std::array<std::shared_ptr<SimCanInbox>, SimCanBusCount>& inboxes);

    // The buses' own frames from the setup as it is now: a responder for an OBDII port, the
    // frames and ViVuR streams of the CAN channels on each port, the feeds of their channels.
    void rebuild(Setup& setup);
    // Adds the definition of a receive source to the bus, as rebuild does; false when the item
    // holds no signal. Templates and feeds are made by finishBuild.
    bool addSource(std::size_t bus, SetupItem& item);
    // The templates of the buses' definitions and the channel feeds into them.
    void finishBuild(Setup& setup);

    // Every feed's channel value into its templates; true when any template changed.
    bool encodeAll();
    // Every template a feed reaches is sent with the next step, changed or not.
    void markAllDue();

    // Frames to the host: the adapters read, then per bus its own frames and the received
    // ones. A ViVuR stream of 128 or more slots raises kelm::narrow_cast_error.
    void step(SimHostLink& link);

    const std::vector<SimCanChannelFeed>& feeds() const { return m_feeds; }
    const std::vector<std::uint8_t>& streamBuffer() const { return m_stream; }

private:
    void readAdapter(SimCanBus& bus);
    void sendOwnFrames(SimCanBus& bus, SimHostLink& link);
    void sendStream(SimCanBus& bus, SimHostLink& link);
    void sendReceived(SimCanBus& bus, SimHostLink& link);

    std::array<SimCanBus, SimCanBusCount> m_buses;
    std::vector<SimCanChannelFeed> m_feeds;
    std::vector<std::uint8_t> m_stream;
    std::uint32_t m_crc = 0;
};
