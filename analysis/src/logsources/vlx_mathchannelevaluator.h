// The evaluation state of one maths channel: the installed program and its machine, the
// result caches, and the reads that compute samples directly on a per-thread context or
// through the caches.
#pragma once

#include "core/kelm_rwmutex.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_samplecachestore.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathprogram.h"
#include "logsources/vlx_mathchannel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

namespace vlx {

class MathChannelEvaluator;

// The hold of the evaluator's lock during one read: taken shared, perhaps upgraded, and
// released in the mode it then has, also when an exception passes.
class EvaluatorLock
{
public:
    explicit EvaluatorLock(kelm::RwMutex& mutex) : m_mutex(mutex) { m_mutex.lockShared(); }
    ~EvaluatorLock();
    EvaluatorLock(const EvaluatorLock&) = delete;
    EvaluatorLock& operator=(const EvaluatorLock&) = delete;

    bool exclusive() const noexcept { return m_exclusive; }
    // Gives up the shared hold and waits for the exclusive one: whatever was read under the
    // shared hold must be checked again.
    void upgrade();

private:
    kelm::RwMutex& m_mutex;
    bool m_exclusive = false;
};

// Owned by its channel. Readers hold the lock shared; installing, resetting and filling the
// caches hold it exclusively, and those paths refuse a thread that holds the channel lock.
class MathChannelEvaluator
{
public:
    explicit MathChannelEvaluator(MathChannel& channel);
    ~MathChannelEvaluator();
    MathChannelEvaluator(const MathChannelEvaluator&) = delete;
    MathChannelEvaluator& operator=(const MathChannelEvaluator&) = delete;

    MathChannel& channel() const noexcept { return m_channel; }
    kelm::RwMutex& lock() noexcept { return m_lock; }

    // Nonzero from an invalidation (or a failed read) until the next install: nothing is read.
    bool invalid() const noexcept { return m_invalid.load(std::memory_order_acquire) != 0; }
    void setInvalid() noexcept { m_invalid.store(1, std::memory_order_release); }
    // Moves on with every install and reset: per-thread clones of an older program are stale.
    std::int32_t generation() const noexcept { return m_generation.load(std::memory_order_acquire); }
    // Results always go through the caches (the information asks for it).
    bool cacheAlways() const noexcept { return m_cacheAlways; }

    // Installs a compile result for a revision; true when the channel applied it. An ok
    // status installs the program (and sizes the cache of the channel's rate when results
    // are cached), any other an empty program.
    bool install(std::unique_ptr<MathProgram> program, std::int32_t revision, const MathStatus& status);
    // An empty program, no state, empty caches, no per-thread contexts; one generation on.
    void reset();
    // The same, keeping the program (only its run state is dropped) and the generation.
    void resetState();

    // The channel's readSamples: the lock taken shared for the read and released in
    // whichever mode it ends.
    std::int64_t read(SampleBlock& block, std::int64_t& nextIndex);
    // The reads behind it; the caller holds hold shared on entry.
    std::uint64_t readValuesAndTimes(SampleBlock& request, EvaluatorLock& hold, std::int64_t& nextIndex);
    std::uint64_t readValues(SampleBlock& request, EvaluatorLock& hold, std::int64_t& nextIndex);

    // Under the read lock.
    std::set<kelm::String> referencedNames();
    // Whether the installed program asks to be evaluated again on demand.
    bool needsReevaluation();
    // The time conversions through the program's time base for rates other than fixed: none
    // (false, 0, 0) without a time base, while dirty, or when the base channel is closed.
    bool indexAtTimeByBase(std::int64_t time, std::int64_t& index);
    std::int64_t timeAtIndexByBase(std::int64_t index);
    std::int64_t durationByBase();
    // Whether the program refers to the channel, as its time base or one it reads.
    bool programReads(const LogChannel* channel);
    // The names the program refers to after a failed compile, or none.
    void takeReferencedNames(const MathProgram* program);

    // For tests: what the caches hold.
    const TypedSampleCache& fixedCache() const noexcept { return m_fixedCache; }
    const TimedSampleCache& timedCache() const noexcept { return m_timedCache; }
    // For tests that need a cache in another form than an install makes.
    TypedSampleCache& fixedCacheForTesting() noexcept { return m_fixedCache; }

private:
    std::uint64_t readImpl(SampleBlock& request, EvaluatorLock& hold, std::int64_t& nextIndex, bool withTimes);
    // Upgrades the hold unless it is exclusive already; refuses a thread holding the channel lock.
    void upgrade(EvaluatorLock& hold);
    // Exclusive, behind the lock-order check.
    void lockExclusiveChecked();
    void resetLocked(bool keepProgram);

    MathChannel& m_channel;
    kelm::RwMutex m_lock;
    std::atomic<std::int32_t> m_invalid{0};
    std::unique_ptr<MathProgram> m_program;
    MathVM m_vm;
    std::atomic<std::int32_t> m_generation{0};
    TypedSampleCache m_fixedCache;
    TimedSampleCache m_timedCache;
    std::set<kelm::String> m_referencedNames;
    bool m_cacheAlways = false;
};

} // namespace vlx
