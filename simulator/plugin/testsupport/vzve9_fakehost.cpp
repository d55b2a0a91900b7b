/*
 * Plays the simulator's host for a plugin under test: a table of static functions that the plugin
 * calls, backed by one object holding the frame buffer, memory region 1, the queue of received CAN
 * frames and a record of what the plugin sent. A test queues frames, then startSimulation() or
 * timerEvent() offers them to the plugin and runs its ticks and its update. Frames leave the queue
 * either by callback from deliverCanIsr() or by the plugin's own reads. The plugin's answer to one
 * ioctl, asked once and then kept, decides which.
 */
#include "vzve9_fakehost.h"

#include <algorithm>
#include <cstring>

// Entries fill the slots by position, so their order must be that of RigHostVtbl. The compiler
// catches only a swap of different signatures: lcdPresent and reservedNone share one, and
// exchanging them would merely stop presents from being counted.
const RigHostVtbl FakeRigHost::Table = {
    getApiVersion,    reservedWord,      reservedFlag,  reservedNone,      reservedWord,   reservedFlag,
    reservedTakesTwo, serialRxCount,     serialRxRead,  serialTx,          canControl,     canTx,
    canRxRead,        canBusOk,          canRxPending,  outputSetDouble,   reservedTakesOne, reservedNone,
    reservedNone,     outputSetInt,      lcdGetFrameBuffer, lcdPresent,    reservedTakesTwo, reservedNone,
    reservedNone,     memCreate,         memWrite,      memRead,           memSet,         memPointer,
    reservedTakesFour, canRxPopFrame,    canRxReadFd,   canTxFd,
};

// The cell pairs the table with this object's address, which leads a static operation back to its
// object. The object therefore has to stay where it is while a plugin holds the host pointer.
FakeRigHost::FakeRigHost() : m_cell{{&Table}, this}, m_frame(std::size_t{FrameWidth} * FrameHeight, 0)
{
}

void FakeRigHost::fillFrame(std::uint32_t value) noexcept
{
    // Covers the padding at the end of each row too when the stride is wider than the screen.
    std::fill(m_frame.begin(), m_frame.end(), value);
}

void FakeRigHost::setStride(std::uint32_t pixels)
{
    m_stride = pixels;
    // The contents are cleared and the storage may move, so a frame pointer fetched earlier must
    // not be used afterwards. A stride below FrameWidth is reported as given, but the buffer is
    // still sized for full rows.
    m_frame.assign(std::size_t{std::max(pixels, FrameWidth)} * FrameHeight, 0);
}

std::uint8_t* FakeRigHost::region1()
{
    // Made on first use and filled with 0xFF; later calls find it non-empty and keep both its
    // contents and its address.
    if (m_region1.empty())
        m_region1.assign(RegionBytes, 0xFF);
    return m_region1.data();
}

void FakeRigHost::queue(const CanFrame& frame)
{
    // Makes room by dropping the oldest frame, so a plugin that falls behind still gets the latest
    // ones.
    if (m_rxQueue.size() > MaxQueuedFrames)
        m_rxQueue.pop_front();
    m_rxQueue.push_back(frame);
}

void FakeRigHost::pushCanFrame(std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                               std::uint8_t length)
{
    CanFrame frame;
    frame.bus = bus;
    frame.length = length;
    frame.identifier = identifier;
    // Eight bytes are copied whatever the length says, so data must point to at least eight
    // readable bytes even for a shorter frame.
    if (data)
        std::memcpy(frame.data.data(), data, 8);
    queue(frame);
}

void FakeRigHost::pushCanFdFrame(const CanFrame& frame)
{
    queue(frame);
}

bool FakeRigHost::canIsrMode(SimPlugin* plugin) noexcept
{
    // Remembered because the host operations receive no plugin pointer, yet isrModeOn() may have
    // to ask the plugin from within them.
    m_plugin = plugin;
    return isrModeOn();
}

bool FakeRigHost::isrModeOn() noexcept
{
    // Asked at most once, and only when a plugin is known; until then the mode counts as ISR
    // without being settled. An unanswered request or a value of 0 settles it as ISR, any other
    // value as polling.
    if (m_isrMode == IsrMode::Unasked && m_plugin) {
        IoctlRequest request{IoctlOpRead, IOCTL_CAN_ISR_MODE, {0, 0}};
        const bool answered = m_plugin->vtbl->ioctl(m_plugin, &request);
        m_isrMode = answered && request.value[0] != 0 ? IsrMode::Polling : IsrMode::Isr;
    }
    return m_isrMode != IsrMode::Polling;
}

void FakeRigHost::deliverCanIsr(SimPlugin* plugin)
{
    // In polling mode the frames stay queued for the plugin to fetch.
    if (!canIsrMode(plugin))
        return;
    while (!m_rxQueue.empty()) {
        const CanFrame head = m_rxQueue.front();
        // The frame is still at the head during the callback, since that is where canRxRead() and
        // canRxReadFd() look. In ISR mode they leave it there, so the pop below removes each frame
        // exactly once.
        plugin->vtbl->can_rx_isr(plugin, head.bus, head.identifier);
        m_rxQueue.pop_front();
    }
}

bool FakeRigHost::startSimulation(SimPlugin* plugin)
{
    // A failed start does not cut the sequence short: delivery, one tick and one update still
    // follow, and the result is returned at the end.
    const bool started = plugin->vtbl->start(plugin);
    deliverCanIsr(plugin);
    plugin->vtbl->tick(plugin);
    plugin->vtbl->update(plugin);
    return started;
}

void FakeRigHost::timerEvent(SimPlugin* plugin, std::uint32_t elapsedMs)
{
    deliverCanIsr(plugin);
    // Frames are delivered before the ticks, so the ticks can act on them. Milliseconds beyond
    // MaxTicksPerEvent are dropped, not carried over, and an elapsed time of 0 still gives an
    // update.
    for (std::uint32_t tick = 0; tick < std::min(elapsedMs, MaxTicksPerEvent); ++tick)
        plugin->vtbl->tick(plugin);
    plugin->vtbl->update(plugin);
}

std::uint8_t* FakeRigHost::regionRange(std::uint32_t region, std::uint32_t offset, std::uint32_t length) noexcept
{
    // The sum is taken in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
    // pass. A range that does not fit gives null, and the callers then skip the whole transfer
    // instead of cutting it.
    if (region != 1 || std::uint64_t{offset} + length > RegionBytes)
        return nullptr;
    return region1() + offset;
}

// --- the host's operations ---

std::int32_t FakeRigHost::getApiVersion(RigHost*) noexcept
{
    return 3;
}

std::uint32_t FakeRigHost::reservedWord(RigHost*, std::uint32_t) noexcept
{
    return 0;
}

bool FakeRigHost::reservedFlag(RigHost*, std::uint32_t) noexcept
{
    return false;
}

void FakeRigHost::reservedNone(RigHost*) noexcept
{
}

void FakeRigHost::reservedTakesOne(RigHost*, std::uint32_t) noexcept
{
}

void FakeRigHost::reservedTakesTwo(RigHost*, std::uint32_t, std::uint32_t) noexcept
{
}

void FakeRigHost::reservedTakesFour(RigHost*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) noexcept
{
}

std::uint16_t FakeRigHost::serialRxCount(RigHost*, std::uint32_t) noexcept
{
    // No bytes ever wait, so a plugin that checks the count first has nothing to read.
    return 0;
}

void FakeRigHost::serialRxRead(RigHost*, std::uint32_t, std::uint8_t*, std::uint16_t) noexcept
{
}

void FakeRigHost::serialTx(RigHost*, std::uint8_t, const std::uint8_t*, std::uint16_t) noexcept
{
}

void FakeRigHost::canControl(RigHost* host, std::uint16_t bus, const CanControlRequest* request) noexcept
{
    CanControl control;
    control.bus = bus;
    // A call without a request is recorded too, with code and value left as CanControl initialises
    // them.
    if (request) {
        control.code = request->code;
        control.value = request->value;
    }
    self(host).m_controls.push_back(control);
}

void FakeRigHost::canTx(RigHost* host, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                        std::uint8_t length) noexcept
{
    CanTransmit transmit;
    transmit.bus = bus;
    transmit.identifier = identifier;
    // The length is recorded as passed, even above 8, while the copy stops at eight bytes.
    transmit.length = length;
    if (data)
        std::memcpy(transmit.data.data(), data, std::min<std::size_t>(length, 8));
    self(host).m_transmits.push_back(transmit);
}

void FakeRigHost::canRxRead(RigHost* host, std::uint16_t bus, std::uint8_t* data, std::uint8_t* length) noexcept
{
    FakeRigHost& fake = self(host);
    // Only the head of the queue is looked at. If it belongs to another bus, data and length stay
    // as the caller left them.
    if (fake.m_rxQueue.empty() || fake.m_rxQueue.front().bus != bus)
        return;
    const CanFrame& head = fake.m_rxQueue.front();
    if (data)
        std::memcpy(data, head.data.data(), 8);
    if (length)
        *length = head.length;
    // Polling consumes the frame by reading it; in ISR mode deliverCanIsr() removes it after the
    // callback. The pop comes last because head refers into the queue.
    if (!fake.isrModeOn())
        fake.m_rxQueue.pop_front();
}

bool FakeRigHost::canBusOk(RigHost*, std::uint32_t) noexcept
{
    return true;
}

std::uint8_t FakeRigHost::canRxPending(RigHost* host, std::uint16_t bus) noexcept
{
    const std::deque<CanFrame>& queue = self(host).m_rxQueue;
    // Searches the whole queue, not just the head, so a bus can be pending while another bus's
    // frame is still in front.
    const bool pending = std::any_of(queue.begin(), queue.end(), [bus](const CanFrame& f) { return f.bus == bus; });
    return pending ? 16 : 0;
}

void FakeRigHost::outputSetDouble(RigHost*, std::uint32_t, double) noexcept
{
}

void FakeRigHost::outputSetInt(RigHost*, std::uint32_t, std::int32_t) noexcept
{
}

std::uint32_t* FakeRigHost::lcdGetFrameBuffer(RigHost* host, std::uint32_t* stride) noexcept
{
    FakeRigHost& fake = self(host);
    // Requests are counted, and the stride is written, even when the frame is set to be missing
    // and null is returned.
    ++fake.m_frameRequests;
    if (stride)
        *stride = fake.m_stride;
    return fake.m_frameMissing ? nullptr : fake.m_frame.data();
}

void FakeRigHost::lcdPresent(RigHost* host) noexcept
{
    ++self(host).m_presents;
}

void FakeRigHost::memCreate(RigHost* host, std::uint32_t region, std::uint32_t) noexcept
{
    // The requested size is ignored: region 1 has RegionBytes whatever is asked, and no other
    // region exists.
    if (region == 1)
        self(host).region1();
}

void FakeRigHost::memWrite(RigHost* host, std::uint32_t region, std::uint32_t offset, const void* source,
                           std::uint32_t length) noexcept
{
    if (std::uint8_t* target = self(host).regionRange(region, offset, length); target && source)
        std::memcpy(target, source, length);
}

void FakeRigHost::memRead(RigHost* host, std::uint32_t region, std::uint32_t offset, void* destination,
                          std::uint32_t length) noexcept
{
    if (const std::uint8_t* source = self(host).regionRange(region, offset, length); source && destination)
        std::memcpy(destination, source, length);
}

void FakeRigHost::memSet(RigHost* host, std::uint32_t region, std::uint32_t offset, std::uint32_t byteValue,
                         std::uint32_t length) noexcept
{
    // Only the low byte counts: 0x1FF fills with 0xFF.
    if (std::uint8_t* target = self(host).regionRange(region, offset, length))
        std::memset(target, static_cast<int>(byteValue & 0xFF), length);
}

std::uint8_t* FakeRigHost::memPointer(RigHost* host, std::uint32_t region) noexcept
{
    return region == 1 ? self(host).region1() : nullptr;
}

bool FakeRigHost::canRxPopFrame(RigHost* host, CanPopRecord* record) noexcept
{
    FakeRigHost& fake = self(host);
    // Popping belongs to polling. In ISR mode the call is refused and counted, and the queue is
    // left alone.
    if (fake.isrModeOn()) {
        ++fake.m_popMisuses;
        return false;
    }
    if (fake.m_rxQueue.empty() || !record)
        return false;
    const CanFrame& head = fake.m_rxQueue.front();
    record->identifier = head.identifier;
    record->bus = head.bus;
    record->length = head.length;
    std::memcpy(record->data, head.data.data(), 8);
    fake.m_rxQueue.pop_front();
    return true;
}

void FakeRigHost::canRxReadFd(RigHost* host, std::uint16_t bus, std::uint8_t* destination, std::uint8_t* length,
                              std::uint8_t maximum) noexcept
{
    FakeRigHost& fake = self(host);
    if (fake.m_rxQueue.empty() || fake.m_rxQueue.front().bus != bus)
        return;
    const CanFrame& head = fake.m_rxQueue.front();
    // The smallest of the three wins: a 48-byte frame read with a maximum of 8 gives 8 bytes and
    // reports 8. In polling mode the other 40 go with the frame.
    const std::uint8_t count = std::min<std::uint8_t>({head.length, maximum, 64});
    if (destination)
        std::memcpy(destination, head.data.data(), count);
    if (length)
        *length = count;
    if (!fake.isrModeOn())
        fake.m_rxQueue.pop_front();
}

void FakeRigHost::canTxFd(RigHost* host, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                          std::uint8_t length, std::uint8_t flags) noexcept
{
    CanTransmit transmit;
    // Goes into the same list as canTx() transmits, which keeps the order of sending; this flag
    // tells the two apart.
    transmit.fd = true;
    transmit.bus = bus;
    transmit.identifier = identifier;
    transmit.length = length;
    transmit.flags = flags;
    if (data)
        std::memcpy(transmit.data.data(), data, std::min<std::size_t>(length, 64));
    self(host).m_transmits.push_back(transmit);
}
