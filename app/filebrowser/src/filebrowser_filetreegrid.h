// The folder tree of the file browser panel: a tree grid over its own FileTreeModel. It keeps
// a current folder; the user's selection makes a folder current, and a path set by a caller is
// reached by selecting and expanding the folders on the way as their children arrive. Folders
// drag out as files, and files dropped on a folder are copied into it. GUI thread only.
#pragma once

#include "filebrowser_filetreemodel.h"
#include "filebrowser_griddroptarget.h"
#include "filebrowser_shellpath.h"

#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "model/kelm_modelrenderer.h"


#include <memory>

class wxFileDataObject;

namespace kelm::gui::wx {

class FileTreeGrid;

// Files dropped on a row are copied into its folder. Owned by the window it is set on.
class FileTreeGridDropTarget : public GridFileDropTarget<FileTreeGrid>
{
public:
    using GridFileDropTarget::GridFileDropTarget;

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;
};

class FileTreeGrid : public TreeGrid
{
public:
    explicit FileTreeGrid(wxWindow* parent);
    ~FileTreeGrid() override;

    void setPath(const ShellPath& path, bool expand);
    void goUp();
    void refresh();

    const ShellPath& currentPath() const noexcept { return m_currentPath; }
    bool isPending() const noexcept { return m_pending; }
    FileTreeModel& fileTreeModel() noexcept { return *m_model; }
    FileTreeGridDropTarget* dropTarget() const noexcept { return m_dropTarget; }

    void onSelectionChanged();
    void selectPendingPath();
    void fitColumnWidth();

    // The folder a drop at the row of viewIndex goes to: the row's file-system folder, the
    // folder of a file row; empty for no row or a virtual folder.
    String dropDestination(const ModelIndex& viewIndex);
    // The file-system paths of the selected rows, the ones a drag takes out.
    std::vector<String> selectedFileSystemPaths();

    Signal<const String&> fileSystemPathChanged;
    Signal<const ShellPath&> pathChanged;

protected:
    void onSize(wxSizeEvent& event) override;
    void onContextMenu(wxContextMenuEvent& event) override;
    void emitDragStarted(GridCellEvent& event) override;
    // Runs the desktop's drag of the files; the blocking part tests replace.
    virtual void runFileDrag(wxFileDataObject& data);

private:
    void emitPathSignals();

    std::unique_ptr<FileTreeModel> m_model;
    ModelCellRendererPtr m_renderer;
    FileTreeGridDropTarget* m_dropTarget = nullptr;
    ShellPath m_currentPath;
    bool m_updating = false;
    bool m_pending = false;
    bool m_expandTarget = false;
};

} // namespace kelm::gui::wx
