/*
 * Computes a maths channel's samples by running its compiled program over a range of indices, and
 * keeps the results where caching is asked for. A read starts under a shared hold: it runs a
 * per-thread clone when nothing is cached, otherwise it serves what the cache has and upgrades to
 * the exclusive hold to compute the rest. Installing and resetting take the exclusive hold and
 * replace program, machine and caches together. The generation number ties these paths together: a
 * read that gave up its hold to upgrade compares it before touching the program again.
 */
#include "logsources/vlx_mathchannelevaluator.h"

#include "logdata/vlx_logdatacursor.h"
#include "logsources/vlx_mathchanneltls.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <utility>

namespace vlx {

namespace {

// Scratch areas only grow: to twice their room or the request, whichever is more.
template <class Element>
void prepareBuffer(std::vector<Element>& buffer, std::uint64_t count)
{
    // With room for 100, a request for 120 reserves 200 and a request for 500 reserves 500, so
    // slowly growing reads don't reallocate each time.
    if (buffer.capacity() < count)
        buffer.reserve(std::max<std::uint64_t>(2 * buffer.capacity(), count));
    buffer.resize(count);
}

kelm::RCPtr<MathInfo> noInfo()
{
    return {};
}

} // namespace

// The mode is read from the flag, so a hold upgraded halfway through a read is still released
// correctly when an exception unwinds it.
EvaluatorLock::~EvaluatorLock()
{
    if (m_exclusive)
        m_mutex.unlockExclusive();
    else
        m_mutex.unlockShared();
}

void EvaluatorLock::upgrade()
{
    if (!m_exclusive) {
        m_mutex.upgradeToExclusive();
        m_exclusive = true;
    }
}

// The program pointer is filled from the start and replaced only by another program, so the
// methods here use it without a null check.
MathChannelEvaluator::MathChannelEvaluator(MathChannel& channel)
    : m_channel(channel), m_program(std::make_unique<MathProgram>(noInfo()))
{
    // Nothing is read before the first compile installs a program.
    m_invalid.store(1);
    const auto information = channel.info();
    m_cacheAlways = information && information->hasFlag(LogChannelInfo::CacheAlways);
}

// Takes no lock, so no read may be running. The registry is shared and asked for contexts by this
// object's address, so its entries have to go before the address becomes invalid.
MathChannelEvaluator::~MathChannelEvaluator()
{
    MathChannelTlsRegistry::instance().removeEvaluator(this);
    m_referencedNames.clear();
    m_fixedCache.reset();
    m_timedCache.reset();
    m_program.reset();
}

// Refuses before waiting: install calls into the channel while holding this lock, so a thread that
// waited here with the channel lock could deadlock with it. The caller must release the exclusive
// hold itself.
void MathChannelEvaluator::lockExclusiveChecked()
{
    if (m_channel.holdsChannelLock())
        throw kelm::Exception(kelm::translate(L"Lock ordering violation"));
    m_lock.lockExclusive();
}

void MathChannelEvaluator::upgrade(EvaluatorLock& hold)
{
    // A hold that is exclusive already waits for nothing, so the lock-order check is needed only
    // past this point.
    if (hold.exclusive())
        return;
    if (m_channel.holdsChannelLock())
        throw kelm::Exception(kelm::translate(L"Lock ordering violation"));
    hold.upgrade();
}

bool MathChannelEvaluator::install(std::unique_ptr<MathProgram> program, std::int32_t revision, const MathStatus& status)
{
    lockExclusiveChecked();
    // Adopts the lock taken above and releases it on every way out, exceptions included.
    const struct Unlock
    {
        kelm::RwMutex& mutex;
        ~Unlock() { mutex.unlockExclusive(); }
    } unlock{m_lock};

    // Moves on even when the channel turns the result down. A reader waiting in an upgrade then
    // finds another number and gives up its read.
    m_generation.fetch_add(1);
    const auto information = m_channel.info();
    m_cacheAlways = information->hasFlag(LogChannelInfo::CacheAlways);
    const bool applied = m_channel.applyCompileResult(program.get(), revision, status);
    m_referencedNames.clear();
    // Has to come before the program is moved into the member further down.
    if (program)
        program->copyReferencedChannels(m_referencedNames);
    // A result that was not applied leaves the program, the machine, the caches and the invalid
    // flag as they were.
    if (applied) {
        m_fixedCache.reset();
        m_timedCache.reset();
        m_vm = MathVM();
        if (status.ok && program) {
            m_program = std::move(program);
            if (m_cacheAlways || m_program->cacheResults()) {
                const auto installed = m_channel.info();
                // A negative sample count, such as -1, becomes 0 here instead of a huge unsigned
                // size.
                const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(installed->sampleCount, 0));
                if (installed->rateSpec().kind == RateSpec::Fixed)
                    m_fixedCache.create(count);
                else
                    m_timedCache.create(count);
            }
        } else {
            m_program = std::make_unique<MathProgram>(noInfo());
        }
        // Cleared for a failed compile too: reads then meet the empty program instead of being
        // stopped by the flag.
        m_invalid.store(0, std::memory_order_release);
    }
    return applied;
}

// Needs the exclusive hold. The invalid flag is left alone, so a reset by itself neither stops nor
// allows reads.
void MathChannelEvaluator::resetLocked(bool keepProgram)
{
    if (keepProgram) {
        m_program->resetState();
    } else {
        m_generation.fetch_add(1);
        m_program = std::make_unique<MathProgram>(noInfo());
    }
    m_vm = MathVM();
    // The caches keep their size, so that a kept program fills them again.
    const std::uint64_t fixedSize = keepProgram ? m_fixedCache.size() : 0;
    const std::uint64_t timedSize = keepProgram ? m_timedCache.size() : 0;
    m_fixedCache.reset();
    m_timedCache.reset();
    if (fixedSize != 0)
        m_fixedCache.create(fixedSize);
    if (timedSize != 0)
        m_timedCache.create(timedSize);
    // Clones carry run state of their own. When the program is kept the generation stays the same,
    // so a leftover clone would pass the generation check and go on from its old state; removing
    // the contexts makes the next read clone again.
    MathChannelTlsRegistry::instance().removeEvaluator(this);
}

void MathChannelEvaluator::reset()
{
    lockExclusiveChecked();
    const struct Unlock
    {
        kelm::RwMutex& mutex;
        ~Unlock() { mutex.unlockExclusive(); }
    } unlock{m_lock};
    resetLocked(false);
}

void MathChannelEvaluator::resetState()
{
    lockExclusiveChecked();
    const struct Unlock
    {
        kelm::RwMutex& mutex;
        ~Unlock() { mutex.unlockExclusive(); }
    } unlock{m_lock};
    resetLocked(true);
}

// Replaces the whole set; a null program leaves it empty. The installed program and the generation
// are not touched.
void MathChannelEvaluator::takeReferencedNames(const MathProgram* program)
{
    lockExclusiveChecked();
    const struct Unlock
    {
        kelm::RwMutex& mutex;
        ~Unlock() { mutex.unlockExclusive(); }
    } unlock{m_lock};
    m_referencedNames.clear();
    if (program)
        program->copyReferencedChannels(m_referencedNames);
}

// Returns a copy made under the shared hold, so the caller can walk it while an install replaces
// the set.
std::set<kelm::String> MathChannelEvaluator::referencedNames()
{
    const kelm::RwMutexGuard hold(m_lock, false);
    return m_referencedNames;
}

bool MathChannelEvaluator::needsReevaluation()
{
    const kelm::RwMutexGuard hold(m_lock, false);
    return m_program->usesLaps();
}

// The shared hold keeps the program from being replaced while it is asked.
bool MathChannelEvaluator::programReads(const LogChannel* channel)
{
    const kelm::RwMutexGuard hold(m_lock, false);
    return m_program->readsChannel(channel);
}

// The maths channel shares its sample indices with the time base, so the base channel's answer is
// used unchanged.
bool MathChannelEvaluator::indexAtTimeByBase(std::int64_t time, std::int64_t& index)
{
    const kelm::RwMutexGuard hold(m_lock, false);
    const ChannelSampleCursor* const base = m_program->timeBase();
    if (!base || !base->channel() || base->channel()->isClosed() || invalid())
        return false;
    return base->channel()->indexAtTime(time, index);
}

std::int64_t MathChannelEvaluator::timeAtIndexByBase(std::int64_t index)
{
    const kelm::RwMutexGuard hold(m_lock, false);
    const ChannelSampleCursor* const base = m_program->timeBase();
    // The 0 returned here can also be the time of a real sample, so callers can't take it as a
    // sign of failure.
    if (!base || !base->channel() || base->channel()->isClosed() || invalid())
        return 0;
    return base->timeAt(index);
}

std::int64_t MathChannelEvaluator::durationByBase()
{
    const kelm::RwMutexGuard hold(m_lock, false);
    const ChannelSampleCursor* const base = m_program->timeBase();
    if (!base || !base->channel() || base->channel()->isClosed() || invalid())
        return 0;
    return base->channel()->duration();
}

// --- Reading ---------------------------------------------------------------------------------

std::int64_t MathChannelEvaluator::read(SampleBlock& block, std::int64_t& nextIndex)
{
    // Set first, so that a read delivering nothing leaves the caller at the index it asked for.
    nextIndex = block.startIndex;
    EvaluatorLock hold(m_lock);
    const std::uint64_t delivered =
        block.timesInUse() ? readValuesAndTimes(block, hold, nextIndex) : readValues(block, hold, nextIndex);
    return static_cast<std::int64_t>(delivered);
}

std::uint64_t MathChannelEvaluator::readValuesAndTimes(SampleBlock& request, EvaluatorLock& hold,
                                                       std::int64_t& nextIndex)
{
    return readImpl(request, hold, nextIndex, true);
}

std::uint64_t MathChannelEvaluator::readValues(SampleBlock& request, EvaluatorLock& hold, std::int64_t& nextIndex)
{
    return readImpl(request, hold, nextIndex, false);
}

// Returns the number of samples delivered and moves nextIndex past them. There are four ways
// through: a program without a time base, direct computation on a clone, the fixed-rate cache and
// the timed cache. A read that loses its program or fails returns 0, even if some batches were
// already written to the request.
std::uint64_t MathChannelEvaluator::readImpl(SampleBlock& request, EvaluatorLock& hold, std::int64_t& nextIndex,
                                             bool withTimes)
{
    // The smallest room decides: with 100 elements asked for, 80 values and 60 times, a read with
    // times delivers at most 60 and one without at most 80.
    std::uint64_t capacity = std::min<std::uint64_t>(request.elementCount, request.values.size());
    if (withTimes)
        capacity = std::min<std::uint64_t>(capacity, request.times.size());
    if (invalid() || m_channel.isClosed())
        return 0;
    const std::int32_t g0 = generation();
    // Valid only while a hold is kept. An upgrade gives the shared hold up for a moment, and an
    // install or reset may then destroy this program, so the generation is compared before the
    // pointer is used again.
    MathProgram* const prog = m_program.get();
    kelm::RCPtr<MathChannelTlsData> ctx;
    try {
        Sample* const values = request.values.data();
        std::int64_t* const times = withTimes ? request.times.data() : nullptr;

        // A program that reads no channel has one sample, at index 0 and time 0.
        ChannelSampleCursor* const tb = prog->timeBase();
        if (!tb) {
            if (request.startIndex != 0 || capacity == 0 || m_channel.info()->sampleCount < 1)
                return 0;
            if (m_fixedCache.isFileBacked())
                throw kelm::Exception(
                    kelm::translate(L"Internal error: Streamed buffers should not be used for constant channels"));
            // Tried once under the shared hold and once more after the upgrade, so that the sample
            // is normally computed by one reader only.
            const auto takeKept = [&] {
                const auto kept = m_fixedCache.elementAt(0);
                if (kept) {
                    values[0] = *kept;
                    if (times)
                        times[0] = 0;
                    nextIndex = 1;
                }
                return kept.has_value();
            };
            if (takeKept())
                return 1;
            upgrade(hold);
            // Another reader may have computed the sample while this one waited.
            if (generation() != g0)
                return 0;
            if (takeKept())
                return 1;
            Sample sample;
            m_vm.runSamples(*prog, {&sample, 1});
            values[0] = sample;
            if (times)
                times[0] = 0;
            // Install sizes a cache only when results are to be cached; a constant is kept in any
            // case, so its single slot may have to be made here.
            if (m_fixedCache.size() == 0)
                m_fixedCache.create(1);
            m_fixedCache.write(0, sample);
            // Later reads take the kept sample, so the run state is no longer needed.
            prog->resetState();
            nextIndex = 1;
            return 1;
        }

        if (!tb->channel() || tb->channel()->isClosed())
            return 0;
        const std::int64_t total = m_channel.info()->sampleCount;
        std::int64_t index = request.startIndex;
        // Clips the read at the channel's end: with 1000 samples, a start of 990 and room for 64,
        // n is 10. A start outside the channel gives 0, and the loops below don't run.
        const std::uint64_t n = (index < 0 || index >= total)
                                    ? 0
                                    : std::min<std::uint64_t>(capacity, static_cast<std::uint64_t>(total - index));
        const bool cached = prog->cacheResults() || m_cacheAlways;
        const std::size_t batch = MathVM::batchSizeFor(*prog);
        std::uint64_t done = 0;

        if (!cached) {
            // Each thread runs its own clone on its own machine under the shared hold.
            ctx = MathChannelTlsRegistry::instance().acquire(this);
            // A context left from generation 4 is blanked when the read runs in generation 5, and
            // the next step clones the current program. A clone of the same generation is reused.
            if (ctx->program && ctx->generation != g0)
                ctx->makeBlank();
            if (!ctx->program) {
                ctx->program = prog->clone();
                ctx->generation = g0;
            }
            MathProgram& clone = *ctx->program;
            while (done < n) {
                // Checked before each batch because invalidating sets an atomic flag without
                // taking the evaluator's lock, so it can happen in the middle of this read.
                if (invalid() || m_channel.isClosed())
                    return 0;
                // A failed seek ends the read early but keeps the batches already done.
                if (!clone.seekTimeBase(index))
                    break;
                // With a batch size of 256 and 600 samples to deliver, the passes run 256, 256 and
                // 88.
                const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(batch, n - done));
                ctx->vm.runSamples(clone, {values + done, k});
                if (times)
                    for (std::size_t i = 0; i < k; ++i)
                        times[done + i] = clone.timeAt(index + static_cast<std::int64_t>(i));
                index += static_cast<std::int64_t>(k);
                done += k;
            }
        } else if (m_channel.info()->rateSpec().kind == RateSpec::Fixed) {
            ctx = MathChannelTlsRegistry::instance().acquire(this);
            // Collects the read's whole span, cached and computed parts alike, so that a single
            // write can store it afterwards. That is why w advances in step with done.
            prepareBuffer(ctx->fixedBuffer, n);
            Sample* const buffer = ctx->fixedBuffer.data();
            std::uint64_t w = 0;
            // Fixed-rate times follow from the index alone: at an interval of 10,000,000 ns, index
            // 250 lies at 2,500,000,000 ns. They are therefore not stored in the cache.
            const std::int64_t interval = times ? tb->rate().toNanoseconds() : 0;
            const std::int64_t start = index;
            bool computed = false;
            while (done < n) {
                // A result of 0 means that the cache has nothing at this index, and only then is
                // the program run.
                const std::uint64_t r =
                    m_fixedCache.read(static_cast<std::uint64_t>(index), buffer + w, n - done);
                if (r > 0) {
                    std::copy_n(buffer + w, r, values + done);
                    if (times)
                        for (std::uint64_t i = 0; i < r; ++i)
                            times[done + i] = interval * (index + static_cast<std::int64_t>(i));
                    w += r;
                    index += static_cast<std::int64_t>(r);
                    done += r;
                    continue;
                }
                // Noted before the upgrade, which makes the hold exclusive. The first miss
                // therefore goes round to the cache again, while later misses, with the lock held
                // throughout, compute at once.
                const bool waited = !hold.exclusive();
                upgrade(hold);
                if (generation() != g0 || invalid() || m_channel.isClosed())
                    return 0;
                // Another reader may have filled the cache here while this one waited.
                if (waited)
                    continue;
                if (!prog->seekTimeBase(index))
                    break;
                const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(batch, n - done));
                // The installed program and the shared machine are changed by running, which is
                // why this path needs the exclusive hold and the uncached one uses clones.
                m_vm.runSamples(*prog, {values + done, k});
                std::copy_n(values + done, k, buffer + w);
                w += k;
                if (times)
                    for (std::size_t i = 0; i < k; ++i)
                        times[done + i] = interval * (index + static_cast<std::int64_t>(i));
                index += static_cast<std::int64_t>(k);
                done += k;
                computed = true;
            }
            // Computing implies the exclusive hold that writing needs. The write starts at the
            // read's first index, so samples that came from the cache are written back with the
            // new ones.
            if (computed)
                m_fixedCache.write(static_cast<std::uint64_t>(start), buffer, done);
            // Once the cache holds every sample from index 0 on, the program needn't run again for
            // this channel, and its run state can go.
            if (hold.exclusive() && total > 0 && m_fixedCache.available(0) == static_cast<std::uint64_t>(total))
                prog->resetState();
        } else {
            ctx = MathChannelTlsRegistry::instance().acquire(this);
            prepareBuffer(ctx->timedBuffer, n);
            TimedSample* const buffer = ctx->timedBuffer.data();
            while (done < n) {
                // The scratch area is filled from its beginning on each pass, as computed records
                // go straight to the cache and nothing is collected for later.
                const std::uint64_t r = m_timedCache.read(static_cast<std::uint64_t>(index), buffer, n - done);
                if (r > 0) {
                    for (std::uint64_t i = 0; i < r; ++i) {
                        values[done + i] = buffer[i].sample;
                        if (times)
                            times[done + i] = buffer[i].time;
                    }
                    index += static_cast<std::int64_t>(r);
                    done += r;
                    continue;
                }
                const bool waited = !hold.exclusive();
                upgrade(hold);
                if (generation() != g0 || invalid() || m_channel.isClosed())
                    return 0;
                // Another reader may have filled the cache here while this one waited.
                if (waited)
                    continue;
                if (!prog->seekTimeBase(index))
                    break;
                const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(batch, n - done));
                m_vm.runSamples(*prog, {values + done, k});
                for (std::size_t i = 0; i < k; ++i) {
                    TimedSample record;
                    record.sample = values[done + i];
                    // Without a fixed interval the time can't be worked out from the index, so it
                    // is taken from the program and cached beside the sample.
                    record.time = prog->timeAt(index + static_cast<std::int64_t>(i));
                    if (times)
                        times[done + i] = record.time;
                    m_timedCache.write(static_cast<std::uint64_t>(index) + i, record);
                }
                index += static_cast<std::int64_t>(k);
                done += k;
            }
            if (hold.exclusive() && total > 0 && m_timedCache.available(0) == static_cast<std::uint64_t>(total))
                prog->resetState();
        }
        // Reached only by a read that ran its course: a start of 100 with 64 samples delivered
        // gives 164.
        nextIndex = index;
        return done;
    } catch (const kelm::Exception& error) {
        m_channel.recordEvaluationError(error.message(), error.detail());
        // The clone may have stopped in the middle of a batch, so its state is not carried into
        // the next read.
        if (ctx)
            ctx->makeBlank();
        // A thread holding the channel lock may not upgrade: it only stops the reads.
        if (!hold.exclusive() && m_channel.holdsChannelLock()) {
            // Calling upgrade here would throw out of this handler. The program's state and the
            // caches stay until a later install or reset.
            m_invalid.store(1, std::memory_order_release);
            return 0;
        }
        upgrade(hold);
        // A program installed meanwhile is not this failure's.
        if (generation() == g0) {
            // Results cached before the failure are dropped with the run state, and the flag keeps
            // later reads from running the failing program again until an install clears it.
            m_program->resetState();
            m_fixedCache.reset();
            m_timedCache.reset();
            m_invalid.store(1, std::memory_order_release);
        }
        return 0;
    }
}

} // namespace vlx
