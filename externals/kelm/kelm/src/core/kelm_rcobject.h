// Objects owned by an intrusive reference count: the count lives inside the object, which
// deletes itself when the last strong reference goes, so a strong pointer is one machine
// word. How a target counts is a property of its class (RCPolicy): the atomic families
// here may be shared between threads; classes with a plain count stay on one thread.
#pragma once

#include "core/kelm_guardedobject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kelm {

namespace thread {

template <class T>
using Atomic = std::atomic<T>;

} // namespace thread

// Counted objects that cannot be watched. Counter is thread::Atomic<int> for objects shared
// between threads, or a plain int for objects confined to one thread.
template <class Counter>
class RCObjectBase
{
public:
    void addRef() noexcept
    {
        if constexpr (std::is_integral_v<Counter>)
            ++m_count;
        else
            m_count.fetch_add(1, std::memory_order_relaxed);
    }

    // The release that takes the count from 1 to 0 runs onFinalRelease() and then deletes
    // the object, on its own thread: nobody else can reach the object any more.
    void release() noexcept
    {
        if (decrement() != 1)
            return;
        onFinalRelease();
        delete this;
    }

    // Counts one more reference unless the count has reached 0 (the final release has begun):
    // a holder of a plain pointer takes a reference in one step with a last release on
    // another thread. The object's memory must still be there, which the caller arranges.
    bool addRefIfAlive() noexcept
        requires(!std::is_integral_v<Counter>)
    {
        int value = m_count.load(std::memory_order_relaxed);
        while (value > 0) {
            if (m_count.compare_exchange_weak(value, value + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    int refCount() const noexcept
    {
        if constexpr (std::is_integral_v<Counter>)
            return m_count;
        else
            return m_count.load(std::memory_order_relaxed);
    }

    virtual ~RCObjectBase() = 0;

protected:
    RCObjectBase() noexcept = default;
    // A copy is a new object: nobody holds it yet.
    RCObjectBase(const RCObjectBase&) noexcept {}
    RCObjectBase& operator=(const RCObjectBase&) noexcept { return *this; }

    // Runs once, just before deletion, while the object is still complete.
    virtual void onFinalRelease() {}

private:
    int decrement() noexcept
    {
        if constexpr (std::is_integral_v<Counter>)
            return m_count--;
        else
            return m_count.fetch_sub(1, std::memory_order_acq_rel);
    }

    Counter m_count{0};
};

template <class Counter>
RCObjectBase<Counter>::~RCObjectBase()
{
}

extern template class RCObjectBase<thread::Atomic<int>>;

class RCObject : public RCObjectBase<thread::Atomic<int>>
{
};

// Copy on share: a strong reference taken to an object whose shareable flag is cleared
// refers to a fresh copy instead, and the original stays with its current holders.
class RCObjectShareable : public RCObjectBase<thread::Atomic<int>>
{
public:
    bool isShareable() const noexcept { return m_shareable; }

protected:
    RCObjectShareable() noexcept = default;
    // The copy starts shareable with a count of 0.
    RCObjectShareable(const RCObjectShareable&) noexcept : RCObjectBase() {}
    RCObjectShareable& operator=(const RCObjectShareable&) noexcept { return *this; }

    // Which operations clear the flag is the derived class's business.
    void markUnshareable() noexcept { m_shareable = false; }

private:
    bool m_shareable = true;
};

namespace guard {

// The strong count of a counted guarded object lives in its guard block, beside the guard
// word, so it outlives the object. Bit 31 says the object has ended (its final release or
// its owner's delete has begun); bits 0-30 count the references. Each change reads the end
// bit in the same atomic step, so a change racing the owner's delete counts either before
// it or after it, and never reaches the object.
constexpr std::uint32_t EndedBit = 0x80000000u;
constexpr std::uint32_t StrongMask = 0x7FFFFFFFu;

inline void addStrong(GuardWord* word) noexcept
{
    strongCountOf(word).fetch_add(1, std::memory_order_relaxed);
}

// True for the release that takes the count of a live object from 1 to 0: it ends the
// object in the same step, so no late reference can count it again, and the caller deletes
// it. A release after the end only keeps the count balanced.
inline bool releaseStrong(GuardWord* word) noexcept
{
    std::atomic<std::uint32_t>& strong = strongCountOf(word);
    std::uint32_t value = strong.load(std::memory_order_relaxed);
    while (!strong.compare_exchange_weak(value, value == 1 ? EndedBit : value - 1, std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
    }
    return value == 1;
}

} // namespace guard

// A watchable object with an atomic count; deleted when the count drops from 1 to 0 (no
// hook). It may also be deleted directly by an owner: its RefCountedGuardedPtrs then read
// null and never touch the object again. An owner that deletes it while other threads drop
// their pointers keeps the count above zero until then (it holds a pointer of its own), or
// the last drop would delete it first.
class RefCountedGuardedObject : public GuardedObject
{
public:
    void addRef() noexcept { guard::addStrong(m_word); }

    void release() noexcept
    {
        if (guard::releaseStrong(m_word))
            delete this;
    }

    int refCount() const noexcept
    {
        return static_cast<int>(guard::strongCountOf(m_word).load(std::memory_order_relaxed) & guard::StrongMask);
    }

    // Ends the count (see guard::EndedBit) when the owner deletes the object directly.
    ~RefCountedGuardedObject() override = 0;

protected:
    // Installs the guard block up front, so counting never allocates. Throws std::bad_alloc.
    RefCountedGuardedObject() : m_word(guardWord()) {}
    RefCountedGuardedObject(const RefCountedGuardedObject& other) : GuardedObject(other), m_word(guardWord()) {}
    RefCountedGuardedObject& operator=(const RefCountedGuardedObject&) noexcept { return *this; }

private:
    GuardWord* const m_word;
};

// How RCPtr counts a target. The default uses the target's own addRef()/release() and
// copies an RCObjectShareable whose flag is cleared; a class that counts differently
// specialises this for itself.
template <class T>
struct RCPolicy
{
    static T* share(T* target)
    {
        if constexpr (std::is_base_of_v<RCObjectShareable, T>) {
            // Copy construction of the static type: a shareable class copies itself whole.
            if (!target->isShareable())
                return new T(std::as_const(*target));
        }
        return target;
    }
    static void addRef(T* target) noexcept { target->addRef(); }
    static void release(T* target) noexcept { target->release(); }
};

namespace rc {

// Counting is not part of a target's value, so a const target is counted like any other.
template <class T>
using PolicyOf = RCPolicy<std::remove_cv_t<T>>;

template <class T>
T* acquire(T* target)
{
    if (target == nullptr)
        return nullptr;
    auto* const shared = PolicyOf<T>::share(const_cast<std::remove_cv_t<T>*>(target));
    PolicyOf<T>::addRef(shared);
    return shared;
}

template <class T>
void release(T* target) noexcept
{
    if (target != nullptr)
        PolicyOf<T>::release(const_cast<std::remove_cv_t<T>*>(target));
}

} // namespace rc

// A strong pointer. Assignment takes the new reference first and releases the old target
// last, after the new pointer is installed: the old target's destructor may reach this
// pointer again.
template <class T>
class RCPtr
{
public:
    using element_type = T;

    RCPtr() noexcept = default;
    RCPtr(std::nullptr_t) noexcept {}
    RCPtr(T* target) : m_target(rc::acquire(target)) {}
    RCPtr(const RCPtr& other) : m_target(rc::acquire(other.m_target)) {}

    template <class U>
        requires std::is_convertible_v<U*, T*>
    RCPtr(const RCPtr<U>& other) : m_target(rc::acquire(static_cast<T*>(other.get())))
    {
    }

    RCPtr(RCPtr&& other) noexcept : m_target(std::exchange(other.m_target, nullptr)) {}

    template <class U>
        requires std::is_convertible_v<U*, T*>
    RCPtr(RCPtr<U>&& other) noexcept : m_target(other.detach())
    {
    }

    ~RCPtr() { rc::release(m_target); }

    RCPtr& operator=(T* target)
    {
        if (target == m_target)
            return *this;
        T* const old = std::exchange(m_target, rc::acquire(target));
        rc::release(old);
        return *this;
    }

    RCPtr& operator=(const RCPtr& other) { return *this = other.m_target; }

    RCPtr& operator=(RCPtr&& other) noexcept
    {
        if (this == &other)
            return *this;
        T* const old = std::exchange(m_target, std::exchange(other.m_target, nullptr));
        rc::release(old);
        return *this;
    }

    void reset() noexcept { rc::release(std::exchange(m_target, nullptr)); }

    // Takes over a reference the caller has already counted.
    static RCPtr adopt(T* counted) noexcept
    {
        RCPtr held;
        held.m_target = counted;
        return held;
    }

    // Gives up the reference without releasing it.
    T* detach() noexcept { return std::exchange(m_target, nullptr); }

    void swap(RCPtr& other) noexcept { std::swap(m_target, other.m_target); }

    T* get() const noexcept { return m_target; }
    T* operator->() const noexcept { return m_target; }
    T& operator*() const noexcept { return *m_target; }
    explicit operator bool() const noexcept { return m_target != nullptr; }

    template <class U>
    bool operator==(const RCPtr<U>& other) const noexcept
    {
        return m_target == other.get();
    }
    bool operator==(const T* raw) const noexcept { return m_target == raw; }
    bool operator==(std::nullptr_t) const noexcept { return m_target == nullptr; }

private:
    T* m_target = nullptr;
};

template <class T>
using RCPtrConst = RCPtr<const T>;

// A strong pointer to target unless its final release has begun (then null); see
// RCObjectBase::addRefIfAlive for what the caller must arrange.
template <class T>
RCPtr<T> retainIfAlive(T* target) noexcept
{
    if (target == nullptr || !const_cast<std::remove_cv_t<T>*>(target)->addRefIfAlive())
        return {};
    return RCPtr<T>::adopt(target);
}

template <class T, class... Args>
RCPtr<T> makeRC(Args&&... args)
{
    return RCPtr<T>(new T(std::forward<Args>(args)...));
}

// A guarded pointer that also holds a strong reference while its target is alive. The
// reference is counted in the target's guard block, in one atomic step that also reads
// whether the target has ended, so a target deleted directly by its owner leaves the
// pointer null instead of dangling, whichever thread copies or drops it meanwhile.
template <class T>
class RefCountedGuardedPtr
{
public:
    using element_type = T;

    RefCountedGuardedPtr() noexcept = default;
    RefCountedGuardedPtr(std::nullptr_t) noexcept {}

    // Throws EBadGuardedPtr when the watcher count is full; the strong count is then untouched.
    RefCountedGuardedPtr(T* target) : m_ptr(target) { addStrong(); }
    RefCountedGuardedPtr(const GuardedPtr<T>& ptr) : m_ptr(ptr) { addStrong(); }
    RefCountedGuardedPtr(const RefCountedGuardedPtr& other) : m_ptr(other.m_ptr) { addStrong(); }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    RefCountedGuardedPtr(const RefCountedGuardedPtr<U>& other) : m_ptr(other.guarded())
    {
        addStrong();
    }

    RefCountedGuardedPtr(RefCountedGuardedPtr&& other) noexcept : m_ptr(std::move(other.m_ptr)) {}

    template <class U>
        requires std::is_convertible_v<U*, T*>
    RefCountedGuardedPtr(RefCountedGuardedPtr<U>&& other) noexcept : m_ptr(std::move(other.m_ptr))
    {
    }

    // The strong release may delete the target; the watcher released after it then frees
    // the word.
    ~RefCountedGuardedPtr() { dropStrong(); }

    // The new watcher and reference are taken before anything is given up, so a full
    // watcher count leaves this pointer as it was; the old target is released last.
    RefCountedGuardedPtr& operator=(const RefCountedGuardedPtr& other)
    {
        if (get() == other.get())
            return *this;
        RefCountedGuardedPtr(other).swap(*this);
        return *this;
    }

    RefCountedGuardedPtr& operator=(RefCountedGuardedPtr&& other) noexcept
    {
        if (this == &other)
            return *this;
        RefCountedGuardedPtr(std::move(other)).swap(*this);
        return *this;
    }

    void reset() noexcept { RefCountedGuardedPtr().swap(*this); }

    void swap(RefCountedGuardedPtr& other) noexcept { m_ptr.swap(other.m_ptr); }

    bool alive() const noexcept { return m_ptr.alive(); }
    T* get() const noexcept { return m_ptr.get(); }
    const GuardedPtr<T>& guarded() const noexcept { return m_ptr; }

    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    template <class U>
    bool operator==(const RefCountedGuardedPtr<U>& other) const noexcept
    {
        return get() == other.get();
    }
    bool operator==(const T* raw) const noexcept { return get() == raw; }
    bool operator==(std::nullptr_t) const noexcept { return get() == nullptr; }

private:
    template <class U>
    friend class RefCountedGuardedPtr;

    // A guarded target is counted in its block only: the object itself may be under its
    // owner's delete on another thread. An unguarded pointer counts like an RCPtr.
    void addStrong() noexcept
    {
        static_assert(std::is_base_of_v<RefCountedGuardedObject, std::remove_cv_t<T>>,
                      "a counted guarded pointer counts a RefCountedGuardedObject");
        if (guard::isRealWord(m_ptr.m_guard))
            guard::addStrong(m_ptr.m_guard);
        else if (T* const target = m_ptr.get())
            rc::PolicyOf<T>::addRef(const_cast<std::remove_cv_t<T>*>(target));
    }

    void dropStrong() noexcept
    {
        if (!guard::isRealWord(m_ptr.m_guard))
            rc::release(m_ptr.get());
        else if (guard::releaseStrong(m_ptr.m_guard))
            delete static_cast<const RefCountedGuardedObject*>(m_ptr.m_target);
    }

    GuardedPtr<T> m_ptr;
};

} // namespace kelm
