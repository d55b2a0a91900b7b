// The file list of the file browser panel: a model grid over a sort proxy over its own
// FileListModel, with a sorting header. The selection is kept as paths so that it survives
// every new listing; items open on a double click or Return, rename in place, drag out as
// files, and files dropped on the list are copied into its folder. GUI thread only.
#pragma once

#include "filebrowser_filelistmodel.h"
#include "filebrowser_griddroptarget.h"
#include "filebrowser_shellpath.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelproxysort.h"


#include <memory>
#include <vector>

class wxFileDataObject;

namespace kelm {

// Starts the in-place rename of a row of the model a view shows.
class IRename
{
public:
    virtual void rename(int row) = 0;

protected:
    IRename() = default;
    ~IRename() = default;
    IRename(const IRename&) = default;
    IRename& operator=(const IRename&) = default;
};

} // namespace kelm

namespace kelm::gui::wx {

class FileListGrid;

// The Name cell with the row's icon left of the text; every other cell, and every cell once
// the model is gone, as text only.
class FileListModelRenderer : public AbstractBitmapGridCellRenderer
{
public:
    static constexpr int IconSize = 24;

    explicit FileListModelRenderer(FileListModel& model);

    void draw(GridCellRenderInfo& info) override;

private:
    GuardedPtr<FileListModel> m_model;
};

// Files dropped on a file row go to the folder holding it, on a folder row into that folder,
// on empty space into the list's folder. Owned by the window it is set on.
class FileListGridDropTarget : public GridFileDropTarget<FileListGrid>
{
public:
    using GridFileDropTarget::GridFileDropTarget;

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;
};

class FileListGrid : public AbstractModelGrid, public IRename
{
public:
    // The integer has no effect.
    explicit FileListGrid(wxWindow* parent, int unused = 0);
    ~FileListGrid() override;

    void setColumns(const std::vector<int>& ids);
    void setFolder(const ShellPath& path);
    void setFilter(const String& text);
    const String& filter() const noexcept { return m_filter; }
    const String& defaultExtension() const noexcept { return m_defaultExtension; }
    void refresh();
    const ShellPath& folder() const { return m_model->folder(); }

    void selectPath(const ShellPath& path);
    void selectedPaths(std::vector<ShellPath>& out) const { out = m_selectedPaths; }
    String selectedItemName();
    String selectedFileSystemPath() const;
    void newFolder();

    // IRename: row is a row of the model, whatever the sort.
    void rename(int row) override;
    // Renames the item being edited to text and closes the editor.
    void commitRename(const String& text);

    void onSelectionChanged();
    void applySelection();
    void activate();

    FileListModel& fileListModel() noexcept { return *m_model; }
    ModelProxySort& sortProxy() noexcept { return m_proxy; }
    HeaderView* header() const noexcept { return m_header.get(); }
    FileListGridDropTarget* dropTarget() const noexcept { return m_dropTarget; }
    TextEdit* renameEditor() const noexcept { return m_editor.get(); }
    const ShellPath& renameTarget() const noexcept { return m_renameTarget; }
    // The folder a drop at the view index goes to; empty when it has no file-system path.
    String dropDestination(const ModelIndex& viewIndex);

    // Hides the grid's selection signal of the same name: the paths are what a user of the
    // list wants.
    Signal<const ShellPath&> selectionChanged;
    Signal<const String&> selectionTextChanged;
    Signal<const String&> folderActivated;
    Signal<const String&> fileActivated;
    Signal<const ShellPath&> itemActivated;

protected:
    void onContextMenu(wxContextMenuEvent& event) override;
    wxWindow* createEditor(int row, int column) override;
    void releaseEditor(wxWindow* editor, int row, int column) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onKeyUp(wxKeyEvent& event) override;
    void emitDragStarted(GridCellEvent& event) override;
    // Runs the desktop's drag of the files; the blocking part tests replace.
    virtual void runFileDrag(wxFileDataObject& data);

private:
    void closeRenameEditor();
    std::vector<int> selectedModelRows();

    std::unique_ptr<FileListModel> m_model;
    ModelProxySort m_proxy;
    GuardedPtr<HeaderView> m_header;
    String m_filter;
    String m_defaultExtension;
    FileListGridDropTarget* m_dropTarget = nullptr;
    GuardedPtr<TextEdit> m_editor;
    SignalConnection m_commitConnection;
    SignalConnection m_escapeConnection;
    std::vector<ShellPath> m_selectedPaths;
    bool m_updating = false;
    bool m_enterActivated = false;
    ShellPath m_renameTarget;
};

} // namespace kelm::gui::wx
