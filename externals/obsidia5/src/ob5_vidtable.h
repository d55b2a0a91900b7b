#pragma once

#include <cstdint>

// The engine's value type codes by value identifier, and the declared byte size of
// each code.
namespace ob5 {

// 0 for a VID outside every range of the table.
int vidTypeCode(std::uint32_t vid) noexcept;

// 0 for the variable-sized codes and for unknown codes.
std::uint32_t declaredSize(int typeCode) noexcept;

bool isVariableSizeCode(int typeCode) noexcept;
bool isLongVariableSizeCode(int typeCode) noexcept;

}
