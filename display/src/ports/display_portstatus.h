// The status word every byte-stream port operation returns: 0 for success, else a set of the
// bits below. The low 16 bits carry the serial line's own error bits; CAN adapters report
// their own status values instead.
#pragma once

#include "base/kelm_flags.h"

#include <cstdint>

namespace kelm {

enum class CommsError : std::uint32_t
{
    LineErrors = 0x0000FFFF,            // the serial line's error bits, masked by the port
    Timeout = 0x01000000,               // a read ended with fewer bytes than asked
    UnsupportedSettings = 0x02000000,   // the line cannot check the parity that was asked
    InvalidSettings = 0x04000000,       // the line settings were refused
    InvalidTimeouts = 0x08000000,       // the time-outs were refused
    NotOpen = 0x10000000,
    OpenFailed = 0x20000000,            // opening the USB device failed
    IoError = 0x40000000,               // a transfer, a claim or a line function failed
    Partial = 0x80000000,               // only part of the bytes went; with Timeout 0x81000000
};

using PortStatus = Flags<CommsError>;
KELM_FLAGS_OPERATORS(PortStatus)

} // namespace kelm
