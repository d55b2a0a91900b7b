// The kernel's CAN network interfaces, as the adapters that have no vendor library of their
// own find them: each interface of type ARPHRD_CAN under /sys/class/net with its index, its
// driver's name and whether it is up. Setting a bit rate or bringing an interface up needs
// administrator rights: the designer does neither.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

// The interface type of CAN devices in /sys/class/net/<name>/type.
inline constexpr int SocketCanInterfaceType = 280;
inline constexpr int SocketCanClassicMtu = 16;
inline constexpr int SocketCanFdMtu = 72;

struct SocketCanInterface
{
    std::string name;
    int index = 0;
    // The name the interface's device/driver link points at; empty for virtual interfaces.
    std::string driver;
    bool up = false;
    int mtu = SocketCanClassicMtu;

    // The interface carries CAN FD frames.
    bool fdCapable() const noexcept { return mtu >= SocketCanFdMtu; }
};

// The folder the interfaces are read from: /sys/class/net unless a test set another.
std::filesystem::path socketCanSysfsRoot();
// Tests point the listing at a folder of their own; an empty path restores the system's.
void setSocketCanSysfsRoot(const std::filesystem::path& root);

// Every CAN interface, by increasing index; none when the folder cannot be read.
std::vector<SocketCanInterface> listSocketCanInterfaces();
// The interfaces whose driver is one of drivers, by increasing index.
std::vector<SocketCanInterface> socketCanInterfacesOf(std::initializer_list<std::string_view> drivers);

} // namespace kelm
