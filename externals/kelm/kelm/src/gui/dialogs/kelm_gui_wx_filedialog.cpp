#include "gui/dialogs/kelm_gui_wx_filedialog.h"

#include "system/kelm_path.h"

#include <wx/arrstr.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kelm::gui::wx {

namespace {

constexpr wchar_t FieldSeparator = L'|';
constexpr const wchar_t* FileDialogName = L"filedlg";

FileDialogRunner& installedRunner()
{
    static FileDialogRunner runner;
    return runner;
}

// The toolkit's dialog takes the default file as a bare name; a default file with a folder
// opens in that folder, joined to the given one when it is relative.
String folderToOpen(const String& directory, const String& file)
{
    const String folder = ParentFolder(file);
    if (folder.empty())
        return directory;
    return directory.empty() ? folder : JoinPath(directory, folder);
}

FolderDialogRunner& installedFolderRunner()
{
    static FolderDialogRunner runner;
    return runner;
}

FileDialogResult runModal(FileDialog& dialog)
{
    FileDialogResult result;
    result.accepted = dialog.ShowModal() == wxID_OK;
    if (!result.accepted)
        return result;
    if (dialog.HasFlag(wxFD_MULTIPLE)) {
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& path : paths)
            result.paths.emplace_back(path);
    } else {
        result.paths.emplace_back(dialog.GetPath());
    }
    result.directory = dialog.GetDirectory();
    result.filterIndex = dialog.GetFilterIndex();
    return result;
}

} // namespace

FileDialog::FileDialog(wxWindow* parent, const String& title, const String& directory, const String& file,
                       const String& wildcard, long style)
    : wxFileDialog(parent, title, folderToOpen(directory, file), FileNameOf(file), wildcard, style, wxDefaultPosition,
                   wxDefaultSize, FileDialogName)
{
    // The GTK dialog names its window itself; the name is what finds it.
    SetName(FileDialogName);
}

int FileDialog::ShowModal()
{
    wxWindow* const parentWindow = GetParent() != nullptr ? wxGetTopLevelParent(GetParent()) : nullptr;
    const wxWindowDisabler others(this, parentWindow);
    return wxFileDialog::ShowModal();
}

FileDialogRunner setFileDialogRunner(FileDialogRunner runner)
{
    return std::exchange(installedRunner(), std::move(runner));
}

int fileDialogFilterIndex(const String& wildcard, const String& extension)
{
    // A pattern field is the odd field, so the bars before it are odd in number and halving
    // them gives its filter. Only text right after a bar matches: a description that starts
    // the wildcard never does.
    const std::size_t match = wildcard.find(String(FieldSeparator) + extension);
    if (match == String::npos)
        return 0;
    const auto bars = std::count(wildcard.begin(), wildcard.begin() + static_cast<std::ptrdiff_t>(match), FieldSeparator);
    return static_cast<int>(bars / 2);
}

String fileDialogFilterPattern(const String& wildcard, int index)
{
    if (index < 0)
        return String();
    const std::vector<String> fields = splitString(wildcard, FieldSeparator, true);
    const std::size_t field = 2 * static_cast<std::size_t>(index) + 1;
    return field < fields.size() ? fields[field] : String();
}

bool runFileDialog(FileDialogOptions& options, wxWindow* parent)
{
    FileDialog dialog(parent, options.title, options.directory, options.path, options.wildcard, options.style);
    dialog.SetFilterIndex(fileDialogFilterIndex(options.wildcard, options.extension));

    // A copy: a runner may install another while it runs.
    const FileDialogRunner runner = installedRunner();
    const FileDialogResult result = runner ? runner(dialog) : runModal(dialog);
    if (!result.accepted)
        return false;

    if ((options.style & wxFD_MULTIPLE) != 0) {
        options.paths = result.paths;
        options.path.clear();
    } else {
        options.path = result.paths.empty() ? String() : result.paths.front();
        options.paths.clear();
        if (!options.path.empty())
            options.paths.push_back(options.path);
    }
    options.directory = result.directory;
    options.extension = fileDialogFilterPattern(options.wildcard, result.filterIndex);
    return true;
}

FolderDialog::FolderDialog(wxWindow* parent, const String& title, const String& folder)
    : wxDirDialog(parent, title, folder, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST), m_startFolder(folder)
{
}

int FolderDialog::ShowModal()
{
    wxWindow* const parentWindow = GetParent() != nullptr ? wxGetTopLevelParent(GetParent()) : nullptr;
    const wxWindowDisabler others(this, parentWindow);
    return wxDirDialog::ShowModal();
}

FolderDialogRunner setFolderDialogRunner(FolderDialogRunner runner)
{
    return std::exchange(installedFolderRunner(), std::move(runner));
}

bool runFolderDialog(String& folder, const String& title, wxWindow* parent)
{
    FolderDialog dialog(parent, title, folder);
    // A copy: a runner may install another while it runs.
    const FolderDialogRunner runner = installedFolderRunner();
    String chosen;
    if (runner)
        chosen = runner(dialog);
    else if (dialog.ShowModal() == wxID_OK)
        chosen = dialog.GetPath();
    if (chosen.empty())
        return false;
    folder = chosen;
    return true;
}

} // namespace kelm::gui::wx
