/*
 * Moves CAN frames between the two bus controllers and the channels, and keeps a status word for
 * each bus. A received frame comes in through the process-wide handler, is matched against the
 * receive table and is passed to the registered channels. Outgoing messages wait in the transmit
 * table until transmitSchedule queues the due ones and transmitDrain sends them. The tables own
 * their entries while the queue holds plain pointers into the transmit table, so an entry must
 * leave the queue before it is freed. pollStatus has to run before updateStatusFlags for the flags
 * to reflect the controller's present state.
 */
#include "system/vzve9_canbusmanager.h"

#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_output.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

// The receive handler is a plain function without an object, so the manager it serves is kept
// here. The last one constructed with an enabled bus takes the place.
CanBusManager* g_receiving = nullptr;

std::int32_t dispatchThunk(std::uint16_t bus, std::int32_t, std::uint32_t) noexcept
{
    return g_receiving ? g_receiving->receiveDispatch(bus) : 0;
}

constexpr std::uint8_t ControllerBusOff = 0x80;
constexpr std::uint8_t ControllerWarning = 0x40;

// Grows a table by a step of empty slots; false, the table unchanged, when memory runs out.
bool grow(std::vector<std::unique_ptr<CanMessageEntry>>& table, std::size_t step) noexcept
{
    try {
        table.resize(table.size() + step);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Appends one registration; both arrays grow together or neither does.
bool appendRegistration(CanMessageEntry& entry, Output* channel, std::uint16_t port) noexcept
{
    // Reserving in both arrays first means neither push_back below has to allocate, so a channel
    // and its port keep the same index even when memory runs out.
    try {
        entry.channels.reserve(entry.channels.size() + 1);
        entry.ports.reserve(entry.ports.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    entry.channels.push_back(channel);
    entry.ports.push_back(port);
    return true;
}

// The slot of the entry with this identifier, 0 for none (slot 0 is never used).
std::size_t findSlot(const std::vector<std::unique_ptr<CanMessageEntry>>& table, CanIdentifier id,
                     std::size_t first) noexcept
{
    for (std::size_t slot = first; slot < table.size(); ++slot) {
        if (table[slot] && table[slot]->id == id)
            return slot;
    }
    // No match gives the table's size, one past the last slot, which is why callers test for slot
    // >= size().
    return table.size();
}

void deliver(const CanMessageEntry& first) noexcept
{
    for (const CanMessageEntry* entry = &first; entry; entry = entry->next.get()) {
        if (!entry->received)
            continue;
        // A channel's setData may not change the table, so the arrays stay as they are here.
        for (std::size_t i = 0; i < entry->channels.size(); ++i)
            entry->channels[i]->setData(entry->data.data(), entry->time, entry->ports[i]);
    }
}

void dropFromQueue(CanBusManager::Bus& bus, const CanMessageEntry* gone) noexcept
{
    // Closes the gaps in place, keeping the order. The write position never passes the read
    // position, so no unread pointer is overwritten. With the head at 24 and three entries in
    // slots 24, 25 and 0, dropping the one in 25 moves the pointer from 0 to 25 and leaves a
    // length of 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bus.queueLength; ++i) {
        CanMessageEntry* queued = bus.queue[(bus.queueHead + i) % bus.queue.size()];
        if (queued != gone)
            bus.queue[(bus.queueHead + kept++) % bus.queue.size()] = queued;
    }
    bus.queueLength = kept;
}

}   // namespace

// The indices are not consecutive: code 8 gives 6 and no code gives 5. Codes without a case, such
// as 0, 3 and 5, give -1.
int canRateIndex(std::uint8_t speedCode) noexcept
{
    switch (speedCode) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 7:
        return 4;
    case 8:
        return 6;
    default:
        return -1;
    }
}

std::uint16_t CanBusManager::statusWord(std::uint8_t bus) const noexcept
{
    return bus < CanBusCount ? m_buses[bus].status : StatusDisabled;
}

CanBusManager::CanBusManager(std::uint8_t speedBus0, std::uint8_t speedBus1, std::uint8_t loadEnabledBus0,
                             std::uint8_t loadEnabledBus1) noexcept
{
    const std::uint8_t speeds[CanBusCount] = {speedBus0, speedBus1};
    const std::uint8_t loadEnabled[CanBusCount] = {loadEnabledBus0, loadEnabledBus1};
    for (std::uint16_t n = 0; n < CanBusCount; ++n) {
        Bus& bus = m_buses[n];
        // The start capacities; without memory a table starts empty and grows on first use.
        grow(bus.receive, ReceiveGrowth);
        grow(bus.transmitTable, TransmitGrowth);
        if (speeds[n] == 0)
            bus.status = StatusDisabled;
        const int rate = canRateIndex(speeds[n]);
        if (rate < 0)
            continue;
        // The constructor is noexcept, so a failed allocation must come back as null; the bus then
        // stays not enabled and usable refuses it.
        bus.controller.reset(new (std::nothrow) CanSim(n, loadEnabled[n]));
        if (!bus.controller)
            continue;
        bus.rateIndex = static_cast<std::uint8_t>(rate);
        bus.enabled = 1;
        bus.controller->setBitRate(bus.rateIndex);
        // Set before the handler is installed, so the thunk finds a manager from its first call.
        g_receiving = this;
        setCanRxHandler(dispatchThunk);
    }
}

CanBusManager::~CanBusManager()
{
    // A manager constructed later may have taken over the handler, and destroying this one must
    // not cut that one off.
    if (g_receiving == this) {
        g_receiving = nullptr;
        setCanRxHandler(nullptr);
    }
}

CanBusManager* CanBusManager::receiving() noexcept
{
    return g_receiving;
}

CanBusManager::Bus* CanBusManager::usable(std::uint8_t bus) noexcept
{
    if (bus >= CanBusCount || !m_buses[bus].enabled)
        return nullptr;
    return &m_buses[bus];
}

bool CanBusManager::addReceiver(Output* channel, CanIdentifier id, std::uint8_t busNumber,
                                std::uint16_t port) noexcept
{
    Bus* bus = usable(busNumber);
    if (!bus || !channel)
        return false;
    // 0 can stand for "no free slot" because slot 0 is never used. The search goes on past a free
    // slot, since the identifier may sit further on and receiveDispatch serves only the first
    // match.
    std::size_t empty = 0;
    for (std::size_t slot = 1; slot < bus->receive.size(); ++slot) {
        std::unique_ptr<CanMessageEntry>& entry = bus->receive[slot];
        if (!entry) {
            if (empty == 0)
                empty = slot;
            continue;
        }
        if (entry->id == id)
            return appendRegistration(*entry, channel, port);
    }
    if (empty == 0) {
        // Slot 0 stays unused, also in a table that could not get its first slots.
        empty = std::max<std::size_t>(bus->receive.size(), 1);
        if (!grow(bus->receive, ReceiveGrowth))
            return false;
    }
    std::unique_ptr<CanMessageEntry> entry(new (std::nothrow) CanMessageEntry);
    // The entry enters the table only once its registration has succeeded, so a failure leaves no
    // entry without channels behind.
    if (!entry || !appendRegistration(*entry, channel, port))
        return false;
    entry->id = id;
    bus->receive[empty] = std::move(entry);
    return true;
}

bool CanBusManager::removeReceiver(Output* channel, CanIdentifier id, std::uint8_t busNumber) noexcept
{
    Bus* bus = usable(busNumber);
    if (!bus)
        return false;
    const std::size_t slot = findSlot(bus->receive, id, 1);
    if (slot >= bus->receive.size())
        return false;
    CanMessageEntry& first = *bus->receive[slot];
    bool removed = false;
    bool left = false;
    for (CanMessageEntry* entry = &first; entry; entry = entry->next.get()) {
        // One call removes one registration, so a channel added twice for an identifier stays
        // registered once. The loop still walks the whole chain to learn whether any channel is
        // left.
        if (!removed) {
            const auto at = std::find(entry->channels.begin(), entry->channels.end(), channel);
            if (at != entry->channels.end()) {
                // Taken before the erase, which invalidates the iterator.
                const auto index = at - entry->channels.begin();
                entry->channels.erase(at);
                entry->ports.erase(entry->ports.begin() + index);
                removed = true;
            }
        }
        left = left || !entry->channels.empty();
    }
    if (!removed)
        return false;
    if (!left)
        bus->receive[slot].reset();
    return true;
}

bool CanBusManager::setTransmit(CanIdentifier id, std::uint8_t busNumber, const std::uint8_t* data,
                                std::uint8_t length, std::uint16_t period) noexcept
{
    Bus* bus = usable(busNumber);
    if (!bus || !bus->controller || !data)
        return false;
    std::size_t slot = findSlot(bus->transmitTable, id, 0);
    if (slot >= bus->transmitTable.size()) {
        const auto empty = std::find(bus->transmitTable.begin(), bus->transmitTable.end(), nullptr);
        // Kept as an index because growing the table invalidates iterators. When no slot was free
        // it equals the old size, the first slot that growth adds.
        slot = static_cast<std::size_t>(empty - bus->transmitTable.begin());
        if (empty == bus->transmitTable.end() && !grow(bus->transmitTable, TransmitGrowth))
            return false;
        std::unique_ptr<CanMessageEntry> entry(new (std::nothrow) CanMessageEntry);
        if (!entry)
            return false;
        entry->id = id;
        bus->transmitTable[slot] = std::move(entry);
    }
    CanMessageEntry& entry = *bus->transmitTable[slot];
    // Copies the full CanDataBytes whatever the length, so the caller must supply that many bytes.
    // An update leaves the entry's time alone and does not restart its period; if the entry is
    // already queued, the frame goes out with the new data.
    std::memcpy(entry.data.data(), data, CanDataBytes);
    entry.length = length;
    entry.period = period;
    entry.pending = 1;
    return true;
}

bool CanBusManager::removeTransmit(CanIdentifier id, std::uint8_t busNumber) noexcept
{
    Bus* bus = usable(busNumber);
    if (!bus || !bus->controller)
        return false;
    const std::size_t slot = findSlot(bus->transmitTable, id, 0);
    if (slot >= bus->transmitTable.size())
        return false;
    // A queued entry leaves the queue with the table, so the drain never sends a freed message.
    dropFromQueue(*bus, bus->transmitTable[slot].get());
    bus->transmitTable[slot].reset();
    return true;
}

std::int32_t CanBusManager::receiveDispatch(std::uint16_t busNumber) noexcept
{
    if (busNumber >= CanBusCount)
        return 0;
    Bus& bus = m_buses[busNumber];
    CanSim* controller = bus.controller.get();
    if (!bus.enabled || !controller)
        return 0;
    std::int32_t delivered = 0;
    for (const std::int32_t mailbox : {CanStandardMailbox, CanExtendedMailbox}) {
        if (controller->mailboxReady(mailbox) == 0)
            continue;
        const bool standard = mailbox == CanStandardMailbox;
        for (std::size_t slot = 1; slot < bus.receive.size(); ++slot) {
            CanMessageEntry* entry = bus.receive[slot].get();
            if (!entry || entry->id.standard != standard)
                continue;
            const bool accepted = standard ? controller->acceptStandard(mailbox, entry->id.value)
                                           : controller->acceptExtended(mailbox, entry->id.value);
            if (!accepted)
                continue;
            controller->read(mailbox, entry->data.data(), CanDataBytes);
            // The data, time and received mark must be in place before deliver, which skips
            // entries not marked as received and hands out the stored data and time.
            entry->time = channelClockNow();
            entry->received = 1;
            deliver(*entry);
            // Set only for a frame that matched an entry, so traffic nobody registered for does
            // not hold off the receive timeout.
            bus.receivedFlag = 1;
            delivered = 1;
            break;
        }
        // Also reached when no entry matched, so an unwanted frame does not keep the mailbox
        // occupied.
        controller->releaseMailbox(mailbox);
    }
    return delivered;
}

void CanBusManager::transmitSchedule(std::uint32_t now) noexcept
{
    for (Bus& bus : m_buses) {
        for (const std::unique_ptr<CanMessageEntry>& entry : bus.transmitTable) {
            // The unsigned difference stays right when the millisecond count wraps: from
            // 0xFFFFFFF0 to 0x10 gives 32.
            if (!entry || now - entry->time < entry->period)
                continue;
            // An entry is added at a length of 25 at most, so the ring of 26 never overwrites its
            // oldest. Entries not reached keep their time and are still due on the next pass.
            if (bus.queueLength > QueueSoftLimit)
                return;
            bus.queue[(bus.queueHead + bus.queueLength) % bus.queue.size()] = entry.get();
            ++bus.queueLength;
            entry->time = now;
        }
    }
}

void CanBusManager::transmitDrain(std::uint32_t now) noexcept
{
    for (Bus& bus : m_buses) {
        // With a minimum gap of 0, a second call in the same millisecond sends nothing. While the
        // controller is not ready the queue is kept.
        if (bus.queueLength == 0 || now - bus.lastTransmit <= bus.minimumGap || !bus.controller
            || !bus.controller->busOk())
            continue;
        const CanMessageEntry* head = bus.queue[bus.queueHead];
        bus.queueHead = (bus.queueHead + 1) % bus.queue.size();
        --bus.queueLength;
        if (!head) {
            bus.queueLength = 0;
            continue;
        }
        bus.controller->transmit(0, head->id.value, head->id.standard, head->data.data(),
                                 std::min(head->length, CanDataBytes));
        bus.lastTransmit = now;
    }
}

void CanBusManager::pollStatus() noexcept
{
    for (Bus& bus : m_buses) {
        if (bus.enabled && bus.controller)
            bus.controllerStatus = bus.controller->status();
    }
}

void CanBusManager::updateStatusFlags() noexcept
{
    const std::uint32_t now = channelClockNow();
    for (Bus& bus : m_buses) {
        if (!bus.enabled)
            continue;
        // Handled before the bus-off test, so a reception is noted even when the rest is skipped.
        // In bus-off the timeout and warning flags keep their last state.
        if (bus.receivedFlag) {
            bus.lastReception = now;
            bus.receivedFlag = 0;
        }
        if (bus.controllerStatus & ControllerBusOff) {
            bus.status |= StatusBusOff;
            continue;
        }
        bus.status &= static_cast<std::uint16_t>(~(StatusBusOff | StatusDisconnected));
        // After a reception at 1000 the timeout shows from 4001 on.
        if (now > bus.lastReception + ReceiveTimeoutMs)
            bus.status |= StatusReceiveTimeout;
        else
            bus.status &= static_cast<std::uint16_t>(~StatusReceiveTimeout);
        if (bus.controllerStatus & ControllerWarning)
            bus.status |= StatusWarning;
        else
            bus.status &= static_cast<std::uint16_t>(~StatusWarning);
    }
}

}   // namespace vzve9
