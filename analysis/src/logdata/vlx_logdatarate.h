// How often a logged channel has samples: a fixed period, or one of the kinds without one.
#pragma once

#include <cstdint>

namespace vlx {

// The period is value / unitsPerSecond seconds. Files keep the kind as a signed byte, so the
// kinds 251 to 255 are also seen as -5 to -1.
struct RateSpec
{
    static constexpr std::uint8_t Off = 0;
    static constexpr std::uint8_t Fixed = 1;
    static constexpr std::uint8_t Burst = 251;        // -5: bursts at a fixed period
    static constexpr std::uint8_t FixedOther = 252;   // -4: a second kind with a fixed period
    static constexpr std::uint8_t Constant = 253;     // -3: one value that does not change
    static constexpr std::uint8_t Undefined = 254;    // -2
    static constexpr std::uint8_t Variable = 255;     // -1: samples at irregular times

    static constexpr std::int64_t NanosecondsPerSecond = 1000000000;

    std::uint8_t kind = Off;
    std::int64_t value = 1;
    std::int64_t unitsPerSecond = 1;

    // A fixed rate of that interval; a zero interval is Off.
    static RateSpec fromNanoseconds(std::int64_t interval) noexcept;

    // Fixed, Burst and FixedOther: the kinds whose period is an interval.
    bool hasInterval() const noexcept { return kind == Fixed || kind == Burst || kind == FixedOther; }
    // The interval in nanoseconds, in integer arithmetic; 0 for the kinds without one, a zero
    // value or a period that is not a count per second. Saturates instead of overflowing.
    std::int64_t toNanoseconds() const noexcept;
    // The same kind, and the same interval (kinds with one) or the same period (the others).
    bool equals(const RateSpec& other) const noexcept;
};

// The time of a sample at a fixed interval; saturates instead of overflowing.
std::int64_t timeOfSample(std::int64_t index, std::int64_t interval) noexcept;

// A channel with one value for all time: a constant rate, or fewer than two samples unless its
// samples are at irregular times.
constexpr bool isConstantRate(const RateSpec& rate, std::int64_t sampleCount) noexcept
{
    return rate.kind == RateSpec::Constant || (sampleCount < 2 && rate.kind != RateSpec::Variable);
}

} // namespace vlx
