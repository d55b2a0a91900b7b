// Format texts as sensor items and log files carry them, parsed as picture formats and run as
// V2 texts, each writing typed values of every kind: no fault, an error text names a column
// inside the text, a V2 text writes at most 256 bytes. The rate texts and the checked time
// conversion of the same files take any rational: rate texts never throw, and a converted
// time is exactly the rational. A V2 number below 2^53 reads back as the value, padded or not.
#include "fuzz_support.h"

#include "base/kelm_narrowcast.h"
#include "data/kelm_numbervalue.h"
#include "logdata/vlx_formatter.h"
#include "logdata/vlx_labelformat.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_rational.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Types[] = {kelm::NumberValue::Double, kelm::NumberValue::Float, kelm::NumberValue::Int8,
                         kelm::NumberValue::Int16,  kelm::NumberValue::Int32, kelm::NumberValue::Int64,
                         kelm::NumberValue::UInt8,  kelm::NumberValue::UInt32, kelm::NumberValue::UInt64};

// The column of "Error at column N: ..." (the text hook is not installed here).
void checkErrorColumn(const vlx::LabelFormat& format, const std::string& text)
{
    const std::string error = format.errorText.toUtf8();
    const std::string prefix = "Error at column ";
    FUZZ_CHECK(error.compare(0, prefix.size(), prefix) == 0, "an error text without its column: " + error);
    const unsigned long column = std::strtoul(error.c_str() + prefix.size(), nullptr, 10);
    const std::size_t characters = kelm::String::fromUtf8(text).length();
    FUZZ_CHECK(column >= 1 && column <= characters, "column " + std::to_string(column) + " outside " + fuzz::hex(text));
}

void checkRational(const vlx::Rational& seconds)
{
    (void)vlx::rateText(seconds);
    (void)vlx::RateSpec::fromPeriod(seconds).text();
    try {
        const vlx::TimeValue time = vlx::ToTimestampChecked(seconds);
        FUZZ_CHECK(__int128{time.nanoseconds} * seconds.denominator == __int128{seconds.numerator} * 1000000000,
                   "an inexact time " + std::to_string(seconds.numerator) + "/" + std::to_string(seconds.denominator));
    } catch (const kelm::narrow_cast_error&) {
    }
}

// A decimal text "-123.45" as the integer -12345: its value in units of its last decimal.
__int128 lastDecimals(const std::string& text)
{
    __int128 units = 0;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            units = units * 10 + (c - '0');
    return text.find('-') != std::string::npos ? -units : units;
}

// A finite value below 2^53 written with d decimals is the value rounded at them: printf's
// correctly rounded digits, but for the last one, where the rounding of halves (printf rounds
// to even, the V2 engine away from zero) and the engine's double arithmetic may differ by one.
// Zero padding to any width leaves the same number.
void checkV2Number(double value, int decimals, int width)
{
    if (!std::isfinite(value) || std::fabs(value) >= 0x1p53)
        return;
    const std::string text = "%." + std::to_string(decimals) + "v";
    const std::string written = vlx::formatV2(text, value);
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.*f", decimals, value);
    const __int128 difference = lastDecimals(written) - lastDecimals(exact);
    FUZZ_CHECK(difference >= -1 && difference <= 1, text + " wrote " + written + " for " + exact);
    const std::string padded = vlx::formatV2("%0" + std::to_string(width) + text.substr(1), value);
    FUZZ_CHECK(lastDecimals(padded) == lastDecimals(written), "padded to " + std::to_string(width) + ": " + padded +
                                                                  " for " + written);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = [](std::string_view text, std::initializer_list<std::uint8_t> values) {
        Bytes out{static_cast<std::uint8_t>(text.size())};
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(), values);
        return out;
    };
    // A double 5.25 (type index 0), an Int8 of -2 (index 2), an UInt64 of all ones (index 8).
    const std::initializer_list<std::uint8_t> values = {0, 0, 0, 0, 0, 0, 0, 0x15, 0x40, 2, 0xFE, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF};
    return {
        {},
        seed("99.9", values),
        seed("-#.##", values),
        seed("#0", values),
        seed("X", values),
        seed("B", values),
        seed("HMSFF", values),
        seed("hMZY", values),
        seed("VN", values),
        seed("9.9.", values),
        seed("%+05.2:9v|%<.1:6v", values),
        seed("%H:%M:%S %Y-%m-%d %q {x} 100%%", values),
        seed("\xC3\xA9%", values),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::string text = fuzz::Input::asText(in.take(in.byte()));

    const vlx::LabelFormat format(text);
    if (!format.valid)
        checkErrorColumn(format, text);
    const vlx::V2Formatter v2(text);
    for (int i = 0; i < 4 && !in.empty(); ++i) {
        const std::uint8_t choice = in.byte();
        const int type = choice < std::size(Types) * 16 ? Types[choice % std::size(Types)] : choice;
        const kelm::NumberValue value(in.value<std::uint64_t>(), type);
        (void)format.format(value);
        (void)v2.format(value);
        const std::string written = vlx::formatV2(text, value.toDouble());
        FUZZ_CHECK(written.size() <= vlx::V2OutputLimit, "a V2 text of " + std::to_string(written.size()) + " bytes");
        (void)vlx::LapFormatter().format(value);
        (void)vlx::TimeFormatter().format(value);
        (void)vlx::timeSpanText(static_cast<std::int64_t>(value.payload()), static_cast<std::int8_t>(choice));
        checkV2Number(value.toDouble(), choice % 9, choice / 9 % 41);
    }
    const std::int64_t numerator = in.value<std::int64_t>();
    const std::int64_t denominator = in.value<std::int64_t>();
    checkRational({numerator, denominator});
    return 0;
}
