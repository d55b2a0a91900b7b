// The rows of the file list: one folder's items, listed by a worker thread whenever the
// folder, the filter or the mode changes or the folder changes on disk. Texts, sort values,
// type names, file information and icons are made on first use and kept with the row.
// GUI thread; the model knows its owner window only to parent the menus it shows.
#pragma once

#include "filebrowser_contextmenu.h"
#include "filebrowser_filelistitem.h"
#include "filebrowser_filelistthread.h"
#include "filebrowser_shellpath.h"

#include "core/kelm_signal.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"

#include <wx/gdicmn.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class wxWindow;

namespace kelm {
class DirectoryWatcherThread;
}

namespace kelm::gui::wx {

namespace FileListColumn {
constexpr int Name = 0;
constexpr int Size = 1;
constexpr int Type = 2;
constexpr int DateModified = 3;
constexpr int DateCreated = 4;
constexpr int DateAccessed = 5;
constexpr int Outside = 6;   // any column index past the list
} // namespace FileListColumn

// The text kinds the list answers besides the cell text.
namespace FileListText {
constexpr int Cell = ValueRole::DisplayText;
constexpr int ToolTip = 6;     // the parsing name
constexpr int Editing = 13;    // the name as it is typed for a rename
} // namespace FileListText

namespace FileListMode {
constexpr int FilesOnly = 0;
constexpr int FoldersOnly = 1;
constexpr int FoldersAndFiles = 2;
} // namespace FileListMode

// Refusals of a rename: the text must name one entry in the same folder, and not an
// existing one.
bool isValidRenameText(const String& text);
// Renames the entry the absolute list names within its folder; false when the text is
// refused, the target exists or the file system refuses.
bool renameShellItem(const IdList& absolute, const String& text);
// Whole KiB with the user's digit grouping and " KB".
String fileSizeText(std::uint64_t bytes);

struct FileListModelPrivate
{
    wxWindow* owner = nullptr;
    int mode = FileListMode::FoldersAndFiles;
    ShellPath folder;
    String filter;
    FileListThread thread;
    int requestId = -1;
    std::unique_ptr<DirectoryWatcherThread> watcher;
    SignalConnection watchConnection;
    std::vector<FileListItem> items;

    ~FileListModelPrivate();
};

class FileListModel : public Model
{
public:
    explicit FileListModel(wxWindow* owner);
    ~FileListModel() override;

    String displayText(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    String columnTitle(int column, const ModelIndex& parent) const override;
    int flags(const ModelIndex& index) const override;

    void setColumns(const std::vector<int>& ids);
    const std::vector<int>& columns() const { return m_columns; }
    void setFolder(const ShellPath& path);
    void setListingMode(int mode);
    void setFilter(const String& text);
    void refresh() { startListing(); }
    const ShellPath& folder() const { return m_private->folder; }

    const FileListItem* itemAt(int row) const;
    // The item with its file information read when it has none yet; null outside the rows.
    const FileListItem* filledItemAt(int row) const;
    bool isValidRow(int row) const;
    int columnIdAt(int column) const;
    ShellPath pathAt(int row) const;
    String fileSystemPathAt(int row) const;
    // The invalid index when no row holds the path.
    ModelIndex rowOfPath(const ShellPath& path) const;
    ModelSelection selectionOfPaths(const std::vector<ShellPath>& paths) const;
    Icon iconAt(int row) const;

    // Renames through the namespace and lists again; false when nothing was renamed.
    bool renamePath(const ShellPath& path, const String& text);
    bool showContextMenu(const ModelSelection& selection, wxWindow* owner, const RenameHook& hook,
                         const wxPoint& point);

    void startListing();
    int requestId() const { return m_private->requestId; }
    // Extensions looked up in the icon theme so far, empty answers included.
    std::size_t extensionLookups() const { return m_extensionLookups; }
    FileListThread& thread() { return m_private->thread; }

private:
    void onListingDone(int identifier);
    void watchFolder();
    FileListItem* mutableItem(int row) const;
    const FileListItem& filled(FileListItem& item) const;
    String cellText(FileListItem& item, int id) const;
    Variant sortValue(FileListItem& item, int id) const;
    Icon extensionIcon(const String& extension) const;

    std::unique_ptr<FileListModelPrivate> m_private;
    std::vector<int> m_columns{FileListColumn::Name};
    mutable std::unordered_map<std::string, Icon> m_extensionIcons;
    mutable std::size_t m_extensionLookups = 0;
};

} // namespace kelm::gui::wx
