/*
 * Answers questions about paths by asking the system afresh on each call; nothing is cached or
 * shared between calls. Most existence, time and size queries go through GetFileInfo, which either
 * stats the path directly or, for a wildcard in the last component, lists the folder until an
 * entry matches. A bare root gets no answer there, so PathExists and DirectoryExists follow up
 * with a separate status check. Times are converted once, when the entry is read, and the age and
 * formatting functions work on the converted value.
 */
#include "system/kelm_fileinfo.h"

#include "data/kelm_datetime.h"
#include "base/kelm_exception.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_path.h"
#include "system/kelm_wildcardlist.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

namespace fs = std::filesystem;

namespace kelm {

namespace {

constexpr std::int64_t NanosecondsPerFileTimeUnit = 100;
constexpr std::size_t CompareChunk = 512;

// Instants before 1601 have no file time and become 0; those too late for 64 bits stop at
// the largest value.
std::uint64_t fileTimeOf(const struct statx_timestamp& stamp)
{
    constexpr std::int64_t FirstSecond = -(FileTimeOfUnixEpoch / FileTimeUnitsPerSecond);
    // One second is held back so that the fraction added below cannot push the sum past the signed
    // 64-bit range.
    constexpr std::int64_t LastSecond =
        (std::numeric_limits<std::int64_t>::max() - FileTimeOfUnixEpoch) / FileTimeUnitsPerSecond - 1;
    if (stamp.tv_sec < FirstSecond)
        return 0;
    if (stamp.tv_sec > LastSecond)
        return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The fraction is truncated to whole units: 1 s and 250 ns after the Unix epoch adds
    // 10,000,000 + 2 units to the epoch's file time.
    return static_cast<std::uint64_t>(FileTimeOfUnixEpoch + stamp.tv_sec * FileTimeUnitsPerSecond
                                      + stamp.tv_nsec / NanosecondsPerFileTimeUnit);
}

bool statPath(const std::string& systemName, FileInfo& out)
{
    struct statx status {};
    // Links are followed, so the result describes the target, and a dangling link counts as not
    // found.
    if (::statx(AT_FDCWD, systemName.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
                &status)
        != 0)
        return false;
    FileInfo info;
    const bool folder = S_ISDIR(status.stx_mode);
    if (folder)
        info.attributes |= FileAttributeDirectory;
    // Only the owner's write bit counts; this does not tell whether the calling process may write.
    if ((status.stx_mode & S_IWUSR) == 0)
        info.attributes |= FileAttributeReadOnly;
    // A folder has no size of its own, as callers summing entries expect.
    info.size = folder ? 0 : status.stx_size;
    info.lastWriteTime = fileTimeOf(status.stx_mtime);
    info.lastAccessTime = fileTimeOf(status.stx_atime);
    // The mask tells which of the requested fields the file system filled in; a birth time can be
    // missing even though the call succeeded.
    info.creationTime = (status.stx_mask & STATX_BTIME) != 0 ? fileTimeOf(status.stx_btime)
                                                                : info.lastWriteTime;
    // Assigned only after statx has succeeded, which is what lets findFirstMatch and GetFileInfo
    // leave out untouched on failure.
    out = info;
    return true;
}

bool isSeparator(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}

bool hasWildcard(const String& name)
{
    return name.find_first_of(L"*?") != String::npos;
}

// As with Windows wildcards, "*.*" also matches names without a dot.
bool wildcardMatch(const String& pattern, const String& name)
{
    return pattern == L"*.*" || WildcardMatch(pattern, name);
}

struct DirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The first entry of the folder (in the system's order) whose name matches the pattern.
bool findFirstMatch(const String& folder, const String& pattern, FileInfo& out)
{
    const std::string systemFolder = systemPath(folder);
    const DirPtr dir(::opendir(systemFolder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Without this, a pattern such as "*" could return the folder itself or its parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The pattern is tested against the converted name, but the lookup below uses the raw
        // bytes of the entry, so it does not depend on converting the name back.
        if (!wildcardMatch(pattern, pathFromSystem(entry->d_name)))
            continue;
        // An entry removed since the listing is passed over.
        if (statPath(systemFolder + "/" + entry->d_name, out))
            return true;
    }
    return false;
}

fs::file_status statusOf(const String& path, std::error_code& error)
{
    return fs::status(fsPath(path), error);
}

struct LocaleFreer
{
    void operator()(locale_t locale) const { ::freelocale(locale); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFreer>;

// The user's LC_TIME from the environment; "C" when that names no installed locale.
LocalePtr userTimeLocale()
{
    // Either call can fail and leave a null handle, so callers must test the result before
    // formatting with it.
    locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        locale = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    return LocalePtr(locale);
}

// wcsftime gives 0 both for an empty result and for a buffer too small: grow until it fits.
String formatTimeFields(const wchar_t* format, const std::tm& fields, locale_t locale)
{
    constexpr std::size_t LargestBuffer = 65536;
    // Sizes run 64, 128 and so on up to 65536. A format whose result really is empty goes through
    // all of them before the empty string is returned.
    for (std::size_t size = 64; size <= LargestBuffer; size *= 2) {
        std::wstring buffer(size, L'\0');
        const std::size_t written = ::wcsftime_l(buffer.data(), buffer.size(), format, &fields, locale);
        if (written > 0)
            return String(buffer.data(), written);
    }
    return {};
}

} // namespace

bool GetFileInfo(const String& path, FileInfo& out)
{
    if (path.empty())
        return false;
    String name = path;
    // A lone "/" becomes empty here and yields false below, which is why the existence checks
    // treat roots separately.
    if (isSeparator(name.Last()))
        name.RemoveLast();
    if (name.empty())
        return false;

    const std::size_t lastSeparator = name.find_last_of(L"/\\");
    const String lastComponent = lastSeparator == String::npos ? name : name.mid(lastSeparator + 1);
    // Wildcards in earlier components are taken literally. An entry whose own name contains "*" or
    // "?" is still looked up as a pattern.
    if (!hasWildcard(lastComponent))
        return statPath(systemPath(name), out);

    String folder;
    if (lastSeparator == String::npos)
        folder = L".";
    else if (lastSeparator == 0)
        folder = name.mid(0, 1);
    else
        folder = name.mid(0, lastSeparator);
    return findFirstMatch(folder, lastComponent, out);
}

bool PathExists(const String& path)
{
    FileInfo info;
    if (GetFileInfo(path, info))
        return true;
    if (!IsRootPath(path))
        return false;
    // The error code takes file-system failures; the catch is for exceptions, such as one from
    // converting the path, so that the function keeps its promise not to throw.
    try {
        std::error_code error;
        return fs::exists(statusOf(path, error));
    } catch (const std::exception&) {
        return false;
    }
}

bool DirectoryExists(const String& path)
{
    FileInfo info;
    if (GetFileInfo(path, info) && (info.attributes & FileAttributeDirectory) != 0)
        return true;
    if (!IsRootPath(path))
        return false;
    // Reached only for a root that GetFileInfo did not report as a folder; other paths have
    // already returned false without throwing.
    return fs::is_directory(statusOrThrow(fsPath(path), "exists"));
}

bool IsDirectory(const String& path)
{
    // Goes straight to the status, bypassing GetFileInfo, so wildcards are not expanded here.
    return fs::is_directory(statusOrThrow(fsPath(path), "status"));
}

std::uint64_t ReadFileTime(const String& path)
{
    FileInfo info;
    if (!GetFileInfo(path, info))
        throw Exception(translate(L"Cannot read file time of '%1'.").arg(path));
    return info.lastWriteTime;
}

std::uint64_t FileModifiedTime(const String& path)
{
    FileInfo info;
    // A file last written before 1601 also gives 0, so 0 alone does not prove that the file is
    // missing.
    return GetFileInfo(path, info) ? info.lastWriteTime : 0;
}

std::uint64_t FileSizeOf(const String& path)
{
    FileInfo info;
    // Folders and empty files give 0 as well; use PathExists to tell them from a missing path.
    return GetFileInfo(path, info) ? info.size : 0;
}

std::uint64_t FileAge(const String& path)
{
    const std::uint64_t written = ReadFileTime(path);
    const std::int64_t now = nowFileTime();
    // The sign is tested before the cast, since a negative value would turn into a huge unsigned
    // one. The second test keeps the subtraction from wrapping when the file's time lies in the
    // future.
    if (now <= 0 || static_cast<std::uint64_t>(now) <= written)
        return 0;
    return static_cast<std::uint64_t>(now) - written;
}

std::uint64_t FileAgeDays(const String& path)
{
    return FileTimeIntervalToDays(FileAge(path));
}

std::uint64_t FileTimeIntervalToDays(std::uint64_t interval)
{
    // The remainder is dropped: an interval of 47 hours is 1 day.
    return interval / static_cast<std::uint64_t>(FileTimeUnitsPerDay);
}

std::uint64_t FileTimeIntervalToHours(std::uint64_t interval)
{
    return interval / static_cast<std::uint64_t>(3600 * FileTimeUnitsPerSecond);
}

std::uint64_t MakeFileTime(std::uint32_t high, std::uint32_t low)
{
    // Widening has to come before the shift, because shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

String FormatFileTimeLocal(std::uint64_t fileTime)
{
    // Larger values would turn negative in the signed conversion below.
    if (fileTime > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return {};
    const std::int64_t sinceUnixEpoch = static_cast<std::int64_t>(fileTime) - FileTimeOfUnixEpoch;
    // Floor division: an instant before 1970 belongs to the second that starts before it.
    std::int64_t seconds = sinceUnixEpoch / FileTimeUnitsPerSecond;
    // One unit before 1970 is -1: the division gives 0 and the remainder is -1, so the second
    // becomes -1 rather than 0.
    if (sinceUnixEpoch % FileTimeUnitsPerSecond < 0)
        --seconds;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // localtime_r fills the local struct instead of the shared one localtime uses, which keeps
    // this function re-entrant.
    if (::localtime_r(&time, &fields) == nullptr)
        return {};
    // Passed explicitly to the formatter, so the process-wide locale is neither needed nor
    // changed; it must outlive both formatting calls below.
    const LocalePtr locale = userTimeLocale();
    if (!locale)
        return {};
    return String(L"%0 %1")
        .arg(formatTimeFields(L"%x", fields, locale.get()))
        .arg(formatTimeFields(L"%H:%M", fields, locale.get()));
}

// Uses stat, so a link and its target are the same file here, whereas namesSameFile compares the
// links themselves. Both device and inode are needed because inode numbers repeat across file
// systems.
bool SameFile(const String& a, const String& b)
{
    struct stat first {};
    struct stat second {};
    if (::stat(systemPath(a).c_str(), &first) != 0 || ::stat(systemPath(b).c_str(), &second) != 0)
        return false;
    if (!S_ISREG(first.st_mode) || !S_ISREG(second.st_mode))
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Compares the sizes first, then reads both files in step and stops at the first differing chunk.
// A file that cannot be opened or read also gives false, so false does not prove that the contents
// differ.
bool FilesEqual(const String& a, const String& b)
{
    try {
        FileHandle first(a, FileHandle::Read);
        FileHandle second(b, FileHandle::Read);
        std::int64_t remaining = first.size();
        if (remaining != second.size())
            return false;
        std::array<char, CompareChunk> left{};
        std::array<char, CompareChunk> right{};
        while (remaining > 0) {
            // The last chunk is cut to what is left: 1300 bytes are compared as 512, 512 and 276.
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(remaining, static_cast<std::int64_t>(CompareChunk)));
            first.read(left.data(), count);
            second.read(right.data(), count);
            if (std::memcmp(left.data(), right.data(), count) != 0)
                return false;
            remaining -= static_cast<std::int64_t>(count);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Tries a real creation instead of reading permission bits, so a read-only mount or an access list
// is taken into account too.
bool IsFolderWritable(const String& folder)
{
    try {
        // Named like GenerateTemporaryFileName's files: the prefix's first three characters,
        // six unique ones and ".tmp"; created exclusively, so nothing present is touched.
        constexpr int SuffixLength = 4;
        const String prefix = translate(L"rzv4_test_").mid(0, 3);
        const String where = folder.empty() ? TempFolder() : folder;
        // mkostemps replaces the six X characters in this buffer, which must therefore be
        // writable; afterwards it holds the name that unlink removes. SuffixLength has to match
        // the length of ".tmp", or the X characters would not be found.
        std::string name = systemPath(JoinPath(where, prefix + L"XXXXXX.tmp"));
        const int fd = ::mkostemps(name.data(), SuffixLength, O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(name.c_str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool GetDiskSpace(const String& folder, DiskSpace& out)
{
    struct statvfs volume {};
    if (folder.empty() || ::statvfs(systemPath(folder).c_str(), &volume) != 0)
        return false;
    // Block counts are in fragment units; the block size stands in when the fragment size is
    // reported as 0.
    const std::uint64_t fragment = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    // f_bavail leaves out blocks reserved for privileged processes, which f_bfree includes, so
    // this can be smaller than totalFree. Widening before multiplying keeps the product in 64
    // bits.
    out.freeToCaller = static_cast<std::uint64_t>(volume.f_bavail) * fragment;
    out.total = static_cast<std::uint64_t>(volume.f_blocks) * fragment;
    out.totalFree = static_cast<std::uint64_t>(volume.f_bfree) * fragment;
    return true;
}

bool DiskFreeBytes(const String& folder, std::uint64_t* out)
{
    DiskSpace space;
    if (!GetDiskSpace(folder, space))
        return false;
    if (out != nullptr)
        *out = space.freeToCaller;
    return true;
}

String FormatDiskSize(std::uint64_t bytes)
{
    constexpr double MegabytesPerGigabyte = 1000.0;
    // The shift drops any partial kibibyte, so fewer than 1024 bytes show as "0.00 MB".
    // 1,073,741,824 bytes give 1,048,576, then 1024.0, and are shown as 1.024 rounded to "1.02
    // GB".
    const double megabytes = static_cast<double>(bytes >> 10) / 1024.0;
    if (megabytes >= MegabytesPerGigabyte)
        return String(L"%1 GB").arg(megabytes / MegabytesPerGigabyte, 'f', 2);
    return String(L"%1 MB").arg(megabytes, 'f', 2);
}

} // namespace kelm
