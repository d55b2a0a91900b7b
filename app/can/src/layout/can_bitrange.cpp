#include "layout/can_bitrange.h"

#include "base/kelm_exception.h"

#include <algorithm>

namespace {

// Division and remainder towards minus infinity: mirrored bytes may lie below byte 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b)
{
    return a - floorDiv(a, b) * b;
}

} // namespace

CanBitRange::CanBitRange(std::uint32_t start, std::uint32_t length, bool bigEndian) noexcept
    : m_start(start), m_length(length), m_bigEndian(bigEndian)
{
}

CanBitRun CanBitRange::intersect(int byte) const
{
    if (byte < 0 || byte >= MaxBytes)
        throw kelm::InternalException(L"CanBitRange intersect unhandled condition");
    const std::int64_t s = m_start;
    const std::int64_t last = s + static_cast<std::int64_t>(m_length) - 1;
    if (!m_bigEndian) {
        const std::int64_t low = std::int64_t{byte} * 8;
        const std::int64_t first = std::max(low, s);
        const std::int64_t end = std::min(last, low + 7);
        if (end < first)
            return {};
        return {static_cast<int>(first), static_cast<int>(end - first + 1)};
    }
    // Mirrored about the start byte the signal is the plain range s .. last; the run found
    // there is mapped back to the byte asked about.
    const std::int64_t q = s / 8;
    const std::int64_t m = (2 * q - byte) * 8;
    if (m + 7 < s || last < m)
        return {};
    const std::int64_t e = std::max(m, s);
    const std::int64_t count = std::min(last, m + 7) - e + 1;
    const std::int64_t first = (2 * q - floorDiv(e, 8)) * 8 + floorMod(e, 8);
    return {static_cast<int>(first), static_cast<int>(count)};
}

std::int64_t CanBitRange::msbIndex() const noexcept
{
    const std::int64_t s = m_start;
    const std::int64_t last = s + static_cast<std::int64_t>(m_length) - 1;
    if (!m_bigEndian)
        return last;
    const std::int64_t q = s / 8;
    return (2 * q - floorDiv(last, 8)) * 8 + floorMod(last, 8);
}
