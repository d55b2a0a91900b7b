// Typed signals. An owner keeps a Signal<Args...> handle as a member; the handle shares one
// implementation whose list owns the connected slots (kelm_slot.h). Emission tolerates
// everything a slot may do meanwhile: disconnect itself or others, connect new slots,
// emit the same signal again, destroy receivers or the signal itself. Signals are emitted,
// connected, disconnected and blocked on the GUI thread only, without locks; other threads
// re-emit through SignalProxy::postEmit, and the one lock guards making the shared list on
// first use, since a worker's proxy may be the first use.
#pragma once

#include "core/kelm_messagedelegate.h"
#include "core/kelm_slot.h"

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelm {

class BasicSignal : public GuardedObject
{
public:
    BasicSignal& operator=(const BasicSignal&) = delete;
    // Emissions still running further up the stack stop after their current slot.
    ~BasicSignal() override;

    // Idle: removes every entry of slot together with every dead entry. Emitting: empties
    // the entries of slot in place (deleting the slot unless someone else holds it); the
    // outermost emission unlinks them when it passes.
    virtual void disconnect(const BasicSlot* slot) = 0;
    // Whether an entry holds slot; a null slot asks for an emptied entry.
    virtual bool isConnected(const BasicSlot* slot) const = 0;

    // As disconnect, for every slot watching receiver. A null receiver matches only the
    // entries whose receiver has died.
    void disconnectReceiver(const GuardedObject* receiver);
    // Idle: the whole list at once. Emitting: every entry emptied in place.
    void disconnectAll();

    bool isEmitting() const noexcept { return m_emission != nullptr; }
    bool isBlocked() const noexcept { return m_blocked > 0; }
    // Blocking nests; see SignalBlocker.
    void block() noexcept { ++m_blocked; }
    void unblock() noexcept { --m_blocked; }

    // Entries in the list, dead ones not yet removed included.
    std::size_t entryCount() const noexcept;
    // Whether an entry holds a slot that would still be called.
    bool hasLiveSlot() const noexcept;

    // Called after each connection, with its object; null: none. For an owner that does
    // work only while somebody listens, such as a clock thread.
    using ConnectObserver = void (*)(void* object);
    void setConnectObserver(void* object, ConnectObserver observer) noexcept
    {
        m_observerObject = object;
        m_connectObserver = observer;
    }

protected:
    BasicSignal() noexcept = default;
    // A new list holding the other's live slots; neither emitting nor blocked.
    BasicSignal(const BasicSignal& other);

    // Calls one slot with the arguments that the typed layer packed.
    using SlotCall = void (*)(BasicSlot& slot, void* arguments);
    void emitWith(SlotCall call, void* arguments);

    SignalConnectionTemporary appendSlot(RefCountedGuardedPtr<BasicSlot> slot);
    void disconnectSlot(const BasicSlot* slot);
    bool holdsSlot(const BasicSlot* slot) const noexcept;
    // Frees every entry in list order. The list is detached first, so a slot destructor
    // that reaches this signal finds it empty.
    void releaseEntries() noexcept;

private:
    struct Entry
    {
        RefCountedGuardedPtr<BasicSlot> slot;   // empty once disconnected during an emission
        std::unique_ptr<Entry> next;
    };
    struct Emission;

    static bool isLive(const Entry& entry) noexcept;
    static void releaseChain(std::unique_ptr<Entry> chain) noexcept;
    template <class Match>
    void dropMatching(Match matches);

    Emission* m_emission = nullptr;   // innermost emission in progress
    void* m_observerObject = nullptr;
    ConnectObserver m_connectObserver = nullptr;
    std::int32_t m_blocked = 0;
    std::unique_ptr<Entry> m_first;
};

template <class SlotType>
class BasicSignalTemplate : public BasicSignal
{
public:
    // The entry takes its own strong reference; a dead slot gives an empty entry.
    SignalConnectionTemporary addSlot(const RefCountedGuardedPtr<SlotType>& slot)
    {
        return appendSlot(RefCountedGuardedPtr<BasicSlot>(slot));
    }

    void disconnect(const BasicSlot* slot) final { disconnectSlot(slot); }
    bool isConnected(const BasicSlot* slot) const final { return holdsSlot(slot); }

protected:
    BasicSignalTemplate() noexcept = default;
    BasicSignalTemplate(const BasicSignalTemplate&) = default;
    // Here rather than in the base: a slot destructor may still call the virtual
    // operations of this signal while the entries go.
    ~BasicSignalTemplate() override { releaseEntries(); }
};

template <typename... Args>
class SignalImpl final : public BasicSignalTemplate<SlotBase<Args...>>
{
public:
    SignalImpl() noexcept = default;
    SignalImpl(const SignalImpl&) = default;

    void emit(Args... args) { emitFrom(args...); }

private:
    friend class Signal<Args...>;
    friend class SignalProxy<Signal<Args...>>;

    using Arguments = std::tuple<Args&...>;

    // Slots get the arguments as lvalues, so each one taken by value is copied per slot.
    void emitFrom(Args&... args)
    {
        Arguments arguments(args...);
        this->emitWith(&callSlot, &arguments);
    }

    static void callSlot(BasicSlot& slot, void* arguments)
    {
        auto& typedSlot = static_cast<SlotBase<Args...>&>(slot);
        std::apply([&typedSlot](Args&... values) { typedSlot.invoke(values...); },
                   *static_cast<Arguments*>(arguments));
    }
};

namespace signal_detail {

// Hands a delegate to the process-wide message-delegate server; kelm_signal.cpp keeps the
// toolkit out of this header.
void post(std::unique_ptr<MessageDelegate> delegate);

// Serialises the first making of a signal's implementation: a worker thread may take the
// first proxy of a signal (postSignal) while the GUI thread connects to it.
std::mutex& creationLock() noexcept;

} // namespace signal_detail

// A weak reference to a signal: calling it emits the signal if it still exists.
template <typename... Args>
class SignalProxy<Signal<Args...>>
{
public:
    SignalProxy() noexcept = default;
    explicit SignalProxy(const Signal<Args...>& target) : m_target(target.implementation()) {}

    // The signal is kept alive until this emission ends.
    void operator()(Args... args) const
    {
        if (const std::shared_ptr<SignalImpl<Args...>> target = m_target.lock())
            target->emitFrom(args...);
    }

    // From any thread: the emission runs later on the GUI thread with copies of the
    // values, and not at all if the signal is gone by then.
    void postEmit(std::decay_t<Args>... values) const
    {
        signal_detail::post(makeMessageDelegate(*this, std::move(values)...));
    }

    bool expired() const noexcept { return m_target.expired(); }

private:
    std::weak_ptr<SignalImpl<Args...>> m_target;
};

template <typename... Args>
class Signal : public SlotConnector0<Signal<Args...>>
{
public:
    using Implementation = SignalImpl<Args...>;
    using Proxy = SignalProxy<Signal>;

    // Nothing is allocated until the signal is first connected, blocked, copied or asked for
    // its implementation: most signals of a model are never listened to. Then one allocation
    // holds the implementation and its counts together.
    Signal() noexcept = default;
    // Copies share the implementation: copying makes the source's first, so a copy taken
    // before any connection still shares its slots with the source. There is no move: a
    // handle never drops its implementation.
    Signal(const Signal& other) : m_impl(other.implementation()), m_made(m_impl.get()) {}
    // The handle names the new implementation before the old one is let go: releasing the
    // old one's slots may run code that reaches this handle.
    Signal& operator=(const Signal& other)
    {
        std::shared_ptr<Implementation> next = other.implementation();
        m_made.store(next.get(), std::memory_order_release);
        m_impl.swap(next);
        return *this;
    }
    ~Signal() = default;

    // A handle to a new implementation holding this one's live slots.
    Signal clone() const
    {
        const Implementation* made = m_made.load(std::memory_order_acquire);
        return made != nullptr ? Signal(std::make_shared<Implementation>(*made)) : Signal();
    }

    // The handle may be destroyed by a slot during the emission. Without an implementation
    // there is no slot to call.
    void emit(Args... args) const
    {
        if (Implementation* made = m_made.load(std::memory_order_acquire))
            made->emitFrom(args...);
    }

    void disconnect(const BasicSlot* slot) const
    {
        if (Implementation* made = m_made.load(std::memory_order_acquire))
            made->disconnect(slot);
    }
    void disconnectReceiver(const GuardedObject* receiver) const
    {
        if (Implementation* made = m_made.load(std::memory_order_acquire))
            made->disconnectReceiver(receiver);
    }
    void disconnectAll() const
    {
        if (Implementation* made = m_made.load(std::memory_order_acquire))
            made->disconnectAll();
    }
    bool isConnected(const BasicSlot* slot) const
    {
        const Implementation* made = m_made.load(std::memory_order_acquire);
        return made != nullptr && made->isConnected(slot);
    }
    bool isBlocked() const noexcept
    {
        const Implementation* made = m_made.load(std::memory_order_acquire);
        return made != nullptr && made->isBlocked();
    }

    // A proxy taken before the first connection still reaches the slots connected later.
    Proxy proxy() const { return Proxy(*this); }
    // Made on first use, once even when a worker thread takes the first proxy.
    const std::shared_ptr<Implementation>& implementation() const
    {
        if (m_made.load(std::memory_order_acquire) == nullptr)
            make();
        return m_impl;
    }

private:
    explicit Signal(std::shared_ptr<Implementation> impl) noexcept : m_impl(std::move(impl)), m_made(m_impl.get()) {}

    void make() const
    {
        const std::lock_guard lock(signal_detail::creationLock());
        if (m_made.load(std::memory_order_relaxed) != nullptr)
            return;
        m_impl = std::make_shared<Implementation>();
        m_made.store(m_impl.get(), std::memory_order_release);
    }

    // m_impl is written once before m_made publishes it (and again only by assignment, on
    // the GUI thread); readers test m_made first.
    mutable std::shared_ptr<Implementation> m_impl;
    mutable std::atomic<Implementation*> m_made{nullptr};
};

template <typename A1, typename A2>
using Signal2 = Signal<A1, A2>;
template <typename A1, typename A2, typename A3>
using Signal3 = Signal<A1, A2, A3>;

// Blocks a signal for a scope. Ending after the signal is harmless.
class SignalBlocker
{
public:
    template <typename... Args>
    explicit SignalBlocker(const Signal<Args...>& signal) : m_signal(signal.implementation())
    {
        signal.implementation()->block();
    }
    ~SignalBlocker();
    SignalBlocker(const SignalBlocker&) = delete;
    SignalBlocker& operator=(const SignalBlocker&) = delete;

private:
    std::weak_ptr<BasicSignal> m_signal;
};

// A kept connection. It only watches: destroying it never disconnects.
class SignalConnection
{
public:
    SignalConnection() noexcept = default;
    // Throws EBadGuardedPtr when the signal's or the slot's watcher count is full.
    SignalConnection(const SignalConnectionTemporary& connection);

    // Disconnects the slot while both it and the signal live; otherwise does nothing.
    void disconnect();

private:
    GuardedPtr<BasicSignal> m_signal;
    GuardedPtr<BasicSlot> m_slot;
};

} // namespace kelm
