#include "filebrowser_filelistgrid.h"

#include "filebrowser_filedrop.h"
#include "filebrowser_filterspec.h"
#include "filebrowser_updatingscope.h"

#include "base/kelm_stringarg.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <wx/busyinfo.h>
#include <wx/dataobj.h>
#include <wx/dcscreen.h>
#include <wx/utils.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

// Texts whose widths size the columns: a long name, a large size, a date with its time.
constexpr const wchar_t* NameSample = L"AAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr const wchar_t* SizeSample = L"99999999";
constexpr const wchar_t* DateSample = L"9999-99-99 99:99ZZZX";
constexpr int AlignLeft = 0;
constexpr int AlignRight = 2;
constexpr const char* NewFolderIcon = "folder-open.48x48.png";

template <class... Args>
bool hasSlots(const Signal<Args...>& signal)
{
    signal.disconnectReceiver(nullptr);
    const auto& implementation = signal.implementation();
    return implementation != nullptr && implementation->entryCount() > 0;
}

bool isEnterKey(int code)
{
    return code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Renderer

FileListModelRenderer::FileListModelRenderer(FileListModel& model) : m_model(&model)
{
    policy.setBitmapWidth(IconSize);
    policy.setMinRowHeight(IconSize);
}

void FileListModelRenderer::draw(GridCellRenderInfo& info)
{
    prepare(info);
    FileListModel* const model = m_model.get();
    Icon icon;
    if (model != nullptr && info.grid != nullptr) {
        const ModelIndex index = info.grid->mapToRoot(info.grid->indexOf(info.row, info.column));
        if (index.isValid() && model->isValidRow(index.row()) &&
            model->columnIdAt(index.column()) == FileListColumn::Name)
            icon = model->iconAt(index.row());
    }
    drawWithIcon(info, icon);
}

// ---------------------------------------------------------------------------------------------
// Grid

FileListGrid::FileListGrid(wxWindow* parent, int /*unused*/)
    : AbstractModelGrid(parent, static_cast<int>(0xC0000000u)), m_model(std::make_unique<FileListModel>(this))
{
    m_proxy.setSourceModel(m_model.get());
    setModel(&m_proxy);

    const RefCountedGuardedPtr<HeaderViewGridAdapter> adapter = createGridHeaderPanel(*this);
    if (adapter) {
        if (HeaderView* const view = adapter->headerView()) {
            // Before the proxy's own connections: the edit is dropped before the sort and the
            // adapter's closing with commit, so a sort change never renames.
            view->sortModeChanged.connect(this, [this](int, ModelSortMode) { closeRenameEditor(); });
            m_header = adapter->setSortProxy(m_proxy);
        }
    }

    setCellRenderer(GridCellRendererPtr(new FileListModelRenderer(*m_model)));
    setColumns({FileListColumn::Name, FileListColumn::Size, FileListColumn::Type, FileListColumn::DateModified});
    if (HeaderView* const view = m_header.get())
        view->setSortIndicator(0, ModelSortMode::Ascending);

    m_dropTarget = new FileListGridDropTarget(this);   // the window owns it
    SetDropTarget(m_dropTarget);

    // Whole rows; several of them, as a file list selects and drags.
    setSelectionUnit(SelectionUnit::Rows);
    setSelectionMode(SelectionMode::Extended);
    AbstractModelGrid::selectionChanged.connect(this, &FileListGrid::onSelectionChanged);
    activated.connect(this, [this](const ModelIndex&) { activate(); });
    // A listing replaces every row: the grid's own clearing of the selection is no user's.
    m_model->structureAboutToChange.connect(this, [this] { m_updating = true; });
    m_model->changed.connect(this, [this](const ModelSelection&, const Model*) {
        m_updating = false;
        applySelection();
    });
    cellMouseDown.connect([](GridCellEvent&) {});
}

FileListGrid::~FileListGrid()
{
    closeRenameEditor();
    // The grid's renderer and bindings go before the model they draw.
    setModel(nullptr);
    m_proxy.setSourceModel(nullptr);
}

void FileListGrid::setColumns(const std::vector<int>& ids)
{
    m_model->setColumns(ids);
    wxScreenDC dc;
    dc.SetFont(GetFont());
    const int nameWidth = dc.GetTextExtent(NameSample).GetWidth();
    const int sizeWidth = dc.GetTextExtent(SizeSample).GetWidth();
    const int dateWidth = dc.GetTextExtent(DateSample).GetWidth();
    HeaderView* const view = m_header.get();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        const int column = static_cast<int>(i);
        const int width = id == FileListColumn::Name ? nameWidth : id == FileListColumn::Size ? sizeWidth : dateWidth;
        setColWidth(column, static_cast<float>(width));
        setColumnAlignment(id == FileListColumn::Size ? AlignRight : AlignLeft, i);
        if (view != nullptr) {
            const bool descending = id == FileListColumn::Size || id == FileListColumn::DateModified ||
                                    id == FileListColumn::DateCreated;
            view->setColumnDefaultSort(column, descending ? ModelSortMode::Descending : ModelSortMode::Ascending);
        }
    }
    if (view != nullptr)
        view->setSortIndicator(m_proxy.sortColumn(), m_proxy.sortMode());
}

void FileListGrid::setFolder(const ShellPath& path)
{
    const wxBusyCursor busy;
    m_model->setFolder(path);
}

void FileListGrid::setFilter(const String& text)
{
    m_filter = text;
    m_defaultExtension = defaultExtensionOf(text);
    m_model->setFilter(text);
}

void FileListGrid::refresh()
{
    m_model->refresh();
}

void FileListGrid::selectPath(const ShellPath& path)
{
    m_selectedPaths = {path};
    applySelection();
}

std::vector<int> FileListGrid::selectedModelRows()
{
    std::vector<int> rows;
    for (const ModelIndex& index : rootSelection()) {
        if (index.row() >= 0 && std::find(rows.begin(), rows.end(), index.row()) == rows.end())
            rows.push_back(index.row());
    }
    return rows;
}

String FileListGrid::selectedItemName()
{
    const std::vector<int> rows = selectedModelRows();
    const FileListItem* const item = rows.empty() ? nullptr : m_model->itemAt(rows.front());
    return item != nullptr ? item->name : String();
}

String FileListGrid::selectedFileSystemPath() const
{
    return m_selectedPaths.empty() ? String() : m_selectedPaths.front().getFileSystemPath();
}

void FileListGrid::onSelectionChanged()
{
    if (m_updating)
        return;
    m_selectedPaths.clear();
    for (const int row : selectedModelRows())
        m_selectedPaths.push_back(m_model->pathAt(row));
    if (hasSlots(selectionChanged))
        selectionChanged.emit(m_selectedPaths.empty() ? ShellPath() : m_selectedPaths.front());
    else if (hasSlots(selectionTextChanged))
        selectionTextChanged.emit(selectedFileSystemPath());
}

void FileListGrid::applySelection()
{
    const ModelSelection wanted = m_model->selectionOfPaths(m_selectedPaths);
    ModelSelection shown;
    for (const int row : selectedModelRows())
        shown.select(m_model->index(row, 0, ModelIndex::invalid()));
    if (wanted == shown)
        return;
    const UpdatingScope<FileListGrid> updating(*this, m_updating);
    setRootSelection(wanted);
}

void FileListGrid::activate()
{
    const std::vector<int> rows = selectedModelRows();
    if (rows.empty())
        return;
    const int row = rows.front();
    if (hasSlots(itemActivated)) {
        itemActivated.emit(m_model->pathAt(row));
        return;
    }
    const FileListItem* const item = m_model->filledItemAt(row);
    if (item == nullptr)
        return;
    const String path = item->path;
    if ((item->info.attributes & FileAttributeDirectory) != 0)
        folderActivated.emit(path);
    else
        fileActivated.emit(path);
}

void FileListGrid::onKeyDown(wxKeyEvent& event)
{
    const GuardedPtr<FileListGrid> self(this);
    m_enterActivated = false;
    if (isEnterKey(event.GetKeyCode())) {
        activate();
        if (!self)
            return;
        m_enterActivated = true;
    }
    AbstractModelGrid::onKeyDown(event);
}

void FileListGrid::onKeyUp(wxKeyEvent& event)
{
    // The key's press opened the item already; the grid's own activation on the release
    // would open it a second time.
    if (isEnterKey(event.GetKeyCode()) && m_enterActivated) {
        m_enterActivated = false;
        AbstractGrid::onKeyUp(event);
        return;
    }
    AbstractModelGrid::onKeyUp(event);
}

// ---- renaming

void FileListGrid::rename(int row)
{
    const ModelIndex viewIndex = m_proxy.mapFromSource(m_model->index(row, 0, ModelIndex::invalid()));
    if (!viewIndex.isValid())
        return;
    selectAndEdit(viewIndex.row(), 0);
}

wxWindow* FileListGrid::createEditor(int row, int column)
{
    if (!IsEnabled())
        return nullptr;
    const ModelIndex index = mapToRoot(indexOf(row, column));
    if (!index.isValid())
        return nullptr;
    const ShellPath path = m_model->pathAt(index.row());
    if (!path.getIdList())
        return nullptr;
    const String text =
        m_model->displayText(m_model->index(index.row(), 0, ModelIndex::invalid()), FileListText::Editing);
    if (text.empty())
        return nullptr;
    // The grid closed any other editor before asking for this one.
    m_commitConnection.disconnect();
    m_escapeConnection.disconnect();
    auto* const edit = new TextEdit(viewport(), text);   // the grid's editor host closes it
    m_editor = edit;
    m_renameTarget = path;
    m_commitConnection = edit->editingFinished.connect(this, [this](const String& entered) { commitRename(entered); });
    m_escapeConnection = edit->escapePressed.connect(this, [this] { closeRenameEditor(); });
    return edit;   // the grid gives it the focus
}

void FileListGrid::commitRename(const String& text)
{
    if (!m_renameTarget.isValid())
        return;
    const ShellPath target = m_renameTarget;
    m_renameTarget = ShellPath();
    m_commitConnection.disconnect();
    m_escapeConnection.disconnect();
    const GuardedPtr<FileListGrid> self(this);
    m_model->renamePath(target, text);
    if (self)
        closeEditor(CloseEditorAction::Cancel);
}

void FileListGrid::closeRenameEditor()
{
    m_commitConnection.disconnect();
    m_escapeConnection.disconnect();
    m_renameTarget = ShellPath();
    if (m_editor)
        closeEditor(CloseEditorAction::Cancel);
}

void FileListGrid::releaseEditor(wxWindow* editor, int row, int column)
{
    if (m_editor && m_editor.get() == editor) {
        m_commitConnection.disconnect();
        m_escapeConnection.disconnect();
        m_renameTarget = ShellPath();
        m_editor = nullptr;
    }
    AbstractGrid::releaseEditor(editor, row, column);
}

// ---- new folder

void FileListGrid::newFolder()
{
    // The prompt puts " - " and the application title after the caption itself.
    const String answer = msgbox::AppGetTextFromUser(translate(L"Name for New Folder"), wxString(),
                                                     findIcon(NewFolderIcon), this, translate(L"New Folder"));
    // One name, as a rename takes: "../x" or "a/b" would make a folder somewhere else.
    if (!isValidRenameText(answer))
        return;
    const ShellPath current = m_model->folder();
    // Places and Computer have no folder of their own: joined to an empty path the name
    // would make a folder wherever the program was started.
    const String folder = current.getFileSystemPath();
    if (!folder.empty())
        CreateDirectories(JoinPath(folder, answer));
    m_model->refresh();
    selectPath(current.getChild(answer));
}

// ---- context menu and dragging

void FileListGrid::onContextMenu(wxContextMenuEvent& event)
{
    const GuardedPtr<FileListGrid> self(this);
    AbstractModelGrid::onContextMenu(event);
    if (!self)
        return;
    ModelSelection rows;
    for (const int row : selectedModelRows())
        rows.select(m_model->index(row, 0, ModelIndex::invalid()));
    const GuardedPtr<FileListGrid> guarded(this);
    m_model->showContextMenu(
        rows, this,
        [guarded](int row) {
            if (FileListGrid* const grid = guarded.get())
                grid->rename(row);
        },
        event.GetPosition());
}

void FileListGrid::emitDragStarted(GridCellEvent& event)
{
    const GuardedPtr<FileListGrid> self(this);
    resetPressTracking();
    AbstractModelGrid::emitDragStarted(event);
    if (!self)
        return;
    wxFileDataObject data;
    bool any = false;
    for (const int row : selectedModelRows()) {
        const String path = m_model->fileSystemPathAt(row);
        if (path.empty())
            continue;
        data.AddFile(path);
        any = true;
    }
    if (!any)
        return;
    runFileDrag(data);
    if (!self)
        return;
    endDragDrop(false);
    // The files may have been moved.
    m_model->refresh();
}

void FileListGrid::runFileDrag(wxFileDataObject& data)
{
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_AllowMove);
}

String FileListGrid::dropDestination(const ModelIndex& viewIndex)
{
    ShellPath path = m_model->folder();
    if (viewIndex.isValid()) {
        const ModelIndex index = mapToRoot(viewIndex);
        if (m_model->isValidRow(index.row()))
            path = m_model->pathAt(index.row());
    }
    if (path.isFile())
        path = path.getParent();
    return path.getFileSystemPath();
}

bool FileListGridDropTarget::OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& files)
{
    if (files.IsEmpty())
        return false;
    const ModelIndex kept = m_grid->dropTargetIndex();
    m_grid->clearDropIndicators();
    const String destination = m_grid->dropDestination(kept);
    std::vector<String> dropped;
    for (const wxString& file : files)
        dropped.push_back(String(file));
    if (!acceptsFileDrop(destination, dropped))
        return false;
    const bool copied = copyDroppedFiles(destination, dropped);
    m_grid->refresh();
    return copied;
}

} // namespace kelm::gui::wx
