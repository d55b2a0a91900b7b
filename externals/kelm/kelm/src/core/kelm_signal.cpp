#include "core/kelm_signal.h"

#include "core/kelm_messagedelegateserver.h"

#include <vector>

namespace kelm {

// Lives on the stack of one emission. The signal's destructor clears both fields of every
// record in its chain, so a record never writes to a destroyed signal.
struct BasicSignal::Emission
{
    // The signal keeps the address of this stack object only until the destructor below
    // (or the signal's own) takes it back; the compiler cannot see that pairing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit Emission(BasicSignal& emitting) noexcept
        : signal(&emitting), previous(emitting.m_emission)
    {
        emitting.m_emission = this;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    ~Emission()
    {
        if (signal != nullptr)
            signal->m_emission = previous;
    }

    Emission(const Emission&) = delete;
    Emission& operator=(const Emission&) = delete;

    BasicSignal* signal;
    Emission* previous;   // set while this emission runs inside another of the same signal
};

BasicSignal::BasicSignal(const BasicSignal& other) : GuardedObject()
{
    std::unique_ptr<Entry> head;
    std::unique_ptr<Entry>* tail = &head;
    try {
        for (const Entry* entry = other.m_first.get(); entry != nullptr; entry = entry->next.get()) {
            if (!isLive(*entry))
                continue;
            *tail = std::make_unique<Entry>(Entry{entry->slot, nullptr});
            tail = &(*tail)->next;
        }
    } catch (...) {
        releaseChain(std::move(head));
        throw;
    }
    m_first = std::move(head);
}

BasicSignal::~BasicSignal()
{
    releaseEntries();
    for (Emission* record = m_emission; record != nullptr;) {
        Emission* const outer = record->previous;
        record->signal = nullptr;
        record->previous = nullptr;
        record = outer;
    }
}

bool BasicSignal::isLive(const Entry& entry) noexcept
{
    const BasicSlot* const slot = entry.slot.get();
    return slot != nullptr && slot->receiverAlive();
}

void BasicSignal::releaseChain(std::unique_ptr<Entry> chain) noexcept
{
    // One entry at a time, first connected first, without recursing down the chain.
    while (chain)
        chain = std::move(chain->next);
}

void BasicSignal::releaseEntries() noexcept
{
    releaseChain(std::move(m_first));
}

void BasicSignal::emitWith(SlotCall call, void* arguments)
{
    if (m_blocked > 0)
        return;
    const Emission record(*this);
    const GuardedPtr<BasicSignal> self(this);
    Entry* previous = nullptr;
    Entry* cursor = m_first.get();
    // The signal may die in any slot call or slot release; nothing of it is read after.
    while (self.alive() && cursor != nullptr) {
        BasicSlot* const slot = cursor->slot.get();
        if (slot != nullptr && slot->receiverAlive()) {
            previous = cursor;
            cursor = cursor->next.get();
            call(*slot, arguments);
            continue;
        }
        // Dead entries stay while an outer emission may hold pointers into the list.
        if (record.previous != nullptr) {
            cursor = cursor->next.get();
            continue;
        }
        std::unique_ptr<Entry>& link = previous != nullptr ? previous->next : m_first;
        const std::unique_ptr<Entry> dead = std::move(link);
        link = std::move(dead->next);
        cursor = link.get();
    }
}

SignalConnectionTemporary BasicSignal::appendSlot(RefCountedGuardedPtr<BasicSlot> slot)
{
    BasicSlot* const added = slot.get();
    auto entry = std::make_unique<Entry>();
    entry->slot = std::move(slot);
    std::unique_ptr<Entry>* link = &m_first;
    while (*link)
        link = &(*link)->next;
    *link = std::move(entry);
    if (m_connectObserver != nullptr)
        m_connectObserver(m_observerObject);
    return {this, added};
}

template <class Match>
void BasicSignal::dropMatching(Match matches)
{
    if (m_emission != nullptr) {
        // No unlinking under a running emission. The references are released after the
        // walk: a slot's destructor may reach this signal again, or end it.
        std::vector<RefCountedGuardedPtr<BasicSlot>> released;
        for (Entry* entry = m_first.get(); entry != nullptr; entry = entry->next.get()) {
            const BasicSlot* const slot = entry->slot.get();
            if (slot != nullptr && matches(*slot))
                released.push_back(std::move(entry->slot));
        }
        return;
    }
    std::unique_ptr<Entry> removed;
    std::unique_ptr<Entry>* removedTail = &removed;
    std::unique_ptr<Entry>* link = &m_first;
    while (*link) {
        Entry& entry = **link;
        if (isLive(entry) && !matches(*entry.slot.get())) {
            link = &entry.next;
            continue;
        }
        std::unique_ptr<Entry> taken = std::move(*link);
        *link = std::move(taken->next);
        *removedTail = std::move(taken);
        removedTail = &(*removedTail)->next;
    }
    releaseChain(std::move(removed));
}

void BasicSignal::disconnectSlot(const BasicSlot* slot)
{
    dropMatching([slot](const BasicSlot& candidate) { return &candidate == slot; });
}

void BasicSignal::disconnectReceiver(const GuardedObject* receiver)
{
    if (receiver == nullptr) {
        dropMatching([](const BasicSlot& candidate) { return !candidate.receiverAlive(); });
        return;
    }
    dropMatching([receiver](const BasicSlot& candidate) { return candidate.guardedReceiver() == receiver; });
}

void BasicSignal::disconnectAll()
{
    dropMatching([](const BasicSlot&) { return true; });
}

bool BasicSignal::holdsSlot(const BasicSlot* slot) const noexcept
{
    for (const Entry* entry = m_first.get(); entry != nullptr; entry = entry->next.get()) {
        if (entry->slot.get() == slot)
            return true;
    }
    return false;
}

bool BasicSignal::hasLiveSlot() const noexcept
{
    for (const Entry* entry = m_first.get(); entry != nullptr; entry = entry->next.get())
        if (isLive(*entry))
            return true;
    return false;
}

std::size_t BasicSignal::entryCount() const noexcept
{
    std::size_t count = 0;
    for (const Entry* entry = m_first.get(); entry != nullptr; entry = entry->next.get())
        ++count;
    return count;
}

SignalBlocker::~SignalBlocker()
{
    if (const std::shared_ptr<BasicSignal> signal = m_signal.lock())
        signal->unblock();
}

SignalConnection::SignalConnection(const SignalConnectionTemporary& connection)
    : m_signal(connection.signal), m_slot(connection.slot)
{
}

void SignalConnection::disconnect()
{
    BasicSignal* const signal = m_signal.get();
    BasicSlot* const slot = m_slot.get();
    if (signal != nullptr && slot != nullptr)
        signal->disconnect(slot);
}

namespace signal_detail {

void post(std::unique_ptr<MessageDelegate> delegate)
{
    MessageDelegateServer::instance().post(std::move(delegate));
}

std::mutex& creationLock() noexcept
{
    static std::mutex lock;
    return lock;
}

} // namespace signal_detail

} // namespace kelm
