#include "system/kelm_mounttable.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kelm {

namespace {

constexpr std::array RemoteTypes{"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};
constexpr std::array OpticalTypes{"iso9660", "udf"};
constexpr std::array RamTypes{"tmpfs", "ramfs"};

template <std::size_t N>
bool isOneOf(const std::string& type, const std::array<const char*, N>& types)
{
    for (const char* t : types)
        if (type == t)
            return true;
    return false;
}

bool isOctalDigit(char ch)
{
    return ch >= '0' && ch <= '7';
}

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos)
            break;
        std::size_t end = line.find_first_of(" \t", pos);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// The path without trailing slashes (except the root itself).
std::string_view trimTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

bool holds(std::string_view mountPoint, std::string_view path)
{
    mountPoint = trimTrailingSlashes(mountPoint);
    if (mountPoint == "/")
        return true;
    return path.starts_with(mountPoint)
           && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

bool readsOne(const fs::path& file)
{
    std::ifstream in(file);
    char first = 0;
    return in.get(first) && first == '1';
}

} // namespace

std::string decodeMountField(std::string_view field)
{
    std::string decoded;
    decoded.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1])
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            decoded += static_cast<char>(value & 0xFF);
            i += 3;
            continue;
        }
        decoded += field[i];
    }
    return decoded;
}

std::vector<MountEntry> parseMountTable(std::string_view text)
{
    std::vector<MountEntry> table;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.size() < 3)
            continue;
        MountEntry entry;
        entry.device = decodeMountField(fields[0]);
        entry.mountPoint = decodeMountField(fields[1]);
        entry.type = decodeMountField(fields[2]);
        if (fields.size() > 3)
            entry.options = decodeMountField(fields[3]);
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
            continue;
        table.push_back(std::move(entry));
    }
    return table;
}

const MountEntry* findMountHolding(const std::vector<MountEntry>& table, std::string_view path)
{
    path = trimTrailingSlashes(path);
    if (path.empty() || path[0] != '/')
        return nullptr;
    const MountEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const MountEntry& entry : table) {
        const std::size_t length = trimTrailingSlashes(entry.mountPoint).size();
        // ">=": of two mounts on one point, the later one hides the earlier.
        if (holds(entry.mountPoint, path) && (!best || length >= bestLength)) {
            best = &entry;
            bestLength = length;
        }
    }
    return best;
}

int mountDriveType(const MountEntry& entry, const RemovableDeviceQuery& isRemovable)
{
    if (isOneOf(entry.type, RemoteTypes))
        return DriveType::Remote;
    if (isOneOf(entry.type, OpticalTypes))
        return DriveType::CdRom;
    if (isOneOf(entry.type, RamTypes))
        return DriveType::RamDisk;
    if (isRemovable && entry.device.starts_with("/dev/") && isRemovable(entry.device))
        return DriveType::Removable;
    return DriveType::Fixed;
}

int driveTypeFromMountTable(std::string_view table, std::string_view path,
                            const RemovableDeviceQuery& isRemovable)
{
    const std::vector<MountEntry> entries = parseMountTable(table);
    const MountEntry* entry = findMountHolding(entries, path);
    return entry ? mountDriveType(*entry, isRemovable) : DriveType::Unknown;
}

bool isRemovableBlockDevice(const std::string& device, const fs::path& sysRoot)
{
    std::error_code ec;
    // /dev/disk/by-uuid/... and /dev/mapper/... are links to the kernel's own name.
    fs::path real = fs::canonical(device, ec);
    if (ec)
        real = device;
    const std::string name = real.filename().string();
    if (name.empty())
        return false;
    const fs::path blocks = sysRoot / "block";
    if (fs::exists(blocks / name / "removable", ec))
        return readsOne(blocks / name / "removable");
    // A partition is listed inside its disk's folder.
    std::error_code probe;
    for (fs::directory_iterator disk(blocks, ec), end; !ec && disk != end; disk.increment(ec))
        if (fs::exists(disk->path() / name / "partition", probe))
            return readsOne(disk->path() / "removable");
    return false;
}

std::string readSystemMountTable()
{
    std::ifstream in("/proc/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

} // namespace kelm
