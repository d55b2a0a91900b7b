// History functions re-evaluate the instructions of their call's arguments at other samples:
// seek there, evaluate under a variables guard, convert while still positioned there (channel
// references are read at the evaluated samples), and finally seek back to the batch. What they
// learn stays in the call's state, so consecutive batches cost one remembered sample and a jump
// back into an integral at most one checkpoint period of catch-up. The integrals run over a
// batch as running totals, looking at their checkpoints only where one falls.
#include "maths/machine/vlx_mathhistory.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <span>

namespace vlx {

namespace {

constexpr double NanosecondsPerSecond = 1e9;
// Catch-up evaluates the argument up to this many samples at a time; the machine evaluates a
// program with variables a sample at a time, and the stretches take what it gives.
constexpr std::size_t CatchUpChunk = MathVM::SubBatchSize;
constexpr std::size_t Batch = MathVM::MaxBatchSize;
constexpr std::int64_t DefaultWindow = 2;

double secondsOf(std::int64_t nanoseconds) noexcept
{
    return static_cast<double>(nanoseconds) / NanosecondsPerSecond;
}

double realOf(std::uint64_t bits) noexcept
{
    return std::bit_cast<double>(bits);
}

std::uint64_t bitsOf(double value) noexcept
{
    return std::bit_cast<std::uint64_t>(value);
}

// Leaves the time base at the batch's first sample when the handler ends normally; an
// exception ends the run, which positions the time base afresh.
class BatchReturn
{
public:
    explicit BatchReturn(MathVM& machine)
        : m_machine(machine), m_index(machine.currentIndex()), m_exceptions(std::uncaught_exceptions())
    {
    }
    // Throws only what a seek of the time base throws, and never while unwinding.
    ~BatchReturn() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_exceptions)
            m_machine.seek(m_index);
    }
    BatchReturn(const BatchReturn&) = delete;
    BatchReturn& operator=(const BatchReturn&) = delete;

private:
    MathVM& m_machine;
    std::int64_t m_index;
    int m_exceptions;
};

// What a history handler needs of its call.
struct Call
{
    MathProgram& program;
    MathCallState& state;
    MathArgumentRange range;
    std::size_t arguments;
};

// None when the machine runs no program (a handler of these functions is never folded) or has
// no position in its time base: without data nothing can be computed.
std::optional<Call> callOf(MathVM& machine)
{
    MathProgram* program = machine.program();
    if (!program || machine.currentIndex() < 0)
        return std::nullopt;
    const MathInstruction& instruction = machine.instruction();
    const std::int32_t count = instruction.argumentCount();
    MathCallState& state = program->callState(&instruction);
    if (!state.rangeKnown) {
        state.range = program->argumentRange(&instruction);
        state.rangeKnown = true;
    }
    return Call{*program, state, state.range, static_cast<std::size_t>(std::max(count, 0))};
}

void sizeArgumentCache(Call& call)
{
    if (!call.state.argumentCache.isCreated())
        call.state.argumentCache.create(call.program.timeBaseSampleCount());
}

// What an evaluation of the arguments at other samples gives: the first argument as reals or
// as numbers of their own kinds, and the second as truths when asked.
struct Evaluated
{
    std::size_t count = 0;
    std::array<double, CatchUpChunk> reals{};
    std::array<MathValue, CatchUpChunk> numbers{};
    std::array<bool, CatchUpChunk> truths{};
};

enum class Want { Reals, Numbers };

// Evaluates the arguments from sample index for count samples (at most CatchUpChunk) and copies
// out the first and, when asked, the second; everything the evaluation left is popped. The
// machine stays at index. False when a handler could not compute.
bool evaluateArguments(MathVM& machine, const MathArgumentRange& range, std::size_t arguments, std::int64_t index,
                       std::size_t count, Want want, Evaluated& out, bool second = false)
{
    const std::size_t depth = machine.stackDepth();
    const MathVM::VariablesGuard guard(machine);
    machine.seek(index);
    if (!machine.evaluate(range, std::min(count, CatchUpChunk))) {
        machine.pop(machine.stackDepth() - depth);
        return false;
    }
    const std::size_t depthOfFirst = std::max<std::size_t>(arguments, 1) - 1;
    // Only what the evaluation left counts, never the caller's own blocks beneath.
    if (machine.stackDepth() - depth <= depthOfFirst) {
        machine.pop(machine.stackDepth() - depth);
        return false;
    }
    MathBlock& firstBlock = machine.block(depthOfFirst);
    if (want == Want::Reals)
        machine.castF64(firstBlock);
    else
        machine.resolveNumbers(firstBlock);
    out.count = std::min(firstBlock.size(), CatchUpChunk);
    for (std::size_t i = 0; i < out.count; ++i) {
        if (want == Want::Reals)
            out.reals[i] = firstBlock.realAt(i);
        else
            out.numbers[i] = firstBlock.valueAt(i);
    }
    if (second && depthOfFirst > 0) {
        MathBlock& secondBlock = machine.block(depthOfFirst - 1);
        machine.castBool(secondBlock);
        for (std::size_t i = 0; i < out.count && i < secondBlock.size(); ++i)
            out.truths[i] = secondBlock.payloadAt(i) != 0;
    }
    machine.pop(machine.stackDepth() - depth);
    return true;
}

// The time of sample j as value slot k sees it: mapped into the slot's layer when the program
// has layers (by putting the batch where slot k falls on j).
std::int64_t sampleTimeForSlot(MathVM& machine, std::size_t k, std::int64_t j)
{
    ChannelSampleCursor* timeBase = machine.timeBase();
    if (!timeBase)
        return 0;
    MathProgram* program = machine.program();
    if (!program || !program->usesLayers())
        return timeBase->timeAt(j);
    const std::int64_t here = machine.currentIndex();
    machine.seek(j - static_cast<std::int64_t>(k));
    const std::int64_t time = machine.timeOfValue(k);
    machine.seek(here);
    return time;
}

// The history reader: the first argument at a sample, remembered in the argument cache.
std::optional<double> valueAt(MathVM& machine, Call& call, std::int64_t index)
{
    sizeArgumentCache(call);
    if (const std::optional<Sample> entry = call.state.argumentCache.sampleAt(index))
        return entry->toDouble();
    Evaluated first;
    if (!evaluateArguments(machine, call.range, call.arguments, index, 1, Want::Reals, first) || first.count == 0)
        return std::nullopt;
    const double value = first.reals[0];
    call.state.argumentCache.store(index, Sample::real(value));
    return value;
}

// ---- integrals ----

enum class Term { Trapezoid, Rectangle, Sum };
enum class Reset { Never, Argument, LapStart };

// The integral as it advances over the samples in order.
struct Running
{
    double total = 0.0;
    std::int64_t time = 0;
    double value = 0.0;

    void step(Term term, std::int64_t t, double v)
    {
        if (!(t > time))
            throw MathVMException(L"Integration time ordering error.");
        const double seconds = secondsOf(t - time);
        switch (term) {
        case Term::Trapezoid:
            total += seconds * (v + value) * 0.5;
            break;
        case Term::Rectangle:
            total += seconds * v;
            break;
        case Term::Sum:
            total += v;
            break;
        }
        time = t;
        value = v;
    }
    void restart(std::int64_t t, double v)
    {
        total = 0.0;
        time = t;
        value = v;
    }
};

// The checkpoints a run of totals passes: every Period-th sample of the time base. Those the
// run meets are read from the cache at once, as far as they are stored one after another; any
// beyond that run are asked for one by one.
class Checkpoints
{
public:
    // A run over slots from to to - 1, slot 0 being sample first.
    Checkpoints(SampleCacheMasked& cache, std::int64_t first, std::size_t from, std::size_t to)
        : m_cache(cache), m_first(first)
    {
        const std::int64_t start = first + static_cast<std::int64_t>(from);
        m_start = (start + SampleCacheMasked::Mask) & ~SampleCacheMasked::Mask;
        const std::int64_t end = first + static_cast<std::int64_t>(to);
        if (to > from && m_start < end) {
            const auto met = static_cast<std::size_t>((end - 1 - m_start) / SampleCacheMasked::Period + 1);
            m_known = cache.read(m_start, m_stored.data(), std::min(met, m_stored.size()));
        }
    }

    // Slots from slot k to the next checkpoint; 0 when k is one.
    std::size_t before(std::size_t k) const noexcept
    {
        const std::int64_t offset = sample(k) & SampleCacheMasked::Mask;
        return offset == 0 ? 0 : static_cast<std::size_t>(SampleCacheMasked::Period - offset);
    }
    std::int64_t sample(std::size_t k) const noexcept { return m_first + static_cast<std::int64_t>(k); }
    // The total stored at the checkpoint of slot k, if any.
    std::optional<double> read(std::size_t k) const
    {
        const auto at = static_cast<std::size_t>((sample(k) - m_start) >> SampleCacheMasked::Shift);
        if (at < m_known)
            return m_stored[at];
        return m_cache.read(sample(k));
    }
    void write(std::size_t k, double total) const { m_cache.write(sample(k), total); }

private:
    SampleCacheMasked& m_cache;
    std::int64_t m_first = 0;
    // The first checkpoint at or after the run's first slot, and the totals stored from it on.
    std::int64_t m_start = 0;
    std::array<double, Batch / SampleCacheMasked::Period + 1> m_stored;
    std::size_t m_known = 0;
};

// A stored checkpoint that differs from the total run to; out of line, so that the total
// waits on the stored one only where they differ (the compiler cannot turn a call into a
// select).
[[gnu::noinline]] double storedTotal(double stored) noexcept
{
    return stored;
}

// Runs the total on over slots from to to - 1, none of them a reset, as Running::step does
// sample by sample. At a checkpoint the total stored there is the total (and the run goes on
// from it); where none is stored yet, the total run to is stored. advance(k, stored) takes
// slot k on; at a stored checkpoint it may leave the total as it was or step it.
// The totals go to a block's lanes, or as logged samples straight to the owner of the run.
inline void storeTotal(double* totals, std::size_t k, double total) noexcept
{
    totals[k] = total;
}

inline void storeTotal(Sample* totals, std::size_t k, double total) noexcept
{
    totals[k] = Sample::real(total);
}

template <class Totals, class Advance>
void runThroughCheckpoints(double& total, Totals* totals, std::size_t from, std::size_t to,
                           const Checkpoints& checkpoints, Advance advance)
{
    std::size_t k = from;
    while (k < to) {
        const std::size_t stop = std::min(to, k + checkpoints.before(k));
        for (; k < stop; ++k) {
            advance(k, false);
            storeTotal(totals, k, total);
        }
        if (k == to)
            break;
        if (const std::optional<double> stored = checkpoints.read(k)) {
            advance(k, true);
            if (std::bit_cast<std::uint64_t>(total) != std::bit_cast<std::uint64_t>(*stored)) [[unlikely]]
                total = storedTotal(*stored);
        } else {
            advance(k, false);
            checkpoints.write(k, total);
        }
        storeTotal(totals, k, total);
        ++k;
    }
}

template <Term term>
double stepped(double total, double seconds, double v, double value) noexcept
{
    if constexpr (term == Term::Trapezoid)
        return total + seconds * (v + value) * 0.5;
    else if constexpr (term == Term::Rectangle)
        return total + seconds * v;
    else
        return total + v;
}

// Samples at their times: the seconds between samples are worked out once for samples at one
// interval. A sample whose stored checkpoint is taken moves the time and value on only.
template <Term term>
Running runTotals(Running running, const double* values, const std::int64_t* times, double* totals, std::size_t from,
                  std::size_t to, const Checkpoints& checkpoints)
{
    // In registers: the totals written may be any double.
    double total = running.total;
    std::int64_t time = running.time;
    double value = running.value;
    std::int64_t step = -1;
    double seconds = 0.0;
    runThroughCheckpoints(total, totals, from, to, checkpoints, [&](std::size_t k, bool stored) {
        const std::int64_t t = times[k];
        const double v = values[k];
        if (!stored) {
            if (!(t > time))
                throw MathVMException(L"Integration time ordering error.");
            if (t - time != step) {
                step = t - time;
                seconds = secondsOf(step);
            }
            total = stepped<term>(total, seconds, v, value);
        }
        time = t;
        value = v;
    });
    return {total, time, value};
}

// The same over samples one interval apart, whose times need not be read: every step is that
// interval, and the times rise. The time of the result is left as it was. valueAt(k) gives the
// value of slot k.
template <Term term, class ValueAt, class Totals>
Running runRegularTotals(Running running, double seconds, ValueAt valueAt, Totals* totals, std::size_t from,
                         std::size_t to, const Checkpoints& checkpoints)
{
    double total = running.total;
    double value = running.value;
    // Stepping changes nothing but the total here, and a stored checkpoint is the total the
    // steps give: stepped there too, the additions need not wait for the stored value.
    runThroughCheckpoints(total, totals, from, to, checkpoints, [&](std::size_t k, bool) {
        const double v = valueAt(k);
        total = stepped<term>(total, seconds, v, value);
        value = v;
    });
    return {total, running.time, value};
}

template <class ValueAt, class Totals>
Running runRegularTotals(Term term, const Running& running, std::int64_t interval, ValueAt valueAt, Totals* totals,
                         std::size_t from, std::size_t to, const Checkpoints& checkpoints)
{
    const double seconds = secondsOf(interval);
    switch (term) {
    case Term::Trapezoid:
        return runRegularTotals<Term::Trapezoid>(running, seconds, valueAt, totals, from, to, checkpoints);
    case Term::Rectangle:
        return runRegularTotals<Term::Rectangle>(running, seconds, valueAt, totals, from, to, checkpoints);
    default:
        return runRegularTotals<Term::Sum>(running, seconds, valueAt, totals, from, to, checkpoints);
    }
}

// Over samples as a channel stores them: converted a few lines at a time into a buffer that
// stays in the first-level cache, small enough for the conversion of one piece to overlap the
// additions of the one before, which wait on one another.
template <class Totals>
[[gnu::noinline]] Running runStoredTotals(Term term, const Running& running, std::int64_t interval,
                                          const Sample* samples, Totals* totals, std::size_t count,
                                          const Checkpoints& checkpoints)
{
    constexpr std::size_t Piece = 64;
    alignas(64) std::array<double, Piece> values;
    Running out = running;
    for (std::size_t from = 0; from < count; from += Piece) {
        const std::size_t to = std::min(count, from + Piece);
        samplesToDoubles(samples + from, to - from, values.data());
        out = runRegularTotals(
            term, out, interval, [&values, from](std::size_t k) { return values[k - from]; }, totals, from, to,
            checkpoints);
    }
    return out;
}

// Out of line, so that the total stays in a register across the loop. Without times the
// samples are interval apart.
[[gnu::noinline]] Running runTotals(Term term, const Running& running, const double* values,
                                    const std::int64_t* times, std::int64_t interval, double* totals, std::size_t from,
                                    std::size_t to, const Checkpoints& checkpoints)
{
    if (!times)
        return runRegularTotals(
            term, running, interval, [values](std::size_t k) { return values[k]; }, totals, from, to, checkpoints);
    switch (term) {
    case Term::Trapezoid:
        return runTotals<Term::Trapezoid>(running, values, times, totals, from, to, checkpoints);
    case Term::Rectangle:
        return runTotals<Term::Rectangle>(running, values, times, totals, from, to, checkpoints);
    default:
        return runTotals<Term::Sum>(running, values, times, totals, from, to, checkpoints);
    }
}

// The block's reals as lanes, for a handler that replaces every value: tagged reals (which may
// carry an extra word) are copied into the lanes first.
double* realLanes(MathBlock& block)
{
    if (!block.isNumbers()) {
        const std::size_t count = block.size();
        for (std::size_t i = 0; i < count; ++i)
            block.real[i] = block.realAt(i);
        block.kind = MathKind::Real;
        block.count = count;
    }
    return block.real;
}

// Values, times and resets of consecutive samples.
struct Stretch
{
    std::size_t count = 0;
    std::array<double, CatchUpChunk> values{};
    std::array<std::int64_t, CatchUpChunk> times{};
    std::array<bool, CatchUpChunk> resets{};
};

class Integral
{
public:
    Integral(MathVM& machine, Call& call, Term term, Reset reset)
        : m_machine(machine), m_call(call), m_term(term), m_reset(reset)
    {
        if (!call.state.checkpoints.isCreated())
            call.state.checkpoints.create(call.program.timeBaseSampleCount());
    }

    // The total at sample i (above 0, not reset) whose time and value are given: carried from
    // the latest total known before it.
    std::optional<double> totalAt(std::int64_t i, std::int64_t time, double value)
    {
        MathCallState& state = m_call.state;
        std::int64_t start = 0;
        double total = 0.0;
        if (i == state.lastComputedIndex + 1) {
            start = i - 1;
            total = state.lastTotal;
        } else {
            start = state.checkpoints.latestBefore(i);
            if (start < 0) {
                state.checkpoints.write(0, 0.0);
                start = 0;
            } else {
                total = state.checkpoints.read(start).value_or(0.0);
            }
        }
        std::optional<Running> running = catchUp(start, total, i);
        if (!running)
            return std::nullopt;
        running->step(m_term, time, value);
        state.checkpoints.write(i, running->total);
        return running->total;
    }

    // The reset of value slot k at the machine's current position (the condition's block holds
    // the reset argument's truths).
    bool resetOfSlot(const bool* condition, std::size_t k)
    {
        switch (m_reset) {
        case Reset::Argument:
            return condition[k];
        case Reset::LapStart:
            return position::isLapStart(m_machine, k);
        case Reset::Never:
            break;
        }
        return false;
    }

private:
    // The integral at sample end - 1, from the total at start (start < end).
    std::optional<Running> catchUp(std::int64_t start, double total, std::int64_t end)
    {
        MathCallState& state = m_call.state;
        Running running;
        std::int64_t next = start + 1;
        if (start == state.lastIndex) {
            running = {total, m_call.program.timeAt(start), realOf(state.lastValue)};
        } else {
            Stretch stretch;
            if (!evaluate(start, end - start, stretch))
                return std::nullopt;
            running = {stretch.resets[0] ? 0.0 : total, stretch.times[0], stretch.values[0]};
            apply(stretch, 1, start, running);
            next = start + static_cast<std::int64_t>(stretch.count);
        }
        while (next < end) {
            Stretch stretch;
            if (!evaluate(next, end - next, stretch))
                return std::nullopt;
            apply(stretch, 0, next, running);
            next += static_cast<std::int64_t>(stretch.count);
        }
        return running;
    }

    void apply(const Stretch& stretch, std::size_t from, std::int64_t first, Running& running)
    {
        for (std::size_t o = from; o < stretch.count; ++o) {
            if (stretch.resets[o])
                running.restart(stretch.times[o], stretch.values[o]);
            else
                running.step(m_term, stretch.times[o], stretch.values[o]);
            m_call.state.checkpoints.write(first + static_cast<std::int64_t>(o), running.total);
        }
    }

    bool evaluate(std::int64_t first, std::int64_t wanted, Stretch& stretch)
    {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(wanted, CatchUpChunk));
        Evaluated values;
        if (!evaluateArguments(m_machine, m_call.range, m_call.arguments, first, count, Want::Reals, values,
                               m_reset == Reset::Argument))
            return false;
        stretch.count = std::min(count, values.count);
        for (std::size_t o = 0; o < stretch.count; ++o) {
            stretch.values[o] = values.reals[o];
            stretch.times[o] = m_call.program.timeAt(first + static_cast<std::int64_t>(o));
            // The machine is still at first, so slot o is sample first + o.
            stretch.resets[o] = resetOfSlot(values.truths.data(), o);
        }
        return stretch.count > 0;
    }

    MathVM& m_machine;
    Call& m_call;
    Term m_term;
    Reset m_reset;
};

// A batch that carries on from the one before over samples one interval apart, whose argument
// is a channel's samples as stored: the totals run over the samples directly, so that reading
// them overlaps the additions. False, with nothing done, for any other batch.
bool integrateStoredSamples(MathVM& machine, Call& call, Term term, MathBlock& values)
{
    MathCallState& state = call.state;
    const std::int64_t first = machine.currentIndex();
    if (!(first > 0 && first == state.lastComputedIndex + 1 && first - 1 == state.lastIndex))
        return false;
    const ChannelSampleCursor* const base = machine.timeBase();
    const std::int64_t interval = base ? base->interval() : 0;
    if (!base || !base->isFixedRate() || base->isConstant() || interval <= 0)
        return false;
    const std::span<const Sample> samples = machine.storedSamplesOf(values);
    const std::size_t count = samples.size();
    if (count == 0 || first >= std::numeric_limits<std::int64_t>::max() / interval - static_cast<std::int64_t>(count))
        return false;
    const BatchReturn back(machine);
    const Running start{state.lastTotal, 0, realOf(state.lastValue)};
    const Checkpoints checkpoints{state.checkpoints, first, 0, count};
    // Every check is behind: where the integral is the run's result, its totals go to the
    // run's owner as samples in the same pass, not through the lanes and a second pass.
    Sample* const owners = machine.resultSamples(values, count);
    const Running running = owners ? runStoredTotals(term, start, interval, samples.data(), owners, count, checkpoints)
                                   : runStoredTotals(term, start, interval, samples.data(), values.real, count, checkpoints);
    values.kind = MathKind::Real;
    values.count = count;
    state.lastIndex = state.lastComputedIndex = first + static_cast<std::int64_t>(count) - 1;
    state.lastValue = bitsOf(running.value);
    state.lastTotal = running.total;
    return true;
}

bool integrateBatch(MathVM& machine, Term term, Reset reset)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    Integral integral(machine, *call, term, reset);
    // Where the total starts again from 0: filled, and read, only for calls that reset.
    std::array<bool, Batch> resets;
    if (reset != Reset::Never)
        resets.fill(false);
    const auto resetAt = [&](std::size_t k) { return reset != Reset::Never && resets[k]; };
    if (reset == Reset::Argument) {
        MathBlock& condition = machine.block();
        machine.castBool(condition);
        for (std::size_t k = 0; k < condition.size(); ++k)
            resets[k] = condition.payloadAt(k) != 0;
        machine.pop();
    }
    MathBlock& values = machine.block();
    if (reset == Reset::Never && integrateStoredSamples(machine, *call, term, values))
        return true;
    machine.castF64(values);
    const std::size_t count = values.size();
    double* const reals = realLanes(values);
    const std::int64_t first = machine.currentIndex();
    // A time base at a fixed interval has the times index × interval: its samples are read
    // without their times, which the few samples that need them work out from their index
    // (the machine may be elsewhere by then, catching up).
    const ChannelSampleCursor* const base = machine.timeBase();
    const std::int64_t interval = base ? base->interval() : 0;
    const bool regular = base && base->isFixedRate() && !base->isConstant() && interval > 0 && first >= 0 &&
                         first < std::numeric_limits<std::int64_t>::max() / interval - static_cast<std::int64_t>(count);
    std::array<std::int64_t, Batch> times;
    if (!regular)
        machine.timesOfSamples({times.data(), count});
    const auto timeOf = [&](std::size_t k) {
        return regular ? (first + static_cast<std::int64_t>(k)) * interval : times[k];
    };
    if (reset == Reset::LapStart)
        for (std::size_t k = 0; k < count; ++k)
            resets[k] = integral.resetOfSlot(nullptr, k);

    const BatchReturn back(machine);
    MathCallState& state = call->state;
    // The totals replace the values, each value read before its total is written.
    double* const totals = reals;
    std::size_t k = 0;
    while (k < count) {
        const std::int64_t i = first + static_cast<std::int64_t>(k);
        // From the sample just done on, the total runs on through the checkpoints until a reset.
        if (i > 0 && i == state.lastComputedIndex + 1 && i - 1 == state.lastIndex && !resetAt(k)) {
            std::size_t end = count;
            if (reset != Reset::Never)
                end = static_cast<std::size_t>(std::find(resets.begin() + static_cast<std::ptrdiff_t>(k),
                                                         resets.begin() + static_cast<std::ptrdiff_t>(end), true) -
                                               resets.begin());
            const std::int64_t before = regular ? 0 : (k > 0 ? times[k - 1] : call->program.timeAt(i - 1));
            const Running running = runTotals(term, {state.lastTotal, before, realOf(state.lastValue)}, reals,
                                              regular ? nullptr : times.data(), interval, totals, k, end,
                                              Checkpoints{state.checkpoints, first, k, end});
            state.lastIndex = state.lastComputedIndex = first + static_cast<std::int64_t>(end) - 1;
            state.lastValue = bitsOf(running.value);
            state.lastTotal = running.total;
            k = end;
            continue;
        }
        const double value = reals[k];
        double total = 0.0;
        if (const std::optional<double> stored = state.checkpoints.read(i)) {
            total = *stored;
        } else if (resetAt(k) || i == 0) {
            state.checkpoints.write(i, 0.0);
        } else {
            const std::optional<double> carried = integral.totalAt(i, timeOf(k), value);
            if (!carried)
                return false;
            total = *carried;
        }
        state.lastIndex = i;
        state.lastValue = bitsOf(value);
        state.lastTotal = total;
        state.lastComputedIndex = i;
        totals[k] = total;
        ++k;
    }
    values.kind = MathKind::Real;
    values.count = count;
    return true;
}

// ---- differences ----

bool difference(MathVM& machine, bool absolute)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    MathBlock& values = machine.block();
    machine.castF64(values);
    const std::size_t count = values.size();
    if (count == 0)
        return true;
    const BatchReturn back(machine);
    const std::int64_t first = machine.currentIndex();
    double previous = values.realAt(0);
    if (first > 0) {
        const std::optional<double> before = valueAt(machine, *call, first - 1);
        if (!before)
            return false;
        previous = *before;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const double value = values.realAt(k);
        const double change = value - previous;
        values.real[k] = absolute ? std::fabs(change) : change;
        previous = value;
    }
    values.kind = MathKind::Real;
    values.count = count;
    return true;
}

// The window of a slot: the magnitude of the low 32 bits of the integer.
std::int64_t windowOf(const MathValue& value)
{
    if (value.kind != MathKind::Integer)
        throw MathVMException(L"Fatal error in MathVM::derivative_i");
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.payload & 0xFFFFFFFFu));
    return low < 0 ? -static_cast<std::int64_t>(low) : low;
}

// ---- chosen samples ----

// The first argument at a sample, one sample evaluated.
std::optional<double> argumentAt(MathVM& machine, Call& call, std::int64_t index)
{
    Evaluated first;
    if (!evaluateArguments(machine, call.range, call.arguments, index, 1, Want::Reals, first) || first.count == 0)
        return std::nullopt;
    return first.reals[0];
}

// The top block's values as reals, popped.
void popReals(MathVM& machine, std::array<double, Batch>& out)
{
    MathBlock& block = machine.block();
    machine.castF64(block);
    for (std::size_t k = 0; k < block.size(); ++k)
        out[k] = block.realAt(k);
    machine.pop();
}

// Seconds as a time: below 0 and NaN are 0, beyond the range the largest time.
double nanosecondsOf(double seconds) noexcept
{
    return std::max(0.0, seconds) * NanosecondsPerSecond;
}

std::int64_t truncatedTime(double nanoseconds) noexcept
{
    constexpr double Largest = 9223372036854775807.0;
    return nanoseconds >= Largest ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(nanoseconds);
}

// Where a slot reads its argument (the layer and time that chose it, -1 when none did), and
// whether the value the call remembers already serves.
struct Choice
{
    std::int64_t index = 0;
    std::int32_t layer = -1;
    std::int64_t time = -1;
    bool remembered = false;
};

// Replaces each slot of the first argument's block by the argument at the sample chosen for
// it, remembering the last one evaluated.
template <class Choose>
bool argumentAtChosenSamples(MathVM& machine, Call& call, Choose choose)
{
    MathBlock& values = machine.block();
    const std::size_t count = values.size();
    const BatchReturn back(machine);
    MathCallState& state = call.state;
    for (std::size_t k = 0; k < count; ++k) {
        const Choice choice = choose(k, state);
        if (!choice.remembered) {
            const std::optional<double> value = argumentAt(machine, call, choice.index);
            if (!value)
                return false;
            state.lastIndex = choice.index;
            state.lastValue = bitsOf(*value);
            state.lastLayer = choice.layer;
            state.lastTime = choice.time;
        }
        values.real[k] = realOf(state.lastValue);
    }
    values.kind = MathKind::Real;
    values.count = count;
    return true;
}

// The value of a remembered pair, or the argument evaluated there.
std::optional<double> rememberedOrAt(MathVM& machine, Call& call, std::int64_t index)
{
    const MathCallState& state = call.state;
    if (index == state.lastIndex)
        return realOf(state.lastValue);
    if (index == state.lastComputedIndex)
        return state.lastTotal;
    return argumentAt(machine, call, index);
}

} // namespace

namespace builtin {

bool integrate(MathVM& machine)
{
    return integrateBatch(machine, Term::Trapezoid, Reset::Never);
}

bool integrateReset(MathVM& machine)
{
    return integrateBatch(machine, Term::Trapezoid, Reset::Argument);
}

bool integrateLap(MathVM& machine)
{
    return integrateBatch(machine, Term::Trapezoid, Reset::LapStart);
}

bool integrateAdd(MathVM& machine)
{
    return integrateBatch(machine, Term::Rectangle, Reset::Never);
}

bool integrateSum(MathVM& machine)
{
    return integrateBatch(machine, Term::Sum, Reset::Never);
}

bool derivative(MathVM& machine)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    std::array<std::int64_t, Batch> windows;
    windows.fill(DefaultWindow);
    if (call->arguments == 2) {
        MathBlock& window = machine.block();
        machine.castInt(window);
        for (std::size_t k = 0; k < window.size(); ++k)
            windows[k] = windowOf(window.valueAt(k));
        machine.pop();
    }
    MathBlock& values = machine.block();
    machine.castF64(values);
    const std::size_t count = values.size();
    std::array<std::int64_t, Batch> times{};
    for (std::size_t k = 0; k < count; ++k)
        times[k] = machine.timeOfValue(k);

    const BatchReturn back(machine);
    const std::int64_t first = machine.currentIndex();
    for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t i = first + static_cast<std::int64_t>(k);
        const std::int64_t window = windows[k];
        const double own = values.realAt(k);
        const std::int64_t j = std::max<std::int64_t>(0, i - std::max<std::int64_t>(window, 1));
        std::int64_t previousTime = times[k];
        double previous = own;
        if (j != i) {
            previousTime = sampleTimeForSlot(machine, k, j);
            const std::optional<double> v = valueAt(machine, *call, j);
            if (!v)
                return false;
            previous = *v;
        }
        const std::int64_t last = i > std::numeric_limits<std::int64_t>::max() - window
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : i + window;
        double slopes = 0.0;
        std::int64_t slopeCount = 0;
        for (std::int64_t at = j + 1; at <= last && at > j; ++at) {
            std::int64_t time = times[k];
            double value = own;
            if (at != i) {
                if (!machine.seek(at))
                    break;
                time = sampleTimeForSlot(machine, k, at);
                const std::optional<double> v = valueAt(machine, *call, at);
                if (!v)
                    return false;
                value = *v;
            }
            slopes += (value - previous) / secondsOf(time - previousTime);
            ++slopeCount;
            previousTime = time;
            previous = value;
        }
        values.real[k] = slopeCount == 0 ? 0.0 : slopes / static_cast<double>(slopeCount);
    }
    values.kind = MathKind::Real;
    values.count = count;
    return true;
}

bool delta(MathVM& machine)
{
    return difference(machine, false);
}

bool absDelta(MathVM& machine)
{
    return difference(machine, true);
}

bool prev(MathVM& machine)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    MathBlock& values = machine.block();
    machine.resolveNumbers(values);
    const std::size_t count = values.size();
    if (count == 0)
        return true;
    const BatchReturn back(machine);
    const std::int64_t first = machine.currentIndex();
    MathValue before = MathValue::real(0.0);
    if (first > 0) {
        Evaluated evaluated;
        if (!evaluateArguments(machine, call->range, call->arguments, first - 1, 1, Want::Numbers, evaluated) ||
            evaluated.count == 0)
            return false;
        before = evaluated.numbers[0];
    }
    // Each slot takes the value of the slot before it; the first the value before the batch.
    if (values.isNumbers() && before.kind == values.kind && before.extra == 0) {
        std::memmove(values.bits + 1, values.bits, (count - 1) * sizeof values.bits[0]);
        values.bits[0] = before.payload;
        return true;
    }
    MathValueBlock& own = machine.tagged(values);
    std::copy_backward(own.values.begin(), own.values.begin() + static_cast<std::ptrdiff_t>(count - 1),
                       own.values.begin() + static_cast<std::ptrdiff_t>(count));
    own.values[0] = before;
    own.uniform = true;
    MathVM::checkUniform(own);
    MathVM::settle(values);
    return true;
}

bool prevOutput(MathVM& machine)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    // The whole program without its End, as recorded for the first instruction.
    const MathArgumentRange program = call->program.argumentRange(call->program.instructions().data());
    MathCallState& state = call->state;
    sizeArgumentCache(*call);
    MathBlock& out = machine.pushNumbers(MathKind::Real);
    const BatchReturn back(machine);
    const std::int64_t first = machine.currentIndex();
    for (std::size_t k = 0; k < out.count; ++k) {
        const std::int64_t i = first + static_cast<std::int64_t>(k);
        double value = 0.0;
        if (i == 0) {
            value = 0.0;
        } else if (i == state.lastIndex + 1) {
            value = realOf(state.lastValue);
        } else {
            const std::int64_t cached = state.argumentCache.latestBefore(i);
            if (cached >= 0 && i == cached + 1) {
                value = state.argumentCache.sampleAt(cached).value_or(Sample::real(0.0)).toDouble();
            } else {
                // Each earlier run meets this call again and finds its predecessor remembered.
                for (std::int64_t at = cached + 1; at < i; ++at) {
                    Evaluated result;
                    if (!evaluateArguments(machine, program, 1, at, 1, Want::Reals, result) || result.count == 0)
                        return false;
                    value = result.reals[0];
                    state.argumentCache.store(at, Sample::real(value));
                    state.lastIndex = at;
                    state.lastValue = bitsOf(value);
                }
            }
        }
        out.real[k] = value;
    }
    return true;
}

bool atSample(MathVM& machine)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    MathBlock& indexes = machine.block();
    machine.castInt(indexes);
    std::array<std::int64_t, Batch> samples{};
    for (std::size_t k = 0; k < indexes.size(); ++k)
        samples[k] = std::max<std::int64_t>(0, static_cast<std::int64_t>(indexes.payloadAt(k)));
    machine.pop();
    return argumentAtChosenSamples(machine, *call, [&](std::size_t k, const MathCallState& state) {
        return Choice{samples[k], -1, -1, samples[k] == state.lastIndex};
    });
}

bool atSeconds(MathVM& machine)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    std::array<double, Batch> seconds{};
    popReals(machine, seconds);
    const bool layers = call->program.usesLayers();
    return argumentAtChosenSamples(machine, *call, [&](std::size_t k, const MathCallState& state) {
        Choice choice{0, 0, truncatedTime(nanosecondsOf(seconds[k])), false};
        if (layers) {
            machine.selectLayerOfValue(k);
            choice.layer = machine.currentLayer();
        }
        choice.remembered = choice.time == state.lastTime && choice.layer == state.lastLayer;
        if (!choice.remembered)
            choice.index = call->program.indexAt(choice.time);
        return choice;
    });
}

bool atSecondsLerp(MathVM& machine)
{
    std::optional<Call> call = callOf(machine);
    if (!call)
        return false;
    std::array<double, Batch> seconds{};
    popReals(machine, seconds);
    MathBlock& values = machine.block();
    const std::size_t count = values.size();
    const BatchReturn back(machine);
    MathCallState& state = call->state;
    const std::int64_t samples = call->program.timeBaseSampleCount();
    for (std::size_t k = 0; k < count; ++k) {
        const double at = nanosecondsOf(seconds[k]);
        const std::int64_t time = truncatedTime(at);
        const std::int64_t n = call->program.indexAt(time);
        const std::optional<double> here = rememberedOrAt(machine, *call, n);
        if (!here)
            return false;
        // Past the last sample there is nothing to interpolate towards.
        if (!machine.timeBase() || n + 1 >= samples) {
            state.lastIndex = n;
            state.lastValue = bitsOf(*here);
            values.real[k] = *here;
            continue;
        }
        const std::optional<double> next = rememberedOrAt(machine, *call, n + 1);
        if (!next)
            return false;
        state.lastIndex = n;
        state.lastValue = bitsOf(*here);
        state.lastComputedIndex = n + 1;
        state.lastTotal = *next;
        const std::int64_t t0 = call->program.timeAt(n);
        const std::int64_t t1 = call->program.timeAt(n + 1);
        values.real[k] = secondsOf(time - t0) / secondsOf(t1 - t0) * (*next - *here) + *here;
    }
    values.kind = MathKind::Real;
    values.count = count;
    return true;
}

} // namespace builtin

namespace position {

namespace {

struct Place
{
    std::int64_t time = 0;
    MathLayer* layer = nullptr;
};

Place placeOf(MathVM& machine, std::size_t i)
{
    machine.selectLayerOfValue(i);
    Place place;
    place.time = machine.timeOfValue(i);
    MathProgram* program = machine.program();
    if (program && program->currentLayerIndex() >= 0 &&
        static_cast<std::size_t>(program->currentLayerIndex()) < program->layerSet().layers.size())
        place.layer = &program->layer(program->currentLayerIndex());
    return place;
}

const LogDataLapInfo* lapsOf(const Place& place) noexcept
{
    return place.layer ? place.layer->lapTable.get() : nullptr;
}

std::int64_t lapIndexOf(const Place& place) noexcept
{
    const LogDataLapInfo* laps = lapsOf(place);
    return laps ? laps->lapIndexAt(place.time) : -1;
}

std::optional<LogDataLap> lapOf(const Place& place)
{
    const std::int64_t index = lapIndexOf(place);
    if (index < 0)
        return std::nullopt;
    return lapsOf(place)->lapAt(index);
}

double lapDistance(MathVM& machine, std::size_t i, bool start)
{
    const Place place = placeOf(machine, i);
    if (!lapsOf(place))
        return -1.0;
    const std::int64_t lap = lapIndexOf(place);
    return start ? machine.program()->lapStartDistance(lap) : machine.program()->lapEndDistance(lap);
}

} // namespace

std::int64_t lapIndex(MathVM& machine, std::size_t i)
{
    return lapIndexOf(placeOf(machine, i));
}

std::optional<LogDataLap> lapAt(MathVM& machine, std::size_t i)
{
    return lapOf(placeOf(machine, i));
}

std::int64_t lapStartTime(MathVM& machine, std::size_t i)
{
    const std::optional<LogDataLap> lap = lapAt(machine, i);
    return lap ? lap->start : 0;
}

std::int64_t lapEndTime(MathVM& machine, std::size_t i)
{
    const std::optional<LogDataLap> lap = lapAt(machine, i);
    return lap ? lap->end : 0;
}

std::int64_t lapSeconds(MathVM& machine, std::size_t i)
{
    const Place place = placeOf(machine, i);
    const std::optional<LogDataLap> lap = lapOf(place);
    return lap ? place.time - lap->start : place.time;
}

double lapStartDistance(MathVM& machine, std::size_t i)
{
    return lapDistance(machine, i, true);
}

double lapEndDistance(MathVM& machine, std::size_t i)
{
    return lapDistance(machine, i, false);
}

double metresAbs(MathVM& machine, std::size_t i)
{
    const Place place = placeOf(machine, i);
    return place.layer ? place.layer->distance.valueAt(place.time) : 0.0;
}

double lapMetres(MathVM& machine, std::size_t i)
{
    return metresAbs(machine, i) - lapStartDistance(machine, i);
}

double layerMetres(MathVM& machine, std::size_t i)
{
    const Place place = placeOf(machine, i);
    if (!place.layer || !machine.program()->usesLayers())
        return metresAbs(machine, i);
    return place.layer->distance.valueAt(place.time) - place.layer->startDistance;
}

std::int64_t layerSeconds(MathVM& machine, std::size_t i)
{
    const Place place = placeOf(machine, i);
    if (!place.layer || !machine.program()->usesLayers())
        return machine.timeOfSample(i);
    return place.time - place.layer->alignedStartTime;
}

bool isLapStart(MathVM& machine, std::size_t i)
{
    const Place place = placeOf(machine, i);
    const std::int64_t index = lapIndexOf(place);
    if (index < 0)
        return false;
    const LogDataLap& lap = lapsOf(place)->lapAt(index);
    if ((place.time == 0 && index == 0) || place.time == lap.start)
        return true;
    const std::int64_t sample = machine.currentIndex() + static_cast<std::int64_t>(i);
    return sampleTimeForSlot(machine, i, sample - 1) < lap.start;
}

} // namespace position

} // namespace vlx
