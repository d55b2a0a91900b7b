// Loading channels on demand from their setup sections, and releasing them again.
#include "system/vzve9_outputmgr.h"

#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_gauge.h"
#include "channels/vzve9_output.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_setupreader.h"

#include "storage_ids.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vzve9 {

namespace {

constexpr std::uint16_t OutputTypeRecord = VID_OUTPUT_TYPE;
constexpr std::uint16_t ReferenceRecord = VID_STR_REF;
constexpr std::uint16_t ReferenceIndexRecord = VID_REF_INDEX;
constexpr std::uint16_t RidRecord = VID_RID;
constexpr std::size_t RecordBufferBytes = 256;

// Reads the low byte first, so the bytes 34 12 give 0x1234. A value that was not fitted, is
// shorter than two bytes or has no data reads as 0.
std::uint16_t loadU16(const SetupValue& value) noexcept
{
    if (!value.fitted || value.length < 2 || !value.data)
        return 0;
    return static_cast<std::uint16_t>(value.data[0] | value.data[1] << 8);
}

// Pops the reader's position on every way out.
class SavedPosition
{
public:
    explicit SavedPosition(SetupFileReader& reader) noexcept : m_reader(reader), m_saved(reader.pushPosition()) {}
    ~SavedPosition()
    {
        // A push that failed left nothing to pop; popping anyway would take a position saved by an
        // outer build.
        if (m_saved)
            m_reader.popPosition();
    }
    bool saved() const noexcept { return m_saved; }

private:
    SetupFileReader& m_reader;
    bool m_saved;
};

}   // namespace

// Finds finished channels only. A channel still being built enters the list after build() returns,
// so build() tracks those in m_building.
Output* OutputMgr::findChannel(std::uint16_t channelIndex) const noexcept
{
    for (const std::unique_ptr<Output>& channel : m_channels) {
        if (channel->channelIndex() == channelIndex)
            return channel.get();
    }
    return nullptr;
}

// Hands out slots from a running offset. The offset advances even when the slot lies at or past
// RetainedStoreLimit; such a channel keeps its retained flag as it was.
void OutputMgr::requestRetainedSlot(Output& channel) noexcept
{
    const std::uint32_t offset = nextRetainedSlot;
    nextRetainedSlot += RetainedSlotBytes;
    if (offset < RetainedStoreLimit) {
        channel.retained = 1;
        channel.retainedOffset = offset;
    }
}

// Reads one channel section: finds the type record, makes the channel, then feeds it the remaining
// records and loads each referenced source through getSourceChannel(), which comes back here for a
// source not yet loaded. The result is not in the channel list; the caller must attach its first
// user and list it, or hand it to discard().
std::unique_ptr<Output> OutputMgr::build(SetupFileReader& reader, std::uint8_t* recordBuffer,
                                         std::uint16_t channelIndex, std::uint16_t rateClass, bool wantsRetained,
                                         Requester requester) noexcept
{
    // A reference back to a channel still being built would load it again without end, and
    // a hostile chain could exhaust the stack: both are dropped.
    if (m_building.size() >= MaxBuildDepth
        || std::find(m_building.begin(), m_building.end(), channelIndex) != m_building.end())
        return nullptr;
    // Loading a source may move the same reader into another section. Each nested build puts the
    // position back, so this loop continues behind the reference it was reading.
    SavedPosition saved(reader);
    if (!saved.saved() || !reader.openChannelSection(channelIndex))
        return nullptr;
    SetupValue value;
    bool typed = false;
    while (reader.nextValue(value, recordBuffer, RecordBufferBytes)) {
        if (value.id == OutputTypeRecord) {
            typed = true;
            break;
        }
    }
    if (!typed)
        return nullptr;
    const std::uint16_t typeCode = loadU16(value);
    // An event request is refused before a channel is made, so a section of an unsuitable type
    // leaves nothing to undo.
    if (requester == Requester::Event && !isEventChannelCode(typeCode))
        return nullptr;
    // A second events section names the one events channel: the caller registers with that
    // one, which the list already owns.
    if (typeCode == EventMgr::TypeCode && eventsChannel()) {
        m_foundExisting = eventsChannel();
        return nullptr;
    }
    std::unique_ptr<Output> channel = ChannelFactory(typeCode, recordBuffer, channelIndex);
    if (!channel)
        return nullptr;
    // The slot is requested before any reference is read, because getSourceChannel() looks at the
    // consumer's retained flag to decide whether the source needs a slot too.
    channel->retained = 0;
    if (wantsRetained)
        requestRetainedSlot(*channel);
    try {
        m_building.push_back(channelIndex);
    } catch (const std::bad_alloc&) {
        // No source is attached yet, so dropping the channel here leaves no consumer link behind.
        return nullptr;
    }
    const std::uint16_t sourceRate = requester == Requester::Event ? EventSourceRateClass : rateClass;
    // The writer puts the type record first, so reading on from it is reading from the
    // section's rewound start; records before a misplaced type record are not taken.
    bool more = reader.nextValue(value, recordBuffer, RecordBufferBytes);
    while (more) {
        if (value.id != ReferenceRecord) {
            if (value.fitted && value.data)
                channel->setRecord(value.id, value.data);
            more = reader.nextValue(value, recordBuffer, RecordBufferBytes);
            continue;
        }
        // A reference is three records in a row: the reference, the source's index and the port.
        // If the file ends inside them, the loop stops and the channel keeps what it has so far.
        if (!reader.nextValue(value, recordBuffer, RecordBufferBytes))
            break;
        if (value.id != ReferenceIndexRecord) {
            // The record in the index's place goes with the broken reference.
            more = reader.nextValue(value, recordBuffer, RecordBufferBytes);
            continue;
        }
        // Index and port are copied out before the source is loaded, since that load reads its own
        // records into the same buffer.
        const std::uint16_t sourceIndex = loadU16(value);
        if (!reader.nextValue(value, recordBuffer, RecordBufferBytes))
            break;
        if (value.id == RidRecord) {
            const std::uint16_t port = loadU16(value);
            // The link has two sides: getSourceChannel() enters this channel as the source's
            // consumer, then addSource() enters the source here. If the second half is refused,
            // dropConsumer() undoes the first and destroys a source nobody else holds. Sources of
            // chain length 1 and 3 give this channel at least 4.
            if (Output* source = getSourceChannel(channel.get(), recordBuffer, sourceIndex, sourceRate, port)) {
                // Existing channels can join chains into ones longer than any single build:
                // a source that would make this chain too long is dropped like a cycle.
                if (source->chainLength >= MaxBuildDepth || !channel->addSource(source, port))
                    dropConsumer(channel.get(), source);
                else
                    channel->chainLength = std::max(channel->chainLength, static_cast<std::uint16_t>(source->chainLength + 1));
            }
        }
        more = reader.nextValue(value, recordBuffer, RecordBufferBytes);
    }
    // Every break above lands here, so the index pushed before the loop is removed exactly once.
    m_building.pop_back();
    return channel;
}

// Uses the shared reader when one is set, otherwise opens one for this call and checks its header.
// A buffer passed in must hold at least RecordBufferBytes, 256 bytes. Null means nothing was
// built, though m_foundExisting may then name the events channel.
Output* OutputMgr::withReader(std::uint8_t* recordBuffer, std::uint16_t channelIndex, std::uint16_t rateClass,
                              bool wantsRetained, Requester requester, std::unique_ptr<Output>& built) noexcept
{
    std::uint8_t ownBuffer[RecordBufferBytes];
    std::uint8_t* buffer = recordBuffer ? recordBuffer : ownBuffer;
    // Cleared first, so the caller cannot pick up a channel found by an earlier load.
    m_foundExisting = nullptr;
    if (m_reader) {
        built = build(*m_reader, buffer, channelIndex, rateClass, wantsRetained, requester);
    } else {
        SetupFileReader reader;
        if (reader.checkHeader())
            built = build(reader, buffer, channelIndex, rateClass, wantsRetained, requester);
    }
    return built.get();
}

// Attaches the gauge to the listed channel of this index, or builds one. Null means the gauge was
// not attached and must not release the channel later.
Output* OutputMgr::getChannel(Gauge* gauge, std::uint8_t* recordBuffer, std::uint16_t channelIndex,
                              std::uint16_t rateClass, std::uint16_t port) noexcept
{
    if (!gauge)
        return nullptr;
    const bool screenZero = gauge->screen == 0;
    auto join = [&](Output* existing) -> Output* {
        if (!existing->addGauge(gauge, rateClass, port))
            return nullptr;
        // A channel first loaded without a slot gets one when a gauge of screen 0 joins, and is
        // initialised again with the slot assigned.
        if (screenZero && !existing->retained) {
            requestRetainedSlot(*existing);
            existing->init();
        }
        return existing;
    };
    if (Output* existing = findChannel(channelIndex))
        return join(existing);
    std::unique_ptr<Output> channel;
    if (!withReader(recordBuffer, channelIndex, rateClass, screenZero, Requester::Gauge, channel)) {
        Output* found = std::exchange(m_foundExisting, nullptr);
        return found ? join(found) : nullptr;
    }
    Output* raw = channel.get();
    // Room is reserved before the list takes ownership, so the push_back below cannot throw out of
    // this noexcept method.
    if (!raw->addGauge(gauge, rateClass, port) || !roomForOne()) {
        discard(std::move(channel));
        return nullptr;
    }
    m_channels.push_back(std::move(channel));
    raw->init();
    return raw;
}

// The counterpart of getChannel() for a channel as user. It fills in only the source's side of the
// link; build() adds the consumer's side.
Output* OutputMgr::getSourceChannel(Output* consumer, std::uint8_t* recordBuffer, std::uint16_t channelIndex,
                                    std::uint16_t rateClass, std::uint16_t port) noexcept
{
    if (!consumer)
        return nullptr;
    auto join = [&](Output* existing) -> Output* {
        if (existing == consumer || !existing->addConsumer(consumer, rateClass, port))
            return nullptr;
        // A retained consumer passes the need for a slot on to a source that was loaded without
        // one.
        if (consumer->retained && !existing->retained) {
            requestRetainedSlot(*existing);
            existing->init();
        }
        return existing;
    };
    if (Output* existing = findChannel(channelIndex))
        return join(existing);
    std::unique_ptr<Output> channel;
    if (!withReader(recordBuffer, channelIndex, rateClass, consumer->retained != 0, Requester::Channel, channel)) {
        Output* found = std::exchange(m_foundExisting, nullptr);
        return found ? join(found) : nullptr;
    }
    Output* raw = channel.get();
    if (!raw->addConsumer(consumer, rateClass, port) || !roomForOne()) {
        discard(std::move(channel));
        return nullptr;
    }
    m_channels.push_back(std::move(channel));
    raw->init();
    return raw;
}

// Loads or finds the channel a key event acts on and ties it to its screen. Each call adds one
// event reference, which EventMgr::removeScreen() gives back through releaseEventChannel().
void OutputMgr::loadEventChannel(std::uint8_t* recordBuffer, std::uint16_t channelIndex, std::uint8_t eventType,
                                 std::uint8_t keyId, std::uint16_t press, std::int16_t screen) noexcept
{
    // The channel registers with the events channel and counts the reference the registration
    // holds; without an events channel only the reference is counted.
    auto reference = [&](Output* channel) {
        // The screen is kept as an unsigned word: -1 is stored as 0xFFFF, and removal has to name
        // it in the same form.
        if (auto* events = dynamic_cast<EventMgr*>(eventsChannel()))
            events->addChannelEvent(channel, keyId, eventType, press, static_cast<std::uint16_t>(screen));
        channel->addEventReference();
    };
    if (Output* existing = findChannel(channelIndex)) {
        // The events channel as its own event channel would release itself with its screen.
        if (existing != eventsChannel())
            reference(existing);
        return;
    }
    std::unique_ptr<Output> channel;
    if (!withReader(recordBuffer, channelIndex, EventSourceRateClass, false, Requester::Event, channel))
        return;
    Output* raw = channel.get();
    if (!roomForOne()) {
        discard(std::move(channel));
        return;
    }
    m_channels.push_back(std::move(channel));
    raw->init();
    // The registration keeps a plain pointer, so it is made only once the list owns the channel.
    reference(raw);
}

// Turns a failed allocation into false. After true, one push_back needs no new memory.
bool OutputMgr::roomForOne() noexcept
{
    try {
        m_channels.reserve(m_channels.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Takes apart a built channel that never reached the list. The sources go first, while the channel
// still exists for removeSource() to work on; the object itself is deleted when the parameter goes
// out of scope.
void OutputMgr::discard(std::unique_ptr<Output> channel) noexcept
{
    // Its sources stand in the list already and know it as a consumer.
    releaseSourcesOf(*channel);
    channel->detach();
    forgetChannelPointers(channel.get());
}

// Removes one consumer from a source. A positive count means others still hold it; otherwise its
// own sources are released first and it is destroyed. After true the source pointer is dangling.
bool OutputMgr::dropConsumer(Output* consumer, Output* source) noexcept
{
    if (source->removeConsumer(consumer) > 0)
        return false;
    releaseSourcesOf(*source);
    destroy(source);
    return true;
}

// Releasing a source can destroy it and in turn release its sources, so one call may take down a
// whole chain. The list is read afresh each round because releaseSource() shortens it.
void OutputMgr::releaseSourcesOf(Output& channel) noexcept
{
    while (!channel.sources().empty())
        releaseSource(&channel, channel.sources().back().source);
}

void OutputMgr::destroy(Output* channel) noexcept
{
    const auto at = std::find_if(m_channels.begin(), m_channels.end(),
                                 [channel](const std::unique_ptr<Output>& c) { return c.get() == channel; });
    if (at == m_channels.end())
        return;
    // Ownership moves out first, which keeps the channel alive for detach() and
    // forgetChannelPointers(). The last entry then fills the gap, so the order of the list
    // changes.
    std::unique_ptr<Output> owned = std::move(*at);
    *at = std::move(m_channels.back());
    m_channels.pop_back();
    owned->detach();
    forgetChannelPointers(owned.get());
}

// True means the channel was destroyed with this gauge's release and the pointer must not be used
// again.
bool OutputMgr::releaseGaugeChannel(Gauge* gauge, Output* channel) noexcept
{
    if (!channel || channel->removeGauge(gauge) > 0)
        return false;
    releaseSourcesOf(*channel);
    destroy(channel);
    return true;
}

// Cuts the consumer's side of the link first, then the source's. False also covers a pair that was
// not linked; true means the source is gone.
bool OutputMgr::releaseSource(Output* consumer, Output* source) noexcept
{
    if (!consumer || !source)
        return false;
    if (!consumer->removeSource(source))
        return false;
    return dropConsumer(consumer, source);
}

// Gives back one event reference; the last one destroys the channel. It has to be called once per
// registration removed.
void OutputMgr::releaseEventChannel(Output* channel) noexcept
{
    if (!channel || channel->dropEventReference() > 0)
        return;
    releaseSourcesOf(*channel);
    destroy(channel);
}

void OutputMgr::initEventsChannel() noexcept
{
    if (Output* events = eventsChannel())
        events->init();
}

// May destroy channels, since each registration removed gives back its event reference.
void OutputMgr::removeScreenEvents(std::uint16_t screen) noexcept
{
    if (auto* events = dynamic_cast<EventMgr*>(eventsChannel()))
        events->removeScreen(screen);
}

void OutputMgr::addScreenEvent(std::uint8_t keyId, std::uint8_t eventType, std::uint16_t press, std::uint16_t screen,
                               std::uint16_t target) noexcept
{
    if (auto* events = dynamic_cast<EventMgr*>(eventsChannel()))
        events->addScreenEvent(keyId, eventType, press, screen, target);
}

}   // namespace vzve9
