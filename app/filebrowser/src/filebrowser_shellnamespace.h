// The namespace the file browser shows: a virtual root "Places" holding Home, the XDG user
// folders, Computer (the root file system and the mounts of block devices and remote shares)
// and Network; below them the file system. An item is named by its identifier list
// (filebrowser_idlist.h); this file turns lists into items and paths into lists.
#pragma once

#include "filebrowser_idlist.h"

#include "base/kelm_string.h"
#include "system/kelm_mounttable.h"

#include <functional>
#include <string>
#include <vector>

namespace kelm {

// Where the namespace learns about the machine; tests put fixtures in its place.
struct ShellEnvironment
{
    std::function<std::string()> mountTable;                 // text of /proc/mounts
    std::function<String(const char* key, const wchar_t* fallback)> userFolder;
    std::function<String()> homeFolder;
    RemovableDeviceQuery isRemovable;
};
// The process-wide environment; the default reads the system.
ShellEnvironment& shellEnvironment();
ShellEnvironment defaultShellEnvironment();

enum class ShellItemKind { Root, Place, Computer, Network, Mount, Entry };

// One resolved item. path is the file-system path as bytes (empty for virtual items).
struct ShellItem
{
    ShellItemKind kind = ShellItemKind::Root;
    std::string placeKey;   // for places: "home", "documents", …
    std::string path;
    String name;            // normal display name
};

// Name bytes as text; invalid UTF-8 becomes U+FFFD.
String decodeNameBytes(const std::string& bytes);
// The item a list names; nullopt when the list is null, malformed, names something that
// does not exist (or is not listed there) or goes below a non-folder.
std::optional<ShellItem> resolveIdList(const IdList& list);
// The folder items listed in a folder item, in the namespace's order; hidden entries left out.
std::vector<IdList> listShellFolder(const IdList& folder);
// Whether a folder's entries can be read: false for a folder gone or without permission;
// the root and other pathless folders always can.
bool canEnumerateShellFolder(const IdList& folder);
// The text as the user typed it made a path: trimmed, file:// URLs decoded, "\" as "/".
String normaliseShellText(const String& text);
// [Computer][mount holding it][one record per component] for an absolute path that exists;
// null otherwise.
IdList idListForPath(const String& text);
// The same for a path as bytes (names that are not UTF-8 included), taken as it is.
IdList idListForPathBytes(const std::string& path);
// The list of a place ("documents"), null when it does not exist.
IdList placeIdList(const std::string& key);
IdList networkIdList();
// The Documents folder's path (empty when none).
std::string documentsFolderPath();
// The entries of the mount table listed under Computer, by mount point ("/" first).
std::vector<MountEntry> listedMounts();

} // namespace kelm
