// The texts of a CAN signal's multiplexing (mode 0 none, 1 the message's multiplexor, 2
// multiplexed on a value): the cell text, its tool tip, and the mode names the setup's XML
// file writes and reads.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

// "Multiplexor", "m=<value>" or "Off".
kelm::String canMultiplexText(std::uint8_t mode, std::uint32_t value);
// "Multiplex Index: <value> (0x<hex>)" with the hexadecimal in 2, 4 or 8 upper-case digits by
// the value's size; the other modes' sentences.
kelm::String canMultiplexToolTip(std::uint8_t mode, std::uint32_t value);

// "Off", "Multiplexor", "Index"; the name of mode 0 for any other mode.
const kelm::String& canMultiplexModeName(std::uint8_t mode);
// The mode of a name, compared without regard to letter case; 0 for an unknown name.
std::uint8_t canMultiplexModeOf(const kelm::String& name);
