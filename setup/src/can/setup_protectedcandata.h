// Protected CAN data: DBC text that a setup document carries in its first TID_JQV_PROTECTED_CAN
// item, stored in VID_DATA as one little-endian 16-bit unit per text byte, each unit the byte
// times a factor of the text's length and the byte's position. The factor is at most 251, so a
// byte times its factor always fits its unit, and division gives the byte back.
//
// The reader takes any bytes: an odd count drops the last byte, a unit that is no multiple of
// its factor gives the low 8 bits of the quotient.
#pragma once

#include <obsidia5/obsidia5.h>

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SetupItem;

// 1 + ((length * 31 + position * 17) mod 251), in 64 bits so that no length wraps it.
std::uint16_t protectedCanDataFactor(std::uint64_t length, std::uint64_t position);

std::string scrambleProtectedCanData(std::string_view text);
std::string unscrambleProtectedCanData(std::string_view stored);

// VID_DATA of the item becomes the text's stored form; an empty text deletes it, as no data and
// an empty text read alike.
void writeProtectedCanData(SetupItem& item, std::string_view text);

// The text of the first TID_JQV_PROTECTED_CAN item below root, in pre-order; none when there
// is no such item, it is detached, or its VID_DATA is absent or empty.
std::optional<std::string> readProtectedCanData(OB5_Item root);
// The same from the store file at path; none also when the engine does not open the file as
// one of its stores (any other file is refused by the engine, never read as a store).
std::optional<std::string> readProtectedCanDataFile(const kelm::String& path);
