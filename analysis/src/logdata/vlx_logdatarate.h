// How often a logged channel has samples: a fixed period, or one of the kinds without one; the
// texts of rates and the checked conversion of rational times to nanosecond time values.
#pragma once

#include "base/kelm_string.h"
#include "logdata/vlx_rational.h"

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
    static constexpr std::int64_t MicrosecondsPerSecond = 1000000;
    static constexpr std::int64_t MillisecondsPerSecond = 1000;

    std::uint8_t kind = Off;
    std::int64_t value = 1;
    std::int64_t unitsPerSecond = 1;

    // Fixed rates of that period; a zero period is Off.
    static RateSpec fromNanoseconds(std::int64_t interval) noexcept;
    static RateSpec fromMilliseconds(std::int32_t interval) noexcept;
    static RateSpec fromMicroseconds(std::int32_t interval) noexcept;
    // A period in seconds, its terms as they are.
    static RateSpec fromPeriod(const Rational& seconds) noexcept;
    // That kind with the period 1/1.
    static RateSpec ofKind(std::uint8_t kind) noexcept { return {kind, 1, 1}; }
    static RateSpec undefined() noexcept { return ofKind(Undefined); }

    // Fixed, Burst and FixedOther: the kinds whose period is an interval.
    bool hasInterval() const noexcept { return kind == Fixed || kind == Burst || kind == FixedOther; }
    // A kind with an interval and a period that is not 0: what the ordering puts first.
    bool isFixed() const noexcept { return hasInterval() && value != 0; }
    // The interval in nanoseconds, in integer arithmetic; 0 for the kinds without one, a zero
    // value or a period that is not a count per second. Saturates instead of overflowing.
    std::int64_t toNanoseconds() const noexcept;
    // Off 0.0; every kind but Fixed -1.0; Fixed the frequency of its period. Throws
    // std::domain_error "Invalid rational for fixed rate type" for a Fixed period that is
    // not positive.
    double toHertz() const;
    // "OFF", "Invalid", "Burst: " and the rate text, "Constant", "Undefined", "Variable";
    // Fixed and FixedOther the rate text of the period.
    kelm::String text() const;

    // The same kind and the same period, exactly, for every kind: 10/1000 equals 1/100, but
    // 1/3 does not equal 333333333/1000000000.
    bool equals(const RateSpec& other) const noexcept;
    bool operator==(const RateSpec& other) const noexcept { return equals(other); }
    // Picks the fastest: fixed rates from the shortest period up, then Variable, Constant,
    // Off, then Undefined and the invalid kinds (which are not less than one another).
    bool operator<(const RateSpec& other) const noexcept;
    // The faster of two: a when it is less than b, else b.
    static const RateSpec& min(const RateSpec& a, const RateSpec& b) noexcept { return a < b ? a : b; }
};

// The text of a period in seconds: "Invalid Rate" for a denominator that is not positive or
// a negative numerator, "0 Hz" for 0; minutes (" min") from 60 s, seconds (" s") from 1 s,
// below that the frequency in " GHz", " MHz", " KHz" or " Hz"; numbers with six significant
// digits. Never throws for a period.
kelm::String rateText(const Rational& seconds);

// The prefix of a time value's count.
namespace SIPrefix {
struct Nano
{
    static constexpr std::int64_t PerSecond = 1000000000;
};
} // namespace SIPrefix

// A signed count of nanoseconds: the time of sample time stamps.
struct TimeValue
{
    std::int64_t nanoseconds = 0;

    bool operator==(const TimeValue&) const = default;
};

// The time in seconds as nanoseconds. Throws kelm::narrow_cast_error when that is not a whole
// number of nanoseconds that fits 64 bits (a zero denominator included).
TimeValue ToTimestampChecked(const Rational& seconds);

// The message of that failure, as every build reports it.
inline constexpr const char* TimestampCheckedFailure =
    "class vlx::TimeValue<__int64,struct vlx::SIPrefix::Nano> __cdecl "
    "vlx::ToTimestampChecked(const struct kelm::Rational<__int64> &) failed";

// The time of a sample at a fixed interval; saturates instead of overflowing.
std::int64_t timeOfSample(std::int64_t index, std::int64_t interval) noexcept;

// A channel with one value for all time: a constant rate, or fewer than two samples unless its
// samples are at irregular times.
constexpr bool isConstantRate(const RateSpec& rate, std::int64_t sampleCount) noexcept
{
    return rate.kind == RateSpec::Constant || (sampleCount < 2 && rate.kind != RateSpec::Variable);
}

// The most samples a channel made at a fixed interval over a source's length has: about 50 days
// at 1 ms. A file's times are outside bytes and may span centuries, which no walk over the
// samples (the limits workers', a maths program's own time base) could finish.
inline constexpr std::int64_t MaxFixedRateSamples = std::int64_t{1} << 32;

// The samples a fixed interval gives over a length, within 0 … MaxFixedRateSamples; none for an
// interval that is not positive.
constexpr std::int64_t fixedRateSampleCount(std::int64_t duration, std::int64_t interval) noexcept
{
    if (interval <= 0 || duration <= 0)
        return 0;
    const std::int64_t count = duration / interval;
    return count < MaxFixedRateSamples ? count : MaxFixedRateSamples;
}

} // namespace vlx
