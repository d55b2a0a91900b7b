/*
 * Keeps the tree's selection and the current folder in step, in both directions. A user's
 * selection goes through onSelectionChanged into m_currentPath and out by the signals; a path from
 * setPath stays pending while selectPendingPath works its way down, once per model change, until
 * the folder's node exists. m_updating tells the two apart, as selecting from code also raises
 * selectionChanged. Handlers and drags may destroy the grid, hence the guarded pointers tested
 * after such calls.
 */
#include "filebrowser_filetreegrid.h"

#include "filebrowser_filedrop.h"
#include "filebrowser_updatingscope.h"

#include "core/kelm_guardedobject.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "model/kelm_model.h"

#include <wx/dataobj.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <set>

namespace kelm::gui::wx {

namespace {

// Space for the expander, the icon and the gaps around them beside the text.
constexpr int RowExtraWidth = 72;

} // namespace

FileTreeGrid::FileTreeGrid(wxWindow* parent)
    : TreeGrid(parent, static_cast<int>(0xC0000000u)), m_model(std::make_unique<FileTreeModel>(this))
{
    setModel(m_model.get());
    m_renderer = m_model->createRenderer();
    if (m_renderer)
        setCellRenderer(gridRendererOf(m_renderer));
    setSelectionMode(1);
    fitColumnWidth();
    m_dropTarget = new FileTreeGridDropTarget(this);   // the window owns it
    SetDropTarget(m_dropTarget);
    selectionChanged.connect(this, &FileTreeGrid::onSelectionChanged);
    // Any change of the model may have brought the next folder on the way to a pending path.
    m_model->changed.connect(this, &FileTreeGrid::selectPendingPath);
    tree().changed.connect(this, &FileTreeGrid::fitColumnWidth);
    cellMouseDown.connect([](GridCellEvent&) {});
}

FileTreeGrid::~FileTreeGrid()
{
    // The grid's renderer and bindings go before the model they draw.
    setModel(nullptr);
}

void FileTreeGrid::emitPathSignals()
{
    const GuardedPtr<FileTreeGrid> self(this);
    // A handler may call setPath; the second signal then carries the newer folder, as
    // m_currentPath is read again.
    pathChanged.emit(m_currentPath);
    if (self)
        fileSystemPathChanged.emit(m_currentPath.getFileSystemPath());
}

void FileTreeGrid::setPath(const ShellPath& path, bool expand)
{
    // Set before the signals, so handlers already see the new path as current and pending, though
    // the selection may still be on a folder above it.
    m_pending = true;
    m_expandTarget = expand;
    m_currentPath = path;
    const GuardedPtr<FileTreeGrid> self(this);
    emitPathSignals();
    if (self)
        selectPendingPath();
}

void FileTreeGrid::goUp()
{
    const GuardedPtr<FileTreeGrid> self(this);
    {
        const UpdatingScope<FileTreeGrid> updating(*this, m_updating);
        // Keeps the expand choice of the last setPath: after setPath(path, false) the parent is
        // selected but not expanded.
        setPath(m_currentPath.getParent(), m_expandTarget);
    }
    if (self)
        emitPathSignals();
}

void FileTreeGrid::refresh()
{
    m_model->refresh();
}

void FileTreeGrid::onSelectionChanged()
{
    // Tested before m_pending is cleared: a selection made by selectPendingPath must not cancel
    // the path it is working towards, while the user's own selection does.
    if (m_updating)
        return;
    m_pending = false;
    const ModelSelection& chosen = rootSelection();
    if (chosen.isEmpty())
        return;
    const ShellPath path = m_model->pathOf(chosen.at(0));
    if (path == m_currentPath)
        return;
    m_currentPath = path;
    emitPathSignals();
}

void FileTreeGrid::selectPendingPath()
{
    if (!m_pending)
        return;
    const UpdatingScope<FileTreeGrid> updating(*this, m_updating);
    // findNode gives the deepest node loaded so far. For a path A, B, C with only A loaded, A is
    // selected and expanded; when its children arrive the next call finds B, and at C the
    // comparison clears m_pending. Folders on the way are expanded whatever the caller asked;
    // m_expandTarget decides for C alone.
    FileTreeModel::Node* const node = m_model->findNode(m_currentPath);
    if (node == nullptr)
        return;
    bool expand = true;
    if (node->value().node.compare(m_currentPath.node()) == 0) {
        m_pending = false;
        expand = m_expandTarget;
    }
    const ModelIndex index = m_model->indexOf(node);
    const GuardedPtr<FileTreeGrid> self(this);
    setRootSelection(ModelSelection(index));
    if (self && expand)
        setRootExpanded(index, true);
    // A folder deep in the tree is scrolled to as it is reached: the user sees where they are.
    if (self)
        ensureRootIndexVisible(index);
}

void FileTreeGrid::fitColumnWidth()
{
    // The client width is the minimum, so the column fills the window. With an indent of 20, a
    // text 100 pixels wide at depth 3 needs 100 + 60 + 72 = 232.
    int width = GetClientSize().GetWidth();
    if (Model* const view = model()) {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        const int indent = treeMetrics().indent;
        const int rows = view->rowCount(ModelIndex::invalid());
        for (int row = 0; row < rows; ++row) {
            // Rows are counted in the view, but the text comes from the folder model, so the index
            // is mapped first.
            const ModelIndex viewIndex = indexOf(row, 0);
            const String text = m_model->displayText(mapToRoot(viewIndex), ValueRole::DisplayText);
            const int need = dc.GetTextExtent(text).GetWidth() + indent * depth(viewIndex) + RowExtraWidth;
            width = std::max(width, need);
        }
    }
    setColWidth(0, static_cast<float>(width));
}

void FileTreeGrid::onSize(wxSizeEvent& event)
{
    TreeGrid::onSize(event);
    fitColumnWidth();
}

void FileTreeGrid::onContextMenu(wxContextMenuEvent& event)
{
    const ModelSelection& chosen = rootSelection();
    // The menu belongs to the first selected row, not to the row under the pointer.
    const ModelIndex index = chosen.isEmpty() ? ModelIndex::invalid() : chosen.at(0);
    m_model->showContextMenu(index, this, event.GetPosition());
}

std::vector<String> FileTreeGrid::selectedFileSystemPaths()
{
    std::vector<String> paths;
    std::set<const FileTreeModel::Node*> seen;
    for (const ModelIndex& index : rootSelection()) {
        const FileTreeModel::Node* const node = m_model->nodeOf(index);
        // Several selected indexes may lead to one node; its path is taken once.
        if (node == nullptr || !seen.insert(node).second)
            continue;
        const String path = m_model->pathOf(m_model->indexOf(const_cast<FileTreeModel::Node*>(node))).getFileSystemPath();
        if (!path.empty())
            paths.push_back(path);
    }
    return paths;
}

void FileTreeGrid::emitDragStarted(GridCellEvent& event)
{
    const GuardedPtr<FileTreeGrid> self(this);
    TreeGrid::emitDragStarted(event);
    if (!self)
        return;
    const std::vector<String> paths = selectedFileSystemPaths();
    if (paths.empty())
        return;
    wxFileDataObject data;
    for (const String& path : paths)
        data.AddFile(path);
    // Blocks until the drag ends, which lets data live on the stack; the grid may be gone
    // afterwards.
    runFileDrag(data);
    if (!self)
        return;
    endDragDrop(false);
    // The files may have been moved.
    refresh();
}

void FileTreeGrid::runFileDrag(wxFileDataObject& data)
{
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_AllowMove);
}

String FileTreeGrid::dropDestination(const ModelIndex& viewIndex)
{
    if (viewIndex.isInvalid())
        return String();
    ShellPath path = m_model->pathOf(mapToRoot(viewIndex));
    if (path.isFile())
        path = path.getParent();
    return path.getFileSystemPath();
}

bool FileTreeGridDropTarget::OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& files)
{
    // Taken before the indicators are cleared, so the destination does not depend on what clearing
    // leaves of the drop state.
    const ModelIndex kept = m_grid->dropTargetIndex();
    m_grid->clearDropIndicators();
    const String destination = m_grid->dropDestination(kept);
    std::vector<String> dropped;
    for (const wxString& file : files)
        dropped.push_back(String(file));
    if (!acceptsFileDrop(destination, dropped))
        return false;
    const bool copied = copyDroppedFiles(destination, dropped);
    // Done even when copying failed, since part of the files may have arrived.
    m_grid->refresh();
    return copied;
}

} // namespace kelm::gui::wx
