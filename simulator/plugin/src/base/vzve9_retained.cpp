#include "base/vzve9_retained.h"

namespace vzve9 {

bool retainedIsValid() noexcept
{
    return false;
}

std::uint32_t retainedRead(std::uint32_t) noexcept
{
    return 0;
}

double retainedReadReal(std::uint32_t) noexcept
{
    return 0.0;
}

void retainedWrite(std::uint32_t, const void*, std::uint32_t) noexcept
{
}

}   // namespace vzve9
