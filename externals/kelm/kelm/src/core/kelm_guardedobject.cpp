#include "core/kelm_guardedobject.h"

namespace kelm {

namespace {

// Words allocated and not yet freed; read by tests to see that every word is freed once.
std::atomic<std::int64_t> g_liveWords{0};

} // namespace

const char* EBadGuardedPtr::what() const noexcept
{
    return "EBadGuardedPtr";
}

namespace guard {

void throwBadGuardedPtr()
{
    throw EBadGuardedPtr();
}

void freeWord(GuardWord* word) noexcept
{
    g_liveWords.fetch_sub(1, std::memory_order_relaxed);
    delete reinterpret_cast<Block*>(word);
}

} // namespace guard

GuardWord* GuardedObject::installWord() const
{
    GuardWord* const fresh = &(new guard::Block)->word;
    g_liveWords.fetch_add(1, std::memory_order_relaxed);
    GuardWord* expected = nullptr;
    if (m_guard.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        return fresh;
    // Another thread installed its word first.
    guard::freeWord(fresh);
    return expected;
}

GuardedObject::~GuardedObject()
{
    GuardWord* const word = m_guard.load(std::memory_order_acquire);
    if (word == nullptr)
        return;
    std::uint32_t value = word->load(std::memory_order_relaxed);
    while (!word->compare_exchange_weak(value, value & ~guard::AliveBit, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
    }
    if ((value & guard::WatcherMask) == 0)
        guard::freeWord(word);
}

bool GuardWordTestHook::hasWord(const GuardedObject& object) noexcept
{
    return object.m_guard.load(std::memory_order_acquire) != nullptr;
}

std::uint32_t GuardWordTestHook::value(const GuardedObject& object) noexcept
{
    const GuardWord* const word = object.m_guard.load(std::memory_order_acquire);
    return word == nullptr ? 0 : word->load(std::memory_order_acquire);
}

void GuardWordTestHook::setValue(const GuardedObject& object, std::uint32_t value)
{
    object.guardWord()->store(value, std::memory_order_release);
}

std::int64_t GuardWordTestHook::liveWords() noexcept
{
    return g_liveWords.load(std::memory_order_acquire);
}

} // namespace kelm
