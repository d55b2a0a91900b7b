/*
 * Checks the mount table code on a fixed text table, a made-up sysfs tree and, in the last test,
 * the running system's own table. Path lookups go through the whole chain at once: text is parsed
 * into entries, the entry holding the path is found, and its type, or for a disk the removable
 * query, gives the drive type. The query is handed in as a callable, so neither answers nor
 * recorded questions depend on real hardware. Field decoding and the sysfs lookup are then tested
 * alone.
 */
#include "system/kelm_mounttable.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// As the kernel writes it, with a few lines no kernel would write.
constexpr const char* FixtureTable =
    "/dev/vda / ext4 rw,relatime 0 0\n"
    "proc /proc proc rw,nosuid 0 0\n"
    "server:/export /mnt/nfs nfs4 rw,vers=4.2 0 0\n"
    "server:/old /mnt/nfs3 nfs rw 0 0\n"
    "/dev/vdb /mnt/nfs/local ext4 rw 0 0\n"
    "tmpfs /run tmpfs rw,mode=755 0 0\n"
    "none /ram ramfs rw 0 0\n"
    "/dev/sdb1 /media/u/My\\040Stick vfat rw 0 0\n"
    "/dev/sr0 /media/u/CD iso9660 ro 0 0\n"
    "/dev/sr1 /media/u/BD udf ro 0 0\n"
    "//host/share /mnt/smb cifs rw 0 0\n"
    "//host/new /mnt/smb3 smb3 rw 0 0\n"
    "me@host:/ /mnt/ssh fuse.sshfs rw 0 0\n"
    "tmpfs /mnt/stack tmpfs rw 0 0\n"
    "/dev/vdc /mnt/stack ext4 rw 0 0\n"
    "garbage\n"
    "two fields\n"
    "\n"
    "dev relative/point ext4 rw 0 0\n"
    "\t  \n"
    "/dev/vdd\t/mnt/tabbed  xfs rw 0 0";

// Answers true for one device only, so a Removable result shows that the lookup reached exactly
// that table line.
bool sdb1IsRemovable(const std::string& device)
{
    return device == "/dev/sdb1";
}

} // namespace

TEST(MountTable, DriveTypeOfTheMountHoldingAPath)
{
    // Paths that match no deeper mount fall back to the ext4 entry at "/", which is why
    // "/media/u/My" is Fixed: it is only a textual prefix of "/media/u/My Stick". A path that does
    // not start with "/" is held by no mount and gives Unknown.
    struct Case { const char* path; int want; } cases[] = {
        {"/home/u/a.ksm", kelm::DriveType::Fixed},
        {"/", kelm::DriveType::Fixed},
        {"/proc/1", kelm::DriveType::Fixed},
        {"/mnt/nfs", kelm::DriveType::Remote},
        {"/mnt/nfs/", kelm::DriveType::Remote},
        {"/mnt/nfs/x/y", kelm::DriveType::Remote},
        {"/mnt/nfsother/x", kelm::DriveType::Fixed},      // whole components only
        {"/mnt/nfs3/y", kelm::DriveType::Remote},
        {"/mnt/nfs/local/z", kelm::DriveType::Fixed},     // the longest prefix wins
        {"/mnt/nfs/localx", kelm::DriveType::Remote},
        {"/run/user/1000", kelm::DriveType::RamDisk},
        {"/ram", kelm::DriveType::RamDisk},
        {"/media/u/My Stick/a.ksm", kelm::DriveType::Removable},
        {"/media/u/My", kelm::DriveType::Fixed},
        {"/media/u/CD/x", kelm::DriveType::CdRom},
        {"/media/u/BD", kelm::DriveType::CdRom},
        {"/mnt/smb/x", kelm::DriveType::Remote},
        {"/mnt/smb3", kelm::DriveType::Remote},
        {"/mnt/ssh/x", kelm::DriveType::Remote},
        {"/mnt/stack/x", kelm::DriveType::Fixed},         // mounted on top of the tmpfs
        {"/mnt/tabbed/x", kelm::DriveType::Fixed},
        {"relative/x", kelm::DriveType::Unknown},
        {"", kelm::DriveType::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::driveTypeFromMountTable(FixtureTable, c.path, sdb1IsRemovable), c.want)
            << c.path;

    // Without any entry there is not even a root mount to fall back on.
    EXPECT_EQ(kelm::driveTypeFromMountTable("", "/x", sdb1IsRemovable), kelm::DriveType::Unknown);
    // An empty query is allowed. The stick's vfat mount is then treated as Fixed.
    EXPECT_EQ(kelm::driveTypeFromMountTable(FixtureTable, "/media/u/My Stick", {}),
              kelm::DriveType::Fixed);
}

TEST(MountTable, OnlyBlockDevicesAreAskedAboutRemoval)
{
    std::vector<std::string> asked;
    // Says true to everything, so the answer cannot influence which later paths lead to a
    // question.
    const kelm::RemovableDeviceQuery record = [&asked](const std::string& device) {
        asked.push_back(device);
        return true;
    };
    for (const char* path : {"/mnt/nfs/x", "/run/x", "/media/u/CD", "/proc/1", "/media/u/My Stick"})
        kelm::driveTypeFromMountTable(FixtureTable, path, record);
    // Network, memory, proc and optical mounts are settled by file system type alone. /dev/sr0 is
    // a device too, yet iso9660 already decides it.
    EXPECT_EQ(asked, (std::vector<std::string>{"/dev/sdb1"}));
}

TEST(MountTable, ParsesFieldsAndSkipsGarbage)
{
    const std::vector<kelm::MountEntry> table = kelm::parseMountTable(FixtureTable);
    // The table has 21 lines. Five are dropped: one field, two fields, empty, a relative mount
    // point, and blanks only. The count must be certain before entries 7 and 15 are indexed.
    ASSERT_EQ(table.size(), 16u);
    EXPECT_EQ(table[7].device, "/dev/sdb1");
    EXPECT_EQ(table[7].mountPoint, "/media/u/My Stick");
    EXPECT_EQ(table[7].type, "vfat");
    EXPECT_EQ(table[7].options, "rw");
    // This line uses a tab and a double space between fields and ends without a newline, and is
    // still read.
    EXPECT_EQ(table[15].mountPoint, "/mnt/tabbed");

    // An escape is a backslash and exactly three octal digits: \040 is 32, a space. Digits such as
    // 8, or too few of them, leave the text as it was. Each escape yields one byte, so \303\251
    // makes one two-byte UTF-8 character.
    struct Case { const char* field; std::string want; } cases[] = {
        {"a\\040b", "a b"},
        {"a\\011b\\012c", "a\tb\nc"},
        {"back\\134slash", "back\\slash"},
        {"\\303\\251t\\303\\251", "\xc3\xa9t\xc3\xa9"},
        {"short\\04", "short\\04"},
        {"not\\089octal", "not\\089octal"},
        {"trailing\\", "trailing\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::decodeMountField(c.field), c.want) << c.field;

    EXPECT_TRUE(kelm::parseMountTable("nonsense\n\n only two\n").empty());
}

TEST(MountTable, RemovableFlagOfDiskOrOfThePartitionsDisk)
{
    testsupport::TempDir sys;
    // The partition folder lies inside its disk's folder and has no "removable" file of its own,
    // so the answer for sdb1 has to come from sdb.
    fs::create_directories(sys / "block" / "sdb" / "sdb1");
    fs::create_directories(sys / "block" / "sda" / "sda2");
    testsupport::writeFile(sys / "block" / "sdb" / "removable", "1\n");
    testsupport::writeFile(sys / "block" / "sdb" / "sdb1" / "partition", "1\n");
    testsupport::writeFile(sys / "block" / "sda" / "removable", "0\n");
    testsupport::writeFile(sys / "block" / "sda" / "sda2" / "partition", "2\n");

    // A device absent from the tree and an empty device name both count as not removable.
    struct Case { const char* device; bool want; } cases[] = {
        {"/dev/sdb", true},
        {"/dev/sdb1", true},
        {"/dev/sda", false},
        {"/dev/sda2", false},
        {"/dev/nvme9n9p9", false},
        {"/dev/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::isRemovableBlockDevice(c.device, sys.path()), c.want) << c.device;
}

TEST(MountTable, TheSystemTableHoldsTheRoot)
{
    const std::vector<kelm::MountEntry> table = kelm::parseMountTable(kelm::readSystemMountTable());
    const kelm::MountEntry* root = kelm::findMountHolding(table, "/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPoint, "/");
}
