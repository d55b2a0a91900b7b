// Queries about files and folders by path: existence, attributes, times and sizes, the
// identity and content of two files, whether a folder takes new files, and disk space.
// Times are file times: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
//
// Functions that return bool never throw; ReadFileTime and FileAge throw a kelm::Exception
// for a path that cannot be found, IsDirectory and DirectoryExists a
// std::filesystem::filesystem_error where noted. Every function is re-entrant.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

namespace kelm {

// Windows attribute bits, kept because stored data and callers test them.
constexpr std::uint32_t FileAttributeReadOnly = 0x01;
constexpr std::uint32_t FileAttributeDirectory = 0x10;

struct FileInfo
{
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t creationTime = 0;      // birth time where the file system keeps one, else last write
    std::uint64_t lastWriteTime = 0;
    std::uint64_t lastAccessTime = 0;
};

struct DiskSpace
{
    std::uint64_t freeToCaller = 0;
    std::uint64_t total = 0;
    std::uint64_t totalFree = 0;
};

// Fills out for the entry at path. One trailing "/" or "\" is dropped; wildcards ('*', '?')
// in the last component give the first matching entry of its folder. False for an empty
// path or when nothing is found; out is then untouched.
bool GetFileInfo(const String& path, FileInfo& out);

// A file or folder exists at the path (a bare root such as "/" counts).
bool PathExists(const String& path);
// A folder exists at the path. A status failure of a bare root other than not-found throws.
bool DirectoryExists(const String& path);
// The file-system status says folder; a status failure other than not-found throws.
bool IsDirectory(const String& path);

// Last write time; throws kelm::Exception "Cannot read file time of '%1'." when not found.
std::uint64_t ReadFileTime(const String& path);
// Last write time, 0 when not found.
std::uint64_t FileModifiedTime(const String& path);
// Size in bytes, 0 when not found.
std::uint64_t FileSizeOf(const String& path);

// Now minus ReadFileTime, 0 for a time in the future; throws like ReadFileTime.
std::uint64_t FileAge(const String& path);
std::uint64_t FileAgeDays(const String& path);

// Whole days and hours of a file-time interval.
std::uint64_t FileTimeIntervalToDays(std::uint64_t interval);
std::uint64_t FileTimeIntervalToHours(std::uint64_t interval);
// The 64-bit file time of its two 32-bit halves.
std::uint64_t MakeFileTime(std::uint32_t high, std::uint32_t low);

// "<short date> <time without seconds>" in the user's LC_TIME, for display only.
String FormatFileTimeLocal(std::uint64_t fileTime);

// Both paths name the same regular file (same device and inode); folders give false.
bool SameFile(const String& a, const String& b);
// Both files open and hold the same bytes (two empty files are equal).
bool FilesEqual(const String& a, const String& b);

// A new file can be created in the folder (a temporary one is created and removed).
bool IsFolderWritable(const String& folder);

// The free-space query for the file system holding folder; false on failure with out
// untouched.
bool GetDiskSpace(const String& folder, DiskSpace& out);
// As GetDiskSpace, storing the bytes free to the caller when out is not null.
bool DiskFreeBytes(const String& folder, std::uint64_t* out);

// "999.00 MB", "1.02 GB": mebibytes, over 1000 of them shown as thousands.
String FormatDiskSize(std::uint64_t bytes);

} // namespace kelm
