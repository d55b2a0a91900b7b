#include "logdata/vlx_timespan.h"

#include "base/kelm_narrowcast.h"

#include <string>

namespace vlx {

namespace {

constexpr std::uint64_t NanosecondsPerSecond = 1000000000;
constexpr std::uint64_t NanosecondsPerMinute = 60 * NanosecondsPerSecond;
constexpr int FractionDigitsHeld = 18;

std::uint64_t powerOfTen(int exponent) noexcept
{
    std::uint64_t power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

} // namespace

TimeSpan TimeSpan::fromNanoseconds(std::int64_t count) noexcept
{
    TimeSpan span;
    span.negative = count < 0;
    const std::uint64_t magnitude = span.negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    span.nanoseconds = static_cast<std::int32_t>(magnitude % NanosecondsPerSecond);
    // At most 2^63 / (6 × 10^10), far inside 32 bits.
    const auto wholeMinutes = static_cast<std::int32_t>(magnitude / NanosecondsPerMinute);
    span.seconds = static_cast<std::int32_t>(magnitude / NanosecondsPerSecond - 60 * static_cast<std::uint64_t>(wholeMinutes));
    span.minutes = wholeMinutes % 60;
    span.days = wholeMinutes / 1440;
    span.hours = wholeMinutes / 60 - 24 * span.days;
    return span;
}

kelm::String TimeSpan::toText(int precision) const
{
    std::string text = negative ? "-" : "";
    if (days != 0)
        text += std::to_string(days) + "d";
    if (days != 0 || hours != 0)
        text += std::to_string(hours) + ":";
    const auto twoDigits = [&text](std::int32_t value) {
        text += static_cast<char>('0' + value / 10);
        text += static_cast<char>('0' + value % 10);
    };
    twoDigits(minutes);
    text += ':';
    twoDigits(seconds);
    if (precision > 0) {
        const int digits = kelm::narrow_cast<unsigned char>(precision);
        const int held = digits < FractionDigitsHeld ? digits : FractionDigitsHeld;
        const std::uint64_t ns = static_cast<std::uint64_t>(nanoseconds);
        const std::uint64_t fraction = held <= 9 ? ns / powerOfTen(9 - held) : ns * powerOfTen(held - 9);
        const std::string number = std::to_string(fraction);
        text += '.';
        text.append(static_cast<std::size_t>(held) - number.size(), '0');
        text += number;
        text.append(static_cast<std::size_t>(digits - held), '0');
    }
    return kelm::String::fromUtf8(text);
}

} // namespace vlx
