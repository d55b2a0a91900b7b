/*
 * Keeps a two-level map, from system thread id to evaluator to context, behind one lock. A direct
 * read calls acquire() and then works on the returned context without holding the lock, because
 * the context is filed under that thread alone. Resetting or destroying an evaluator goes through
 * removeEvaluator(), which has to walk the maps of all threads.
 */
#include "logsources/vlx_mathchanneltls.h"

#include "core/kelm_rwmutex.h"

namespace vlx {

void MathChannelTlsData::makeBlank()
{
    program.reset();
    vm = MathVM();
    generation = 0;
    fixedBuffer.clear();
    timedBuffer.clear();
}

MathChannelTlsRegistry& MathChannelTlsRegistry::instance()
{
    static MathChannelTlsRegistry registry;
    return registry;
}

namespace {

// Made at start-up, so that it outlives every evaluator made later.
[[maybe_unused]] const MathChannelTlsRegistry& startupRegistry = MathChannelTlsRegistry::instance();

} // namespace

kelm::RCPtr<MathChannelTlsData> MathChannelTlsRegistry::acquire(const MathChannelEvaluator* evaluator)
{
    const std::lock_guard hold(m_lock);
    const std::uint32_t thread = kelm::CurrentSystemThreadId();
    const auto [entry, inserted] = m_threads.try_emplace(thread);
    // try_emplace leaves a null pointer for a new thread, so the map is built in a second step. If
    // that allocation throws, the fresh entry is taken out again.
    if (!entry->second) {
        try {
            entry->second = std::make_unique<Contexts>();
        } catch (...) {
            if (inserted)
                m_threads.erase(entry);
            throw;
        }
    }
    // operator[] enters a null pointer for a new evaluator. Should makeRC throw, the null stays
    // and the next acquire() fills it.
    kelm::RCPtr<MathChannelTlsData>& context = (*entry->second)[evaluator];
    if (!context)
        context = kelm::makeRC<MathChannelTlsData>();
    return context;
}

void MathChannelTlsRegistry::removeEvaluator(const MathChannelEvaluator* evaluator)
{
    // Contexts end outside the lock: a program's end may release channels and sources.
    std::vector<kelm::RCPtr<MathChannelTlsData>> removed;
    {
        const std::lock_guard hold(m_lock);
        for (auto& [thread, contexts] : m_threads) {
            if (!contexts)
                continue;
            if (const auto found = contexts->find(evaluator); found != contexts->end()) {
                removed.push_back(std::move(found->second));
                contexts->erase(found);
            }
        }
    }
}

std::size_t MathChannelTlsRegistry::contextCount(const MathChannelEvaluator* evaluator) const
{
    const std::lock_guard hold(m_lock);
    std::size_t count = 0;
    for (const auto& [thread, contexts] : m_threads)
        if (contexts && contexts->count(evaluator) != 0)
            ++count;
    return count;
}

} // namespace vlx
