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

void SampleBlock::clear() noexcept
{
    startIndex = -1;
    elementCount = 0;
    std::vector<std::int64_t>().swap(times);
    std::vector<Sample>().swap(values);
    std::vector<std::uint8_t>().swap(raw);
}

} // namespace vlx
