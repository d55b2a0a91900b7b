#include "logdata/vlx_logdatasample.h"

namespace vlx {

double Sample::toDouble() const noexcept
{
    const std::uint64_t raw = bits();
    if (type == Real64)
        return std::bit_cast<double>(raw);
    if (type == Real32)
        return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    if ((type & Signed) != 0)
        return static_cast<double>(static_cast<std::int64_t>(raw));
    return static_cast<double>(raw);
}

std::uint64_t SampleBlock::rawCell(std::uint64_t index) const noexcept
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (elementSize == 0 || __builtin_mul_overflow(index, elementSize, &start) ||
        __builtin_add_overflow(start, elementSize, &end) || end > raw.size())
        return 0;
    std::uint64_t value = 0;
    std::memcpy(&value, raw.data() + start, elementSize < 8 ? elementSize : 8);
    return format.steps.empty() ? value : format.extract(value);
}

void SampleBlock::clear() noexcept
{
    startIndex = -1;
    elementCount = 0;
    std::vector<std::int64_t>().swap(times);
    std::vector<Sample>().swap(values);
    std::vector<std::uint8_t>().swap(raw);
}

} // namespace vlx
