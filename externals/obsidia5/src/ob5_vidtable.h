#pragma once

#include <cstdint>

// The engine's value type codes by value identifier, and the declared byte size of
// each code.
namespace ob5 {

// The type codes vidTypeCode answers.
namespace vidcode {
inline constexpr int kNone = 0;
inline constexpr int kBool = 1;
inline constexpr int kUInt8 = 2;
inline constexpr int kUInt16 = 3;
inline constexpr int kUInt32 = 4;
inline constexpr int kReal = 5;
inline constexpr int kDate = 6;
inline constexpr int kShortText = 7;
inline constexpr int kLongText = 8;
inline constexpr int kDataBlock = 9;
inline constexpr int kRecordAddress = 10;
inline constexpr int kVersion = 11;
inline constexpr int kUInt64 = 12;
}

// 0 for a VID outside every range of the table.
int vidTypeCode(std::uint32_t vid) noexcept;

// 0 for the variable-sized codes and for unknown codes.
std::uint32_t declaredSize(int typeCode) noexcept;

bool isVariableSizeCode(int typeCode) noexcept;
bool isLongVariableSizeCode(int typeCode) noexcept;

// Either of the two for the VID's code: one call for walks that ask it of every value.
bool isAnyVariableSizeVid(std::uint32_t vid) noexcept;

}
