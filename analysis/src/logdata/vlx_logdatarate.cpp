#include "logdata/vlx_logdatarate.h"

#include "base/kelm_narrowcast.h"
#include "text/kelm_numbertext.h"

#include <limits>
#include <stdexcept>

namespace vlx {

namespace {

using Wide = __int128;

constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();

RateSpec fixedOrOff(std::int64_t value, std::int64_t unitsPerSecond) noexcept
{
    return {value == 0 ? RateSpec::Off : RateSpec::Fixed, value, unitsPerSecond};
}

// -1, 0 or 1 as a / b compares with c / d; a zero denominator compares as 0.
int comparePeriods(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) noexcept
{
    const Wide difference = Wide{a} * d - Wide{c} * b;
    const int sign = (difference > 0) - (difference < 0);
    const int denominatorSign = ((b > 0) - (b < 0)) * ((d > 0) - (d < 0));
    return sign * denominatorSign;
}

// Below the fixed kinds: Variable, Constant, Off, then the rest.
int rankWithoutInterval(std::uint8_t kind) noexcept
{
    switch (kind) {
    case RateSpec::Variable: return 0;
    case RateSpec::Constant: return 1;
    case RateSpec::Off: return 2;
    default: return 3;
    }
}

// Converts an exact integer of at most 128 bits; rounding only where a double must.
double toDouble(Wide value) noexcept
{
    return static_cast<double>(value);
}

} // namespace

RateSpec RateSpec::fromNanoseconds(std::int64_t interval) noexcept
{
    return fixedOrOff(interval, NanosecondsPerSecond);
}

RateSpec RateSpec::fromMilliseconds(std::int32_t interval) noexcept
{
    return fixedOrOff(interval, MillisecondsPerSecond);
}

RateSpec RateSpec::fromMicroseconds(std::int32_t interval) noexcept
{
    return fixedOrOff(interval, MicrosecondsPerSecond);
}

RateSpec RateSpec::fromPeriod(const Rational& seconds) noexcept
{
    return fixedOrOff(seconds.numerator, seconds.denominator);
}

std::int64_t RateSpec::toNanoseconds() const noexcept
{
    if (!hasInterval() || value == 0 || unitsPerSecond <= 0)
        return 0;
    if (unitsPerSecond == NanosecondsPerSecond)
        return value;
    if (unitsPerSecond > NanosecondsPerSecond)
        return value / (unitsPerSecond / NanosecondsPerSecond);
    std::int64_t interval = 0;
    if (__builtin_mul_overflow(value, NanosecondsPerSecond / unitsPerSecond, &interval))
        return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return interval;
}

double RateSpec::toHertz() const
{
    if (kind == Off)
        return 0.0;
    if (kind != Fixed)
        return -1.0;
    if (unitsPerSecond == 0 || comparePeriods(value, unitsPerSecond, 0, 1) <= 0)
        throw std::domain_error("Invalid rational for fixed rate type");
    Rational period{value, unitsPerSecond};
    // Both terms negative: the most negative one cannot change sign, and lowest terms only
    // sharpen the quotient.
    if (period.numerator != Lowest && period.denominator != Lowest)
        period.normalize();
    return 1.0 / (static_cast<double>(period.numerator) / static_cast<double>(period.denominator));
}

kelm::String RateSpec::text() const
{
    switch (kind) {
    case Off: return L"OFF";
    case Fixed:
    case FixedOther: return rateText({value, unitsPerSecond});
    case Burst: return kelm::String(L"Burst: ") + rateText({value, unitsPerSecond});
    case Constant: return L"Constant";
    case Undefined: return L"Undefined";
    case Variable: return L"Variable";
    default: return L"Invalid";
    }
}

bool RateSpec::equals(const RateSpec& other) const noexcept
{
    if (kind != other.kind)
        return false;
    // A zero denominator makes both cross products 0 whatever the values: such a period is
    // only the same as the very same terms (equal denominators compare the values).
    if (unitsPerSecond == 0 || other.unitsPerSecond == 0)
        return unitsPerSecond == other.unitsPerSecond && value == other.value;
    // Cross products of the two periods: the common-multiple rule, without its overflow.
    return Wide{value} * other.unitsPerSecond == Wide{other.value} * unitsPerSecond;
}

bool RateSpec::operator<(const RateSpec& other) const noexcept
{
    if (equals(other))
        return false;
    if (isFixed()) {
        if (!other.isFixed())
            return true;
        if (unitsPerSecond == other.unitsPerSecond)
            return value < other.value;
        return comparePeriods(value, unitsPerSecond, other.value, other.unitsPerSecond) < 0;
    }
    if (other.isFixed())
        return false;
    return rankWithoutInterval(kind) < rankWithoutInterval(other.kind);
}

kelm::String rateText(const Rational& seconds)
{
    std::int64_t n = seconds.numerator;
    std::int64_t d = seconds.denominator;
    if (d <= 0 || n < 0)
        return L"Invalid Rate";
    if (n == 0)
        return L"0 Hz";
    const std::int64_t common = gcd(n, d);
    n /= common;
    d /= common;
    const double x = static_cast<double>(n) / static_cast<double>(d);
    if (x >= 60.0)
        return kelm::doubleToString(x / 60.0) + L" min";
    if (x >= 1.0)
        return kelm::doubleToString(x) + L" s";

    // The frequency d / (n × scale) in lowest terms before it becomes a double.
    const auto frequency = [n, d](std::int64_t scale) {
        const std::int64_t shared = gcd(d, scale);
        return toDouble(Wide{d / shared}) / toDouble(Wide{n} * (scale / shared));
    };
    if (x <= 1e-9)
        return kelm::doubleToString(frequency(1000000000)) + L" GHz";
    if (x <= 1e-6)
        return kelm::doubleToString(frequency(1000000)) + L" MHz";
    if (x <= 0.001)
        return kelm::doubleToString(frequency(1000)) + L" KHz";
    return kelm::doubleToString(frequency(1)) + L" Hz";
}

TimeValue ToTimestampChecked(const Rational& seconds)
{
    constexpr std::int64_t PerSecond = SIPrefix::Nano::PerSecond;
    if (seconds.denominator == 0)
        throw kelm::narrow_cast_error(TimestampCheckedFailure);
    // The sign on the numerator, in 128 bits, so that -2^63 in either term changes sign too.
    const bool flip = seconds.denominator < 0;
    const Wide n = flip ? -Wide{seconds.numerator} : Wide{seconds.numerator};
    const Wide d = flip ? -Wide{seconds.denominator} : Wide{seconds.denominator};

    // Exact division: the scaled divisor of the stepwise form (10^9 / d, d / 10^9) truncates
    // for a d that neither divides nor is a multiple of 10^9, and would refuse 9/3 s.
    const Wide scaled = n * PerSecond;
    const Wide count = scaled / d;
    if (scaled % d != 0 || count < Lowest || count > std::numeric_limits<std::int64_t>::max())
        throw kelm::narrow_cast_error(TimestampCheckedFailure);
    return {static_cast<std::int64_t>(count)};
}

std::int64_t timeOfSample(std::int64_t index, std::int64_t interval) noexcept
{
    std::int64_t out = 0;
    if (__builtin_mul_overflow(index, interval, &out))
        return (index < 0) == (interval < 0) ? std::numeric_limits<std::int64_t>::max()
                                              : std::numeric_limits<std::int64_t>::min();
    return out;
}

} // namespace vlx
