/*
 * Builds the folder tree lazily below a single desktop node. Asking rowCount about an unread
 * folder queues it, and a posted signal later reads it through enumerateChildren, so the tree does
 * not grow while a view is asking about it. Until then childrenKnown is false and the folder shows
 * an expander on trust; a background walk visits the nodes in slices and takes the expander from
 * folders without subfolders. Refreshing goes through the folders already read and keeps the nodes
 * that still exist. Views learn of additions and lost expanders by resets, and findNode serves
 * callers heading for a path that may be only partly loaded.
 */
#include "filebrowser_filetreemodel.h"

#include "filebrowser_contextmenu.h"
#include "filebrowser_fileicons.h"
#include "filebrowser_shellnamespace.h"

#include "core/kelm_postsignal.h"
#include "system/kelm_mounttable.h"
#include "system/kelm_pathpredicate.h"

#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace kelm {

namespace {

using Node = FileTreeModel::Node;

// Folders of the tree: the root's places and Computer, mounts and real folders (symbolic
// links followed; a loop or a dangling link is no folder). Asked without opening the folder.
bool isTreeFolder(const IdList& list)
{
    const auto item = resolveIdList(list);
    if (!item)
        return false;
    // The root and Computer are decided by kind alone; kinds that reach the default must prove to
    // be directories on disk.
    switch (item->kind) {
    case ShellItemKind::Root:
    case ShellItemKind::Computer:
        return true;
    case ShellItemKind::Network:
        return false;
    default:
        break;
    }
    struct stat st {};
    return ::stat(item->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

gui::wx::Icon iconOf(const IdList& absolute, unsigned flags)
{
    return gui::wx::Icon(fileIcon(absolute, flags));
}

int mountTableDriveType(const String& path)
{
    const ShellEnvironment& env = shellEnvironment();
    // Fetched anew on each call, so a file system mounted since the last one is taken into
    // account.
    const std::string table = env.mountTable ? env.mountTable() : std::string();
    return driveTypeFromMountTable(table, path.toUtf8(), env.isRemovable);
}

} // namespace

FileTreeModelNodeTraits::FileTreeModelNodeTraits()
{
    Column& column = addColumn(String());
    column.displayText = [](const FileTreeModelData& d) { return d.name; };
    column.values[ValueRole::Image] = [](const FileTreeModelData& d) { return gui::wx::iconToVariant(d.icon); };
    column.values[ValueRole::SecondImage] = [](const FileTreeModelData& d) {
        return gui::wx::iconToVariant(d.openIcon);
    };
    column.icon = true;
}

FileTreeModelPrivate::FileTreeModelPrivate(FileTreeModel& owner) : model(&owner)
{
    loadSignal.connect(this, &FileTreeModelPrivate::onLoad);
    resetSignal.connect(this, &FileTreeModelPrivate::onReset);
}

void FileTreeModelPrivate::queue(const NodePtr& node)
{
    // A view may ask for the row count of the same unread folder many times before it is loaded;
    // it is queued once. The queue's NodePtr keeps the node alive even if a refresh removes it
    // meanwhile.
    if (std::find(loadQueue.begin(), loadQueue.end(), node) == loadQueue.end())
        loadQueue.push_back(node);
    if (!loadPosted) {
        loadPosted = true;
        postSignal(loadSignal);
    }
}

void FileTreeModelPrivate::onLoad()
{
    // Cleared first, so that a folder queued during the load below can post the next signal
    // itself; the test after the load then avoids a second one.
    loadPosted = false;
    if (loadQueue.empty())
        return;
    // The folder asked about last is the one the user is looking at.
    const NodePtr node = loadQueue.back();
    loadQueue.pop_back();
    const GuardedPtr<FileTreeModelPrivate> self(this);
    // One folder per signal, which lets other events in between. Folders queued as A, B, C are
    // loaded as C, B, A.
    model->loadChildren(*node);
    if (self && !loadQueue.empty() && !loadPosted) {
        loadPosted = true;
        postSignal(loadSignal);
    }
}

void FileTreeModelPrivate::onReset()
{
    // Cleared before the reset goes out: a change made by a listener can then post another.
    resetPosted = false;
    model->emitReset();
}

void FileTreeModelPrivate::postReset()
{
    // Resets are merged: a refresh that finds new folders in three places sends one, after the
    // calls that asked for it have returned.
    if (resetPosted)
        return;
    resetPosted = true;
    postSignal(resetSignal);
}

FileTreeModel::FileTreeModel(gui::wx::FileTreeGrid* grid, ClockSource& clock)
    : m_grid(grid), m_private(std::make_unique<FileTreeModelPrivate>(*this)), m_clock(clock),
      m_driveType(mountTableDriveType)
{
    FileTreeModelData data;
    data.node.setDesktop();
    data.name = data.node.getDisplayName();
    data.icon = iconOf(data.node.getAbsoluteIdList(), FileIconFlag::Small);
    data.openIcon = iconOf(data.node.getAbsoluteIdList(), FileIconFlag::Small | FileIconFlag::Open);
    m_desktop = makeRC<Node>(std::move(data));
    // The only top-level node, which is why rowCount answers 1 for the invalid index. Its own
    // children are read when first asked for.
    appendChild(nullptr, m_desktop);
    m_walkSignal.connect(this, &FileTreeModel::onWalkStep);
}

FileTreeModel::~FileTreeModel() = default;

int FileTreeModel::rowCount(const ModelIndex& parent) const
{
    if (parent.isInvalid())
        return 1;
    Node* const node = nodeOf(parent);
    if (node == nullptr)
        return 0;
    // The answer for an unread folder is the count so far, usually 0; the real rows come with the
    // reset after the queued load.
    if (!node->value().childrenKnown)
        m_private->queue(NodePtr(node));
    return node->childCount();
}

bool FileTreeModel::hasChildren(const ModelIndex& index) const
{
    if (index.isInvalid())
        return true;
    const Node* const node = nodeOf(index);
    if (node == nullptr)
        return false;
    // An unread folder claims children without being queued, so drawing an expander costs no disk
    // access.
    return !node->value().childrenKnown || node->childCount() > 0;
}

bool FileTreeModel::canExpand(const ModelIndex& /*index*/) const
{
    return true;
}

void FileTreeModel::loadChildren(Node& node)
{
    enumerateChildren(node, false);
}

void FileTreeModel::enumerateChildren(Node& node, bool refresh)
{
    const wxBusyCursor busy;
    // Keeps the node alive until the end, whatever happens to its place in the tree.
    const NodePtr keep(&node);
    const IdList folder = node.value().node.getAbsoluteIdList();
    // Returns with childrenKnown unchanged: an unread folder that cannot be listed stays unread,
    // and the next rowCount queues it again.
    if (!node.value().node.isValid() || !canEnumerateShellFolder(folder))
        return;
    // Children are marked absent, and those met again in the listing are marked present. With A
    // and B in the tree and B and C on disk, B keeps its node, C is appended and A is removed at
    // the end.
    if (refresh) {
        for (const NodePtr& child : node.children())
            child->value().present = false;
    }
    // Holds for an empty folder too: known and without children, it loses its expander.
    node.value().childrenKnown = true;
    bool added = false;
    for (const IdList& item : listShellFolder(folder)) {
        if (!isTreeFolder(item))
            continue;
        FileTreeModelData data;
        if (!getItemDisplayName(folder, idListLast(item), ShellNameForm::InFolder, data.name))
            break;
        // Gone between the listing and now.
        if (!data.node.setFromIdList(item))
            continue;
        data.icon = iconOf(item, FileIconFlag::Small);
        data.openIcon = iconOf(item, FileIconFlag::Small | FileIconFlag::Open);
        Node* match = nullptr;
        if (refresh) {
            for (const NodePtr& child : node.children()) {
                if (child->value().node.isValid() && child->value().node.compare(data.node) == 0) {
                    match = child.get();
                    break;
                }
            }
        }
        if (match != nullptr) {
            // The node object stays and only its data is replaced, so the subtree already loaded
            // below it survives the refresh.
            FileTreeModelData& kept = match->value();
            kept.node = data.node;
            kept.name = data.name;
            kept.present = true;
            kept.icon = data.icon;
            kept.openIcon = data.openIcon;
            // Goes down into folders already read; unread ones are left for the time they are
            // opened.
            if (kept.childrenKnown)
                enumerateChildren(*match, true);
            continue;
        }
        appendChild(&node, makeRC<Node>(std::move(data)));
        added = true;
    }
    if (refresh) {
        // Collected first, because removing a child would change the list being iterated. The row
        // is looked up again for each, as a removal shifts the later rows: once row 1 is gone, row
        // 3 is row 2.
        std::vector<NodePtr> gone;
        for (const NodePtr& child : node.children()) {
            if (!child->value().present)
                gone.push_back(child);
        }
        for (const NodePtr& child : gone) {
            const int row = node.rowOf(child.get());
            if (row >= 0)
                removeChild(&node, row);
        }
    }
    if (added)
        m_private->postReset();
    startSubfolderWalk();
}

void FileTreeModel::refresh()
{
    // The old walk ends before nodes are removed. The start at the end is needed although
    // enumerateChildren makes one too: that function returns early when the desktop cannot be
    // listed.
    stopSubfolderWalk();
    enumerateChildren(*m_desktop, true);
    startSubfolderWalk();
}

ShellPath FileTreeModel::pathOf(const ModelIndex& index) const
{
    const Node* const node = nodeOf(index);
    return node != nullptr ? ShellPath::fromNode(node->value().node) : ShellPath();
}

FileTreeModel::Node* FileTreeModel::findNode(const ShellPath& path) const
{
    // The crumbs of the root and of the empty path hold the path itself: there is no step.
    if (!path.isValid() || path.isRoot())
        return nullptr;
    std::vector<ShellPath> steps;
    try {
        getBreadCrumbsReversed(path, steps);
    } catch (const ShellException&) {
        return nullptr;
    }
    if (steps.empty())
        return nullptr;
    // The crumbs come with the target first; the descent needs the top folder first.
    std::reverse(steps.begin(), steps.end());
    Node* at = m_desktop.get();
    // Nothing is loaded below the desktop yet, so it is the deepest node there is.
    if (at->childCount() == 0)
        return at;
    for (const ShellPath& step : steps) {
        const String name = step.node().getDisplayName();
        Node* next = nullptr;
        for (const NodePtr& child : at->children()) {
            if (child->value().name == name) {
                next = child.get();
                break;
            }
        }
        // The way is not loaded further: the result is the last folder reached, not null. Looking
        // for A, B, C with C missing gives B, so a caller must compare the node with its path to
        // know whether it arrived.
        if (next == nullptr)
            return at;
        at = next;
    }
    return at;
}

bool FileTreeModel::showContextMenu(const ModelIndex& index, wxWindow* owner, const wxPoint& point)
{
    const Node* const node = nodeOf(index);
    if (node == nullptr)
        return false;
    // Copied out of the node, so nothing here depends on the node once the menu is open.
    const ShellNode folder = node->value().node;
    if (!showFolderContextMenu(owner, folder, point))
        return false;
    refresh();
    return true;
}

void FileTreeModel::startSubfolderWalk()
{
    // A walk under way is sent back to the desktop instead of posting another signal.
    if (m_walkCursor) {
        m_walkCursor = m_desktop;
        return;
    }
    m_walkCursor = m_desktop;
    postSignal(m_walkSignal);
}

FileTreeModel::Node* FileTreeModel::nextInPreOrder(Node* node) const
{
    if (node->childCount() > 0)
        return node->child(0);
    // Without children, the next node is the following sibling, or that of the nearest ancestor
    // that has one. For a desktop holding A with A1, then B, the order is desktop, A, A1, B, null.
    // This relies on child() giving null past the last row.
    for (Node* at = node; at != nullptr && at != &root(); at = at->parent()) {
        Node* const parent = at->parent();
        if (parent == nullptr)
            return nullptr;
        if (Node* const sibling = parent->child(parent->rowOf(at) + 1))
            return sibling;
    }
    return nullptr;
}

void FileTreeModel::onWalkStep()
{
    if (!m_walkCursor)
        return;
    m_clock.reset();
    const std::int64_t start = m_clock.now();
    bool changed = false;
    for (int checked = 0; m_walkCursor;) {
        // A node removed by a refresh has no parent and no place in the order any more.
        const NodePtr at = m_walkCursor;
        if (checkSubfolders(*at))
            changed = true;
        Node* const next = at->parent() != nullptr || at.get() == &root() ? nextInPreOrder(at.get()) : nullptr;
        m_walkCursor = NodePtr(next);
        // Tested after the node's check, so every slice makes progress by at least one node; a
        // single slow folder can still exceed the time limit.
        if (++checked >= WalkSliceNodes || m_clock.now() - start > WalkSliceMicroseconds)
            break;
    }
    const GuardedPtr<FileTreeModel> self(this);
    // One reset for the whole slice, however many expanders went.
    if (changed)
        emitReset();
    if (self && m_walkCursor)
        postSignal(m_walkSignal);
}

bool FileTreeModel::checkSubfolders(Node& node)
{
    FileTreeModelData& data = node.value();
    // Also ends the check for folders settled by an earlier walk, which keeps restarts from the
    // desktop cheap.
    if (data.childrenKnown)
        return false;
    const IdList& list = data.node.getAbsoluteIdList();
    const auto item = resolveIdList(list);
    if (!item)
        return false;
    // Places and Computer are not of the file system: their answer stands.
    if (item->path.empty())
        return false;
    // Opening folders on network shares and removable media may hang or spin a disk up:
    // there the expander stays until the user opens the folder.
    const String path = data.node.getFileSystemPath();
    if (HasNetworkPrefix(path) || m_driveType(path) != DriveType::Fixed)
        return false;
    if (!canEnumerateShellFolder(list))
        return false;
    const auto children = listShellFolder(list);
    // The same test as in enumerateChildren, so an expander goes only where opening would show
    // nothing. It stops at the first folder; in a folder of 500 plain files all 500 are tested.
    const bool holdsFolder = std::any_of(children.begin(), children.end(), isTreeFolder);
    if (!holdsFolder)
        data.childrenKnown = true;
    // True means that the expander has just gone and a reset is due; a folder with subfolders
    // stays unread and gives false.
    return data.childrenKnown;
}

} // namespace kelm
