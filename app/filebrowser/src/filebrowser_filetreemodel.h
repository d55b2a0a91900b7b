// The folder tree of the file browser: the namespace's folders from the root "Places" down,
// each folder's children read only when the tree first asks how many it has, one folder per
// pass of the event loop. A walk in short slices, also on the GUI thread, takes the expander
// off folders that turn out to hold no folder. GUI thread only.
#pragma once

#include "filebrowser_shellnode.h"
#include "filebrowser_shellpath.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_treemodel.h"
#include "system/kelm_clock.h"

#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <vector>

class wxWindow;

namespace kelm {

namespace gui::wx {
class FileTreeGrid;
}

struct FileTreeModelData
{
    ShellNode node;
    String name;                 // the in-folder name, the row's text
    bool present = true;         // the mark of a refresh
    gui::wx::Icon icon;
    gui::wx::Icon openIcon;
    bool childrenKnown = false;  // read, or found to hold no folder
};

class FileTreeModelNodeTraits : public ModelTraits<FileTreeModelData>
{
public:
    FileTreeModelNodeTraits();
};

class FileTreeModel;

// The load queue and the two posted signals, each posted at most once at a time.
class FileTreeModelPrivate : public GuardedObject
{
public:
    using NodePtr = TTreeModelValueNode<FileTreeModelData>::Ptr;

    explicit FileTreeModelPrivate(FileTreeModel& model);

    void queue(const NodePtr& node);
    void onLoad();
    void onReset();
    void postReset();

    FileTreeModel* model;
    std::vector<NodePtr> loadQueue;
    Signal<> loadSignal;
    bool loadPosted = false;
    Signal<> resetSignal;
    bool resetPosted = false;
};

class FileTreeModel : public TTreeModel<FileTreeModelData, FileTreeModelNodeTraits>
{
public:
    using Base = TTreeModel<FileTreeModelData, FileTreeModelNodeTraits>;
    // The walk's limits per event-loop pass.
    static constexpr int WalkSliceNodes = 32;
    static constexpr std::int64_t WalkSliceMicroseconds = 2000;

    // The drive type (a DriveType code) of the mount holding a file-system path.
    using DriveTypeQuery = std::function<int(const String& path)>;

    explicit FileTreeModel(gui::wx::FileTreeGrid* grid, ClockSource& clock = systemClockSource());
    ~FileTreeModel() override;

    using Base::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    bool hasChildren(const ModelIndex& index) const override;
    bool canExpand(const ModelIndex& index) const override;

    void refresh();
    ShellPath pathOf(const ModelIndex& index) const;
    // The deepest node on the path that the tree holds; null for an empty path or the root.
    Node* findNode(const ShellPath& path) const;
    bool showContextMenu(const ModelIndex& index, wxWindow* owner, const wxPoint& point);

    Node* desktopNode() const { return m_desktop.get(); }
    gui::wx::FileTreeGrid* grid() const { return m_grid; }
    bool walkRunning() const { return static_cast<bool>(m_walkCursor); }
    // The default answers from the namespace's mount table.
    void setDriveTypeQuery(DriveTypeQuery query) { m_driveType = std::move(query); }

    void loadChildren(Node& node);
    // Gives true when it learnt that the node holds no folder.
    bool checkSubfolders(Node& node);

private:
    friend class FileTreeModelPrivate;

    void enumerateChildren(Node& node, bool refresh);
    void startSubfolderWalk();
    void stopSubfolderWalk() { m_walkCursor = NodePtr(); }
    void onWalkStep();
    Node* nextInPreOrder(Node* node) const;

    using NodePtr = Node::Ptr;

    gui::wx::FileTreeGrid* m_grid;
    NodePtr m_desktop;
    NodePtr m_walkCursor;
    std::unique_ptr<FileTreeModelPrivate> m_private;
    Signal<> m_walkSignal;
    PerformanceClock m_clock;
    DriveTypeQuery m_driveType;
};

} // namespace kelm
