// The PC's IPv4 network interfaces, from which the Ethernet display discovery chooses
// where to broadcast. Every address, mask and broadcast address is in host byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ifaddrs;

namespace kelm {

struct Ipv4Interface
{
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t broadcast = 0;   // address | ~mask

    bool operator==(const Ipv4Interface&) const = default;
};

// One IPv4 address of the system's table, in the table's order.
struct Ipv4AddressRow
{
    std::string interfaceName;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    bool up = false;   // the interface is up and running
};

// The first non-zero address of each interface that is up, each address once.
std::vector<std::uint32_t> upAdapterAddresses();
// Appends every non-zero address of an interface that is up; false, with out unchanged,
// when the system's table cannot be read.
bool ipv4Interfaces(std::vector<Ipv4Interface>& out);

// The steps above on given rows.
std::vector<std::uint32_t> upAdapterAddresses(const std::vector<Ipv4AddressRow>& rows);
void ipv4Interfaces(const std::vector<Ipv4AddressRow>& rows, std::vector<Ipv4Interface>& out);

// The table read through a getifaddrs/freeifaddrs pair (the system's own, or a test's);
// nothing when it cannot be read.
using GetInterfaceAddresses = int (*)(ifaddrs**);
using FreeInterfaceAddresses = void (*)(ifaddrs*);
std::optional<std::vector<Ipv4AddressRow>> ipv4AddressRows();
std::optional<std::vector<Ipv4AddressRow>> ipv4AddressRows(GetInterfaceAddresses get, FreeInterfaceAddresses release);
bool ipv4Interfaces(std::vector<Ipv4Interface>& out, GetInterfaceAddresses get, FreeInterfaceAddresses release);

} // namespace kelm
