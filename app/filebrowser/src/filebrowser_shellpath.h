// A cheap shared handle to one item of the file browser's namespace: what the browser's
// signals, favourites, tool bar, address bar, tree and list pass around, compare and walk.
// The file-name pattern list the lists filter with is the one of system/kelm_wildcardlist.h.
#pragma once

#include "filebrowser_shellnode.h"

#include "base/kelm_exception.h"
#include "core/kelm_rcobject.h"

#include <vector>

namespace kelm {

// The message names the ancestor walk that gave up.
KELM_DECLARE_EXCEPTION(ShellException, Exception);

class ShellPathPrivate : public RCObject
{
public:
    ShellPathPrivate() = default;
    explicit ShellPathPrivate(ShellNode node) : m_node(std::move(node)) {}
    const ShellNode& node() const { return m_node; }

private:
    ShellNode m_node;
};

// Copies share one private object; a path never changes in place. No construction
// throws: every failure gives the empty path.
class ShellPath
{
public:
    // Ancestor walks give up when a 256th parent step is needed.
    static constexpr int MaxWalkSteps = 255;

    ShellPath();

    static ShellPath fromNode(const ShellNode& node);
    static ShellPath fromIdList(const IdList& absolute);
    static ShellPath fromDesktopIdList(const IdList& absolute);
    static ShellPath fromParsingName(const String& text);
    static ShellPath fromPath(const String& text);
    static bool fromDocumentsPath(const String& text, ShellPath& path);
    static ShellPath network();

    ShellPath getParent() const;
    ShellPath getChild(const String& name) const;
    void refresh();
    ShellPath rebase(const ShellPath& other) const;

    bool isValid() const { return node().isValid(); }
    bool isRoot() const { return node().isDesktop(); }
    bool isFile() const { return node().isFile(); }
    String getDisplayName() const { return node().getDisplayName(); }
    String getInFolderName() const { return node().getInFolderName(); }
    String getAddressBarName() const { return node().getAddressBarName(); }
    String getEditingName() const { return node().getEditingName(); }
    String getFileSystemPath() const { return node().getFileSystemPath(); }
    std::string getFileSystemPathBytes() const { return node().getFileSystemPathBytes(); }
    IdList getIdList() const { return idListClone(node().getAbsoluteIdList()); }
    const ShellNode& node() const { return m_private->node(); }

    bool operator==(const ShellPath& other) const;

    void getBreadCrumbs(std::vector<ShellPath>& out) const;

private:
    explicit ShellPath(ShellNode node);

    RCPtr<ShellPathPrivate> m_private;
};

// Parent steps from the item to the root (0 for the root); throws ShellException
// "ShellPath::getDepth" when a 256th step is needed, so always for the empty path.
int getDepth(const ShellPath& path);
// Appends the item and its ancestors below the root, innermost first.
void getBreadCrumbsReversed(const ShellPath& path, std::vector<ShellPath>& out);
// The in-folder names of the item and its ancestors below the root, joined with "/".
String getDisplayPathAddressBar(const ShellPath& path);

} // namespace kelm
