/*
 * Finds CAN interfaces by reading the small text files the kernel keeps for each network
 * interface. A listing walks the root folder, keeps the entries whose type and index qualify, and
 * sorts them; the driver filter works on that result. Each call reads anew, so the result is a
 * snapshot. The root path is shared and guarded by a mutex.
 */
#include "can/display_socketcaninterfaces.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include <net/if.h>

namespace kelm {

namespace fs = std::filesystem;

namespace {

const fs::path SystemRoot = "/sys/class/net";

std::mutex& rootMutex()
{
    static std::mutex mutex;
    return mutex;
}

// To be used only with rootMutex held; empty means no override.
fs::path& overriddenRoot()
{
    static fs::path root;
    return root;
}

// The first line of a small attribute file.
std::optional<std::string> attribute(const fs::path& file)
{
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line))
        return std::nullopt;
    return line;
}

std::optional<long> number(const fs::path& file, int base = 10)
{
    std::optional<std::string> text = attribute(file);
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    // from_chars does not accept the prefix: "0x1003" must become "1003" to be read as
    // hexadecimal.
    if (base == 16 && digits.starts_with("0x"))
        digits.remove_prefix(2);
    long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Text after the digits is ignored; only a value without digits or out of range fails.
    if (error != std::errc() || end == digits.data())
        return std::nullopt;
    return value;
}

std::optional<SocketCanInterface> interfaceAt(const fs::path& folder)
{
    // A missing or unreadable type file also compares as different, so such entries drop out here.
    if (number(folder / "type") != SocketCanInterfaceType)
        return std::nullopt;
    const std::optional<long> index = number(folder / "ifindex");
    if (!index || *index <= 0)
        return std::nullopt;
    SocketCanInterface found;
    found.name = folder.filename().string();
    found.index = static_cast<int>(*index);
    std::error_code error;
    // The error code form does not throw when a virtual interface has no such link. Of the link's
    // target only the last part is kept, for example "peak_usb".
    const fs::path driver = fs::read_symlink(folder / "device" / "driver", error);
    if (!error)
        found.driver = driver.filename().string();
    // Missing details fall to the cautious side: without flags the interface counts as down,
    // without an MTU as classic.
    found.up = (number(folder / "flags", 16).value_or(0) & IFF_UP) != 0;
    found.mtu = static_cast<int>(number(folder / "mtu").value_or(SocketCanClassicMtu));
    return found;
}

} // namespace

fs::path socketCanSysfsRoot()
{
    const std::lock_guard lock(rootMutex());
    // Returns a copy made under the lock, so a later change of the root cannot affect the caller.
    return overriddenRoot().empty() ? SystemRoot : overriddenRoot();
}

void setSocketCanSysfsRoot(const fs::path& root)
{
    const std::lock_guard lock(rootMutex());
    overriddenRoot() = root;
}

std::vector<SocketCanInterface> listSocketCanInterfaces()
{
    std::vector<SocketCanInterface> found;
    std::error_code error;
    for (fs::directory_iterator entry(socketCanSysfsRoot(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (std::optional<SocketCanInterface> candidate = interfaceAt(entry->path()))
            found.push_back(std::move(*candidate));
    }
    // Directory order is unspecified, and callers number channels by position, so the order must
    // be fixed here.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return found;
}

std::vector<SocketCanInterface> socketCanInterfacesOf(std::initializer_list<std::string_view> drivers)
{
    std::vector<SocketCanInterface> found = listSocketCanInterfaces();
    // Erasing in place keeps the index order.
    std::erase_if(found, [&](const SocketCanInterface& candidate) {
        return candidate.driver.empty() ||
               std::find(drivers.begin(), drivers.end(), candidate.driver) == drivers.end();
    });
    return found;
}

} // namespace kelm
