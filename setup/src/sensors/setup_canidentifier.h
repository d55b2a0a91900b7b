// The CAN identifier of a CAN signal item in its stored form.
#pragma once

#include <obsidia5/obsidia5.h>

#include <cstdint>

// Bit 29 marks an extended identifier: it is stored as the four-byte VID_EXT_CAN_OUTPUT =
// identifier x 8 (wrapping in 32 bits) and VID_CAN_OUTPUT goes; any other identifier as the
// two-byte VID_CAN_OUTPUT = identifier x 32 (its low 16 bits) and VID_EXT_CAN_OUTPUT goes.
// Values are written only when they differ.
void writeCanIdentifier(OB5_Item item, std::int32_t identifier);
