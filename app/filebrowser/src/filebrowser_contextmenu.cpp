#include "filebrowser_contextmenu.h"

#include "filebrowser_shellnamespace.h"

#include "base/kelm_stringarg.h"
#include "gui/kelm_gui_wx_menu.h"
#include "system/kelm_fileops.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"
#include "system/kelm_shell.h"
#include "system/kelm_winapiexception.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace kelm {

namespace {

// GNOME file managers read this target to tell a cut from a copy: "cut" or "copy", then one
// file URI a line.
const char* const CopiedFilesFormat = "x-special/gnome-copied-files";

ContextMenuPresenter& presenter()
{
    static ContextMenuPresenter current;
    return current;
}

void present(wxWindow* owner, gui::wx::MenuPopup& menu, const wxPoint& point)
{
    if (const ContextMenuPresenter& chosen = presenter()) {
        chosen(owner, menu, point);
        return;
    }
    if (owner != nullptr)
        owner->PopupMenu(&menu, owner->ScreenToClient(point));
}

String pathText(const std::string& bytes)
{
    return String(wxString(bytes.c_str(), wxConvFile));
}

std::string pathBytes(const String& path)
{
    const wxCharBuffer buffer = path.fn_str();
    return buffer.data() != nullptr ? std::string(buffer.data()) : std::string();
}

// The file-system path of the item an absolute list names; empty for virtual items.
String itemPath(const IdList& absolute)
{
    const std::optional<ShellItem> item = resolveIdList(absolute);
    return item ? pathText(item->path) : String();
}

String lastComponent(const String& path)
{
    return wxFileName(path).GetFullName();
}

// The path itself while nothing (not even a dangling link) has it, else its first free
// numbered form.
String freeName(const String& path)
{
    struct stat info {};
    return ::lstat(pathBytes(path).c_str(), &info) != 0 && errno == ENOENT ? path : UniqueFileName(path);
}

bool isWritableFolder(const String& path)
{
    struct stat info {};
    const std::string bytes = pathBytes(path);
    return !bytes.empty() && ::stat(bytes.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
           && ::access(bytes.c_str(), W_OK) == 0;
}

void showFailure(wxWindow* owner, int code)
{
    const String text = code != 0 ? SystemErrorText(code) : String(translate(L"The command failed."));
    wxMessageBox(text, L"Message", wxOK | wxCENTRE, owner);
}

// Runs one command; errno after a failure names the reason shown.
bool runCommand(wxWindow* owner, const std::function<bool()>& command)
{
    errno = 0;
    if (command())
        return true;
    showFailure(owner, errno);
    return false;
}

bool openAll(const std::vector<String>& paths)
{
    bool all = !paths.empty();
    for (const String& path : paths)
        all = OpenWithShell(path) && all;
    return all;
}

bool trashAll(const std::vector<String>& paths)
{
    for (const String& path : paths)
        if (!DeletePath(path, true))
            return false;
    return !paths.empty();
}

bool pasteInto(const String& folder, bool asLinks)
{
    bool cut = false;
    const std::vector<String> files = filesOnClipboard(&cut);
    if (files.empty() || !isWritableFolder(folder))
        return false;
    StringList sources;
    StringList targets;
    for (const String& file : files) {
        if (cut && !asLinks && wxFileName(file).GetPath() == wxFileName::DirName(folder).GetPath())
            continue;   // moving a file onto its own folder leaves it there
        sources.push_back(file);
        targets.push_back(freeName(JoinPath(folder, lastComponent(file))));
    }
    if (asLinks) {
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (::symlink(pathBytes(sources[i]).c_str(), pathBytes(targets[i]).c_str()) != 0)
                return false;
        return true;
    }
    if (!ShellFileOperation(cut ? ShellOperation::Move : ShellOperation::Copy, sources, targets))
        return false;
    if (cut && wxTheClipboard->Open()) {
        // The cut files are gone from where the clipboard names them.
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    return true;
}

bool makeNewFolder(const String& folder)
{
    const String target = freeName(JoinPath(folder, L"New Folder"));
    return ::mkdir(pathBytes(target).c_str(), 0777) == 0;
}

} // namespace

ContextMenuPresenter setContextMenuPresenter(ContextMenuPresenter next)
{
    ContextMenuPresenter previous = std::move(presenter());
    presenter() = std::move(next);
    return previous;
}

bool putFilesOnClipboard(const std::vector<String>& paths, bool cut)
{
    if (paths.empty() || !wxTheClipboard->Open())
        return false;
    auto files = std::make_unique<wxFileDataObject>();
    std::string marked = cut ? "cut" : "copy";
    for (const String& path : paths) {
        files->AddFile(path);
        gchar* uri = g_filename_to_uri(pathBytes(path).c_str(), nullptr, nullptr);
        if (uri != nullptr) {
            marked += '\n';
            marked += uri;
            g_free(uri);
        }
    }
    auto mark = std::make_unique<wxCustomDataObject>(wxDataFormat(CopiedFilesFormat));
    mark->SetData(marked.size(), marked.data());
    auto both = std::make_unique<wxDataObjectComposite>();
    both->Add(mark.release());
    both->Add(files.release(), true);
    const bool done = wxTheClipboard->SetData(both.release());
    wxTheClipboard->Close();
    return done;
}

std::vector<String> filesOnClipboard(bool* cut)
{
    if (cut != nullptr)
        *cut = false;
    std::vector<String> result;
    if (!wxTheClipboard->Open())
        return result;
    if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
        wxFileDataObject files;
        if (wxTheClipboard->GetData(files))
            for (const wxString& name : files.GetFilenames())
                result.emplace_back(name);
    }
    const wxDataFormat markFormat(CopiedFilesFormat);
    if (!result.empty() && cut != nullptr && wxTheClipboard->IsSupported(markFormat)) {
        wxCustomDataObject mark(markFormat);
        if (wxTheClipboard->GetData(mark)) {
            const std::string text(static_cast<const char*>(mark.GetData()), mark.GetSize());
            *cut = text.compare(0, text.find('\n'), "cut") == 0;
        }
    }
    wxTheClipboard->Close();
    return result;
}

unsigned getPasteEffects(const ShellNode& node)
{
    if (!isWritableFolder(node.getFileSystemPath()))
        return 0;
    bool cut = false;
    if (filesOnClipboard(&cut).empty())
        return 0;
    return PasteEffect::Copy | PasteEffect::Link | (cut ? PasteEffect::Move : 0u);
}

bool invokeShellVerb(wxWindow* /*owner*/, const ShellNode& node, const char* verb, const wxPoint& /*point*/)
{
    if (verb == nullptr || !node.isValid())
        return false;
    const std::string name = verb;
    const String path = node.getFileSystemPath();
    if (path.empty())
        return false;
    if (name == "open")
        return OpenWithShell(path);
    if (name == "cut" || name == "copy")
        return putFilesOnClipboard({path}, name == "cut");
    if (name == "delete")
        return DeletePath(path, true);
    if (name == "paste" || name == "pastelink")
        return pasteInto(path, name == "pastelink");
    return false;
}

bool showItemContextMenu(wxWindow* owner, const IdList& folder, const std::vector<IdList>& items,
                         const wxPoint& point, const RenameHook& renameHook, int index)
{
    if (!folder || items.empty())
        return false;
    std::vector<String> paths;
    for (const IdList& item : items) {
        const String path = itemPath(getFolderItemIdList(folder, item));
        if (!path.empty())
            paths.push_back(path);
    }
    if (paths.empty())
        return false;

    bool ran = false;
    const auto command = [owner, &ran](std::function<bool()> run) {
        return [owner, &ran, run = std::move(run)]() {
            runCommand(owner, run);
            ran = true;
        };
    };
    gui::wx::MenuPopup menu;
    menu.append(L"Open", command([paths] { return openAll(paths); }));
    menu.appendSeparator();
    menu.append(L"Cut", command([paths] { return putFilesOnClipboard(paths, true); }));
    menu.append(L"Copy", command([paths] { return putFilesOnClipboard(paths, false); }));
    menu.appendSeparator();
    if (items.size() == 1 && renameHook)
        menu.append(L"Rename", [&renameHook, index] { renameHook(index); });
    menu.append(L"Move to Trash", command([paths] { return trashAll(paths); }));
    present(owner, menu, point);
    return ran;
}

bool showFolderContextMenu(wxWindow* owner, const ShellNode& folder, const wxPoint& point)
{
    const unsigned effects = getPasteEffects(folder);
    const String path = folder.getFileSystemPath();
    gui::wx::MenuPopup menu;
    const auto verb = [owner, &folder, point](const char* name) {
        return [owner, &folder, point, name] {
            runCommand(owner, [&] { return invokeShellVerb(owner, folder, name, point); });
        };
    };
    menu.append(FolderMenuCommand::Paste, L"Paste", {}, verb("paste"))
        ->Enable((effects & (PasteEffect::Copy | PasteEffect::Move)) != 0);
    menu.append(FolderMenuCommand::PasteShortcut, L"Paste Shortcut", {}, verb("pastelink"))
        ->Enable((effects & PasteEffect::Link) != 0);
    if (isWritableFolder(path)) {
        menu.appendSeparator();
        gui::wx::MenuPopup* newMenu = menu.appendSubMenu(L"New", {});
        newMenu->append(L"Folder", [owner, path] { runCommand(owner, [&] { return makeNewFolder(path); }); });
    }
    present(owner, menu, point);
    return true;
}

} // namespace kelm
