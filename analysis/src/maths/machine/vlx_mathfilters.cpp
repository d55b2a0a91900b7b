/*
 * Runs the FIR filters, declick and declick_if, whose output at one sample depends on their
 * arguments at others. A handler casts its stacked blocks and copies the batch's inputs to
 * BatchValues, because the results overwrite the deepest block. Samples outside the batch come
 * from evaluateArgumentsAt, which moves the machine and runs the call's argument code again; the
 * machine must be moved back to the batch's first sample afterwards. MathCallState, found by the
 * calling instruction, carries windows, kernel and bounds from batch to batch. On success all
 * argument blocks but the deepest are popped.
 */
#include "maths/machine/vlx_mathfilters.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace vlx {

namespace {

// Taps used when a call gives no count; 51 also replaces a negative count, whatever the design.
constexpr std::int32_t SincTaps = 51;
constexpr std::int32_t SmoothingTaps = 5;
// The widest declick window, and the most taps a filter may ask for: a wider one would read
// millions of samples for every output.
constexpr std::int64_t MaxWindow = 1048576;

enum class Design { Lowpass, Highpass, Bandstop, Bandpass, Gaussian, Average };

constexpr std::size_t cutoffCount(Design design) noexcept
{
    switch (design) {
    case Design::Lowpass:
    case Design::Highpass: return 1;
    case Design::Bandstop:
    case Design::Bandpass: return 2;
    default: return 0;
    }
}

constexpr const wchar_t* nameOf(Design design) noexcept
{
    switch (design) {
    case Design::Lowpass: return L"filter_lp";
    case Design::Highpass: return L"filter_hp";
    case Design::Bandstop: return L"filter_bs";
    case Design::Bandpass: return L"filter_bp";
    case Design::Gaussian: return L"filter_gaussian";
    default: return L"filter_avg";
    }
}

kelm::String decimal(std::int64_t value)
{
    return kelm::String::number(static_cast<long long>(value));
}

// The input values of a batch, kept while the outputs overwrite the block.
struct BatchValues
{
    std::int64_t first = 0;
    std::size_t count = 0;
    // Left uninitialised beyond count; holds must be true for an index before at is called.
    std::array<double, MathVM::MaxBatchSize> values;

    BatchValues(std::int64_t index, const MathBlock& block) : first(index), count(block.size())
    {
        for (std::size_t i = 0; i < count; ++i)
            values[i] = block.realAt(i);
    }
    bool holds(std::int64_t index) const noexcept
    {
        return index >= first && index - first < static_cast<std::int64_t>(count);
    }
    double at(std::int64_t index) const noexcept { return values[static_cast<std::size_t>(index - first)]; }
};

// Reads the first argument at other samples for one call: from the previous window, the batch,
// or by evaluating the arguments again.
class ArgumentReader
{
public:
    // Keeps references to the machine and the batch, so both must outlive the reader.
    ArgumentReader(MathVM& machine, std::size_t argumentCount, const BatchValues& batch)
        : m_machine(machine), m_argumentCount(argumentCount), m_batch(batch)
    {
    }

    // The value at a sample of the time base; none when it cannot be had.
    std::optional<double> at(std::int64_t index)
    {
        if (m_batch.holds(index))
            return m_batch.at(index);
        // Set before the evaluation, which may have moved the machine even when it fails.
        m_moved = true;
        if (!evaluateArgumentsAt(m_machine, index, 1))
            return std::nullopt;
        MathBlock& block = m_machine.block(m_argumentCount - 1);
        m_machine.castF64(block);
        const double value = block.realAt(0);
        // All arguments are popped although one was read, which leaves the stack as it was before
        // the evaluation.
        m_machine.pop(m_argumentCount);
        return value;
    }

    // Back to the batch's first sample when a read moved away.
    void returnToBatch()
    {
        if (m_moved)
            m_machine.seek(m_batch.first);
        m_moved = false;
    }

private:
    MathVM& m_machine;
    std::size_t m_argumentCount;
    const BatchValues& m_batch;
    bool m_moved = false;
};

MathCallState& stateOf(MathVM& machine)
{
    // Two calls of one function in a program are different instructions and so keep separate
    // states. The program must exist: the callers have tested it, filter through rateOf.
    return machine.program()->callState(&machine.instruction());
}

double rateOf(const MathVM& machine)
{
    const MathProgram* program = machine.program();
    const double rate = program ? program->timeBaseRate() : 0.0;
    // Written as a negation so that NaN is refused as well. Without a program the rate is 0, so
    // this also stops a filter before it looks up a state.
    if (!(rate > 0.0))
        throw MathVMException(
            L"Cannot filter variable rate maths.  Channels can be resampled to enable filtering features.");
    return rate;
}

std::int32_t tapCount(Design design, const MathBlock* taps, std::size_t slot, std::int64_t sample)
{
    std::int32_t count = design == Design::Gaussian || design == Design::Average ? SmoothingTaps : SincTaps;
    if (taps) {
        // The low 32 bits are read as a signed number: a payload of -1 stays negative and gives 51
        // taps.
        count = static_cast<std::int32_t>(static_cast<std::uint32_t>(taps->payloadAt(slot)));
        if (count < 0)
            count = SincTaps;
        // Tested before the count is made odd: 1048576 passes and becomes 1048577.
        if (count > MaxWindow)
            throw MathVMException(L"Maximum filter size of %0 exceeded in %1() at sample %2",
                                  {decimal(MaxWindow), nameOf(design), decimal(sample)});
    }
    // An odd count centres the kernel on the sample.
    if (count % 2 == 0)
        ++count;
    // From here the count is odd and at least 1: 4 became 5, and 0 became 1.
    return count;
}

// What a cut-off decision leaves: the input, zero, or the kernel's output.
enum class Outcome { Input, Zero, Filter };

Outcome decide(Design design, const std::array<double, 2>& hz, double nyquist)
{
    switch (design) {
    case Design::Lowpass:
        // A low-pass at or above the Nyquist frequency removes nothing, and one at 0 or below
        // leaves nothing. NaN fails both tests and goes on to the filter.
        return hz[0] >= nyquist ? Outcome::Input : (hz[0] <= 0.0 ? Outcome::Zero : Outcome::Filter);
    case Design::Highpass:
        return hz[0] >= nyquist ? Outcome::Zero : (hz[0] <= 0.0 ? Outcome::Input : Outcome::Filter);
    case Design::Bandstop:
    case Design::Bandpass: {
        const double lo = std::min(hz[0], hz[1]);
        const double hi = std::max(hz[0], hz[1]);
        // With nyquist 50, a band of 60 to 80 makes band-stop return the input and band-pass zero;
        // -5 to 70 does the reverse, and 10 to 20 needs the kernel.
        const bool stop = design == Design::Bandstop;
        // A band outside the spectrum leaves the signal to band-stop, a band over all of it.
        if ((lo >= nyquist && hi > nyquist) || (lo < 0.0 && hi < 0.0))
            return stop ? Outcome::Input : Outcome::Zero;
        if (lo <= 0.0 && hi >= nyquist)
            return stop ? Outcome::Zero : Outcome::Input;
        return Outcome::Filter;
    }
    default:
        return Outcome::Filter;
    }
}

void designKernel(FilterKernel& kernel, Design design, double fc1, double fc2, std::int32_t taps)
{
    // The design itself is not compared: a kernel belongs to one call, whose design is a template
    // argument. A new kernel has 0 taps and tapCount gives at least 1, so the first use builds it.
    // The cut-offs must be compared in the form in which the builders record them, as fractions of
    // the rate.
    const bool sameTaps = kernel.taps() == taps;
    switch (design) {
    case Design::Lowpass:
        if (!sameTaps || kernel.cutoff1() != fc1)
            kernel.setLowpass(fc1, taps);
        return;
    case Design::Highpass:
        if (!sameTaps || kernel.cutoff1() != fc1)
            kernel.setHighpass(fc1, taps);
        return;
    case Design::Bandstop:
        if (!sameTaps || kernel.cutoff1() != fc1 || kernel.cutoff2() != fc2)
            kernel.setBandstop(fc1, fc2, taps);
        return;
    case Design::Bandpass:
        if (!sameTaps || kernel.cutoff1() != fc1 || kernel.cutoff2() != fc2)
            kernel.setBandpass(fc1, fc2, taps);
        return;
    case Design::Gaussian:
        if (!sameTaps)
            kernel.setGaussian(taps);
        return;
    case Design::Average:
        if (!sameTaps)
            kernel.setAverage(taps);
        return;
    }
}

// Refills the state's window with the values of samples first .. first + size - 1: the sample
// itself where it falls, zeros beyond the log, and the previous window where it reaches. False
// when a value cannot be had.
bool refillWindow(MathCallState& state, ArgumentReader& reader, std::int64_t first, std::int64_t size,
                  std::int64_t sample, double value, std::int64_t sampleCount)
{
    // The old window moves aside before assign overwrites this one, and its values are copied from
    // there; the two vectors swap storage at each refill.
    std::swap(state.window, state.previousWindow);
    const std::int64_t previousStart = state.windowStart;
    const auto previousSize = static_cast<std::int64_t>(state.previousWindow.size());
    state.window.assign(static_cast<std::size_t>(size), 0.0);
    for (std::int64_t t = 0; t < size; ++t) {
        const std::int64_t j = first + t;
        double& slot = state.window[static_cast<std::size_t>(t)];
        if (j < 0 || j >= sampleCount)
            continue;
        if (j == sample) {
            slot = value;
        } else if (j >= previousStart && j - previousStart < previousSize) {
            // Moving from sample 100 to 101 with a window of 90 to 110, only 111 is left to be
            // asked of the reader.
            slot = state.previousWindow[static_cast<std::size_t>(j - previousStart)];
        } else {
            const std::optional<double> read = reader.at(j);
            if (!read)
                return false;
            slot = *read;
        }
    }
    state.windowStart = first;
    return true;
}

// How one slot of a batch is filtered.
struct SlotDesign
{
    Outcome outcome = Outcome::Input;
    std::array<double, 2> hz{};
    std::int32_t taps = 0;

    bool sameAs(const SlotDesign& other) const noexcept
    {
        // NaN cut-offs design a kernel of their own every time, as they compare unequal.
        return outcome == other.outcome && taps == other.taps && hz[0] == other.hz[0] && hz[1] == other.hz[1];
    }
};

// The first argument over samples from start on, count of them, evaluated as blocks of the
// program's sub-evaluation size into out; false when a value cannot be had.
bool evaluateStretch(MathVM& machine, std::size_t argumentCount, std::int64_t start, std::size_t count, double* out)
{
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t index = start + static_cast<std::int64_t>(done);
        // Remembered so that the pop below removes exactly what the evaluation pushed, however
        // many blocks that is.
        const std::size_t depth = machine.stackDepth();
        // Asks for everything that is left; the machine may deliver fewer values, and the loop
        // then goes on behind them.
        if (!evaluateArgumentsAt(machine, index, count - done))
            return false;
        if (machine.stackDepth() < depth + argumentCount)
            return false;
        MathBlock& block = machine.block(argumentCount - 1);
        machine.castF64(block);
        const std::size_t got = std::min(block.size(), count - done);
        for (std::size_t i = 0; i < got; ++i)
            out[done + i] = block.realAt(i);
        machine.pop(machine.stackDepth() - depth);
        // An empty block makes no progress, and without this exit the loop would not end.
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// The batch's argument values with reach samples either side: the batch's own, the kept ones
// before it, and the rest evaluated in blocks; zeros beyond the log. False when a value cannot
// be had. The previous batch leaves its last reach values in the state for the next.
bool gatherArgument(MathVM& machine, MathCallState& state, std::size_t argumentCount, const BatchValues& batch,
                    std::int64_t reach, std::int64_t sampleCount, std::vector<double>& values)
{
    const std::int64_t first = batch.first;
    const auto count = static_cast<std::int64_t>(batch.count);
    // With first = 100, count = 64 and reach = 25 the values run from sample 75 up to 189,
    // exclusive, and sample 100 sits in slot 25.
    const std::int64_t start = first - reach;
    const std::int64_t end = first + count + reach;
    values.assign(static_cast<std::size_t>(end - start), 0.0);
    const auto slotOf = [start](std::int64_t index) { return static_cast<std::size_t>(index - start); };
    const std::int64_t logStart = std::max<std::int64_t>(start, 0);
    const std::int64_t logEnd = std::min(end, sampleCount);

    bool moved = false;
    bool found = true;
    // Before the batch: what the last batch kept, then the samples it did not keep.
    const std::int64_t beforeEnd = std::min(first, logEnd);
    std::int64_t missingEnd = beforeEnd;
    const auto keptSize = static_cast<std::int64_t>(state.window.size());
    // Walking back from the batch leaves the missing samples as one stretch, from logStart to
    // missingEnd. When the kept window does not reach the batch, the first step breaks off and the
    // whole stretch is evaluated.
    for (std::int64_t j = beforeEnd - 1; j >= logStart; --j) {
        if (j < state.windowStart || j - state.windowStart >= keptSize)
            break;
        values[slotOf(j)] = state.window[static_cast<std::size_t>(j - state.windowStart)];
        missingEnd = j;
    }
    if (missingEnd > logStart) {
        moved = true;
        found = evaluateStretch(machine, argumentCount, logStart, static_cast<std::size_t>(missingEnd - logStart),
                                values.data() + slotOf(logStart));
    }
    // The batch itself, inside the log.
    for (std::int64_t j = std::max(first, logStart); j < std::min(first + count, logEnd); ++j)
        values[slotOf(j)] = batch.at(j);
    // After the batch.
    const std::int64_t afterStart = std::max(first + count, logStart);
    if (found && afterStart < logEnd) {
        moved = true;
        found = evaluateStretch(machine, argumentCount, afterStart, static_cast<std::size_t>(logEnd - afterStart),
                                values.data() + slotOf(afterStart));
    }
    // Moves back also after a failed read, before the result is tested.
    if (moved)
        machine.seek(first);
    if (!found)
        return false;

    // Kept for the next batch: the last reach samples up to the batch's end.
    const std::int64_t keepStart = std::max(first + count - reach, start);
    // With first = 100, count = 64 and reach = 25, samples 139 to 163 are kept, the 25 that a
    // batch starting at 164 needs before it. At the log's beginning the start can be below 0,
    // where the kept values are zeros.
    state.windowStart = keepStart;
    // Copies out of values, which must therefore not be state.window itself; filter passes
    // state.previousWindow.
    state.window.assign(values.begin() + static_cast<std::ptrdiff_t>(slotOf(keepStart)),
                        values.begin() + static_cast<std::ptrdiff_t>(slotOf(first + count)));
    return true;
}

// Slots may differ in cut-offs and tap count, so all designs are settled first, then the argument
// is gathered once with the widest reach, and each run of equal designs is convolved with one
// kernel.
template <Design design, bool withTaps>
bool filter(MathVM& machine)
{
    // Comes first: it throws when there is no program, and the lines below rely on having one.
    const double rate = rateOf(machine);
    constexpr std::size_t cutoffs = cutoffCount(design);
    constexpr std::size_t argumentCount = 1 + cutoffs + (withTaps ? 1 : 0);
    const MathBlock* taps = nullptr;
    if constexpr (withTaps) {
        machine.castInt(machine.block());
        taps = &machine.block();
    }
    std::array<const MathBlock*, 2> cutoffBlocks{};
    for (std::size_t c = 0; c < cutoffs; ++c) {
        // For a band-pass with taps the expression is block 3, the cut-offs are blocks 2 and 1,
        // and the tap count is block 0.
        MathBlock& block = machine.block(argumentCount - 2 - c);
        machine.castF64(block);
        cutoffBlocks[c] = &block;
    }
    MathBlock& expression = machine.block(argumentCount - 1);
    machine.castF64(expression);

    const std::int64_t first = machine.currentIndex();
    const BatchValues batch(first, expression);
    MathCallState& state = stateOf(machine);
    const std::int64_t sampleCount = machine.program()->timeBaseSampleCount();
    const double nyquist = rate / 2.0;

    // Every slot's design, and how far the widest kernel reaches.
    std::array<SlotDesign, MathVM::MaxBatchSize> designs;
    // Stays -1 when every slot is answered by its input or zero, and then nothing is gathered or
    // evaluated.
    std::int64_t reach = -1;
    for (std::size_t k = 0; k < batch.count; ++k) {
        SlotDesign& slot = designs[k];
        slot = SlotDesign{};
        for (std::size_t c = 0; c < cutoffs; ++c)
            slot.hz[c] = cutoffBlocks[c]->realAt(k);
        slot.outcome = decide(design, slot.hz, nyquist);
        if (slot.outcome == Outcome::Filter) {
            slot.taps = tapCount(design, taps, k, first + static_cast<std::int64_t>(k));
            reach = std::max<std::int64_t>(reach, slot.taps / 2);
        }
    }

    // Filled only for slots with the outcome Filter; the loop at the end reads no others.
    std::array<double, MathVM::MaxBatchSize> outputs;
    if (reach >= 0) {
        // Serves as a work buffer here and keeps its capacity between batches, while the samples
        // kept for the next batch are in state.window.
        std::vector<double>& values = state.previousWindow;
        if (!gatherArgument(machine, state, argumentCount, batch, reach, sampleCount, values))
            return false;
        // Runs of slots of one design share a kernel; each output sums its taps in order.
        for (std::size_t k = 0; k < batch.count;) {
            const SlotDesign& slot = designs[k];
            std::size_t end = k + 1;
            while (end < batch.count && designs[end].sameAs(slot))
                ++end;
            if (slot.outcome == Outcome::Filter) {
                const double lo = std::min(slot.hz[0], slot.hz[1]);
                const double hi = std::max(slot.hz[0], slot.hz[1]);
                if constexpr (cutoffs == 2)
                    designKernel(state.kernel, design, lo / rate, hi / rate, slot.taps);
                else
                    designKernel(state.kernel, design, slot.hz[0] / rate, 0.0, slot.taps);
                const std::vector<double>& kernel = state.kernel.coefficients();
                // With a reach of 25 and 5 taps the pointer below starts at value 23, so slot 0
                // covers values 23 to 27 around its own sample at 25.
                const std::size_t size = kernel.size();
                // Slot k's window starts reach - taps / 2 values into the gathered ones.
                const double* const from = values.data() + (reach - slot.taps / 2);
                double* const out = outputs.data();
                std::fill(out + k, out + end, 0.0);
                // The tap loop is outside, so one coefficient is applied to a run of neighbouring
                // slots at a time; out[o] still receives its products in order of t, as when each
                // slot is summed alone.
                for (std::size_t t = 0; t < size; ++t) {
                    // Convolution pairs the oldest value with the last coefficient.
                    const double c = kernel[size - 1 - t];
                    const double* const window = from + t;
                    for (std::size_t o = k; o < end; ++o)
                        out[o] += c * window[o];
                }
            }
            k = end;
        }
    }
    for (std::size_t k = 0; k < batch.count; ++k) {
        switch (designs[k].outcome) {
        case Outcome::Input:
            expression.real[k] = batch.values[k];
            break;
        case Outcome::Zero:
            expression.real[k] = 0.0;
            break;
        case Outcome::Filter:
            expression.real[k] = outputs[k];
            break;
        }
    }
    expression.kind = MathKind::Real;
    expression.count = batch.count;
    machine.pop(argumentCount - 1);
    return true;
}

// A step between neighbouring window values that is at least the threshold.
struct Edge
{
    bool found = false;
    // Window position of the sample outside the step: the one before it for a leading edge, the
    // one after it for a trailing edge. The level is the value there.
    std::int64_t position = -1;
    double level = 0.0;
    bool rising = false;
};

// Walks back from position from with the running value: large steps of one direction make the
// edge (the earliest of a run), a step of the other direction or a small non-zero step after
// it ends the walk.
Edge leadingEdge(const std::vector<double>& window, std::int64_t from, double running, double threshold)
{
    // Levels 0, 4, 8 with a threshold of 3, walked back from the 8, first give the edge at the 4
    // and then move it to the 0. Equal neighbours do not end the walk.
    Edge edge;
    for (std::int64_t p = from; p >= 0; --p) {
        const double level = window[static_cast<std::size_t>(p)];
        const double diff = running - level;
        if (std::fabs(diff) >= threshold) {
            const bool rising = diff > 0.0;
            if (edge.found && rising != edge.rising)
                break;
            edge = {true, p, level, rising};
        } else if (edge.found && diff != 0.0) {
            break;
        }
        running = level;
    }
    return edge;
}

// The output at window position current, last the window's last position: the value, or a
// line in time between the edges of a click around it.
double declickSample(const std::vector<double>& window, std::int64_t current, std::int64_t last, double value,
                     double threshold, std::int64_t width, const MathProgram& program, std::int64_t start)
{
    Edge lead = leadingEdge(window, current - 1, value, threshold);
    if (!lead.found)
        return value;
    const std::int64_t limit = std::min(lead.position + width, last);
    if (limit < current + 1)
        return value;

    Edge trail;
    double running = value;
    for (std::int64_t j = current + 1; j <= limit; ++j) {
        const double level = window[static_cast<std::size_t>(j)];
        const double diff = level - running;
        if (std::fabs(diff) >= threshold) {
            const bool rising = diff > 0.0;
            // A step against the leading edge closes the click. The scan goes on, so further steps
            // that way push the trailing edge outwards.
            if (rising != lead.rising) {
                trail = {true, j, level, rising};
            } else if (trail.found) {
                break;
            } else {
                // A second step the same way: the click may have started earlier.
                const Edge earlier = leadingEdge(window, lead.position - 1, lead.level, threshold);
                // For levels 9, 0, 4, 9 with the 4 as the value, threshold 3 and width 3, the lead
                // is the rise from 0. The next rise to 9 makes this search find the fall from 9,
                // which becomes the lead, with the rise as its trailing edge.
                if (earlier.found && j - earlier.position <= width) {
                    lead = earlier;
                    if (earlier.rising != rising)
                        trail = {true, j, level, rising};
                }
            }
        } else if (trail.found && diff != 0.0) {
            break;
        }
        running = level;
    }
    if (!trail.found)
        return value;

    double sum = 0.0;
    std::int64_t pairs = 0;
    // The typical level is the mean of the values reached by steps of at most the threshold; a
    // value reached by a larger jump is left out.
    for (std::int64_t p = 1; p <= last; ++p) {
        const double later = window[static_cast<std::size_t>(p)];
        if (std::fabs(later - window[static_cast<std::size_t>(p - 1)]) <= threshold) {
            sum += later;
            ++pairs;
        }
    }
    if (pairs > 0) {
        const double typical = sum / static_cast<double>(pairs);
        const double own = std::fabs(value - typical);
        // The value is nearer the typical level than the edges: it is not inside a click.
        if (std::fabs(lead.level - typical) > own || own < std::fabs(trail.level - typical))
            return value;
    }
    // Window positions count from start, and the line runs in time, not in samples. With level 2
    // at 10, level 4 at 30 and the sample at 20, the output is 10 / 20 * 2 + 2 = 3.
    const std::int64_t tLead = program.timeAt(start + lead.position);
    const std::int64_t tTrail = program.timeAt(start + trail.position);
    const std::int64_t t = program.timeAt(start + current);
    return static_cast<double>(t - tLead) / static_cast<double>(tTrail - tLead) * (trail.level - lead.level) +
           lead.level;
}

} // namespace

bool evaluateArgumentsAt(MathVM& machine, std::int64_t index, std::size_t count)
{
    MathProgram* const program = machine.program();
    if (!program)
        return false;
    const MathArgumentRange range = program->argumentRange(&machine.instruction());
    // Held until the function returns, so it covers both the seek and the evaluation.
    const MathVM::VariablesGuard guard(machine);
    if (!machine.seek(index))
        return false;
    // Leaves the argument blocks on the stack and the machine at the new sample; popping and
    // moving back are the caller's part.
    return machine.evaluate(range, count);
}

namespace builtin {

// The Taps variants expect the tap count as one more block on top of the stack.
bool filterLp(MathVM& m) { return filter<Design::Lowpass, false>(m); }
bool filterLpTaps(MathVM& m) { return filter<Design::Lowpass, true>(m); }
bool filterHp(MathVM& m) { return filter<Design::Highpass, false>(m); }
bool filterHpTaps(MathVM& m) { return filter<Design::Highpass, true>(m); }
bool filterBs(MathVM& m) { return filter<Design::Bandstop, false>(m); }
bool filterBsTaps(MathVM& m) { return filter<Design::Bandstop, true>(m); }
bool filterBp(MathVM& m) { return filter<Design::Bandpass, false>(m); }
bool filterBpTaps(MathVM& m) { return filter<Design::Bandpass, true>(m); }
bool filterGaussian(MathVM& m) { return filter<Design::Gaussian, false>(m); }
bool filterGaussianTaps(MathVM& m) { return filter<Design::Gaussian, true>(m); }
bool filterAvg(MathVM& m) { return filter<Design::Average, false>(m); }
bool filterAvgTaps(MathVM& m) { return filter<Design::Average, true>(m); }

bool declick(MathVM& machine)
{
    constexpr std::size_t argumentCount = 3;
    MathBlock& widths = machine.block(0);
    MathBlock& thresholds = machine.block(1);
    MathBlock& expression = machine.block(2);
    machine.castInt(widths);
    machine.castF64(thresholds);
    machine.castF64(expression);

    // Without a program the call still works: the values come back unchanged.
    MathProgram* const program = machine.program();
    const std::int64_t first = machine.currentIndex();
    const BatchValues batch(first, expression);
    const std::int64_t sampleCount = program ? program->timeBaseSampleCount() : 1;
    ArgumentReader reader(machine, argumentCount, batch);

    for (std::size_t k = 0; k < batch.count; ++k) {
        const std::int64_t sample = first + static_cast<std::int64_t>(k);
        const double value = batch.values[k];
        const double threshold = std::fabs(thresholds.realAt(k));
        // The sign does not matter. Widening to 64 bits before abs gives -2^31 a magnitude, which
        // the limit below then refuses.
        const std::int64_t width = std::abs(std::int64_t{static_cast<std::int32_t>(widths.payloadAt(k))});
        if (width > MaxWindow)
            throw MathVMException(L"Maximum window size of %0 exceeded in declick() at sample %1",
                                  {decimal(MaxWindow), decimal(sample)});
        // Two widths either side: sample 100 with width 5 has a window of samples 90 to 110,
        // current 10 and last 20. Near the log's start the window is cut off and current gets
        // smaller.
        const std::int64_t start = std::max<std::int64_t>(0, sample - 2 * width);
        const std::int64_t current = sample - start;
        // A batch may reach past the log's last sample: there is nothing to bridge.
        if (sample == 0 || current == 0 || !program || sample >= sampleCount) {
            // A width of 0 also ends here, as current is then 0.
            expression.real[k] = value;
            continue;
        }
        const std::int64_t last = std::min(sample + 2 * width, sampleCount - 1) - start;
        MathCallState& state = stateOf(machine);
        const bool filled = refillWindow(state, reader, start, last + 1, sample, value, sampleCount);
        // Comes before the test of filled, so the machine is back at the batch when the call fails
        // as well.
        reader.returnToBatch();
        if (!filled)
            return false;
        // Later slots read their neighbours from batch, not from this block, so the outputs
        // written here do not feed back into the input.
        expression.real[k] = declickSample(state.window, current, last, value, threshold, width, *program, start);
    }
    expression.kind = MathKind::Real;
    expression.count = batch.count;
    machine.pop(argumentCount - 1);
    reader.returnToBatch();
    return true;
}

bool declickIf(MathVM& machine)
{
    constexpr std::size_t argumentCount = 2;
    MathBlock& conditions = machine.block(0);
    MathBlock& expression = machine.block(1);
    machine.castBool(conditions);
    machine.castF64(expression);

    MathProgram* const program = machine.program();
    const std::int64_t first = machine.currentIndex();
    const BatchValues batch(first, expression);
    // The slots that are not bridged keep their values.
    for (std::size_t k = 0; k < batch.count; ++k)
        expression.real[k] = batch.values[k];
    std::array<bool, MathVM::MaxBatchSize> batchConditions{};
    for (std::size_t k = 0; k < batch.count; ++k)
        batchConditions[k] = conditions.payloadAt(k) != 0;
    const std::int64_t sampleCount = program ? program->timeBaseSampleCount() : 1;
    // Programs with variables evaluate one sample at a time.
    const auto chunk = static_cast<std::int64_t>(program ? MathVM::batchSizeFor(*program) : 1);

    // The condition and value of a sample outside the batch, read a chunk at a time.
    struct Chunk
    {
        // An empty range: with count 0 the first index asked for falls outside and causes a read.
        std::int64_t first = -1;
        std::int64_t count = 0;
        std::array<bool, MathVM::SubBatchSize> conditions{};
        std::array<double, MathVM::SubBatchSize> values{};
    } read;
    bool moved = false;
    const auto sampleAt = [&](std::int64_t index, bool backwards) -> std::optional<std::pair<bool, double>> {
        if (batch.holds(index))
            return std::pair{batchConditions[static_cast<std::size_t>(index - first)], batch.at(index)};
        if (index < read.first || index >= read.first + read.count) {
            // Backwards, the chunk ends at the index: index 99 with a chunk of 32 reads samples 68
            // to 99, which serves the next 31 steps.
            const std::int64_t from = backwards ? std::max<std::int64_t>(0, index - chunk + 1) : index;
            const std::int64_t count = std::min(chunk, sampleCount - from);
            // Set before the attempt, so back() also seeks after a failed read.
            moved = true;
            if (count <= 0 || !evaluateArgumentsAt(machine, from, static_cast<std::size_t>(count)))
                return std::nullopt;
            MathBlock& c = machine.block(0);
            MathBlock& v = machine.block(1);
            machine.castBool(c);
            machine.castF64(v);
            read.first = from;
            read.count = std::min<std::int64_t>(count, static_cast<std::int64_t>(v.size()));
            for (std::size_t i = 0; i < static_cast<std::size_t>(read.count); ++i) {
                read.conditions[i] = c.payloadAt(i) != 0;
                read.values[i] = v.realAt(i);
            }
            machine.pop(argumentCount);
            // The evaluation may deliver fewer values than asked; a backward read then may not
            // reach the index at its end.
            if (index < read.first || index >= read.first + read.count)
                return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(index - read.first);
        return std::pair{read.conditions[at], read.values[at]};
    };
    const auto back = [&] {
        if (moved)
            machine.seek(first);
        moved = false;
    };

    for (std::size_t k = 0; k < batch.count; ++k) {
        const std::int64_t sample = first + static_cast<std::int64_t>(k);
        if (!batchConditions[k] || !program || sample >= sampleCount)
            continue;
        MathCallState& state = stateOf(machine);
        // Set below once no sample with a false condition was found on either side. Later slots
        // with a true condition then keep their value instead of scanning the log again.
        if (state.neverTrue)
            continue;
        // The bounds hold for a whole run of true conditions: with bounds 10 and 20, samples 11 to
        // 19 use them and sample 25 searches anew. An index of -1 stands for a bound that was not
        // found, so a run from the log's start or up to its end is reused as well.
        const bool reuse = sample > state.before.index &&
                           ((state.after.index != -1 && sample < state.after.index) ||
                            (state.before.index != -1 && state.after.index == -1));
        if (!reuse) {
            state.before = {};
            state.after = {};
            for (std::int64_t j = sample - 1; j >= 0; --j) {
                const auto found = sampleAt(j, true);
                if (!found) {
                    back();
                    return false;
                }
                if (!found->first) {
                    state.before = {j, program->timeAt(j), found->second};
                    break;
                }
            }
            // Runs to the log's end when the condition stays true; the bound then keeps index -1.
            for (std::int64_t j = sample + 1; j < sampleCount; ++j) {
                const auto found = sampleAt(j, false);
                if (!found) {
                    back();
                    return false;
                }
                if (!found->first) {
                    state.after = {j, program->timeAt(j), found->second};
                    break;
                }
            }
            back();
        }
        const MathCallState::Bound& before = state.before;
        const MathCallState::Bound& after = state.after;
        if (before.index < 0 && after.index < 0) {
            state.neverTrue = true;
            throw MathVMException(L"declick_if: condition is never true");
        }
        double output = 0.0;
        // With one bound only, its value is held over the whole run.
        if (before.index < 0) {
            output = after.value;
        } else if (after.index < 0) {
            output = before.value;
        } else {
            // The divisor cancels in t / span. With values 2 and 6 at the bounds, a sample a
            // quarter of the time between them gets 3.
            const double t = static_cast<double>(program->timeAt(sample) - before.time) / 1e9;
            const double span = static_cast<double>(after.time - before.time) / 1e9;
            output = t / span * (after.value - before.value) + before.value;
        }
        expression.real[k] = output;
    }
    expression.kind = MathKind::Real;
    expression.count = batch.count;
    machine.pop(argumentCount - 1);
    back();
    return true;
}

} // namespace builtin

} // namespace vlx
