#include "discovery/display_discoveryendpoints.h"

#include "base/kelm_logging.h"

#include <cstdlib>
#include <string_view>

namespace kelm {

namespace {

constexpr std::string_view OffValue = "off";
constexpr std::string_view LoopbackPrefix = "loopback:";
constexpr std::size_t MaximumPortDigits = 5;
constexpr unsigned long LargestPort = 65535;

// The adapters upAdapterAddresses picks, with the mask of each from the same table.
std::vector<Ipv4Interface> systemAdapters()
{
    std::vector<Ipv4Interface> adapters;
    const std::optional<std::vector<Ipv4AddressRow>> rows = ipv4AddressRows();
    if (!rows)
        return adapters;
    for (const std::uint32_t address : upAdapterAddresses(*rows)) {
        for (const Ipv4AddressRow& row : *rows) {
            if (row.address == address) {
                adapters.push_back({address, row.mask, address | ~row.mask});
                break;
            }
        }
    }
    return adapters;
}

std::optional<std::uint16_t> parsePort(std::string_view text)
{
    if (text.empty() || text.size() > MaximumPortDigits)
        return std::nullopt;
    unsigned long value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(ch - '0');
    }
    if (value == 0 || value > LargestPort)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

DiscoveryEndpoints systemDiscoveryEndpoints()
{
    DiscoveryEndpoints endpoints;
    endpoints.adapters = systemAdapters;
    endpoints.targetAddress = DiscoveryBroadcastAddress;
    endpoints.targetPort = DiscoveryPort;
    endpoints.addressChanges = openNetlinkAddressWatch;
    return endpoints;
}

DiscoveryEndpoints discoveryOff()
{
    DiscoveryEndpoints endpoints;
    endpoints.enabled = false;
    endpoints.adapters = [] { return std::vector<Ipv4Interface>{}; };
    return endpoints;
}

DiscoveryEndpoints loopbackDiscoveryEndpoints(std::uint16_t port)
{
    DiscoveryEndpoints endpoints;
    endpoints.adapters = [] {
        return std::vector<Ipv4Interface>{{LoopbackAddress, LoopbackMask, LoopbackAddress | ~LoopbackMask}};
    };
    endpoints.targetAddress = LoopbackAddress;
    endpoints.targetPort = port;
    return endpoints;
}

std::optional<DiscoveryEndpoints> discoveryEndpointsFromText(const char* value)
{
    if (value == nullptr)
        return systemDiscoveryEndpoints();
    const std::string_view text(value);
    if (text == OffValue)
        return discoveryOff();
    if (text.substr(0, LoopbackPrefix.size()) == LoopbackPrefix) {
        if (const std::optional<std::uint16_t> port = parsePort(text.substr(LoopbackPrefix.size())))
            return loopbackDiscoveryEndpoints(*port);
    }
    return std::nullopt;
}

DiscoveryEndpoints discoveryEndpointsFromEnvironment()
{
    const char* value = std::getenv(DiscoveryEnvironmentVariable);
    if (std::optional<DiscoveryEndpoints> endpoints = discoveryEndpointsFromText(value))
        return std::move(*endpoints);
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Warning, DiscoveryEnvironmentVariable, ": unknown value \"", value,
                    "\", discovery is off");
    return discoveryOff();
}

} // namespace kelm
