#include "sdb_dbcsyntax.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace sdb::dbc {
namespace {

// Whether a number text that does not fit a double is too large (rather than too small): the
// decimal order of its first significant digit, exponent included, is above zero.
bool beyondLargest(std::string_view mantissaAndExponent)
{
    std::size_t pos = 0;
    std::int64_t order = 0;
    bool significant = false;
    while (pos < mantissaAndExponent.size() && isDigit(mantissaAndExponent[pos])) {
        if (mantissaAndExponent[pos] != '0')
            significant = true;
        if (significant)
            ++order;
        ++pos;
    }
    if (pos < mantissaAndExponent.size() && mantissaAndExponent[pos] == '.') {
        ++pos;
        while (!significant && pos < mantissaAndExponent.size() && mantissaAndExponent[pos] == '0') {
            --order;
            ++pos;
        }
        while (pos < mantissaAndExponent.size() && isDigit(mantissaAndExponent[pos]))
            ++pos;
    }
    if (pos < mantissaAndExponent.size() && (mantissaAndExponent[pos] == 'e' || mantissaAndExponent[pos] == 'E')) {
        const IntegerScan exponent = scanInteger(mantissaAndExponent, pos + 1);
        if (exponent.found) {
            // Any exponent beyond a double's few hundred decades decides alone.
            constexpr std::int64_t Decisive = 100000;
            const std::int64_t e = exponent.value > Decisive ? Decisive : exponent.value < -Decisive ? -Decisive : exponent.value;
            order += e;
        }
    }
    return order > 0;
}

} // namespace

double decimalToDouble(std::string_view run)
{
    bool negative = false;
    if (!run.empty() && (run.front() == '+' || run.front() == '-')) {
        negative = run.front() == '-';
        run.remove_prefix(1);
    }
    // std::from_chars converts as the C library does in the "C" locale, but takes no sign.
    if (run.empty() || run.front() == '+' || run.front() == '-')
        return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range) {
        const std::string_view used(run.data(), static_cast<std::size_t>(end - run.data()));
        value = beyondLargest(used) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

IntegerScan scanInteger(std::string_view text, std::size_t pos)
{
    IntegerScan scan;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic wraps where the text overflows 64 bits.
    std::uint64_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10u + static_cast<std::uint64_t>(text[pos] - '0');
        scan.found = true;
        ++pos;
    }
    scan.value = static_cast<std::int64_t>(negative ? 0u - value : value);
    scan.end = pos;
    return scan;
}

} // namespace sdb::dbc
