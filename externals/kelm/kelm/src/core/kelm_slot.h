// Slots: what a signal calls. A slot is a counted object that the signal's list owns; it
// watches its receiver through the receiver's guard word, so a receiver may die at any
// time and its slots simply fall silent. Every kind of connection (a member function, a
// function object, a forward to another signal) builds its slot with the one helper at
// the end of this file.
#pragma once

#include "core/kelm_rcobject.h"

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelm {

class BasicSignal;
class BasicSlot;

template <typename... Args>
class Signal;
template <typename... Args>
class SignalImpl;
template <class SignalType>
class SignalProxy;

// The number of leading signal arguments a member function takes.
template <std::size_t N>
struct Arity
{
    static constexpr std::size_t value = N;
};

// The result of a connection: plain pointers, valid right after the call. Keep it in a
// SignalConnection to disconnect later; dropping it leaves the connection in place.
struct SignalConnectionTemporary
{
    BasicSignal* signal = nullptr;
    BasicSlot* slot = nullptr;   // null when the slot was already dead
};

class BasicSlot : public RefCountedGuardedObject
{
public:
    BasicSlot(const BasicSlot&) = delete;
    BasicSlot& operator=(const BasicSlot&) = delete;
    ~BasicSlot() override;

    // Whether a signal may call the slot: true without a receiver, for a receiver that is no
    // GuardedObject, and while a guarded receiver lives.
    bool receiverAlive() const noexcept { return m_receiver.alive(); }

    // The guarded receiver while it lives; null for the other kinds.
    const GuardedObject* guardedReceiver() const noexcept
    {
        return m_receiver.isUnguarded() ? nullptr : m_receiver.get();
    }

    bool isUnguarded() const noexcept { return m_receiver.isUnguarded(); }

protected:
    // A null receiver leaves the slot unguarded. Throws EBadGuardedPtr when the receiver's
    // watcher count is full; the half-built slot is then undone by the language.
    explicit BasicSlot(GuardedObject* receiver);

private:
    GuardedPtr<GuardedObject> m_receiver;
};

template <typename... Args>
class SlotBase : public BasicSlot
{
public:
    // Called by an emission only, and only while receiverAlive(). The call may destroy
    // the slot itself (a handler that disconnects its own connection).
    virtual void invoke(Args... args) = 0;

protected:
    using BasicSlot::BasicSlot;
};

namespace slot_detail {

// Calls f with the first N arguments, as lvalues: a by-value parameter gets its own copy.
template <std::size_t N, class F, class... A>
void callFirst(F& f, A&... args)
{
    if constexpr (N == sizeof...(A)) {
        static_cast<void>(f(args...));
    } else {
        const std::tuple<A&...> refs(args...);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            static_cast<void>(f(std::get<I>(refs)...));
        }(std::make_index_sequence<N>{});
    }
}

template <class F, class ArgTuple, std::size_t... I>
constexpr bool invocableWithFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<F&, std::tuple_element_t<I, ArgTuple>&...>;
}

inline constexpr std::size_t NotCallable = ~std::size_t{0};

template <class F, class ArgTuple, std::size_t K>
constexpr std::size_t leadingArity()
{
    if constexpr (invocableWithFirst<F, ArgTuple>(std::make_index_sequence<K>{}))
        return K;
    else if constexpr (K == 0)
        return NotCallable;
    else
        return leadingArity<F, ArgTuple, K - 1>();
}

// The most leading signal arguments a function object accepts.
template <class F, class... Args>
inline constexpr std::size_t CallableArity = leadingArity<F, std::tuple<Args...>, sizeof...(Args)>();

// The call object of a member-function slot.
template <class Receiver, class Member>
struct MemberCall
{
    Receiver* receiver;
    Member member;

    template <class... A>
    void operator()(A&... args) const
    {
        // Copied first: the handler may disconnect, and so delete, the slot holding us.
        Receiver* const target = receiver;
        const Member function = member;
        // A null receiver is accepted at connection, but there is no object to call.
        if (target == nullptr)
            return;
        static_cast<void>((target->*function)(args...));
    }
};

template <class Receiver>
GuardedObject* guardOf(Receiver* receiver) noexcept
{
    if constexpr (std::is_base_of_v<GuardedObject, Receiver>)
        return receiver;
    else
        return nullptr;
}

} // namespace slot_detail

template <class F, std::size_t N, typename... Args>
class SlotImpl final : public SlotBase<Args...>
{
    static_assert(N <= sizeof...(Args), "a slot takes at most the signal's arguments");

public:
    SlotImpl(GuardedObject* receiver, F callable)
        : SlotBase<Args...>(receiver), m_callable(std::move(callable))
    {
    }

    void invoke(Args... args) override { slot_detail::callFirst<N>(m_callable, args...); }

private:
    F m_callable;
};

// The connection operations of Signal<Args...>, which derives from this.
template <class SignalType>
class SlotConnector0;

template <typename... Args>
class SlotConnector0<Signal<Args...>>
{
public:
    // A member function taking the first N arguments (Class may be a base of Receiver; a
    // virtual member dispatches virtually; the result is discarded). A GuardedObject
    // receiver is watched; any other receiver must outlive the signal. Throws
    // EBadGuardedPtr, connecting nothing, when the receiver's watcher count is full.
    template <std::size_t N, class Class, class Receiver, class R, class... MArgs>
    SignalConnectionTemporary connectN(Receiver* receiver, R (Class::*member)(MArgs...),
                                       const Arity<N>&) const
    {
        static_assert(N == sizeof...(MArgs), "N is the member's parameter count");
        static_assert(std::is_base_of_v<Class, Receiver>, "the member belongs to the receiver");
        using Call = slot_detail::MemberCall<Receiver, R (Class::*)(MArgs...)>;
        return addNewSlot<N>(slot_detail::guardOf(receiver), Call{receiver, member});
    }

    template <class Receiver, class Class, class R, class... MArgs>
    SignalConnectionTemporary connect(Receiver* receiver, R (Class::*member)(MArgs...)) const
    {
        return connectN(receiver, member, Arity<sizeof...(MArgs)>{});
    }

    // A function object without receiver, always called, with as many leading arguments
    // as it accepts.
    template <class F>
    SignalConnectionTemporary connect(F callable) const
    {
        return addNewSlot<arityOf<F>()>(nullptr, std::move(callable));
    }

    // A function object that falls silent once receiver is destroyed.
    template <class Receiver, class F>
        requires std::is_base_of_v<GuardedObject, Receiver>
    SignalConnectionTemporary connect(Receiver* receiver, F callable) const
    {
        return addNewSlot<arityOf<F>()>(receiver, std::move(callable));
    }

    // Re-emits target, an argument-less signal, at each emission of this one, for as long
    // as target exists.
    template <typename... TargetArgs>
        requires(sizeof...(TargetArgs) == 0)
    SignalConnectionTemporary forwardTo(const Signal<TargetArgs...>& target) const
    {
        return addNewSlot<0>(nullptr, SignalProxy<Signal<TargetArgs...>>(target));
    }

    // Appends a slot made elsewhere; the list takes its own strong reference.
    SignalConnectionTemporary addSlot(const RefCountedGuardedPtr<SlotBase<Args...>>& slot) const
    {
        return impl().addSlot(slot);
    }

protected:
    SlotConnector0() = default;
    ~SlotConnector0() = default;

private:
    template <class F>
    static constexpr std::size_t arityOf()
    {
        constexpr std::size_t LeadingCount = slot_detail::CallableArity<F, Args...>;
        static_assert(LeadingCount != slot_detail::NotCallable,
                      "the function object must accept the signal's leading arguments");
        return LeadingCount;
    }

    SignalImpl<Args...>& impl() const
    {
        return *static_cast<const Signal<Args...>&>(*this).implementation();
    }

    // Builds the slot, held by a creation reference, and appends it. Whatever throws (the
    // receiver's full watcher count, an allocation) leaves nothing allocated and the list
    // unchanged.
    template <std::size_t N, class F>
    SignalConnectionTemporary addNewSlot(GuardedObject* receiver, F&& callable) const
    {
        using Made = SlotImpl<std::decay_t<F>, N, Args...>;
        RefCountedGuardedPtr<SlotBase<Args...>> created;
        {
            auto slot = std::make_unique<Made>(receiver, std::forward<F>(callable));
            created = RefCountedGuardedPtr<SlotBase<Args...>>(slot.get());
            static_cast<void>(slot.release());
        }
        return impl().addSlot(created);
    }
};

} // namespace kelm
