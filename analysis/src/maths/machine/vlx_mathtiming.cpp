/*
 * Works out, for the slots of the machine's current batch, their times, sample indexes, laps,
 * distances and layers, and the rates of channels. Functions without an argument push their
 * result: a value per slot through the fill helpers, or a single value where the whole batch
 * shares it. Those with an argument overwrite the argument's block in place with their results.
 * Times and durations arrive as 64-bit nanoseconds, and the functions that answer in seconds
 * convert them with secondsOf. The built-ins return true; an argument that is no channel leaves as
 * an exception instead.
 */
#include "maths/machine/vlx_mathtiming.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathhistory.h"
#include "maths/machine/vlx_mathmachine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace vlx::builtin {

namespace {

constexpr double NanosecondsPerSecond = 1e9;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double secondsOf(std::int64_t nanoseconds) noexcept
{
    return static_cast<double>(nanoseconds) / NanosecondsPerSecond;
}

// Fills a new block of numbers of a kind slot by slot.
template <class Value>
bool fillResult(MathVM& machine, std::int32_t kind, Value valueOf)
{
    // The block is pushed before the first valueOf call and out stays in use over all the calls,
    // so valueOf must neither look for an argument in the top block nor push or pop anything
    // itself.
    MathBlock& out = machine.pushNumbers(kind);
    for (std::size_t i = 0; i < out.count; ++i)
        out.bits[i] = valueOf(i);
    return true;
}

template <class Value>
bool fillReals(MathVM& machine, Value valueOf)
{
    // fillResult stores raw 64-bit words for either kind, so a real goes in as its bit pattern:
    // 1.0 as 0x3FF0000000000000.
    return fillResult(machine, MathKind::Real,
                      [&](std::size_t i) { return std::bit_cast<std::uint64_t>(static_cast<double>(valueOf(i))); });
}

template <class Value>
bool fillIntegers(MathVM& machine, Value valueOf)
{
    // Widening through the signed type keeps the sign of narrower results: a 32-bit -1 becomes 64
    // one bits, which read back as -1.
    return fillResult(machine, MathKind::Integer,
                      [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(valueOf(i))); });
}

// The times of the batch's samples, made into reals.
template <class Real>
bool fillFromTimes(MathVM& machine, Real realOf)
{
    MathBlock& out = machine.pushNumbers(MathKind::Real);
    // The block's own slots serve as the buffer for the integer times. Converting in place works
    // because a slot's time is read before its real is written, and no later slot needs it.
    std::int64_t* const times = out.integer;
    machine.timesOfSamples({times, out.count});
    for (std::size_t i = 0; i < out.count; ++i)
        out.real[i] = realOf(times[i]);
    return true;
}

// Seconds between samples: -1 without a fixed rate, 0 without a channel.
double intervalOf(const ChannelSampleCursor* cursor) noexcept
{
    if (!cursor)
        return 0.0;
    return cursor->isFixedRate() ? secondsOf(cursor->interval()) : -1.0;
}

// Lets the markers -1 and 0 through unchanged, which also keeps 0 from becoming a divisor. A fixed
// interval of 10,000,000 ns is 0.01 s and gives 100 Hz.
double rateOf(double interval) noexcept
{
    return interval > 0.0 ? 1.0 / interval : interval;
}

ChannelSampleCursor* timeBaseOf(const MathVM& machine) noexcept
{
    return machine.program() ? machine.program()->timeBase() : nullptr;
}

// The argument's channel of each slot, replaced by what the function reads of it: once for a
// block of one cursor.
template <class Value>
bool perChannel(MathVM& machine, const wchar_t* name, Value valueOf)
{
    MathBlock& channel = machine.block();
    if (channel.kind == MathKind::Cursor) {
        // One reference stands for the whole block here, so the channel is looked up for slot 0
        // alone and the answer's payload copied to the other slots. The block then takes the kind
        // of the answer.
        const MathValue value = valueOf(machine.channelOfValue(channel.reference, 0));
        std::fill_n(channel.bits, channel.count, value.payload);
        channel.kind = value.kind;
        return true;
    }
    MathValueBlock& block = machine.top();
    // Here each slot has its own kind and channel. Slots are replaced as the loop goes: if slot 3
    // is no channel, slots 0 to 2 already hold results when the exception is thrown.
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (!MathKind::isChannel(block.values[i].kind))
            throw MathVMInvalidArgument(name);
        block.values[i] = valueOf(machine.channelOfValue(block.values[i], i));
    }
    block.uniform = true;
    MathVM::checkUniform(block);
    MathVM::settle(machine.block());
    return true;
}

} // namespace

bool usecs(MathVM& machine)
{
    // The integer division drops the fraction towards zero before the conversion: 1999 ns gives
    // 1.0, -1999 ns gives -1.0.
    return fillFromTimes(machine, [](std::int64_t time) { return static_cast<double>(time / 1000); });
}

bool msecs(MathVM& machine)
{
    return fillFromTimes(machine, [](std::int64_t time) { return static_cast<double>(time / 1000000); });
}

bool seconds(MathVM& machine)
{
    return fillFromTimes(machine, [](std::int64_t time) { return secondsOf(time); });
}

bool samplePos(MathVM& machine)
{
    // A batch covers consecutive indexes: with currentIndex() at 512, slot 3 gives 515.
    return fillIntegers(machine, [&](std::size_t i) { return machine.currentIndex() + static_cast<std::int64_t>(i); });
}

bool sampleCount(MathVM& machine)
{
    const MathProgram* program = machine.program();
    machine.push(MathValue::integer(program ? program->timeBaseSampleCount() : 1));
    return true;
}

bool sampleCountOf(MathVM& machine)
{
    return perChannel(machine, L"sample_count", [](const ChannelSampleCursor* cursor) {
        // A missing channel counts 0 samples, whereas sampleCount gives 1 without a program.
        return MathValue::integer(cursor ? cursor->sampleCount() : 0);
    });
}

bool rateHz(MathVM& machine)
{
    machine.push(MathValue::real(rateOf(intervalOf(timeBaseOf(machine)))));
    return true;
}

bool rateHzOf(MathVM& machine)
{
    return perChannel(machine, L"rate_hz", [](const ChannelSampleCursor* cursor) {
        return MathValue::real(rateOf(intervalOf(cursor)));
    });
}

bool rateSeconds(MathVM& machine)
{
    machine.push(MathValue::real(intervalOf(timeBaseOf(machine))));
    return true;
}

bool rateSecondsOf(MathVM& machine)
{
    return perChannel(machine, L"rate_seconds", [](const ChannelSampleCursor* cursor) {
        return MathValue::real(intervalOf(cursor));
    });
}

bool metresAbs(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return position::metresAbs(machine, i); });
}

bool lap(MathVM& machine)
{
    // Lap numbers are 32-bit.
    return fillIntegers(machine,
                        [&](std::size_t i) { return static_cast<std::int32_t>(position::lapIndex(machine, i)); });
}

bool lapStartSeconds(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return secondsOf(position::lapStartTime(machine, i)); });
}

bool lapEndSeconds(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return secondsOf(position::lapEndTime(machine, i)); });
}

bool lapSeconds(MathVM& machine)
{
    // position::lapSeconds counts in nanoseconds in spite of its name, hence the conversion; so
    // does position::layerSeconds.
    return fillReals(machine, [&](std::size_t i) { return secondsOf(position::lapSeconds(machine, i)); });
}

bool lapStartMetres(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return position::lapStartDistance(machine, i); });
}

bool lapEndMetres(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return position::lapEndDistance(machine, i); });
}

bool lapMetres(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return position::lapMetres(machine, i); });
}

bool layerSeconds(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return secondsOf(position::layerSeconds(machine, i)); });
}

bool layerMetres(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) { return position::layerMetres(machine, i); });
}

bool isLapStart(MathVM& machine)
{
    return fillIntegers(machine, [&](std::size_t i) { return position::isLapStart(machine, i) ? 1 : 0; });
}

bool lapDurationSeconds(MathVM& machine)
{
    return fillReals(machine, [&](std::size_t i) {
        const std::optional<LogDataLap> lap = position::lapAt(machine, i);
        return lap ? secondsOf(lap->duration) : NaN;
    });
}

bool lapDurationSecondsOf(MathVM& machine)
{
    MathBlock& block = machine.block();
    machine.castF64(block);
    MathProgram* program = machine.program();
    const std::vector<LogDataLap>* laps = program ? program->lapTable() : nullptr;
    for (std::size_t i = 0; i < block.size(); ++i) {
        // A lap number is a 32-bit integer: NaN and values beyond that range name no lap.
        const double wanted = std::trunc(block.realAt(i));
        // The range tests must come before the cast, since converting NaN or an out-of-range
        // double to an integer is undefined. NaN fails the comparisons by itself. With five laps,
        // 4.9 reads entry 4 while 5.0 keeps the NaN set here.
        double duration = NaN;
        if (laps && wanted >= 0.0 && wanted <= std::numeric_limits<std::int32_t>::max() &&
            wanted < static_cast<double>(laps->size()))
            duration = secondsOf((*laps)[static_cast<std::size_t>(wanted)].duration);
        block.real[i] = duration;
    }
    block.count = block.size();
    block.kind = MathKind::Real;
    return true;
}

} // namespace vlx::builtin
