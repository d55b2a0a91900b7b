// Where Ethernet discovery listens and sends: the machine's adapters and the broadcast
// address by default, or a configuration that keeps it on the loopback network or switches it
// off. The environment variable SCREENMILL_DISCOVERY chooses for the process-wide service, so
// that test processes and the programs they start never broadcast on a real network.
#pragma once

#include "discovery/display_addresschangewatch.h"
#include "ports/display_ethernetpresence.h"

#include "system/kelm_networkinterface.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelm {

inline constexpr std::uint32_t DiscoveryBroadcastAddress = 0xFFFFFFFF;
inline constexpr std::uint32_t LoopbackAddress = 0x7F000001;
inline constexpr std::uint32_t LoopbackMask = 0xFF000000;
inline constexpr const char* DiscoveryEnvironmentVariable = "SCREENMILL_DISCOVERY";

struct DiscoveryEndpoints
{
    // Off: no socket is opened and nothing is sent; the service still exists.
    bool enabled = true;
    // The addresses to bind one socket each to, with their masks (answers from outside the
    // mask's subnet are dropped). Read at the start and after every address change.
    std::function<std::vector<Ipv4Interface>()> adapters;
    // Host order.
    std::uint32_t targetAddress = DiscoveryBroadcastAddress;
    std::uint16_t targetPort = DiscoveryPort;
    // Opens the watch whose changes read the adapters anew and start a new search; none when
    // empty.
    std::function<AddressChangeWatchResult()> addressChanges;
};

// The machine's adapters that are up (one address each), the broadcast address, and address
// changes watched.
DiscoveryEndpoints systemDiscoveryEndpoints();
DiscoveryEndpoints discoveryOff();
// Adapter 127.0.0.1 and the target 127.0.0.1:port.
DiscoveryEndpoints loopbackDiscoveryEndpoints(std::uint16_t port);

// A value of SCREENMILL_DISCOVERY: none the system's, "off", or "loopback:<port>" (a decimal
// port from 1 to 65535); nothing for any other value.
std::optional<DiscoveryEndpoints> discoveryEndpointsFromText(const char* value);
// The variable's configuration; an unknown value is reported as a Warning line and counts as
// "off", so a mistyped value never reaches a real network.
DiscoveryEndpoints discoveryEndpointsFromEnvironment();

} // namespace kelm
