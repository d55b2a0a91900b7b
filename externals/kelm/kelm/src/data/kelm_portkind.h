// The kinds of device and CAN ports, stored by name in text archives.
#pragma once

#include "data/kelm_enumnametable.h"

#include <cstdint>

namespace kelm {

enum class PortKind : std::int32_t
{
    None = -1,   // no port; also the kind of a name the table does not know
    Com = 0,
    Ksb = 1,
    Usb = 2,
    Simulator = 3,
    Ftdi = 4,
    Hid = 5,
    PCan = 6,
    Ethernet = 7,
    ShiftecCan = 8,
    DebugCan = 9,
    XcpCan = 10,
    KvaserCan = 11,
    CanUdp = 12,
    XcpTcp = 13,
    XcpUdp = 14,
    VectorCan = 15,
};

// "", "COM", "KSB", "USB", "Simulator", "FTDI", "HID", "PCAN", "Ethernet", "ShiftecCAN",
// "DebugCAN", "XcpCAN", "KvaserCAN", "VectorCAN", "kCAN_UDP", "XcpTCP", "XcpUDP"; default None.
void fillEnumNames(EnumNameTable<PortKind>& table);

} // namespace kelm
