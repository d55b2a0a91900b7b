#include "can/simulator_canbus.h"

#include "can/setup_canportsettings.h"
#include "can/setup_vivurm800.h"
#include "channels/setup_channel.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_string.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_set>

namespace {

constexpr std::uint32_t ExtendedIdMask = 0x1FFFFFFF;
constexpr std::uint32_t StandardIdMask = 0x7FF;
constexpr std::uint32_t FrameIdMask = 0x3FFFFFFF;
constexpr std::size_t ChunkSize = 8;

// A ViVuR value: 16 bits from bit 0, least significant byte first, signed.
constexpr CanDbcData VivurSlotLayout{0, 16, CanDbcData::SignedInteger, true, 0};

// The fixed bytes of the two stream types.
constexpr std::uint8_t SummedMarks[] = {0xFC, 0xFB, 0xFA};
constexpr std::uint8_t CrcMarks[] = {0x82, 0x81, 0x80};
constexpr std::size_t SummedExtra = 5;
constexpr std::size_t CrcExtra = 8;
constexpr std::size_t CrcValueOffset = 4;

Message::CanFrame hostFrame(std::uint8_t bus, std::uint32_t identifier, std::span<const std::uint8_t> bytes)
{
    Message::CanFrame frame;
    frame.bus = bus;
    frame.identifier = identifier;
    frame.length = static_cast<std::uint8_t>(std::min(bytes.size(), frame.data.size()));
    std::copy_n(bytes.begin(), frame.length, frame.data.begin());
    return frame;
}

} // namespace

std::array<SimCanBinding, SimCanBusCount>& simCanBindings()
{
    static std::array<SimCanBinding, SimCanBusCount> bindings;
    return bindings;
}

// ---- SimCanInbox ----

void SimCanInbox::append(const kelm::CanPortFrame& frame)
{
    const std::lock_guard lock(m_mutex);
    if (!m_owner)
        return;
    if (m_frames.size() == MaxFrames)
        m_frames.pop_front();
    m_frames.push_back(frame);
}

std::vector<kelm::CanPortFrame> SimCanInbox::take()
{
    std::deque<kelm::CanPortFrame> taken;
    {
        const std::lock_guard lock(m_mutex);
        taken.swap(m_frames);
    }
    return {taken.begin(), taken.end()};
}

void SimCanInbox::open(const void* owner)
{
    const std::lock_guard lock(m_mutex);
    m_owner = owner;
    m_frames.clear();
}

void SimCanInbox::close(const void* owner)
{
    const std::lock_guard lock(m_mutex);
    if (m_owner != owner)
        return;
    m_owner = nullptr;
    m_frames.clear();
}

bool SimCanInbox::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_owner != nullptr;
}

// ---- SimCanBus ----

void SimCanBus::fromHost(const Message::CanFrame& frame)
{
    if (responder)
        responder->onFrame(frame);
    if (!portLive() || !options.enableTx)
        return;
    // The link marks an extended identifier with bit 29; the adapter takes the kind instead.
    kelm::CanPortFrame out;
    const bool extended = (frame.identifier & SimCanExtendedBit) != 0;
    out.kind = extended ? kelm::CanFrameKind::Extended : kelm::CanFrameKind::Standard;
    out.id = frame.identifier & (extended ? ExtendedIdMask : StandardIdMask);
    out.length = std::min<std::uint8_t>(frame.length, kelm::CanClassicMaxLength);
    std::copy(frame.data.begin(), frame.data.end(), out.data.begin());
    port->write(out);
}

// ---- SimCanBusPair ----

SimCanBusPair::SimCanBusPair()
{
    const auto& bindings = simCanBindings();
    for (std::size_t n = 0; n < SimCanBusCount; ++n) {
        m_buses[n].index = static_cast<std::uint8_t>(n);
        m_buses[n].port = bindings[n].port;
        m_buses[n].options = bindings[n].options;
    }
}

SimCanBusPair::~SimCanBusPair()
{
    for (SimCanBus& bus : m_buses) {
        if (bus.inbox)
            bus.inbox->close(this);
    }
}

void SimCanBusPair::bind(std::size_t bus, kelm::RefCountedGuardedPtr<kelm::CanPort> port, SimCanBindOptions options)
{
    if (bus >= SimCanBusCount)
        throw kelm::Exception(kelm::translate(L"Invalid CAN port ID"));
    m_buses[bus].port = port;
    m_buses[bus].options = options;
    simCanBindings()[bus] = {std::move(port), options};
}

void SimCanBusPair::attachInboxes(const std::array<std::shared_ptr<SimCanInbox>, SimCanBusCount>& inboxes)
{
    for (std::size_t n = 0; n < SimCanBusCount; ++n) {
        SimCanBus& bus = m_buses[n];
        if (bus.inbox)
            bus.inbox->close(this);
        bus.inbox = inboxes[n];
        if (bus.inbox)
            bus.inbox->open(this);
    }
}

void SimCanBusPair::rebuild(Setup& setup)
{
    m_feeds.clear();
    for (SimCanBus& bus : m_buses) {
        bus.definitions.clear();
        bus.templates.clear();
        bus.streamType = StreamNone;
        bus.streamId = 0;
        bus.responder.reset();
        if (const kelm::RCPtr<SetupItem> connection = canPortItem(setup, bus.index);
            connection && connection->hasValue(VID_OBDII_PID))
            bus.responder = std::make_unique<SimObdResponder>();
    }
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels =
        setup.channelFilterModel(ChannelFilterFlag::Raw | ChannelFilterFlag::CanSource);
    if (channels) {
        // Channels that share a root are one source.
        std::unordered_set<const SetupChannel*> roots;
        for (int row = 0; row < channels->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = channels->channelAt(row);
            if (!channel)
                continue;
            const kelm::GuardedPtr<Channel> root = channel->rootChannel();
            SetupChannel* const rootChannel = root ? root->resolved() : nullptr;
            if (!rootChannel || !roots.insert(rootChannel).second)
                continue;
            const int port = rootChannel->canPort();
            if (port != 0 && port != 1)
                continue;
            SimCanBus& bus = m_buses[static_cast<std::size_t>(port)];
            if (bus.responder)
                bus.responder->addChannel(*rootChannel);
            else if (const kelm::RCPtr<SetupItem> item = rootChannel->item())
                addSource(bus.index, *item);
        }
    }
    finishBuild(setup);
}

bool SimCanBusPair::addSource(std::size_t busIndex, SetupItem& item)
{
    SimCanBus& bus = m_buses.at(busIndex);
    SimCanFrameDefinition definition;
    if (item.typeId() == TID_VIVUR_CAN_SOURCE) {
        if (bus.definitions.empty()) {
            bus.streamType = item.storedValueTP<std::uint8_t>(VID_DATA_TYPE).value_or(StreamNone);
            bus.streamId = VivurM800::identifierOfCodeWord(item.storedValueTP<std::uint16_t>(VID_CANCODE).value_or(0));
        }
        // The slot in the stream, as an extended identifier of its own.
        definition.identifier = item.storedValueTP<std::uint16_t>(VID_IDNUM).value_or(0) + SimCanExtendedBit;
        definition.signals.push_back({VivurSlotLayout, kelm::RCPtr<SetupItem>(&item)});
    } else {
        std::optional<SimCanFrameDefinition> read = SimCanFrameDefinition::fromSource(item);
        if (!read)
            return false;
        definition = std::move(*read);
    }
    mergeDefinition(bus.definitions, std::move(definition));
    return true;
}

void SimCanBusPair::finishBuild(Setup& setup)
{
    m_feeds.clear();
    for (SimCanBus& bus : m_buses) {
        bus.templates.clear();
        bus.templates.reserve(bus.definitions.size());
        for (const SimCanFrameDefinition& definition : bus.definitions)
            bus.templates.push_back({definition});
    }
    // After every template exists: the feeds point into the buses' vectors.
    for (SimCanBus& bus : m_buses) {
        for (SimCanFrameTemplate& frame : bus.templates) {
            for (const SimCanSignal& signal : frame.definition.signals) {
                const kelm::GuardedPtr<SetupChannel> channel = setup.channelOf(signal.source);
                if (!channel)
                    continue;
                auto feed = std::find_if(m_feeds.begin(), m_feeds.end(),
                                         [&](const SimCanChannelFeed& f) { return f.channel.get() == channel.get(); });
                if (feed == m_feeds.end()) {
                    m_feeds.push_back({channel, {}});
                    feed = m_feeds.end() - 1;
                }
                feed->targets.emplace_back(&frame, &signal);
            }
        }
    }
}

bool SimCanBusPair::encodeAll()
{
    bool changed = false;
    for (const SimCanChannelFeed& feed : m_feeds) {
        SetupChannel* const channel = feed.channel.get();
        if (!channel)
            continue;
        const kelm::Variant value = simulatedRawValue(*channel);
        for (const auto& [frame, signal] : feed.targets)
            changed = frame->encode(*signal, value) || changed;
    }
    return changed;
}

void SimCanBusPair::markAllDue()
{
    for (const SimCanChannelFeed& feed : m_feeds) {
        for (const auto& target : feed.targets)
            target.first->force = true;
    }
}

void SimCanBusPair::step(SimHostLink& link)
{
    for (SimCanBus& bus : m_buses)
        readAdapter(bus);
    for (SimCanBus& bus : m_buses) {
        sendOwnFrames(bus, link);
        sendReceived(bus, link);
    }
}

void SimCanBusPair::readAdapter(SimCanBus& bus)
{
    if (!bus.portLive() || !bus.options.enableRx)
        return;
    for (int reads = 0; reads < MaxAdapterReadsPerStep; ++reads) {
        kelm::CanPortFrame frame;
        if (bus.port->read(&frame, nullptr, AdapterReadTimeoutMs) != kelm::PcanStatus::Ok)
            return;
        bus.received.push_back(frame);
    }
}

void SimCanBusPair::sendOwnFrames(SimCanBus& bus, SimHostLink& link)
{
    if (bus.responder) {
        for (Message::CanFrame answer : bus.responder->takeAnswers()) {
            answer.bus = bus.index;
            link.sendCanFrame(answer);
        }
        return;
    }
    switch (bus.streamType) {
    case StreamNone:
        for (SimCanFrameTemplate& frame : bus.templates) {
            if (!frame.dirty)
                continue;
            frame.dirty = false;
            std::array<std::uint8_t, 8> bytes{};
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(frame.payload >> (8 * i));
            link.sendCanFrame(hostFrame(bus.index, frame.definition.identifier & FrameIdMask, bytes));
        }
        return;
    case StreamSummed:
    case StreamCrc:
        sendStream(bus, link);
        return;
    default:
        return;
    }
}

void SimCanBusPair::sendStream(SimCanBus& bus, SimHostLink& link)
{
    const auto n = kelm::narrow_cast<std::uint8_t>(2 * bus.templates.size());
    const bool crc = bus.streamType == StreamCrc;
    const std::size_t length = std::size_t{n} + (crc ? CrcExtra : SummedExtra);
    const std::size_t valueOffset = crc ? CrcValueOffset : 0;
    // Bytes no template writes keep what they held.
    m_stream.resize(length, 0);
    for (const SimCanFrameTemplate& frame : bus.templates) {
        const std::size_t at = 2 * std::size_t{frame.definition.identifier & ExtendedIdMask} + valueOffset;
        if (at + 1 >= length)
            continue;
        m_stream[at] = static_cast<std::uint8_t>(frame.payload >> 8);
        m_stream[at + 1] = static_cast<std::uint8_t>(frame.payload);
    }
    if (crc) {
        std::copy(std::begin(CrcMarks), std::end(CrcMarks), m_stream.begin());
        m_stream[3] = static_cast<std::uint8_t>(bus.templates.size());
        m_crc = static_cast<std::uint32_t>(::crc32(0L, m_stream.data(), static_cast<uInt>(n + 4)));
        for (std::size_t i = 0; i < 4; ++i)
            m_stream[n + 4 + i] = static_cast<std::uint8_t>(m_crc >> (24 - 8 * i));
    } else {
        m_stream[n] = n;
        std::copy(std::begin(SummedMarks), std::end(SummedMarks), m_stream.begin() + n + 1);
        m_stream[n + 4] = 0;
        std::uint8_t sum = 0;
        for (const std::uint8_t byte : m_stream)
            sum = static_cast<std::uint8_t>(sum + byte);
        m_stream[n + 4] = sum;
    }
    const std::uint32_t identifier = (bus.streamId & ExtendedIdMask) | (bus.streamId & SimCanExtendedBit);
    for (std::size_t at = 0; at < length; at += ChunkSize) {
        const std::span<const std::uint8_t> chunk(m_stream.data() + at, std::min(ChunkSize, length - at));
        link.sendCanFrame(hostFrame(bus.index, identifier, chunk));
    }
}

void SimCanBusPair::sendReceived(SimCanBus& bus, SimHostLink& link)
{
    std::vector<kelm::CanPortFrame> frames = std::exchange(bus.received, {});
    if (bus.inbox) {
        std::vector<kelm::CanPortFrame> traced = bus.inbox->take();
        frames.insert(frames.end(), traced.begin(), traced.end());
    }
    for (const kelm::CanPortFrame& frame : frames) {
        const std::uint32_t identifier = frame.kind == kelm::CanFrameKind::Extended
                                             ? (frame.id & ExtendedIdMask) | SimCanExtendedBit
                                             : frame.id & StandardIdMask;
        // A CAN FD frame's first 8 bytes: the message carries no more, and its length says so.
        const std::size_t length = std::min<std::size_t>(frame.length, ChunkSize);
        link.sendCanFrame(hostFrame(bus.index, identifier, std::span<const std::uint8_t>(frame.data.data(), length)));
    }
}
