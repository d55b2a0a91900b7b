#include "system/kelm_networkinterface.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace kelm {

namespace {

constexpr unsigned UpAndRunning = IFF_UP | IFF_RUNNING;

std::uint32_t hostOrderAddress(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

std::vector<std::uint32_t> upAdapterAddresses(const std::vector<Ipv4AddressRow>& rows)
{
    std::vector<std::uint32_t> result;
    std::set<std::string> seen;
    for (const Ipv4AddressRow& row : rows) {
        if (!row.up || row.address == 0 || !seen.insert(row.interfaceName).second)
            continue;
        if (!contains(result, row.address))
            result.push_back(row.address);
    }
    return result;
}

void ipv4Interfaces(const std::vector<Ipv4AddressRow>& rows, std::vector<Ipv4Interface>& out)
{
    for (const Ipv4AddressRow& row : rows) {
        if (row.address == 0 || !row.up)
            continue;
        out.push_back({row.address, row.mask, row.address | ~row.mask});
    }
}

std::optional<std::vector<Ipv4AddressRow>> ipv4AddressRows(GetInterfaceAddresses get, FreeInterfaceAddresses release)
{
    ifaddrs* list = nullptr;
    if (get(&list) != 0)
        return std::nullopt;
    const std::unique_ptr<ifaddrs, FreeInterfaceAddresses> owner(list, release);
    std::vector<Ipv4AddressRow> rows;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        Ipv4AddressRow row;
        row.interfaceName = entry->ifa_name != nullptr ? entry->ifa_name : "";
        row.address = hostOrderAddress(entry->ifa_addr);
        row.mask = hostOrderAddress(entry->ifa_netmask);
        row.up = (entry->ifa_flags & UpAndRunning) == UpAndRunning;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<Ipv4AddressRow>> ipv4AddressRows()
{
    return ipv4AddressRows(::getifaddrs, ::freeifaddrs);
}

std::vector<std::uint32_t> upAdapterAddresses()
{
    const auto rows = ipv4AddressRows();
    return rows ? upAdapterAddresses(*rows) : std::vector<std::uint32_t>{};
}

bool ipv4Interfaces(std::vector<Ipv4Interface>& out, GetInterfaceAddresses get, FreeInterfaceAddresses release)
{
    const auto rows = ipv4AddressRows(get, release);
    if (!rows)
        return false;
    ipv4Interfaces(*rows, out);
    return true;
}

bool ipv4Interfaces(std::vector<Ipv4Interface>& out)
{
    return ipv4Interfaces(out, ::getifaddrs, ::freeifaddrs);
}

} // namespace kelm
