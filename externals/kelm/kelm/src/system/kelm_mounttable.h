// The kernel's mount table (/proc/mounts) read as text, and the Windows drive type of
// the mount holding a path. The reader is pure so fixtures can stand in for the system.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

// Windows drive type codes, kept so stored and compared values keep their meaning.
namespace DriveType {
constexpr int Unknown = 0;
constexpr int NoRootDir = 1;
constexpr int Removable = 2;
constexpr int Fixed = 3;
constexpr int Remote = 4;
constexpr int CdRom = 5;
constexpr int RamDisk = 6;
} // namespace DriveType

// One line of the table, octal escapes ("\040" for a space) decoded. Bytes as the
// kernel gives them (normally UTF-8).
struct MountEntry
{
    std::string device;
    std::string mountPoint;
    std::string type;
    std::string options;

    bool operator==(const MountEntry&) const = default;
};

// Turns "\ooo" escapes into their bytes; any other backslash stays.
std::string decodeMountField(std::string_view field);

// The entries of a table's text in order. Lines with fewer than three fields or a mount
// point that is not absolute are skipped.
std::vector<MountEntry> parseMountTable(std::string_view text);

// The entry whose mount point is the longest component-wise prefix of the absolute
// path; of equal mount points the later one (mounted on top). Null when none holds it.
const MountEntry* findMountHolding(const std::vector<MountEntry>& table, std::string_view path);

// Answers whether a block device (a "/dev/..." name) is removable.
using RemovableDeviceQuery = std::function<bool(const std::string& device)>;

// Remote (nfs, nfs4, cifs, smb3, fuse.sshfs), CdRom (iso9660, udf), RamDisk (tmpfs,
// ramfs), Removable for a "/dev/" device the query calls removable, else Fixed. An
// empty query calls nothing removable.
int mountDriveType(const MountEntry& entry, const RemovableDeviceQuery& isRemovable);

// The drive type of the mount holding the absolute path in the table's text; Unknown
// when no entry holds it.
int driveTypeFromMountTable(std::string_view table, std::string_view path,
                            const RemovableDeviceQuery& isRemovable);

// Whether <sysRoot>/block/<disk>/removable is "1" for the device or, for a partition,
// for the disk holding it. Links under /dev are followed first.
bool isRemovableBlockDevice(const std::string& device,
                            const std::filesystem::path& sysRoot = "/sys");

// The text of /proc/mounts; empty when it cannot be read.
std::string readSystemMountTable();

} // namespace kelm
