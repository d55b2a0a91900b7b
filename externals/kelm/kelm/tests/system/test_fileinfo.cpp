/*
 * Exercises queries on real files and folders that the tests create in temporary folders, then
 * compares the answers with sizes, modes and times they set themselves. File times are unsigned
 * 64-bit counts of 100 ns units since 1601, so expected values are written out in those units.
 * Where a query is meant to fail, several tests hand it a prefilled record and then check that
 * nothing in it changed. The conversion and formatting tests need no files and work from tables of
 * numbers around the borders where a result changes.
 */
#include "data/kelm_datetime.h"
#include "base/kelm_exception.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

using kelm::FileInfo;
using kelm::String;
using kelm::pathFromFs;

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// Sets the modification time to a whole number of seconds since 1970 plus nanoseconds.
void setModified(const fs::path& path, std::time_t seconds, long nanoseconds = 0)
{
    // utimensat takes the access time first and the modification time second. Both get the same
    // value here, so the access time moves along with the modification time.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // A failed ASSERT leaves this helper alone, not the test that called it, so the calling test
    // carries on and its later checks may fail as well.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A value no query would produce, to show that a failed query left its output alone.
FileInfo sentinelInfo()
{
    // The five values differ from one another, so a query that wrote one field, or copied one into
    // another, would show up in sameInfo.
    FileInfo info;
    info.attributes = 0xDEAD;
    info.size = 77;
    info.creationTime = 1;
    info.lastWriteTime = 2;
    info.lastAccessTime = 3;
    return info;
}

bool sameInfo(const FileInfo& a, const FileInfo& b)
{
    // Compares the same five fields that sentinelInfo fills. A field added to the record has to be
    // added in both places, or a change to it would go unnoticed.
    return a.attributes == b.attributes && a.size == b.size && a.creationTime == b.creationTime
           && a.lastWriteTime == b.lastWriteTime && a.lastAccessTime == b.lastAccessTime;
}

} // namespace

TEST(FileInfoQuery, FileFieldsComeFromTheStatus)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "data.bin";
    testsupport::writeFile(file, "12345");
    // 2001-09-09 01:46:40.1234567 UTC
    setModified(file, 1000000000, 123456700);

    FileInfo info;
    ASSERT_TRUE(kelm::GetFileInfo(pathFromFs(file), info));
    // Zero means neither the folder bit nor the read-only bit: a plain file its owner may write
    // has no attribute set.
    EXPECT_EQ(info.attributes, 0u);
    EXPECT_EQ(info.size, 5u);
    // 1970 lies 11644473600 s after 1601, so 1000000000 s becomes 12644473600 s, or
    // 126444736000000000 units of 100 ns. The fraction adds 123456700 / 100 = 1234567 units. The
    // last digits show that the fraction is kept below the microsecond.
    EXPECT_EQ(info.lastWriteTime, 126444736001234567u);
    // The creation time cannot be set through utimensat, so it is just checked for being filled
    // in, and the access time is treated the same way.
    EXPECT_NE(info.creationTime, 0u);
    EXPECT_NE(info.lastAccessTime, 0u);
    EXPECT_EQ(kelm::FileModifiedTime(pathFromFs(file)), 126444736001234567u);
    EXPECT_EQ(kelm::ReadFileTime(pathFromFs(file)), 126444736001234567u);
    EXPECT_EQ(kelm::FileSizeOf(pathFromFs(file)), 5u);
}

TEST(FileInfoQuery, FolderWithTrailingSeparatorHasTheFolderBit)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "sub");
    const String sub = pathFromFs(dir / "sub");
    // Both separators have to be accepted at the end. A backslash is an ordinary name character to
    // the system here, so a spelling passed on unchanged would name an entry that does not exist.
    for (const String& spelling : {sub, sub + L"/", sub + L"\\"}) {
        FileInfo info;
        ASSERT_TRUE(kelm::GetFileInfo(spelling, info)) << spelling.toUtf8();
        EXPECT_EQ(info.attributes & kelm::FileAttributeDirectory, kelm::FileAttributeDirectory);
        // A folder reports size 0 even where the file system gives the directory itself a size.
        EXPECT_EQ(info.size, 0u);
    }
    // A file named with a trailing separator is still found, as the separator is dropped.
    testsupport::writeFile(dir / "f.txt", "x");
    FileInfo info;
    EXPECT_TRUE(kelm::GetFileInfo(pathFromFs(dir / "f.txt") + L"/", info));
    // The trailing separator alone must not turn a file into a folder: the bit comes from what was
    // found, not from the spelling.
    EXPECT_EQ(info.attributes & kelm::FileAttributeDirectory, 0u);
}

// The tests may run as root, who can write anything: the bit follows the mode alone.
TEST(FileInfoQuery, ReadOnlyBitFollowsTheOwnerWriteBit)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "f.txt";
    testsupport::writeFile(file, "x");
    fs::create_directory(dir / "sub");
    struct Case
    {
        fs::path path;
        mode_t mode;
        // Compared with the whole attribute word, so an extra bit fails the case as much as a
        // missing one.
        std::uint32_t want;
    } cases[] = {
        {file, 0444, kelm::FileAttributeReadOnly},
        {file, 0644, 0},
        {file, 0466, kelm::FileAttributeReadOnly},    // others may write; the owner may not
        {file, 0200, 0},
        {dir / "sub", 0555, kelm::FileAttributeDirectory | kelm::FileAttributeReadOnly},
        {dir / "sub", 0755, kelm::FileAttributeDirectory},
    };
    for (const auto& c : cases) {
        // The mode is set right before the query because several cases share one path. No case
        // depends on the mode an earlier one left.
        ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
        FileInfo info;
        ASSERT_TRUE(kelm::GetFileInfo(pathFromFs(c.path), info));
        EXPECT_EQ(info.attributes, c.want) << c.path << " mode " << std::oct << c.mode;
    }
    // The last case for the file leaves it at 0200, which its owner cannot read, so an ordinary
    // mode is put back.
    chmod(file.c_str(), 0644);
}

TEST(FileInfoQuery, WildcardInTheLastComponentFindsAMatchingEntry)
{
    testsupport::TempDir dir;
    // The three files have sizes 1, 2 and 3, so the size in the record tells which of them a
    // pattern found.
    testsupport::writeFile(dir / "alpha.txt", "1");
    testsupport::writeFile(dir / "beta.log", "22");
    testsupport::writeFile(dir / "README", "333");
    struct Case
    {
        // Matching ignores letter case: "*.LOG" finds beta.log and "read?e" finds README. A
        // question mark stands for exactly one character, so "beta.log?" finds nothing, and
        // neither does "?.txt", as alpha has five letters before the dot.
        const char* pattern;
        std::uint64_t size;   // 0: nothing matches
    } cases[] = {
        {"*.LOG", 2}, {"b?ta.log", 2}, {"*.txt", 1}, {"alpha*", 1}, {"READ*", 3},
        {"read?e", 3}, {"*.png", 0}, {"?.txt", 0}, {"beta.log?", 0}, {"*a*.t?t", 1},
    };
    for (const auto& c : cases) {
        // Filled afresh for every pattern, so that a miss can be told from a record left over from
        // the pattern before.
        FileInfo info = sentinelInfo();
        const bool found = kelm::GetFileInfo(pathFromFs(dir / c.pattern), info);
        EXPECT_EQ(found, c.size != 0) << c.pattern;
        if (found)
            EXPECT_EQ(info.size, c.size) << c.pattern;
        else
            EXPECT_TRUE(sameInfo(info, sentinelInfo())) << c.pattern;
    }
    // "*.*" takes names without a dot too; "*" any entry.
    testsupport::TempDir plain;
    // A folder holding just this one name without a dot, so that a hit for "*.*" cannot come from
    // another entry.
    testsupport::writeFile(plain / "README", "333");
    FileInfo info;
    ASSERT_TRUE(kelm::GetFileInfo(pathFromFs(plain / "*.*"), info));
    EXPECT_EQ(info.size, 3u);
    ASSERT_TRUE(kelm::GetFileInfo(pathFromFs(plain.path()) + L"\\*", info));
    EXPECT_EQ(info.size, 3u);
}

TEST(FileInfoQuery, WildcardInAnEmptyFolderFindsNeitherDotEntry)
{
    testsupport::TempDir dir;
    FileInfo info;
    EXPECT_FALSE(kelm::GetFileInfo(pathFromFs(dir / "*"), info));
    EXPECT_FALSE(kelm::GetFileInfo(pathFromFs(dir / "missing" / "*"), info));
    // PathExists accepts wildcards too, and a pattern without a match counts as a path that does
    // not exist.
    EXPECT_FALSE(kelm::PathExists(pathFromFs(dir / "*")));
}

TEST(FileInfoQuery, NothingFoundLeavesTheRecordAlone)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "f.txt", "x");
    // The root on its own gives no record in either spelling, although PathExists and
    // DirectoryExists accept "/" in the existence test. The last path goes on below a file, which
    // is a different system error from a missing name but has the same result.
    const String cases[] = {
        L"", L"/", L"\\", pathFromFs(dir / "missing.txt"), pathFromFs(dir / "f.txt" / "below"),
    };
    for (const String& path : cases) {
        FileInfo info = sentinelInfo();
        EXPECT_FALSE(kelm::GetFileInfo(path, info)) << path.toUtf8();
        EXPECT_TRUE(sameInfo(info, sentinelInfo())) << path.toUtf8();
    }
    // These two answer 0 instead of throwing. A caller cannot tell a missing file from an empty
    // one by FileSizeOf alone, while ReadFileTime throws for a missing file.
    EXPECT_EQ(kelm::FileModifiedTime(pathFromFs(dir / "missing.txt")), 0u);
    EXPECT_EQ(kelm::FileSizeOf(pathFromFs(dir / "missing.txt")), 0u);
}

TEST(FileInfoQuery, ExistenceTests)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "f.txt", "x");
    fs::create_directory(dir / "sub");
    struct Case
    {
        String path;
        bool exists;
        bool directory;
    } cases[] = {
        {L"/", true, true},
        {pathFromFs(dir / "f.txt"), true, false},
        {pathFromFs(dir / "sub"), true, true},
        {pathFromFs(dir / "sub") + L"\\", true, true},
        {pathFromFs(dir / "missing"), false, false},
        {pathFromFs(dir / "f.txt" / "below"), false, false},
        {L"", false, false},
    };
    // DirectoryExists and IsDirectory share one expected column: they have to agree on every path,
    // including the empty one and the one with a trailing backslash.
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::PathExists(c.path), c.exists) << c.path.toUtf8();
        EXPECT_EQ(kelm::DirectoryExists(c.path), c.directory) << c.path.toUtf8();
        EXPECT_EQ(kelm::IsDirectory(c.path), c.directory) << c.path.toUtf8();
    }
}

TEST(FileTime, ReadFileTimeOfAMissingFileThrowsTheText)
{
    testsupport::TempDir dir;
    const String missing = pathFromFs(dir / "gone.txt");
    // The three functions have the same signature, so one loop can call them through pointers.
    // They also share one message: the two age functions report the failed read of the file time
    // and not an error of their own.
    for (auto query : {&kelm::ReadFileTime, &kelm::FileAge, &kelm::FileAgeDays}) {
        try {
            query(missing);
            // ADD_FAILURE records the failure and carries on, so the remaining functions are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message(), L"Cannot read file time of '" + missing + L"'.");
        }
    }
}

TEST(FileTime, AgeCountsFromTheLastWriteAndIsNeverNegative)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "f.txt";
    testsupport::writeFile(file, "x");
    const std::time_t now = std::time(nullptr);

    // A write time one day ahead. Subtracting it from the present in unsigned arithmetic would
    // wrap to a huge age, so the expected age is 0.
    setModified(file, now + SecondsPerDay);
    EXPECT_EQ(kelm::FileAge(pathFromFs(file)), 0u);
    EXPECT_EQ(kelm::FileAgeDays(pathFromFs(file)), 0u);

    // An hour's margin either way keeps the whole days fixed however long the test takes.
    setModified(file, now - 3 * SecondsPerDay - 3600);
    EXPECT_EQ(kelm::FileAgeDays(pathFromFs(file)), 3u);
    // Three days and one hour are 73 hours, and 73 / 24 is 3 in whole numbers. Reading the age as
    // hours confirms that FileAge is in file time units.
    EXPECT_EQ(kelm::FileTimeIntervalToHours(kelm::FileAge(pathFromFs(file))) / 24, 3u);
}

TEST(FileTime, IntervalConversions)
{
    // 3600 s times 10000000 units per second. A day is 24 times that.
    constexpr std::uint64_t Hour = 36000000000;
    constexpr std::uint64_t Day = 864000000000;
    struct Case
    {
        // The rows one unit below a border show that parts are cut off: a unit short of a day is 0
        // days and 23 hours. The hours are the total and not what is left after the days, so 10
        // days and 5 hours give 245.
        std::uint64_t interval;
        std::uint64_t days;
        std::uint64_t hours;
    } cases[] = {
        {0, 0, 0},      {Hour - 1, 0, 0}, {Hour, 0, 1},
        {Day - 1, 0, 23}, {Day, 1, 24},   {10 * Day + 5 * Hour, 10, 245},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::FileTimeIntervalToDays(c.interval), c.days) << c.interval;
        EXPECT_EQ(kelm::FileTimeIntervalToHours(c.interval), c.hours) << c.interval;
    }
    // The high half comes first. The low half has its top bit set here, so widening it as a signed
    // number would spoil the upper 32 bits.
    EXPECT_EQ(kelm::MakeFileTime(0x01D97A3Bu, 0x80000001u), 0x01D97A3B80000001u);
    EXPECT_EQ(kelm::MakeFileTime(0, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(kelm::MakeFileTime(0xFFFFFFFFu, 0), 0xFFFFFFFF00000000u);
}

TEST(FileTime, FormatLocalUsesTheUserTimeLocale)
{
    // Pins the local time zone, as the expected texts are local times and would otherwise depend
    // on the machine.
    const testsupport::ScopedTimeZone zone("UTC0");
    // 2024-03-15 14:30:59.9 UTC: seconds are dropped, never rounded.
    const std::uint64_t fileTime =
        kelm::FileTimeOfUnixEpoch + 1710513059LL * kelm::FileTimeUnitsPerSecond + 9000000;
    {
        const testsupport::ScopedEnv locale("LC_ALL", "C");
        EXPECT_EQ(kelm::FormatFileTimeLocal(fileTime), L"03/15/24 14:30");
    }
    {
        // A locale that is not installed reads as "C".
        const testsupport::ScopedEnv locale("LC_ALL", "xx_XX.UTF-8");
        EXPECT_EQ(kelm::FormatFileTimeLocal(fileTime), L"03/15/24 14:30");
    }
    {
        // POSIX zone strings count westward, so the minus sign means 3 hours 30 minutes ahead of
        // UTC: 14:30 becomes 18:00. The outer zone applies again after this block.
        const testsupport::ScopedTimeZone ahead("XST-03:30");
        const testsupport::ScopedEnv locale("LC_ALL", "C");
        EXPECT_EQ(kelm::FormatFileTimeLocal(fileTime), L"03/15/24 18:00");
    }
    // A time too far off to be expressed as a date gives an empty text instead of an exception or
    // a wrong date.
    EXPECT_EQ(kelm::FormatFileTimeLocal(std::numeric_limits<std::uint64_t>::max()), L"");
}

TEST(FileIdentity, SameFileComparesDeviceAndInode)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "a.txt";
    testsupport::writeFile(file, "same bytes");
    testsupport::writeFile(dir / "copy.txt", "same bytes");
    fs::create_hard_link(file, dir / "link.txt");
    fs::create_symlink(file, dir / "symlink.txt");
    fs::create_directory(dir / "sub");
    // Links of both kinds lead to the same inode and count as the same file, while a copy with
    // equal bytes does not. A folder is not the same file even as itself, and two missing paths
    // are not equal, so false does not prove that two paths differ.
    struct Case
    {
        fs::path a;
        fs::path b;
        bool want;
    } cases[] = {
        {file, file, true},
        {file, dir / "link.txt", true},
        {file, dir / "symlink.txt", true},
        {file, dir / "copy.txt", false},
        {dir / "sub", dir / "sub", false},
        {file, dir / "missing.txt", false},
        {dir / "missing.txt", dir / "missing.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::SameFile(pathFromFs(c.a), pathFromFs(c.b)), c.want) << c.a << " " << c.b;
}

TEST(FileIdentity, FilesEqualComparesEveryByte)
{
    testsupport::TempDir dir;
    std::string long1500(1500, 'k');
    std::string differsAt600 = long1500;
    // One difference lies in the middle and one in the last byte, with the length unchanged, so
    // comparing sizes or just the beginning would not find them.
    differsAt600[600] = 'X';
    std::string differsAtEnd = long1500;
    differsAtEnd.back() = 'X';
    testsupport::writeFile(dir / "empty1", "");
    testsupport::writeFile(dir / "empty2", "");
    testsupport::writeFile(dir / "long", long1500);
    testsupport::writeFile(dir / "longCopy", long1500);
    testsupport::writeFile(dir / "at600", differsAt600);
    testsupport::writeFile(dir / "atEnd", differsAtEnd);
    // A true prefix of the long file: a comparison that stopped at the end of the shorter one
    // would call the two equal.
    testsupport::writeFile(dir / "shorter", long1500.substr(0, 1499));
    fs::create_directory(dir / "sub");
    struct Case
    {
        const char* a;
        const char* b;
        bool want;
    } cases[] = {
        {"empty1", "empty2", true}, {"long", "longCopy", true}, {"long", "at600", false},
        {"long", "atEnd", false},   {"long", "shorter", false}, {"empty1", "missing", false},
        {"missing", "missing", false}, {"sub", "sub", false},
    };
    // Two empty files are equal, but a path that cannot be read as a file is equal to nothing, not
    // even to itself.
    for (const auto& c : cases)
        EXPECT_EQ(kelm::FilesEqual(pathFromFs(dir / c.a), pathFromFs(dir / c.b)), c.want)
            << c.a << " " << c.b;
}

TEST(FolderWritable, CreatesAndRemovesItsProbe)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "keep.txt", "x");
    EXPECT_TRUE(kelm::IsFolderWritable(pathFromFs(dir.path())));
    EXPECT_TRUE(kelm::IsFolderWritable(pathFromFs(dir.path()) + L"/"));
    // Counting the entries afterwards shows that the probe is gone: keep.txt has to be the one
    // thing left.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(testsupport::readFile(dir / "keep.txt"), "x");

    EXPECT_FALSE(kelm::IsFolderWritable(pathFromFs(dir / "missing")));
    // A file is refused as well, since nothing can be created below it.
    EXPECT_FALSE(kelm::IsFolderWritable(pathFromFs(dir / "keep.txt")));
}

TEST(DiskSpace, TempFolderHasSpaceAndMissingPathLeavesOutAlone)
{
    kelm::DiskSpace space;
    ASSERT_TRUE(kelm::GetDiskSpace(kelm::TempFolder(), space));
    EXPECT_GT(space.total, 0u);
    // The caller's share can be smaller than the total free space, because file systems may hold
    // back blocks for the administrator. Hence the order: free to caller, free in all, total.
    EXPECT_LE(space.totalFree, space.total);
    EXPECT_LE(space.freeToCaller, space.totalFree);

    testsupport::TempDir dir;
    kelm::DiskSpace untouched;
    untouched.freeToCaller = 1;
    untouched.total = 2;
    untouched.totalFree = 3;
    // The empty path is an error here and does not stand for the current folder.
    for (const String& path : {pathFromFs(dir / "missing"), String()}) {
        kelm::DiskSpace out = untouched;
        EXPECT_FALSE(kelm::GetDiskSpace(path, out)) << path.toUtf8();
        EXPECT_EQ(out.freeToCaller, 1u);
        EXPECT_EQ(out.total, 2u);
        EXPECT_EQ(out.totalFree, 3u);
    }

    std::uint64_t free = 0;
    EXPECT_TRUE(kelm::DiskFreeBytes(kelm::TempFolder(), &free));
    // Compared with the total and not with the earlier free figure, which other programs may have
    // changed between the two calls.
    EXPECT_LE(free, space.total);
    // The output pointer may be null when the caller just wants to know whether the query works.
    EXPECT_TRUE(kelm::DiskFreeBytes(kelm::TempFolder(), nullptr));
    std::uint64_t unchanged = 42;
    EXPECT_FALSE(kelm::DiskFreeBytes(pathFromFs(dir / "missing"), &unchanged));
    EXPECT_EQ(unchanged, 42u);
}

TEST(DiskSpace, FormatDiskSize)
{
    constexpr std::uint64_t MiB = 1048576;
    struct Case
    {
        // The unit changes at 1000 MiB, not 1024, and a GB here is 1000 MiB: 1073741824 bytes are
        // 1024 MiB and read as 1.02 GB. The largest value is about 17592186044416 MiB, which gives
        // 17592186044.42 GB. There is no larger unit.
        std::uint64_t bytes;
        const wchar_t* want;
    } cases[] = {
        {0, L"0.00 MB"},
        {1023, L"0.00 MB"},
        {MiB + MiB / 2, L"1.50 MB"},
        {524288000, L"500.00 MB"},
        {999 * MiB, L"999.00 MB"},
        {1000 * MiB, L"1.00 GB"},
        {1073741824, L"1.02 GB"},
        {1000000 * MiB, L"1000.00 GB"},
        {std::numeric_limits<std::uint64_t>::max(), L"17592186044.42 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::FormatDiskSize(c.bytes), c.want) << c.bytes;
}
