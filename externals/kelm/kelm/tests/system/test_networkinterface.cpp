/*
 * Checks how IPv4 interface data is read and reduced. A getifaddrs-style list becomes rows of
 * name, address, mask and an up flag in host byte order, and from those rows come two results: one
 * address per up interface, and all addresses of up interfaces with their broadcast addresses. The
 * first tests feed rows in directly. The later ones pass fake get and free functions that share
 * one global table, which each successful fake read rebuilds. The last test also reads the
 * machine's own interfaces.
 */
#include "system/kelm_networkinterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

using kelm::Ipv4AddressRow;
using kelm::Ipv4Interface;

namespace {

constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// An address table as the system gives it: addresses of up and down interfaces, an
// interface with two addresses, one address on two interfaces, and an unset address.
const std::vector<Ipv4AddressRow> Table = {
    {"eth0", ip(192, 168, 1, 10), ip(255, 255, 255, 0), true},
    {"eth0", ip(192, 168, 1, 11), ip(255, 255, 255, 0), true},
    {"wlan0", ip(10, 0, 0, 5), ip(255, 0, 0, 0), false},
    {"lo", ip(127, 0, 0, 1), ip(255, 0, 0, 0), true},
    {"tun0", 0, ip(255, 255, 255, 255), true},
    {"tun0", ip(172, 16, 5, 4), ip(255, 255, 0, 0), true},
    {"br0", ip(192, 168, 1, 10), ip(255, 255, 255, 0), true},
};

} // namespace

TEST(NetworkInterfaces, UpListHoldsTheFirstAddressOfEachUpInterface)
{
    // tun0's first address is unset: its second stands in.
    const std::vector<std::uint32_t> want = {ip(192, 168, 1, 10), ip(127, 0, 0, 1), ip(172, 16, 5, 4)};
    // wlan0 is down and left out. br0 is up, but its address was already listed for eth0, and the
    // list holds an address once.
    EXPECT_EQ(kelm::upAdapterAddresses(Table), want);
}

TEST(NetworkInterfaces, EveryAddressOfAnUpInterfaceWithItsBroadcast)
{
    std::vector<Ipv4Interface> out = {{1, 2, 3}};   // appended to, never cleared
    kelm::ipv4Interfaces(Table, out);
    const std::vector<Ipv4Interface> want = {
        {1, 2, 3},
        {ip(192, 168, 1, 10), ip(255, 255, 255, 0), ip(192, 168, 1, 255)},
        {ip(192, 168, 1, 11), ip(255, 255, 255, 0), ip(192, 168, 1, 255)},
        {ip(127, 0, 0, 1), ip(255, 0, 0, 0), ip(127, 255, 255, 255)},
        {ip(172, 16, 5, 4), ip(255, 255, 0, 0), ip(172, 16, 255, 255)},
        {ip(192, 168, 1, 10), ip(255, 255, 255, 0), ip(192, 168, 1, 255)},
    };
    EXPECT_EQ(out, want);
}

namespace {

// A hand-made getifaddrs list with addresses in network byte order, as the system fills it.
struct FakeEntry
{
    const char* name;
    int family;
    const char* address;   // null: no address
    const char* mask;
    unsigned flags;
};

// Covers the combinations that decide a row: both flags set, either one missing, another address
// family, no address, and no mask.
const FakeEntry FakeEntries[] = {
    {"eth0", AF_INET, "192.168.1.10", "255.255.255.0", IFF_UP | IFF_RUNNING | IFF_BROADCAST},
    {"eth0", AF_INET6, nullptr, nullptr, IFF_UP | IFF_RUNNING},
    {"eth1", AF_INET, "10.1.2.3", "255.255.0.0", IFF_UP},        // up but no carrier
    {"eth2", AF_INET, "10.9.8.7", "255.255.255.128", IFF_RUNNING},
    {"ppp0", AF_INET, nullptr, nullptr, IFF_UP | IFF_RUNNING},    // no address at all
    {"wg0", AF_INET, "100.64.0.2", nullptr, IFF_UP | IFF_RUNNING}, // no mask
};

// Owns all memory the fake list points to. The entries hold raw pointers into the two address
// vectors and to each other, so the vectors must not grow once pointers have been handed out.
struct FakeTable
{
    std::vector<ifaddrs> entries;
    std::vector<sockaddr_in> addresses;
    std::vector<sockaddr_in6> ipv6;
    // Counts frees since the last successful fake read, as that read replaces the whole table.
    int freed = 0;
};

// Global because functions with the getifaddrs signature take no context argument through which a
// table could be passed.
FakeTable fakeTable;

// Returns a pointer into fakeTable, valid only if the vectors were reserved beforehand. The family
// is tested before the text, so an IPv6 entry gets a non-null address although its text is null.
sockaddr* fakeAddress(int family, const char* text)
{
    if (family == AF_INET6) {
        sockaddr_in6& address = fakeTable.ipv6.emplace_back();
        address.sin6_family = AF_INET6;
        return reinterpret_cast<sockaddr*>(&address);
    }
    if (text == nullptr)
        return nullptr;
    sockaddr_in& address = fakeTable.addresses.emplace_back();
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    return reinterpret_cast<sockaddr*>(&address);
}

int fakeGetInterfaceAddresses(ifaddrs** list)
{
    fakeTable = FakeTable{};
    // Twice the entry count, since an IPv4 entry may take one slot for its address and one for its
    // mask.
    fakeTable.addresses.reserve(2 * std::size(FakeEntries));   // no reallocation under the pointers
    fakeTable.ipv6.reserve(std::size(FakeEntries));
    // Sized in full before the loop, because each row stores the address of the row after it.
    fakeTable.entries.resize(std::size(FakeEntries));
    for (std::size_t i = 0; i < std::size(FakeEntries); ++i) {
        const FakeEntry& entry = FakeEntries[i];
        ifaddrs& row = fakeTable.entries[i];
        row.ifa_name = const_cast<char*>(entry.name);
        row.ifa_flags = entry.flags;
        row.ifa_addr = fakeAddress(entry.family, entry.address);
        row.ifa_netmask = entry.family == AF_INET6 ? nullptr : fakeAddress(AF_INET, entry.mask);
        row.ifa_next = i + 1 < std::size(FakeEntries) ? &fakeTable.entries[i + 1] : nullptr;
    }
    *list = fakeTable.entries.data();
    return 0;
}

// Releases nothing: the memory belongs to fakeTable, and only the number of calls matters.
void fakeFreeInterfaceAddresses(ifaddrs*)
{
    ++fakeTable.freed;
}

int failingGetInterfaceAddresses(ifaddrs**)
{
    // Fails as getifaddrs does, with -1 and errno set, and leaves the list pointer unwritten.
    errno = ENOMEM;
    return -1;
}

} // namespace

TEST(NetworkInterfaces, SystemTableIsReadInHostOrder)
{
    const auto rows = kelm::ipv4AddressRows(fakeGetInterfaceAddresses, fakeFreeInterfaceAddresses);
    ASSERT_TRUE(rows.has_value());
    // The list must be handed back exactly once after it was read.
    EXPECT_EQ(fakeTable.freed, 1);
    struct Want
    {
        const char* name;
        std::uint32_t address;
        std::uint32_t mask;
        // Up needs both IFF_UP and IFF_RUNNING, so eth1 and eth2 each fail by one flag. The IPv6
        // entry and ppp0, which has no address, give no row. wg0 keeps its row with mask 0.
        bool up;
    } const want[] = {
        {"eth0", ip(192, 168, 1, 10), ip(255, 255, 255, 0), true},
        {"eth1", ip(10, 1, 2, 3), ip(255, 255, 0, 0), false},
        {"eth2", ip(10, 9, 8, 7), ip(255, 255, 255, 128), false},
        {"wg0", ip(100, 64, 0, 2), 0, true},
    };
    // Stops the test on a mismatch, since the loop indexes both lists.
    ASSERT_EQ(rows->size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ((*rows)[i].interfaceName, want[i].name) << i;
        EXPECT_EQ((*rows)[i].address, want[i].address) << want[i].name;
        EXPECT_EQ((*rows)[i].mask, want[i].mask) << want[i].name;
        EXPECT_EQ((*rows)[i].up, want[i].up) << want[i].name;
    }

    std::vector<Ipv4Interface> out;
    EXPECT_TRUE(kelm::ipv4Interfaces(out, fakeGetInterfaceAddresses, fakeFreeInterfaceAddresses));
    // With mask 0 every bit is a host bit, so wg0's broadcast is all ones.
    const std::vector<Ipv4Interface> interfaces = {
        {ip(192, 168, 1, 10), ip(255, 255, 255, 0), ip(192, 168, 1, 255)},
        {ip(100, 64, 0, 2), 0, 0xFFFFFFFF},
    };
    EXPECT_EQ(out, interfaces);
}

TEST(NetworkInterfaces, UnreadableTableGivesFalse)
{
    std::vector<Ipv4Interface> out = {{1, 2, 3}};
    // Reset by hand, because the failing getter never rebuilds fakeTable and an earlier count
    // would remain.
    fakeTable.freed = 0;
    EXPECT_FALSE(kelm::ipv4Interfaces(out, failingGetInterfaceAddresses, fakeFreeInterfaceAddresses));
    // The row that was there before the call survives the failure.
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(fakeTable.freed, 0) << "nothing to free after a failure";
    EXPECT_FALSE(kelm::ipv4AddressRows(failingGetInterfaceAddresses, fakeFreeInterfaceAddresses).has_value());
}

// The two lists drawn from one table agree: every address of the up list is among the
// interfaces, and each interface's broadcast address follows from its mask. Checked on the
// fake table, which always has interfaces, and on the system's, which may have none.
TEST(NetworkInterfaces, UpListAndInterfacesOfOneTableAgree)
{
    struct Case
    {
        const char* name;
        std::optional<std::vector<Ipv4AddressRow>> rows;
        // False means only that emptiness is not checked; the system may well have interfaces.
        bool hasInterfaces;
    } const cases[] = {
        {"fake", kelm::ipv4AddressRows(fakeGetInterfaceAddresses, fakeFreeInterfaceAddresses), true},
        {"system", kelm::ipv4AddressRows(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must hold before the rows are dereferenced, here and again for cases[1] after the loop.
        ASSERT_TRUE(c.rows.has_value());
        std::vector<Ipv4Interface> out;
        kelm::ipv4Interfaces(*c.rows, out);
        const std::vector<std::uint32_t> up = kelm::upAdapterAddresses(*c.rows);
        if (c.hasInterfaces) {
            EXPECT_FALSE(out.empty());
            EXPECT_FALSE(up.empty());
        }
        for (std::uint32_t address : up)
            EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const Ipv4Interface& each) { return each.address == address; }))
                << std::hex << address;
        for (const Ipv4Interface& each : out)
            EXPECT_EQ(each.broadcast, each.address | ~each.mask);
    }
    // The system's own entry points read that same table.
    std::vector<Ipv4Interface> system;
    ASSERT_TRUE(kelm::ipv4Interfaces(system));
    std::vector<Ipv4Interface> fromRows;
    kelm::ipv4Interfaces(*cases[1].rows, fromRows);
    EXPECT_EQ(system, fromRows);
    // The machine is read anew here and compared with rows taken earlier, so its addresses have to
    // stay the same in between.
    EXPECT_EQ(kelm::upAdapterAddresses(), kelm::upAdapterAddresses(*cases[1].rows));
}
