#include "filebrowser_filelistmodel.h"

#include "filebrowser_fileicons.h"
#include "filebrowser_shellnamespace.h"
#include "filebrowser_shellnode.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_directorywatcher.h"
#include "system/kelm_fileidentity.h"
#include "system/kelm_path.h"

#include <wx/bitmap.h>

#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <fcntl.h>
#include <locale>
#include <sstream>
#include <sys/stat.h>

namespace kelm::gui::wx {

namespace {

const wchar_t* titleOf(int id)
{
    switch (id) {
    case FileListColumn::Name: return L"Name";
    case FileListColumn::Size: return L"Size";
    case FileListColumn::Type: return L"Type";
    case FileListColumn::DateModified: return L"Date Modified";
    case FileListColumn::DateCreated: return L"Date Created";
    default: return nullptr;
    }
}

bool isFolder(const FileListItem& item)
{
    return (item.info.attributes & FileAttributeDirectory) != 0;
}

// The user's locale; one that cannot be made (a broken LANG) gives the classic locale
// rather than an exception from every size cell.
const std::locale& userLocale()
{
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

} // namespace

bool isValidRenameText(const String& text)
{
    return !text.empty() && text != L"." && text != L".." && text.find(L'/') == String::npos
           && text.find(L'\0') == String::npos;
}

bool renameShellItem(const IdList& absolute, const String& text)
{
    if (!isValidRenameText(text))
        return false;
    const auto item = resolveIdList(absolute);
    if (!item || item->kind != ShellItemKind::Entry)
        return false;
    const std::string& from = item->path;
    const std::size_t cut = from.rfind('/') + 1;
    // A name that is not UTF-8 is edited as its replacement text: that text given back
    // unchanged is no rename, or the file would lose its real name.
    if (text == decodeNameBytes(from.substr(cut)))
        return true;
    const std::string to = from.substr(0, cut) + text.toUtf8();
    // A name the file system takes for the item itself (another letter case on a case-blind
    // stick) replaces nothing: the plain rename gives it the new spelling.
    if (fileIdentityAt(to) && !replacesOtherFile(to, from))
        return std::rename(from.c_str(), to.c_str()) == 0;
    // A plain rename would replace an existing entry of that name, and its contents with it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

String fileSizeText(std::uint64_t bytes)
{
    std::wostringstream out;
    out.imbue(userLocale());
    out << (bytes >> 10) << L" KB";
    return String(out.str());
}

FileListModelPrivate::~FileListModelPrivate()
{
    thread.stopAndJoin();
    watchConnection.disconnect();
    destroyWatcherThread(&watcher);
}

FileListModel::FileListModel(wxWindow* owner) : m_private(std::make_unique<FileListModelPrivate>())
{
    m_private->owner = owner;
    m_private->thread.done.connect(this, &FileListModel::onListingDone);
    m_private->thread.start();
}

FileListModel::~FileListModel() = default;

FileListItem* FileListModel::mutableItem(int row) const
{
    return isValidRow(row) ? &m_private->items[static_cast<std::size_t>(row)] : nullptr;
}

const FileListItem* FileListModel::itemAt(int row) const
{
    return mutableItem(row);
}

bool FileListModel::isValidRow(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < m_private->items.size();
}

int FileListModel::columnIdAt(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size())
        return FileListColumn::Outside;
    return m_columns[static_cast<std::size_t>(column)];
}

const FileListItem& FileListModel::filled(FileListItem& item) const
{
    if (item.info.size == 0) {
        FileInfo info;
        if (GetFileInfo(item.path, info))
            item.info = info;
    }
    return item;
}

const FileListItem* FileListModel::filledItemAt(int row) const
{
    FileListItem* const item = mutableItem(row);
    return item != nullptr ? &filled(*item) : nullptr;
}

String FileListModel::cellText(FileListItem& item, int id) const
{
    switch (id) {
    case FileListColumn::Name:
        return item.name;
    case FileListColumn::Size:
        filled(item);
        return isFolder(item) ? String() : fileSizeText(item.info.size);
    case FileListColumn::Type:
        if (item.typeName.empty())
            item.typeName = fileTypeName(item.idList);
        return item.typeName;
    case FileListColumn::DateModified:
        return FormatFileTimeLocal(filled(item).info.lastWriteTime);
    case FileListColumn::DateCreated:
        return FormatFileTimeLocal(filled(item).info.creationTime);
    case FileListColumn::DateAccessed:
        return FormatFileTimeLocal(filled(item).info.lastAccessTime);
    default:
        return {};
    }
}

Variant FileListModel::sortValue(FileListItem& item, int id) const
{
    switch (id) {
    case FileListColumn::Name:
        if (item.sortKey.empty()) {
            filled(item);
            std::wstring key;
            // A tab sorts before every printable character: folders come first.
            if (isFolder(item))
                key += L'\t';
            for (const wchar_t c : std::wstring(item.name.c_str(), item.name.length()))
                key += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
            item.sortKey = String(key);
        }
        return Variant(item.sortKey);
    case FileListColumn::Size:
        return Variant(filled(item).info.size);
    case FileListColumn::Type:
        return Variant(cellText(item, id));
    case FileListColumn::DateModified:
        return Variant(filled(item).info.lastWriteTime);
    case FileListColumn::DateCreated:
        return Variant(filled(item).info.creationTime);
    case FileListColumn::DateAccessed:
        return Variant(filled(item).info.lastAccessTime);
    default:
        return {};
    }
}

String FileListModel::displayText(const ModelIndex& index, int role) const
{
    FileListItem* const item = mutableItem(index.row());
    if (item == nullptr)
        return {};
    const int id = columnIdAt(index.column());
    if (id != FileListColumn::Name)
        return cellText(*item, id);
    switch (role) {
    case FileListText::Cell:
        return item->name;
    case FileListText::ToolTip:
        return item->path;
    case FileListText::Editing:
        return ShellPath::fromDesktopIdList(item->idList).getEditingName();
    default:
        return {};
    }
}

Variant FileListModel::data(const ModelIndex& index, int role) const
{
    if (role == ValueRole::SortValue) {
        FileListItem* const item = mutableItem(index.row());
        return item != nullptr ? sortValue(*item, columnIdAt(index.column())) : Variant();
    }
    if (role == ValueRole::Image) {
        const Icon icon = iconAt(index.row());
        if (!icon.isEmpty())
            return iconToVariant(icon);
    }
    return Model::data(index, role);
}

bool FileListModel::setData(const ModelIndex& index, int role, const Variant& value)
{
    if (role != FileListText::Editing)
        return false;
    const FileListItem* const item = itemAt(index.row());
    if (item == nullptr || !item->idList)
        return false;
    const bool renamed = renameShellItem(item->idList, value.toString());
    startListing();
    return renamed;
}

int FileListModel::rowCount(const ModelIndex& parent) const
{
    return parent.isInvalid() ? static_cast<int>(m_private->items.size()) : 0;
}

int FileListModel::columnCount(const ModelIndex& /*parent*/) const
{
    return static_cast<int>(m_columns.size());
}

String FileListModel::columnTitle(int column, const ModelIndex& /*parent*/) const
{
    const wchar_t* const title = titleOf(columnIdAt(column));
    return title != nullptr ? translate(title) : String();
}

int FileListModel::flags(const ModelIndex& /*index*/) const
{
    return ModelFlag::Selectable | ModelFlag::Editable;
}

void FileListModel::setColumns(const std::vector<int>& ids)
{
    const int before = static_cast<int>(m_columns.size());
    m_columns = ids;
    const int after = static_cast<int>(m_columns.size());
    if (before != after) {
        if (before > 0)
            columnsRemoved.emit(ModelIndex::invalid(), 0, before - 1);
        if (after > 0)
            columnsInserted.emit(ModelIndex::invalid(), 0, after - 1);
    }
    emitReset();
}

void FileListModel::setFolder(const ShellPath& path)
{
    m_private->folder = path;
    startListing();
    watchFolder();
}

void FileListModel::setListingMode(int mode)
{
    m_private->mode = mode;
    startListing();
}

void FileListModel::setFilter(const String& text)
{
    m_private->filter = text;
    startListing();
}

void FileListModel::startListing()
{
    FileListRequest request;
    const ShellPath& folder = m_private->folder;
    if (folder.isValid() && !folder.isRoot())
        request.folder = folder.getIdList();
    request.filter = m_private->filter;
    request.includeFolders = m_private->mode != FileListMode::FilesOnly;
    request.foldersOnly = m_private->mode == FileListMode::FoldersOnly;
    m_private->requestId = m_private->thread.postRequest(request);
}

void FileListModel::onListingDone(int identifier)
{
    structureAboutToChange.emit();
    if (identifier == m_private->requestId)
        m_private->thread.takeResults(identifier, m_private->items);
    notifyReset();
}

void FileListModel::watchFolder()
{
    m_private->watchConnection.disconnect();
    m_private->watchConnection = watch(
        &m_private->watcher, m_private->folder.getFileSystemPath(), [this](const String&) { startListing(); },
        this, false);
}

ShellPath FileListModel::pathAt(int row) const
{
    const FileListItem* const item = itemAt(row);
    return item != nullptr && item->idList ? ShellPath::fromIdList(item->idList) : ShellPath();
}

String FileListModel::fileSystemPathAt(int row) const
{
    const FileListItem* const item = itemAt(row);
    return item != nullptr ? item->path : String();
}

ModelIndex FileListModel::rowOfPath(const ShellPath& path) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (pathAt(row) == path)
            return index(row, 0, ModelIndex::invalid());
    }
    return ModelIndex::invalid();
}

ModelSelection FileListModel::selectionOfPaths(const std::vector<ShellPath>& paths) const
{
    ModelSelection selection;
    for (const ShellPath& path : paths) {
        const ModelIndex found = rowOfPath(path);
        if (found.isValid())
            selection.select(found);
    }
    return selection;
}

Icon FileListModel::extensionIcon(const String& extension) const
{
    const std::string key = extension.toUtf8();
    const auto found = m_extensionIcons.find(key);
    if (found != m_extensionIcons.end())
        return found->second;
    ++m_extensionLookups;
    Icon icon;
    if (extension.length() > 1)
        icon = fileTypeIcon(extension.substr(1));
    m_extensionIcons.emplace(key, icon);
    return icon;
}

Icon FileListModel::iconAt(int row) const
{
    FileListItem* const item = mutableItem(row);
    if (item == nullptr)
        return {};
    if (!item->icon.isEmpty())
        return item->icon;
    filled(*item);
    if (!isFolder(*item)) {
        const Icon icon = extensionIcon(FileExtensionWithDot(item->path));
        if (!icon.isEmpty())
            item->icon = icon;
    }
    if (item->icon.isEmpty() && item->idList) {
        wxBitmap bitmap = fileIcon(item->idList, FileIconFlag::Small);
        if (!bitmap.IsOk())
            bitmap = fileIcon(item->idList, FileIconFlag::Small | FileIconFlag::Open);
        if (bitmap.IsOk())
            item->icon = Icon(bitmap);
    }
    return item->icon;
}

bool FileListModel::renamePath(const ShellPath& path, const String& text)
{
    const IdList list = path.getIdList();
    if (!list)
        return false;
    const bool renamed = renameShellItem(list, text);
    startListing();
    return renamed;
}

bool FileListModel::showContextMenu(const ModelSelection& selection, wxWindow* owner, const RenameHook& hook,
                                    const wxPoint& point)
{
    ModelSelection rows = selection;
    rows.removeRow(-1);
    rows.setWholeRows();
    IdList folder;
    std::vector<IdList> relatives;
    int first = -1;
    for (const ModelIndex& index : rows) {
        const FileListItem* const item = itemAt(index.row());
        if (item == nullptr || !item->idList)
            continue;
        if (!folder)
            folder = idListCloneParent(item->idList);
        relatives.push_back(idListLast(item->idList));
        if (first < 0)
            first = index.row();
    }
    if (relatives.empty()) {
        if (!showFolderContextMenu(owner, m_private->folder.node(), point))
            return false;
        startListing();
        return true;
    }
    if (!showItemContextMenu(owner, folder, relatives, point, hook, first))
        return false;
    startListing();
    return true;
}

} // namespace kelm::gui::wx
