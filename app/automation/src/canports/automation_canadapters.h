// The adapter families behind the port list: the listings the application installs at start
// (PCAN so far) and the ports made from the list's records (CanPortID::createPort).
#pragma once

#include "canports/automation_canportid.h"

#include <cstdint>

namespace kelm {

// What a CAN-over-UDP record without a host or remote port stands for.
inline constexpr char DefaultCanUdpHost[] = "localhost";
inline constexpr std::uint16_t DefaultCanUdpRemotePort = 26384;

// The PCAN channels of the machine as the port list takes them.
std::vector<CanAdapterChannel> pcanAdapterChannels();

// Installs the families' listings (setCanAdapterListings); families not built yet list
// nothing.
void installCanAdapterListings();

} // namespace kelm
