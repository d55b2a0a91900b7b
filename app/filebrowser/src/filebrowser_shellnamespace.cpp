/*
 * Turns identifier lists into items, folders into the lists of their children, and paths into
 * lists. resolveIdList() decides what exists: listing a folder resolves it first and then appends
 * one record per child, while a path is cut into records and accepted only if the finished list
 * resolves. Mounts and user folders come from the shared ShellEnvironment and are looked up again
 * on each call, so results follow changes on the machine.
 */
#include "filebrowser_shellnamespace.h"

#include "base/kelm_utf8.h"
#include "system/kelm_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>

namespace kelm {

namespace {

constexpr int CsidlPersonal = 5;

// One row of the place table. The key is also the content of the place's record in identifier
// lists, so lists built with a key stop resolving if it is renamed here.
struct PlaceInfo
{
    const char* key;
    const char* xdgKey;        // null for Home and the virtual places
    const wchar_t* fallback;
    const wchar_t* name;
};

// The root's children in their fixed order.
constexpr std::array<PlaceInfo, 9> Places{{
    {"home", nullptr, nullptr, L"Home"},
    {"desktop", "XDG_DESKTOP_DIR", L"Desktop", L"Desktop"},
    {"documents", "XDG_DOCUMENTS_DIR", L"Documents", L"Documents"},
    {"downloads", "XDG_DOWNLOAD_DIR", L"Downloads", L"Downloads"},
    {"music", "XDG_MUSIC_DIR", L"Music", L"Music"},
    {"pictures", "XDG_PICTURES_DIR", L"Pictures", L"Pictures"},
    {"videos", "XDG_VIDEOS_DIR", L"Videos", L"Videos"},
    {"computer", nullptr, nullptr, L"Computer"},
    {"network", nullptr, nullptr, L"Network"},
}};

const PlaceInfo* findPlace(std::string_view key)
{
    for (const PlaceInfo& p : Places)
        if (key == p.key)
            return &p;
    return nullptr;
}

bool isVirtualPlace(std::string_view key) { return key == "computer" || key == "network"; }

// Follows symbolic links, so a link to a folder counts as a folder. existsNoFollow() looks at the
// link itself and accepts one whose target is gone.
bool isDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool existsNoFollow(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Works on the text alone: "/a/./b/../c/" becomes "/a/c" without a look at the disk or at links.
// Trailing slashes go so that equal folders compare equal as strings; a lone "/" is kept.
std::string lexicallyNormal(const std::string& path)
{
    std::string s = std::filesystem::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The folder of a non-virtual place, empty when it does not exist or (not being Home) is Home.
std::string placeFolder(const PlaceInfo& place)
{
    const ShellEnvironment& env = shellEnvironment();
    const String homeText = env.homeFolder ? env.homeFolder() : String();
    const std::string home = homeText.empty() ? std::string() : lexicallyNormal(homeText.toUtf8());
    // Computer and Network have no XDG key either, so callers must sort them out beforehand or
    // they would get the home folder here.
    if (!place.xdgKey)
        return isDirectory(home) ? home : std::string();
    const String folderText = env.userFolder ? env.userFolder(place.xdgKey, place.fallback) : String();
    if (folderText.empty())
        return {};
    const std::string folder = lexicallyNormal(folderText.toUtf8());
    // A user folder that points at Home would show the same content twice among the places.
    if (folder == home || !isDirectory(folder))
        return {};
    return folder;
}

bool isRemoteType(const std::string& type)
{
    return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "fuse.sshfs";
}

// Parsed anew on every call; an environment without a mountTable function gives an empty table.
std::vector<MountEntry> mountTable()
{
    const ShellEnvironment& env = shellEnvironment();
    return parseMountTable(env.mountTable ? env.mountTable() : std::string());
}

// Each record must name exactly one entry directly in its folder. A slash, "." or ".." would give
// an item more than one list or lead out of the folder, and a NUL would cut the path short in the
// C calls.
bool validComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\0') == std::string::npos;
}

// The last path component names the mount: "/media/usb" gives "usb". "/" has none and needs a
// fixed name.
String mountName(const std::string& mountPoint)
{
    if (mountPoint == "/")
        return L"File System";
    return decodeNameBytes(std::filesystem::path(mountPoint).filename().string());
}

} // namespace

// The text is for display: invalid bytes cannot be recovered from it, which is why items keep
// their paths as bytes.
String decodeNameBytes(const std::string& bytes)
{
    String out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const Utf8Sequence seq = readUtf8Sequence(p, left);
        out += static_cast<wchar_t>(seq.codePoint);
        p += seq.length;
        left -= seq.length;
    }
    return out;
}

ShellEnvironment defaultShellEnvironment()
{
    ShellEnvironment env;
    env.mountTable = [] { return readSystemMountTable(); };
    env.userFolder = [](const char* key, const wchar_t* fallback) {
        // Documents is asked for by folder number instead of XDG key, and the fallback name plays
        // no part for it.
        if (std::string_view(key) == "XDG_DOCUMENTS_DIR")
            return ShellFolderPath(0, CsidlPersonal, 0, 0);
        return XdgUserFolder(key, fallback);
    };
    env.homeFolder = [] {
        const char* home = std::getenv("HOME");
        // A relative HOME counts as unset, since it would mean another folder whenever the working
        // directory changes.
        return home && *home == '/' ? String::fromUtf8(home) : String();
    };
    env.isRemovable = [](const std::string& device) { return isRemovableBlockDevice(device); };
    return env;
}

// Built on first use and handed out by reference, so a member replaced by one caller takes effect
// for all later lookups.
ShellEnvironment& shellEnvironment()
{
    static ShellEnvironment env = defaultShellEnvironment();
    return env;
}

std::vector<MountEntry> listedMounts()
{
    std::vector<MountEntry> out;
    // "/" is listed even when the table has no line for it; the entry then holds nothing but its
    // mount point.
    MountEntry root;
    root.mountPoint = "/";
    for (const MountEntry& e : mountTable()) {
        if (e.mountPoint == "/") {
            root = e;
            continue;
        }
        // Drops entries such as proc or tmpfs, whose device is no path under /dev/; remote shares
        // are let in by their type. rfind() from position 0 is a test of the prefix.
        if (e.device.rfind("/dev/", 0) != 0 && !isRemoteType(e.type))
            continue;
        // A later mount on the same point hides the earlier one.
        std::erase_if(out, [&](const MountEntry& o) { return o.mountPoint == e.mountPoint; });
        out.push_back(e);
    }
    std::sort(out.begin(), out.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    out.insert(out.begin(), root);
    return out;
}

// Works as a state machine: item.kind is what the records so far have named, and it decides which
// record may follow. For [computer][mount "/"][component "etc"] the kind goes from Root to
// Computer, Mount and Entry, and the path ends as "/etc". A list without records stays at Root.
std::optional<ShellItem> resolveIdList(const IdList& list)
{
    const auto records = idListRecords(list);
    if (!records)
        return std::nullopt;
    ShellItem item;
    item.name = L"Places";
    for (const IdRecord& r : *records) {
        switch (item.kind) {
        case ShellItemKind::Root: {
            const PlaceInfo* place = r.kind == IdKind::Place ? findPlace(r.content) : nullptr;
            if (!place)
                return std::nullopt;
            item.placeKey = place->key;
            item.name = place->name;
            if (r.content == "computer") {
                item.kind = ShellItemKind::Computer;
            } else if (r.content == "network") {
                item.kind = ShellItemKind::Network;
            } else {
                item.kind = ShellItemKind::Place;
                // The list stores only the key, so it follows the user's folder setting and stops
                // resolving once that folder is gone.
                item.path = placeFolder(*place);
                if (item.path.empty())
                    return std::nullopt;
            }
            break;
        }
        case ShellItemKind::Computer: {
            // Only the normal spelling passes, which keeps one list per mount: "/mnt/a" is taken,
            // "/mnt/a/" is refused.
            if (r.kind != IdKind::Mount || r.content.empty() || r.content[0] != '/'
                || r.content != lexicallyNormal(r.content) || !isDirectory(r.content))
                return std::nullopt;
            // Uses the full table, not listedMounts(), because idListForPathBytes() may choose a
            // mount, such as a tmpfs, that Computer does not show.
            const auto table = mountTable();
            const bool known = r.content == "/"
                               || std::any_of(table.begin(), table.end(), [&](const MountEntry& e) {
                                      return e.mountPoint == r.content;
                                  });
            if (!known)
                return std::nullopt;
            item.kind = ShellItemKind::Mount;
            item.path = r.content;
            item.name = mountName(r.content);
            break;
        }
        case ShellItemKind::Place:
        case ShellItemKind::Mount:
        case ShellItemKind::Entry: {
            // What has been resolved so far must be a folder, or a link to one, before a component
            // can be put below it.
            if (r.kind != IdKind::Component || !validComponent(r.content)
                || (item.kind == ShellItemKind::Entry && !isDirectory(item.path))
                || (item.kind != ShellItemKind::Entry && !isDirectory(item.path)))
                return std::nullopt;
            // "/" already ends in the separator, so "etc" below it gives "/etc" and not "//etc".
            item.path = item.path == "/" ? "/" + r.content : item.path + "/" + r.content;
            // The link itself is looked at, so a dangling link still resolves as an entry of its
            // folder.
            if (!existsNoFollow(item.path))
                return std::nullopt;
            item.kind = ShellItemKind::Entry;
            item.name = decodeNameBytes(r.content);
            // An entry below a place is not the place, so it must not carry the place's key.
            item.placeKey.clear();
            break;
        }
        case ShellItemKind::Network:
            return std::nullopt;
        }
    }
    return item;
}

IdList placeIdList(const std::string& key)
{
    const PlaceInfo* place = findPlace(key);
    if (!place || (!isVirtualPlace(key) && placeFolder(*place).empty()))
        return std::nullopt;
    return idListFromRecords({{IdKind::Place, key}});
}

IdList networkIdList() { return placeIdList("network"); }

// Relies on the "documents" row in Places; without that row this would dereference null.
std::string documentsFolderPath() { return placeFolder(*findPlace("documents")); }

bool canEnumerateShellFolder(const IdList& folder)
{
    const auto item = resolveIdList(folder);
    if (!item)
        return false;
    if (item->path.empty())
        return true;
    // Opening the folder is the test, as a folder without read permission still resolves. A plain
    // file cannot be opened this way and gives false.
    std::error_code ec;
    std::filesystem::directory_iterator it(item->path, ec);
    return !ec;
}

std::vector<IdList> listShellFolder(const IdList& folder)
{
    std::vector<IdList> out;
    const auto item = resolveIdList(folder);
    if (!item)
        return out;
    // The folder resolved above, so its records are known to be well formed and the dereference
    // holds.
    const auto records = *idListRecords(folder);
    // A child's list is the folder's records plus one, so it is absolute. A child whose content is
    // too long for a record is left out.
    auto child = [&](std::uint8_t kind, const std::string& content) {
        auto r = records;
        r.push_back({kind, content});
        if (IdList list = idListFromRecords(r))
            out.push_back(std::move(list));
    };
    switch (item->kind) {
    case ShellItemKind::Root:
        for (const PlaceInfo& p : Places)
            if (isVirtualPlace(p.key) || !placeFolder(p).empty())
                child(IdKind::Place, p.key);
        return out;
    case ShellItemKind::Computer:
        // A mount point that is not a directory would be refused by resolveIdList(), so it is not
        // offered.
        for (const MountEntry& m : listedMounts())
            if (isDirectory(m.mountPoint))
                child(IdKind::Mount, m.mountPoint);
        return out;
    case ShellItemKind::Network:
        return out;
    default:
        break;
    }
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a folder that cannot be read from throwing; the loop ends and the
    // names read so far are still listed. Files and folders come mixed.
    for (std::filesystem::directory_iterator it(item->path, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.')
            names.push_back(std::move(name));
    }
    // Case is ignored first; for names that then match, the raw bytes decide, so "README" comes
    // before "readme" each time, whatever order the disk gives.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const String wa = decodeNameBytes(a).Lower();
        const String wb = decodeNameBytes(b).Lower();
        const int c = wa.compare(wb);
        return c != 0 ? c < 0 : a < b;
    });
    for (const std::string& name : names)
        child(IdKind::Component, name);
    return out;
}

String normaliseShellText(const String& text)
{
    String s = text;
    // Trimming comes first so that blanks in front do not hide a file URL. Backslashes are
    // replaced last, in decoded URLs too, so a name that really holds one has to go through
    // idListForPathBytes().
    s.Trim(true).Trim(false);
    if (IsFileUrl(s))
        s = LocalPathFromText(s);
    s.Replace(L"\\", L"/");
    return s;
}

IdList idListForPath(const String& text)
{
    const String normal = normaliseShellText(text);
    if (normal.empty() || !IsAbsolutePath(normal))
        return std::nullopt;
    return idListForPathBytes(normal.toUtf8());
}

IdList idListForPathBytes(const std::string& bytes)
{
    if (bytes.empty() || bytes[0] != '/' || bytes.find('\0') != std::string::npos)
        return std::nullopt;
    // ".." is worked out on the text before the mount is looked up, so "/a/link/.." means "/a"
    // wherever the link points.
    const std::string path = lexicallyNormal(bytes);
    if (path.empty() || path[0] != '/' || !existsNoFollow(path))
        return std::nullopt;
    const auto table = mountTable();
    const MountEntry* mount = findMountHolding(table, path);
    const std::string mountPoint = mount ? mount->mountPoint : std::string("/");
    std::vector<IdRecord> records{{IdKind::Place, "computer"}, {IdKind::Mount, mountPoint}};
    // For mount "/mnt/usb" and path "/mnt/usb/a/b" the rest is "/a/b"; for mount "/" only the
    // first slash is cut. The loop skips empty parts, so both shapes give clean components.
    std::string rest = path.substr(std::min(path.size(), mountPoint.size()));
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const std::size_t slash = rest.find('/', pos);
        const std::size_t end = slash == std::string::npos ? rest.size() : slash;
        if (end > pos)
            records.push_back({IdKind::Component, rest.substr(pos, end - pos)});
        pos = end + 1;
    }
    IdList list = idListFromRecords(records);
    // The whole list is checked again, so callers get null instead of a list that would fail to
    // resolve later.
    return resolveIdList(list) ? list : std::nullopt;
}

} // namespace kelm
