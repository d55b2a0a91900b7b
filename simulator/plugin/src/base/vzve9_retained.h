// The display's non-volatile store of words and reals. The plug-in keeps none: reads give 0
// and writes do nothing, so every run starts from the setup's values.
#pragma once

#include <cstdint>

namespace vzve9 {

// Whether the stored data can be trusted; never in the plug-in.
bool retainedIsValid() noexcept;
std::uint32_t retainedRead(std::uint32_t offset) noexcept;
double retainedReadReal(std::uint32_t offset) noexcept;
void retainedWrite(std::uint32_t offset, const void* bytes, std::uint32_t length) noexcept;

}   // namespace vzve9
