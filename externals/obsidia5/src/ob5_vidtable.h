#pragma once

#include <cstdint>

// The engine's value type codes by value identifier, and the declared byte size of
// each code.
namespace ob5 {

// The type codes vidTypeCode answers.
namespace vidcode {
inline constexpr int None = 0;
inline constexpr int Bool = 1;
inline constexpr int UInt8 = 2;
inline constexpr int UInt16 = 3;
inline constexpr int UInt32 = 4;
inline constexpr int Real = 5;
inline constexpr int Date = 6;
inline constexpr int ShortText = 7;
inline constexpr int LongText = 8;
inline constexpr int DataBlock = 9;
inline constexpr int RecordAddress = 10;
inline constexpr int Version = 11;
inline constexpr int UInt64 = 12;
}

// 0 for a VID outside every range of the table.
int vidTypeCode(std::uint32_t vid) noexcept;

// 0 for the variable-sized codes and for unknown codes.
std::uint32_t declaredSize(int typeCode) noexcept;

bool isVariableSizeCode(int typeCode) noexcept;
bool isLongVariableSizeCode(int typeCode) noexcept;

}
