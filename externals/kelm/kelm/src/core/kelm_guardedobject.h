// Objects that others watch without owning them. A watched object shares one small heap
// word with every guarded pointer to it: bit 31 says the object is alive, bits 0-30 count
// the pointers. The word outlives the object until the last pointer lets go, so a pointer
// to a destroyed object reads null instead of dangling. Words and counts change only by
// atomic instructions; pointers may be copied and dropped on any thread, but are
// dereferenced only on the thread that destroys their target. The word heads a block that
// also holds the strong count of a counted guarded object (kelm_rcobject.h), so that count
// outlives the object too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace kelm {

template <class T>
class RefCountedGuardedPtr;

// Raised only when a guard word already counts 0x7FFFFFFF watchers. Not a kelm::Exception:
// it logs nothing.
class EBadGuardedPtr : public std::exception
{
public:
    const char* what() const noexcept override;
};

using GuardWord = std::atomic<std::uint32_t>;

namespace guard {

constexpr std::uint32_t AliveBit = 0x80000000u;
constexpr std::uint32_t WatcherMask = 0x7FFFFFFFu;

// The guard of an unguarded pointer: every bit set, which no allocated word can have. It
// counts as alive and is never counted or freed.
inline GuardWord* unguarded() noexcept
{
    return reinterpret_cast<GuardWord*>(~std::uintptr_t{0});
}

inline bool isRealWord(const GuardWord* word) noexcept
{
    return word != nullptr && word != unguarded();
}

// What a real word points into. The word comes first, so a word's address is its block's.
struct Block
{
    GuardWord word{AliveBit};
    std::atomic<std::uint32_t> strong{0};   // used by RefCountedGuardedObject only
};
static_assert(std::is_standard_layout_v<Block>, "a word's address must be its block's");

inline std::atomic<std::uint32_t>& strongCountOf(GuardWord* word) noexcept
{
    return reinterpret_cast<Block*>(word)->strong;
}

[[noreturn]] void throwBadGuardedPtr();
void freeWord(GuardWord* word) noexcept;

// Saturation is tested inside the compare-and-swap: a separate test and increment would
// let two threads at 0x7FFFFFFE carry into the alive bit and revive a dead object.
inline void addWatcher(GuardWord* word)
{
    if (!isRealWord(word))
        return;
    std::uint32_t value = word->load(std::memory_order_relaxed);
    do {
        if ((value & WatcherMask) == WatcherMask)
            throwBadGuardedPtr();
    } while (!word->compare_exchange_weak(value, value + 1, std::memory_order_relaxed));
}

// The last watcher of a dead object (word value 1) frees the word.
inline void releaseWatcher(GuardWord* word) noexcept
{
    if (!isRealWord(word))
        return;
    if (word->fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeWord(word);
}

inline bool isAlive(const GuardWord* word) noexcept
{
    if (word == unguarded())
        return true;
    return word != nullptr && (word->load(std::memory_order_acquire) & AliveBit) != 0;
}

} // namespace guard

class GuardedObject
{
public:
    // Created on first use; two threads asking at once get the same word.
    GuardWord* guardWord() const
    {
        if (GuardWord* word = m_guard.load(std::memory_order_acquire))
            return word;
        return installWord();
    }

    // Marks the word dead; watchers read null from here on. Until this runs (throughout
    // the destructor bodies of derived classes) guarded pointers still return the object.
    virtual ~GuardedObject() = 0;

protected:
    GuardedObject() noexcept = default;
    // A copy is a new object that nobody watches yet; assignment keeps each side's word.
    GuardedObject(const GuardedObject&) noexcept {}
    GuardedObject& operator=(const GuardedObject&) noexcept { return *this; }

private:
    GuardWord* installWord() const;

    mutable std::atomic<GuardWord*> m_guard{nullptr};

    friend struct GuardWordTestHook;
};

// For tests only: the raw word of an object, read or forced without taking a watcher, and
// the number of words allocated and not yet freed in the process.
struct GuardWordTestHook
{
    static bool hasWord(const GuardedObject& object) noexcept;
    static std::uint32_t value(const GuardedObject& object) noexcept;   // 0 without a word
    static void setValue(const GuardedObject& object, std::uint32_t value);   // creates the word
    static std::int64_t liveWords() noexcept;
};

// A non-owning pointer that reads null once its target's GuardedObject part is destroyed.
// It keeps the full T* (not the GuardedObject part) and is empty, guarded, or unguarded
// (always valid, never counted: receivers that are no GuardedObject, or no receiver).
template <class T>
class GuardedPtr
{
public:
    using element_type = T;

    GuardedPtr() noexcept = default;
    GuardedPtr(std::nullptr_t) noexcept {}

    // Throws EBadGuardedPtr when the target's watcher count is full; nothing changes then.
    GuardedPtr(T* target) : m_guard(wordOf(target)), m_target(target)
    {
        guard::addWatcher(m_guard);
    }

    GuardedPtr(const GuardedPtr& other) : m_guard(other.m_guard), m_target(other.m_target)
    {
        guard::addWatcher(m_guard);
    }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    GuardedPtr(const GuardedPtr<U>& other) : m_guard(other.m_guard), m_target(other.m_target)
    {
        guard::addWatcher(m_guard);
    }

    GuardedPtr(GuardedPtr&& other) noexcept
        : m_guard(std::exchange(other.m_guard, nullptr)), m_target(std::exchange(other.m_target, nullptr))
    {
    }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    GuardedPtr(GuardedPtr<U>&& other) noexcept
        : m_guard(std::exchange(other.m_guard, nullptr)), m_target(std::exchange(other.m_target, nullptr))
    {
    }

    ~GuardedPtr() { guard::releaseWatcher(m_guard); }

    // Any object or null, guarded object or not.
    static GuardedPtr unguarded(T* target) noexcept
    {
        GuardedPtr result;
        result.m_guard = guard::unguarded();
        result.m_target = target;
        return result;
    }

    // Compared with get(), not with the stored pointer: a new object at a dead target's
    // address is a different target.
    GuardedPtr& operator=(T* target)
    {
        if (target == get())
            return *this;
        GuardWord* const word = wordOf(target);
        guard::addWatcher(word);
        guard::releaseWatcher(m_guard);
        m_guard = word;
        m_target = target;
        return *this;
    }

    GuardedPtr& operator=(const GuardedPtr& other)
    {
        guard::addWatcher(other.m_guard);
        guard::releaseWatcher(m_guard);
        m_guard = other.m_guard;
        m_target = other.m_target;
        return *this;
    }

    GuardedPtr& operator=(GuardedPtr&& other) noexcept
    {
        if (this == &other)
            return *this;
        GuardWord* const old = std::exchange(m_guard, std::exchange(other.m_guard, nullptr));
        m_target = std::exchange(other.m_target, nullptr);
        guard::releaseWatcher(old);
        return *this;
    }

    void reset() noexcept
    {
        guard::releaseWatcher(std::exchange(m_guard, nullptr));
        m_target = nullptr;
    }

    void swap(GuardedPtr& other) noexcept
    {
        std::swap(m_guard, other.m_guard);
        std::swap(m_target, other.m_target);
    }

    // True for an unguarded pointer even when its target is null.
    bool alive() const noexcept { return guard::isAlive(m_guard); }
    T* get() const noexcept { return alive() ? m_target : nullptr; }
    bool isUnguarded() const noexcept { return m_guard == guard::unguarded(); }

    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    template <class U>
    bool operator==(const GuardedPtr<U>& other) const noexcept
    {
        return get() == other.get();
    }
    bool operator==(const T* raw) const noexcept { return get() == raw; }
    bool operator==(std::nullptr_t) const noexcept { return get() == nullptr; }

private:
    template <class U>
    friend class GuardedPtr;
    // Counts through the word it shares with this pointer.
    template <class U>
    friend class RefCountedGuardedPtr;

    static GuardWord* wordOf(T* target)
    {
        static_assert(std::is_base_of_v<GuardedObject, std::remove_cv_t<T>>,
                      "a guarded pointer watches a GuardedObject; use unguarded() for other objects");
        if (target == nullptr)
            return nullptr;
        return static_cast<const GuardedObject*>(target)->guardWord();
    }

    GuardWord* m_guard = nullptr;
    T* m_target = nullptr;
};

} // namespace kelm
