#include "system/kelm_pathpredicate.h"

#include "system/kelm_mounttable.h"
#include "system/kelm_path.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace kelm {

namespace {

bool isSeparator(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}

// One step up: trailing separators, the last component, then the separators before it;
// never into the root.
String parentCandidate(const String& path)
{
    const std::wstring p = path.toStdWString();
    const std::size_t root = RootPathOf(path).length();
    std::size_t end = p.size();
    while (end > root && isSeparator(p[end - 1]))
        --end;
    while (end > root && !isSeparator(p[end - 1]))
        --end;
    while (end > root && isSeparator(p[end - 1]))
        --end;
    return String(p.substr(0, end));
}

} // namespace

bool IsRegularFile(const String& path)
{
    return fs::is_regular_file(statusOrThrow(fsPath(path), "status"));
}

bool IsReadOnlyFile(const String& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(fsPath(path), ec);
    // The mode bits, not access(): a test running as root may write anything.
    return !ec && fs::is_regular_file(status)
           && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool HasNetworkPrefix(const String& path)
{
    const std::wstring p = path.toStdWString();
    return p.size() >= 2 && p[0] == p[1] && isSeparator(p[0]);
}

bool IsPlainNetworkPath(const String& path)
{
    return HasNetworkPrefix(path) && path.toStdWString().find(L"\\?") == std::wstring::npos;
}

String RootPathOf(const String& path)
{
    // ParentFolder stops at the root name and root directory, which IsRootPath accepts
    // only when both are there (or for a leading "/").
    String folder = path;
    for (String parent = ParentFolder(folder); parent != folder; parent = ParentFolder(folder))
        folder = std::move(parent);
    return IsRootPath(folder) ? folder : String();
}

int DriveTypeOf(const String& path)
{
    if (RootPathOf(path).empty())
        return DriveType::Unknown;
    std::error_code ec;
    const fs::path real = fs::canonical(fsPath(path), ec);
    if (ec)
        return DriveType::NoRootDir;
    const RemovableDeviceQuery removable = [](const std::string& device) {
        return isRemovableBlockDevice(device);
    };
    return driveTypeFromMountTable(readSystemMountTable(), real.native(), removable);
}

bool PathsEquivalent(const String& a, const String& b)
{
    return fs::equivalent(fsPath(a), fsPath(b));
}

bool ContainsPath(const String& folder, const String& path)
{
    if (PathsEquivalent(folder, path))
        return true;
    String previous = path;
    for (;;) {
        const String candidate = parentCandidate(previous);
        if (candidate.empty())
            return false;
        if (PathsEquivalent(folder, candidate))
            return true;
        if (candidate == previous)
            return false;
        previous = candidate;
    }
}

} // namespace kelm
