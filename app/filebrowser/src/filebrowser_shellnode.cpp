/*
 * Keeps a namespace item as identifier lists: its folder, the item relative to that folder, and
 * the absolute list. Constructors and setters fill these; names, paths and attributes are resolved
 * from them at each call, so answers follow the disk and come back empty or 0 once the item is
 * gone. The free functions at the end do that work on bare lists, and the node's getters pass
 * their lists to them.
 */
#include "filebrowser_shellnode.h"

#include "filebrowser_shellnamespace.h"

#include <sys/stat.h>

#include <filesystem>

namespace kelm {

namespace {

// The root is a real list, the bare terminator, and not null, which stands for no item.
const IdList& rootList()
{
    static const IdList root = IdListBytes(TerminatorSize, 0);
    return root;
}

bool statIs(const std::string& path, bool follow, mode_t type)
{
    struct stat st {};
    const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return rc == 0 && (st.st_mode & S_IFMT) == type;
}

// Whether the folder holds a directory that is not hidden; a folder that cannot be read
// holds none.
bool holdsSubfolder(const std::string& path)
{
    // The scan ends at the first subfolder found, while a folder of plain files is read to its
    // end. A link to a folder counts as a subfolder.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_directory(ec))
            return true;
    }
    return false;
}

bool isRemoteMount(const std::string& mountPoint)
{
    for (const MountEntry& e : listedMounts())
        if (e.mountPoint == mountPoint)
            return mountDriveType(e, {}) == DriveType::Remote;
    return false;
}

} // namespace

ShellNode::ShellNode(const String& parsingName)
{
    if (IdList list = parseShellName(parsingName)) {
        // An absolute list is its own relative list when the folder is the root. The copy must
        // come before the move, which takes the bytes out of list.
        m_absolute = list;
        m_relative = std::move(list);
        m_folder = rootList();
    }
}

// Checks only the form of the list, not whether the item exists, in contrast to setFromIdList().
ShellNode::ShellNode(DesktopRelative, const IdList& absolute)
{
    m_absolute = idListClone(absolute);
    if (m_absolute) {
        m_relative = m_absolute;
        m_folder = rootList();
    }
}

ShellNode::ShellNode(const ShellNode& folder, const String& name)
{
    if (!folder.isValid())
        return;
    const IdList& folderList = folder.getAbsoluteIdList();
    const auto item = resolveIdList(folderList);
    if (!item || item->path.empty() || !statIs(item->path, true, S_IFDIR) || name.empty())
        return;
    std::vector<IdRecord> records;
    const std::string text = name.toUtf8();
    std::size_t pos = 0;
    // The name may lead down several levels: "a/b" gives two records. With <= the part after a
    // final slash is pushed too, as an empty component, so "a/" and "a//b" are refused when the
    // list is resolved.
    while (pos <= text.size()) {
        const std::size_t slash = text.find('/', pos);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        records.push_back({IdKind::Component, text.substr(pos, end - pos)});
        pos = end + 1;
    }
    IdList relative = idListFromRecords(records);
    IdList absolute = idListCombine(folderList, relative);
    if (!resolveIdList(absolute))
        return;
    // Set only after the whole list has resolved, so a refused name never leaves the node half
    // filled.
    m_folder = folderList;
    m_relative = std::move(relative);
    m_absolute = std::move(absolute);
}

bool ShellNode::setFromIdList(const IdList& absolute)
{
    // A refused list leaves the node empty, not at its former item. The argument must not be one
    // of this node's own lists, since they are emptied before it is read.
    clear();
    if (!resolveIdList(absolute))
        return false;
    // The folder is the item's real parent here, whereas the constructors taking a text or an
    // absolute list put the root.
    m_folder = idListCloneParent(absolute);
    m_relative = idListLast(absolute);
    m_absolute = idListClone(absolute);
    return true;
}

bool ShellNode::setDesktop()
{
    clear();
    // The root has no record to be relative by, so m_relative stays null and nameIn() falls back
    // to the absolute list.
    m_folder = rootList();
    m_absolute = rootList();
    return true;
}

void ShellNode::clear()
{
    m_folder.reset();
    m_relative.reset();
    m_absolute.reset();
}

// Zero means the same item. A null list against a real one gives 1 whichever side it is on, so the
// result tells items apart but is no order to sort by when null nodes are among them.
int ShellNode::compare(const ShellNode& other) const
{
    const IdList& a = getAbsoluteIdList();
    const IdList& b = other.getAbsoluteIdList();
    if (!a && !b)
        return 0;
    if (!a || !b)
        return 1;
    if (*a == *b)
        return 0;
    const auto ia = resolveIdList(a);
    const auto ib = resolveIdList(b);
    // One folder can have two lists, such as Home as a place and the same folder reached through
    // Computer; comparing paths makes them equal.
    if (ia && ib && !ia->path.empty() && !ib->path.empty()) {
        const std::string pa = std::filesystem::path(ia->path).lexically_normal().string();
        const std::string pb = std::filesystem::path(ib->path).lexically_normal().string();
        return pa.compare(pb);
    }
    return *a < *b ? -1 : 1;
}

bool ShellNode::isDesktop() const
{
    const IdList& list = getAbsoluteIdList();
    // A malformed list has size 0, so it is not taken for the root.
    return list && idListSize(list) == TerminatorSize;
}

bool ShellNode::isFile() const
{
    const std::uint32_t bits = getAttributes();
    // FileSystem must be set and Folder clear. Virtual items lack the first; devices and dangling
    // links have it and count as files.
    return (bits & (ShellAttribute::Folder | ShellAttribute::FileSystem)) == ShellAttribute::FileSystem;
}

std::uint32_t ShellNode::getAttributes() const
{
    return isValid() ? getItemAttributes(getAbsoluteIdList()) : 0;
}

String ShellNode::nameIn(unsigned form) const
{
    String name;
    // The result is ignored on purpose of the empty default: an item that does not resolve leaves
    // name empty.
    getItemDisplayName(m_folder, m_relative ? m_relative : m_absolute, form, name);
    return name;
}

String ShellNode::getDisplayName() const
{
    return nameIn(ShellNameForm::Normal);
}

String ShellNode::getInFolderName() const
{
    return nameIn(ShellNameForm::InFolder);
}

String ShellNode::getEditingName() const
{
    return nameIn(ShellNameForm::ForEditing);
}

String ShellNode::getAddressBarName() const
{
    return nameIn(ShellNameForm::ForAddressBar);
}

String ShellNode::getFileSystemPath() const
{
    // Bytes that are not UTF-8 are lost in this text; getFileSystemPathBytes() gives the path as
    // the disk has it.
    return decodeNameBytes(getFileSystemPathBytes());
}

std::string ShellNode::getFileSystemPathBytes() const
{
    if (!isValid())
        return {};
    const auto item = resolveIdList(getAbsoluteIdList());
    return item ? item->path : std::string();
}

IdList parseShellName(const String& text)
{
    if (text.empty())
        return std::nullopt;
    return idListForPath(text);
}

IdList getFolderItemIdList(const IdList& folder, const IdList& relative)
{
    if (!folder || !relative)
        return std::nullopt;
    return idListCombine(folder, relative);
}

bool getItemDisplayName(const IdList& folder, const IdList& relative, unsigned flags, String& name)
{
    const auto item = resolveIdList(getFolderItemIdList(folder, relative));
    if (!item)
        return false;
    // A virtual item has no path: the parsing form gives an empty text yet still succeeds, while
    // the address bar form falls back to the display name.
    const bool virtualItem = item->path.empty();
    if (flags == ShellNameForm::ForParsing)
        name = decodeNameBytes(item->path);
    else if (flags == ShellNameForm::ForAddressBar)
        name = virtualItem ? item->name : decodeNameBytes(item->path);
    else
        name = item->name;
    return true;
}

std::uint32_t getItemAttributes(const IdList& absolute)
{
    const auto item = resolveIdList(absolute);
    if (!item)
        return 0;
    using namespace ShellAttribute;
    switch (item->kind) {
    case ShellItemKind::Root:
        // True without a look, since Computer is listed under the root in any case, just as "/"
        // heads the mounts under Computer.
        return Folder | FileSysAncestor | HasSubfolder;
    case ShellItemKind::Computer:
        return Folder | FileSysAncestor | HasSubfolder;
    case ShellItemKind::Network:
        return Folder;
    case ShellItemKind::Mount:
        // A remote share is said to hold subfolders without reading it, which spares a folder scan
        // over the network.
        if (isRemoteMount(item->path))
            return Folder | FileSystem | FileSysAncestor | HasSubfolder;
        [[fallthrough]];
    case ShellItemKind::Place:
    case ShellItemKind::Entry:
        break;
    }
    // Links are followed, so a link to a folder gets folder attributes. The scan for subfolders
    // runs again on each call.
    if (statIs(item->path, true, S_IFDIR))
        return Folder | FileSystem | FileSysAncestor | (holdsSubfolder(item->path) ? HasSubfolder : 0);
    if (statIs(item->path, true, S_IFREG))
        return FileSystem | Stream;
    // What is left, such as devices, sockets and dangling links, is on the file system but is
    // neither folder nor stream.
    return FileSystem;
}

} // namespace kelm
