// Stand-ins for the kernel's side of SocketCAN: a folder laid out as /sys/class/net, and a
// CAN system whose raw sockets are one end of a socket pair, the test holding the other end
// as the bus.
#pragma once

#include "can/display_socketcaninterfaces.h"
#include "can/display_socketcansystem.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

namespace displaytest {

class FakeSysfs
{
public:
    FakeSysfs() { kelm::setSocketCanSysfsRoot(m_dir.path()); }
    ~FakeSysfs() { kelm::setSocketCanSysfsRoot({}); }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    // An interface folder as the kernel makes it; an empty driver makes no device link.
    void add(const std::string& name, int index, const std::string& driver, bool up = true,
             int mtu = kelm::SocketCanClassicMtu, int type = kelm::SocketCanInterfaceType)
    {
        const std::filesystem::path folder = m_dir / name;
        std::filesystem::create_directories(folder);
        write(folder / "type", std::to_string(type));
        write(folder / "ifindex", std::to_string(index));
        write(folder / "flags", up ? "0x40081" : "0x80");
        write(folder / "mtu", std::to_string(mtu));
        if (!driver.empty()) {
            const std::filesystem::path drivers = m_dir / "bus" / "drivers" / driver;
            std::filesystem::create_directories(drivers);
            std::filesystem::create_directories(folder / "device");
            std::filesystem::create_directory_symlink(drivers, folder / "device" / "driver");
        }
    }

    void setUp(const std::string& name, bool up) { write(m_dir / name / "flags", up ? "0x1" : "0x0"); }

private:
    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file) << text << "\n";
    }

    testsupport::TempDir m_dir;
};

// Installed for its lifetime. Each open makes a fresh pair; the test's end of the last pair
// of an interface is its bus.
class FakeSocketCan final : public kelm::SocketCanSystem
{
public:
    FakeSocketCan() : m_previous(kelm::setSocketCanSystem(this)) {}
    ~FakeSocketCan() override
    {
        kelm::setSocketCanSystem(m_previous);
        for (const auto& [index, handle] : m_bus)
            ::close(handle);
    }
    FakeSocketCan(const FakeSocketCan&) = delete;
    FakeSocketCan& operator=(const FakeSocketCan&) = delete;

    kelm::SocketCanSocket openRawSocket(int interfaceIndex, bool fdFrames) override
    {
        const std::lock_guard lock(m_mutex);
        ++opens;
        if (failWith != 0)
            return {-1, failWith, false};
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return {-1, errno, false};
        if (const auto old = m_bus.find(interfaceIndex); old != m_bus.end())
            ::close(old->second);
        m_bus[interfaceIndex] = pair[1];
        return {pair[0], 0, fdFrames};
    }

    std::optional<std::uint32_t> bitRate(int interfaceIndex) override
    {
        const std::lock_guard lock(m_mutex);
        const auto found = bitRates.find(interfaceIndex);
        return found != bitRates.end() ? std::optional(found->second) : std::nullopt;
    }

    bool hasCanProtocol() override { return failWith != EAFNOSUPPORT; }

    // A frame onto the bus of an interface: size 16 for a classic frame, 72 for an FD one.
    void send(int interfaceIndex, const canfd_frame& frame, std::size_t size = CAN_MTU)
    {
        ASSERT_EQ(::send(bus(interfaceIndex), &frame, size, 0), static_cast<ssize_t>(size));
    }
    void sendError(int interfaceIndex, std::uint32_t classes, std::uint8_t controller = 0)
    {
        canfd_frame error{};
        error.can_id = CAN_ERR_FLAG | classes;
        error.len = 8;
        error.data[1] = controller;
        send(interfaceIndex, error);
    }
    // What the channel wrote, with its size; size 0 when nothing came.
    std::pair<canfd_frame, std::size_t> received(int interfaceIndex)
    {
        canfd_frame frame{};
        const ssize_t size = ::recv(bus(interfaceIndex), &frame, sizeof frame, MSG_DONTWAIT);
        return {frame, size > 0 ? static_cast<std::size_t>(size) : 0};
    }
    // The bus goes away: the channel's next read finds the far end closed.
    void unplug(int interfaceIndex)
    {
        const std::lock_guard lock(m_mutex);
        ::close(m_bus.at(interfaceIndex));
        m_bus.erase(interfaceIndex);
    }

    int failWith = 0;
    int opens = 0;
    std::map<int, std::uint32_t> bitRates;

private:
    int bus(int interfaceIndex)
    {
        const std::lock_guard lock(m_mutex);
        return m_bus.at(interfaceIndex);
    }

    kelm::SocketCanSystem* m_previous;
    std::mutex m_mutex;
    std::map<int, int> m_bus;
};

} // namespace displaytest
