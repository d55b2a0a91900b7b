// Storing a kelm::Variant in a value of a storage item, converted by the value type of the
// value id (valueTypeOfVid).
#pragma once

#include "data/kelm_variant.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>

// An empty or null variant deletes the value. Otherwise by value type: 1 one byte (as
// bool), 2 the low byte and 3 the low 16 bits of the value as a 32-bit unsigned integer,
// 4 that integer, 5 and 6 a double, 12 a 64-bit unsigned integer, 7, 8, 10 and 11 UTF-16
// text; 9 takes only bytes (VariantKind::Bytes) as the data block. Answers the engine's
// status (0 success), or the value type when nothing was written: bytes missing for type 9,
// or a value that does not convert (a text that is no number). A value id of type 0 writes
// nothing and answers OB5_E_NOT_SUPPORTED, never 0.
std::int32_t writeVariantValue(OB5_Item item, std::uint16_t vid, const kelm::Variant& value);
