/*
 * Fills the table that ties each port kind to its name; text archives store those names, so a
 * respelled string no longer matches what is already written.
 */
#include "data/kelm_portkind.h"

namespace kelm {

void fillEnumNames(EnumNameTable<PortKind>& table)
{
    // Set explicitly because None is -1: a zero value of this enum would mean Com, a real port.
    table.setDefaultValue(PortKind::None);
    // The registration order of the port list, which lists VectorCAN before kCAN_UDP.
    table.add(PortKind::None, L"");
    table.add(PortKind::Com, L"COM");
    table.add(PortKind::Ksb, L"KSB");
    table.add(PortKind::Usb, L"USB");
    table.add(PortKind::Simulator, L"Simulator");
    table.add(PortKind::Ftdi, L"FTDI");
    table.add(PortKind::Hid, L"HID");
    table.add(PortKind::PCan, L"PCAN");
    table.add(PortKind::Ethernet, L"Ethernet");
    table.add(PortKind::ShiftecCan, L"ShiftecCAN");
    table.add(PortKind::DebugCan, L"DebugCAN");
    table.add(PortKind::XcpCan, L"XcpCAN");
    table.add(PortKind::KvaserCan, L"KvaserCAN");
    table.add(PortKind::VectorCan, L"VectorCAN");
    table.add(PortKind::CanUdp, L"kCAN_UDP");
    table.add(PortKind::XcpTcp, L"XcpTCP");
    table.add(PortKind::XcpUdp, L"XcpUDP");
}

} // namespace kelm
