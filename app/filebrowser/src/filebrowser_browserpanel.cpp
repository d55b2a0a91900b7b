/*
 * Keeps an address bar, a folder tree and a file list on one location, and turns text typed below
 * the list into a filter, a move or an accepted choice. Moves made by code, the address bar or a
 * double click enter at navigateTo, which brings the views along with showLocation and runs
 * onLocationChanged when the place is new. A choice in the tree goes to onLocationChanged
 * directly, which sets the list, records the history and tells the listeners. m_movingTree
 * separates the two routes, so that the tree's echo of a move is not taken for a choice. Listeners
 * may destroy the panel, so code that continues after a move asks a GuardedPtr first.
 */
#include "filebrowser_browserpanel.h"

#include "filebrowser_addressbar.h"
#include "filebrowser_browserules.h"
#include "filebrowser_filelistgrid.h"
#include "filebrowser_filelistmodel.h"
#include "filebrowser_filetreegrid.h"
#include "filebrowser_freezescope.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_archive.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <optional>
#include <vector>

namespace kelm::gui::wx {

namespace {

constexpr int SideBySide = 1;

// Also handed as a callback to existingFolderAbove and withTypedExtension, so they test paths in
// the same way as goToFolderText.
bool existsAt(const String& path)
{
    return PathExists(path);
}

bool folderAt(const String& path)
{
    return DirectoryExists(path);
}

// Raised for the scope; false again afterwards, also on an exception.
class FlagScope
{
public:
    // The earlier value is saved before the flag goes up, so a scope nested in another puts back
    // true and the outer one stays in force.
    explicit FlagScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

FileBrowserPanel::FileBrowserPanel(wxWindow* parent) : Panel(parent, L"FileBrowserPanel")
{
    // The views must exist before connectViews, which uses their pointers unchecked.
    build();
    connectViews();
}

FileBrowserPanel::~FileBrowserPanel()
{
    // The tree reports its last selection while it goes: nothing may reach a half-gone panel.
    m_tree->pathChanged.disconnectReceiver(this);
    // The views are child windows and outlive this class's own members: they go in the base
    // destructor, after m_location and m_history. A signal still connected then would run a
    // handler on destroyed members.
    m_list->selectionChanged.disconnectReceiver(this);
    m_list->itemActivated.disconnectReceiver(this);
    m_addressBar->pathSelected.disconnectReceiver(this);
    m_name->enterPressed.disconnectReceiver(this);
}

// The parent given to each window decides who deletes it, so the raw pointers kept in the members
// are never deleted here.
void FileBrowserPanel::build()
{
    m_addressBar = new FileAddressBar(this);
    m_mainSplitter = new Splitter(this);
    m_leftSplitter = new Splitter(m_mainSplitter);
    m_tree = new FileTreeGrid(m_leftSplitter);
    m_rightPanel = new Panel(m_mainSplitter, L"FileBrowserRightPanel");
    m_list = new FileListGrid(m_rightPanel);
    // Folders as well as files, so that a folder can be opened from the list.
    m_list->fileListModel().setListingMode(FileListMode::FoldersAndFiles);
    m_list->setColumns({FileListColumn::Name, FileListColumn::DateModified});
    auto* const label = new Label(m_rightPanel, translate(L"Name:"));
    m_name = new TextEdit(m_rightPanel, String());

    const int padding = dpiScale(this, standardPadding());
    auto* const nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    nameRow->AddSpacer(padding);
    nameRow->Add(m_name, 1, wxALIGN_CENTER_VERTICAL);
    auto* const right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_list, 1, wxEXPAND);
    right->AddSpacer(padding);
    right->Add(nameRow, 0, wxEXPAND);
    m_rightPanel->SetSizer(right);

    m_leftSplitter->split(m_tree, nullptr, 0);
    m_mainSplitter->split(m_leftSplitter, m_rightPanel, SideBySide);
    // TreeWidth counts 96-dpi pixels, so it is scaled first: 230 becomes 345 at 150 percent.
    m_mainSplitter->setSashPositions(dpiScale(this, TreeWidth), -1);

    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_addressBar, 0, wxEXPAND);
    column->Add(m_mainSplitter, 1, wxEXPAND);
    SetSizer(column);
}

void FileBrowserPanel::connectViews()
{
    // The path is taken by value, because navigateTo calls back into the address bar that sent it.
    m_addressBar->pathSelected.connect(this, [this](ShellPath path) { navigateTo(path); });
    m_tree->pathChanged.connect(this, &FileBrowserPanel::onTreePathChanged);
    m_list->selectionChanged.connect(this, &FileBrowserPanel::onFileSelectionChanged);
    m_list->itemActivated.connect(this, &FileBrowserPanel::onItemActivated);
    // The text sent along is ignored: onNameEntered reads the field itself, so onItemActivated can
    // call it too.
    m_name->enterPressed.connect(this, [this](const String&) { onNameEntered(); });
}

void FileBrowserPanel::onTreePathChanged(const ShellPath& path)
{
    // Without this test setPath, which restores a place silently, would record and announce it
    // through the tree's report.
    if (!m_movingTree)
        onLocationChanged(path);
}

void FileBrowserPanel::showLocation(const ShellPath& path)
{
    m_addressBar->setPath(path);
    // Covers just the reports that the tree sends before its setPath returns.
    const FlagScope moving(m_movingTree);
    m_tree->setPath(path, false);
}

void FileBrowserPanel::navigateTo(const ShellPath& target)
{
    // A copy can be refreshed, and it keeps its value when m_location is assigned below, even if
    // the caller passed location() itself.
    ShellPath path = target;
    path.refresh();
    const wxBusyCursor busy;
    const FreezeScope frozen(*this);
    const String fsPath = path.getFileSystemPath();
    String name;
    const ShellPath previous = m_location;
    m_location = path;
    // For the file C:\data\a.ksm the location becomes C:\data and the name a.ksm. If C:\data was
    // the location already, the list, the history and the listeners are left alone and just the
    // name field changes.
    if (m_location.isFile()) {
        m_location = m_location.getParent();
        name = FileNameOf(fsPath);
    }
    const GuardedPtr<FileBrowserPanel> self(this);
    showLocation(m_location);
    if (!self)
        return;
    if (!(previous == m_location))
        onLocationChanged(m_location);
    // Set last, so that nothing done by the list or a listener during the move overwrites the
    // name.
    if (self && !name.empty())
        setNameText(name);
}

void FileBrowserPanel::onLocationChanged(const ShellPath& path)
{
    // A choice in the tree arrives here without showLocation, so the address bar has to be set
    // here as well.
    m_addressBar->setPath(path);
    if (!(m_list->folder() == path))
        m_list->setFolder(path);
    m_location = path;
    m_history.record(path);
    // Emitted last: a listener finds the list, location() and the history up to date, and no
    // member is used after it has run.
    locationChanged.emit(path);
}

void FileBrowserPanel::goBack()
{
    // With A, B, C recorded and C current, back() makes B current; recording B again then changes
    // nothing, so C stays reachable by goForward. The copy is needed because the entry lives in a
    // vector that a further move may resize.
    if (const ShellPath* const entry = m_history.back())
        navigateTo(ShellPath(*entry));
}

void FileBrowserPanel::goForward()
{
    if (const ShellPath* const entry = m_history.forward())
        navigateTo(ShellPath(*entry));
}

void FileBrowserPanel::goUp()
{
    // A move that the tree reports from here counts as a choice, since m_movingTree is down.
    m_tree->goUp();
}

void FileBrowserPanel::refresh()
{
    m_tree->refresh();
}

void FileBrowserPanel::setFilter(const String& patterns)
{
    m_list->setFilter(patterns);
}

const String& FileBrowserPanel::defaultExtension() const
{
    return m_list->defaultExtension();
}

void FileBrowserPanel::setPath(const ShellPath& path)
{
    m_location = path;
    showLocation(path);
    // showLocation leaves the list alone and onLocationChanged is not run here, so the list is set
    // separately.
    if (!(m_list->folder() == path))
        m_list->setFolder(path);
}

void FileBrowserPanel::setNameText(const String& text)
{
    // ChangeValue sends no text event, unlike SetValue, so a name filled in by code does not pass
    // for typing.
    m_name->ChangeValue(text.c_str());
}

void FileBrowserPanel::onFileSelectionChanged(const ShellPath& path)
{
    std::vector<ShellPath> selected;
    m_list->selectedPaths(selected);
    // One file gives its name, several give their quoted names without the folders. A single
    // folder, or a result that is empty, leaves the typed text standing.
    if (selected.size() == 1) {
        if (selected.front().isFile())
            setNameText(selected.front().getDisplayName());
    } else if (selected.size() > 1) {
        std::vector<String> names;
        for (const ShellPath& item : selected) {
            if (item.isFile())
                names.push_back(item.getDisplayName());
        }
        const String text = quotedNames(names);
        if (!text.empty())
            setNameText(text);
    }
    selectionChanged.emit(path);
}

void FileBrowserPanel::onItemActivated(const ShellPath& path)
{
    // Asked before the move, which may refill the list that sent the path.
    const bool file = path.isFile();
    const GuardedPtr<FileBrowserPanel> self(this);
    navigateTo(path);
    // navigateTo has just put the file's name into the field, so this acts as if the user had
    // pressed Enter on it. A folder is just opened.
    if (self && file)
        onNameEntered();
}

void FileBrowserPanel::onNameEntered()
{
    const String text(m_name->GetValue());
    if (!hasWildcard(text)) {
        accepted.emit();
        return;
    }
    const WildcardName split = splitWildcardName(text, folderAt);
    const GuardedPtr<FileBrowserPanel> self(this);
    if (!split.folder.empty()) {
        // A typed folder that does not exist would leave the browser nowhere: the pattern
        // then filters the folder shown.
        const ShellPath folder = ShellPath::fromParsingName(typedPath(split.folder, m_location.getFileSystemPath()));
        if (folder.isValid())
            navigateTo(folder);
    }
    if (!self)
        return;
    // Follows the move, so the pattern applies to the folder now shown. The field is then emptied,
    // or selectedPath would take the pattern for a file name.
    m_list->setFilter(split.pattern);
    setNameText(String());
}

void FileBrowserPanel::goToFolderText(const String& typed, bool preferDocuments)
{
    String text = typed;
    if (text == m_location.getFileSystemPath())
        return;
    // A text without a root would be looked up against the program's working folder, which
    // the user never chose: it is neither offered for creation nor moved to.
    if (!IsAbsolutePath(text))
        return;
    // A missing root, such as a drive without a disk, cannot be created as a folder, so it goes on
    // to navigateTo without a question.
    if (!existsAt(text) && !IsRootPath(text)) {
        const String question = translate(L"The folder \"%1\" does not exist.  Create it?").arg(text);
        // While boxes are suppressed (automation) nobody can answer: the folder is not made.
        const bool create = msgbox::messageBoxSuppression() == 0 &&
                            msgbox::AppMessageBox(question, wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
        if (create) {
            if (!CreateDirectories(text)) {
                msgbox::showWarningBox(translate(L"Failed to create \"%1\".").arg(text), wxOK, this);
                return;
            }
        } else {
            // If only C:\a exists of C:\a\b\c, the move goes to C:\a; with no existing folder
            // above, nothing happens.
            text = existingFolderAbove(text, existsAt);
            if (text.empty())
                return;
        }
    }
    const wxBusyCursor busy;
    if (preferDocuments) {
        navigateTo(ShellPath::fromPath(text));
        return;
    }
    navigateTo(ShellPath::fromParsingName(text));
}

String FileBrowserPanel::selectedPath(const String& extension) const
{
    if (m_list == nullptr)
        return m_location.getFileSystemPath();
    const String typed(m_name->GetValue());
    std::vector<ShellPath> selected;
    m_list->selectedPaths(selected);
    // The row's own path is used because a display name may lack the extension, which typed text
    // could not supply.
    if (!selected.empty() && typed == selected.front().getDisplayName())
        return selected.front().getFileSystemPath();
    const String path = typedPath(typed, m_location.getFileSystemPath());
    return withTypedExtension(path, extension, existsAt);
}

void FileBrowserPanel::serialize(Archive& archive)
{
    ArchiveElementScope root(archive, true);
    if (!archive.beginElement(L"v"))
        return;
    String mainState = m_mainSplitter->stateText();
    String leftState = m_leftSplitter->stateText();
    archive.serializeChild(L"main_splitter", mainState);
    archive.serializeChild(L"left_splitter", leftState);
    if (!archive.isLoading())
        return;
    m_mainSplitter->applyStateText(mainState);
    m_leftSplitter->applyStateText(leftState);
    // The tree's column follows its new width, and every parent up to the window lays out.
    for (wxWindow* window = m_tree; window != nullptr; window = window->GetParent()) {
        // The layout comes before the test, so the top-level window is laid out too.
        window->Layout();
        if (window->IsTopLevel())
            break;
    }
}

} // namespace kelm::gui::wx
