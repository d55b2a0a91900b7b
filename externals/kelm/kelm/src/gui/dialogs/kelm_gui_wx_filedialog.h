// The program's one way to ask the user for a file or a folder: the options of one file
// dialog and the functions that run the dialogs. Each dialog runs behind a replaceable
// runner, so tests choose files and folders without a window.
#pragma once

#include "base/kelm_string.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <functional>
#include <vector>

class wxWindow;

namespace kelm::gui::wx {

struct FileDialogOptions
{
    // In: the default file. Out: the chosen file (empty after a multiple selection).
    String path;
    String title;
    // In: the folder the dialog opens in. Out: the folder the user ended in.
    String directory;
    // In: the filter to preselect, a bare extension ("bin") or a pattern ("*.bin"). Out: the
    // pattern of the filter the user selected.
    String extension;
    // The toolkit's filter list: descriptions and patterns separated by "|".
    String wildcard = L"*.*";
    // The toolkit's file dialog style (wxFD_OPEN, wxFD_SAVE, wxFD_MULTIPLE, ...).
    long style = 0;
    // Out: the chosen files, in the dialog's order.
    std::vector<String> paths;
};

// The toolkit's file dialog named "filedlg"; while it runs every other top-level window of
// the application is disabled (floating panels too), and those it disabled are enabled again
// afterwards. The parent's top-level window is left to the dialog, which disables it itself.
// A default file with a folder opens the dialog in that folder (joined to directory when
// relative), its name the default name: the toolkit takes a bare name only.
class FileDialog : public wxFileDialog
{
public:
    FileDialog(wxWindow* parent, const String& title, const String& directory, const String& file,
               const String& wildcard, long style);
    int ShowModal() override;
};

// What a dialog run answers: accepted or not, and what the user chose.
struct FileDialogResult
{
    bool accepted = false;
    std::vector<String> paths;
    String directory;
    int filterIndex = 0;
};

// Runs a prepared dialog (filter preselected) and reads it out. Null puts back the real
// dialog. Returns the runner installed before. GUI thread.
using FileDialogRunner = std::function<FileDialogResult(FileDialog& dialog)>;
FileDialogRunner setFileDialogRunner(FileDialogRunner runner);

// The filter index that preselects extension in wildcard: the "|" count before the first
// "|" + extension, halved; 0 when there is none. Case counts, and a bare extension ("bin")
// only matches a pattern written bare, so "bin" over "Files (*.bin)|*.bin|..." falls back
// to the first filter as well.
int fileDialogFilterIndex(const String& wildcard, const String& extension);
// The pattern field of filter index in wildcard (the text after 2 × index + 1 "|", up to the
// next "|" or the end); empty when there is none.
String fileDialogFilterPattern(const String& wildcard, int index);

// True when the user accepted; the options then hold the choice. Not accepted: unchanged.
bool runFileDialog(FileDialogOptions& options, wxWindow* parent);

// The toolkit's folder dialog, keeping the application's other top-level windows disabled
// while it runs, as the file dialog does.
class FolderDialog : public wxDirDialog
{
public:
    FolderDialog(wxWindow* parent, const String& title, const String& folder);
    int ShowModal() override;

    // The folder it opens in (the GTK dialog answers its path only once a folder is chosen).
    const String& startFolder() const noexcept { return m_startFolder; }

private:
    String m_startFolder;
};

// The chosen folder, or the empty text when the user cancelled.
using FolderDialogRunner = std::function<String(FolderDialog& dialog)>;
// Null puts back the real dialog. Returns the runner installed before. GUI thread.
FolderDialogRunner setFolderDialogRunner(FolderDialogRunner runner);

// Asks for an existing folder, starting at folder; true with folder set to the choice when the
// user accepted, false with folder unchanged otherwise.
bool runFolderDialog(String& folder, const String& title, wxWindow* parent);

} // namespace kelm::gui::wx
