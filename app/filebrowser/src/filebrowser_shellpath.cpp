/*
 * Makes handles to items from lists, text or a child name, then walks, compares and moves them.
 * The factories turn a failed lookup into the empty path. Navigation works on the absolute list:
 * getParent shortens it and binds the result again through fromIdList. Breadcrumbs, the
 * address-bar text and getDepth repeat that step up to MaxWalkSteps, and rebase uses breadcrumbs
 * to put a path's tail under another folder.
 */
#include "filebrowser_shellpath.h"

#include "filebrowser_shellnamespace.h"

#include "system/kelm_path.h"

#include <algorithm>
#include <filesystem>

namespace kelm {

namespace {

// The crumb walk shared by the breadcrumbs and the address-bar text: the item, then each
// parent, stopping before the root and after an item whose parent is empty.
template <class Visit>
void walkCrumbs(const ShellPath& path, const char* operation, Visit visit)
{
    // The start is visited before any test, so the root yields one crumb, itself.
    visit(path);
    ShellPath current = path;
    for (int steps = 0;; ++steps) {
        if (current.isRoot())
            return;
        // Here 255 parent steps are done and the root is not reached: an item 255 levels below the
        // root still walks, one at 256 throws.
        if (steps == ShellPath::MaxWalkSteps)
            throw ShellException(String::fromUtf8(operation));
        const ShellPath parent = current.getParent();
        if (!parent.isValid() || parent.isRoot())
            return;
        visit(parent);
        current = parent;
    }
}

} // namespace

// The empty path owns a private object too, because node() dereferences m_private without a test.
ShellPath::ShellPath() : m_private(makeRC<ShellPathPrivate>()) {}

ShellPath::ShellPath(ShellNode node) : m_private(makeRC<ShellPathPrivate>(std::move(node))) {}

ShellPath ShellPath::fromNode(const ShellNode& node) { return ShellPath(node); }

ShellPath ShellPath::fromIdList(const IdList& absolute)
{
    ShellNode node;
    if (!absolute || !node.setFromIdList(absolute))
        return ShellPath();
    return ShellPath(std::move(node));
}

ShellPath ShellPath::fromDesktopIdList(const IdList& absolute)
{
    if (!absolute)
        return ShellPath();
    return ShellPath(ShellNode(ShellNode::DesktopRelative{}, absolute));
}

ShellPath ShellPath::fromParsingName(const String& text)
{
    if (text.empty())
        return ShellPath();
    return ShellPath(ShellNode(normaliseShellText(text)));
}

ShellPath ShellPath::fromPath(const String& text)
{
    ShellPath path;
    if (fromDocumentsPath(text, path))
        return path;
    return fromParsingName(text);
}

// With documents at /home/u/Documents, /home/u/Documents/a/b becomes the records documents, a, b;
// /home/u/Documents/../Music collapses first and does not match. On false, fromPath falls back to
// the plain parse.
bool ShellPath::fromDocumentsPath(const String& text, ShellPath& path)
{
    const String normal = normaliseShellText(text);
    const std::string documents = documentsFolderPath();
    if (normal.empty() || documents.empty() || !IsAbsolutePath(normal))
        return false;
    // Component by component and exactly: a character prefix would take a sibling
    // ("Documents2") or a differently cased folder for a child.
    const std::filesystem::path full = std::filesystem::path(normal.toUtf8()).lexically_normal();
    const std::filesystem::path base(documents);
    auto f = full.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++f) {
        if (b->empty())
            continue;
        if (f == full.end() || *f != *b)
            return false;
    }
    std::vector<IdRecord> records{{IdKind::Place, "documents"}};
    for (; f != full.end(); ++f)
        if (!f->empty())
            records.push_back({IdKind::Component, f->string()});
    IdList list = idListFromRecords(records);
    if (!resolveIdList(list))
        return false;
    path = fromDesktopIdList(list);
    return path.isValid();
}

ShellPath ShellPath::network() { return fromIdList(networkIdList()); }

ShellPath ShellPath::getParent() const
{
    const IdList& list = node().getAbsoluteIdList();
    if (!list)
        return ShellPath();
    // A list without records is the root, while a null list names nothing. The root is its own
    // parent, so a loop over getParent must test isRoot to end.
    if (idListCount(list) == 0)
        return fromIdList(list);
    return fromIdList(idListCloneParent(list));
}

ShellPath ShellPath::getChild(const String& name) const
{
    ShellNode child(node(), name);
    if (!child.isValid())
        return ShellPath();
    return ShellPath(std::move(child));
}

// Only this handle changes; copies keep the old node. The new path is complete before the
// assignment can release the node that owns the argument.
void ShellPath::refresh() { *this = fromIdList(node().getAbsoluteIdList()); }

ShellPath ShellPath::rebase(const ShellPath& other) const
{
    // By the path bytes and the records themselves: names that are not UTF-8 all show the
    // same text, which neither tells folders apart nor parses back.
    const std::string s = other.getFileSystemPathBytes();
    if (s.empty())
        return ShellPath();
    std::vector<ShellPath> crumbs;
    getBreadCrumbsReversed(*this, crumbs);
    const auto match = std::find_if(crumbs.begin(), crumbs.end(),
                                    [&](const ShellPath& c) { return c.getFileSystemPathBytes() == s; });
    if (match == crumbs.end())
        return ShellPath();
    ShellPath d = other;
    // Crumbs run innermost first, so the reversed iterator starts just below the match and ends at
    // this item: a/b/c rebased on another list for a appends b, then c. If the match is this item,
    // other is returned as it is.
    for (auto it = std::make_reverse_iterator(match); it != crumbs.rend(); ++it) {
        d = fromIdList(idListCombine(d.node().getAbsoluteIdList(), idListLast(it->node().getAbsoluteIdList())));
        if (!d.isValid())
            return ShellPath();
    }
    return d;
}

bool ShellPath::operator==(const ShellPath& other) const
{
    return m_private == other.m_private || node().compare(other.node()) == 0;
}

void ShellPath::getBreadCrumbs(std::vector<ShellPath>& out) const
{
    // An index survives the reallocation that appending may cause; crumbs already in out keep
    // their order.
    const std::size_t first = out.size();
    getBreadCrumbsReversed(*this, out);
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

int getDepth(const ShellPath& path)
{
    int depth = 0;
    ShellPath current = path;
    while (!current.isRoot()) {
        if (depth == ShellPath::MaxWalkSteps)
            throw ShellException(String(L"ShellPath::getDepth"));
        // The empty path's parent is empty again, never the root, so only the limit ends that
        // walk.
        current = current.getParent();
        ++depth;
    }
    return depth;
}

void getBreadCrumbsReversed(const ShellPath& path, std::vector<ShellPath>& out)
{
    walkCrumbs(path, "ShellPath::getBreadCrumbsReversed", [&](const ShellPath& p) { out.push_back(p); });
}

String getDisplayPathAddressBar(const ShellPath& path)
{
    String text;
    walkCrumbs(path, "ShellPath::getDisplayPathAddressBar", [&](const ShellPath& p) {
        // Ancestors go in front: c, then b/c, then a/b/c.
        text = text.empty() ? p.getInFolderName() : p.getInFolderName() + L"/" + text;
    });
    return text;
}

} // namespace kelm
