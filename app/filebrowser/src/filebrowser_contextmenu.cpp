/*
 * Builds the pop-up menus for items and folder backgrounds and carries out their commands on files
 * and the clipboard. Id lists become Target values that hold a path both as text and as bytes, and
 * commands on them pass through usable() first. A command reports failure as false, with errno as
 * the reason where there is one, and runCommand turns that into a message. Cut and copy put two
 * clipboard formats side by side, and paste reads both back to learn the files and whether to move
 * them. Both menus are shown through one replaceable presenter, the only state kept here between
 * calls.
 */
#include "filebrowser_contextmenu.h"

#include "filebrowser_shellnamespace.h"

#include "base/kelm_stringarg.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileops.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"
#include "system/kelm_shell.h"
#include "system/kelm_winapiexception.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/window.h>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

namespace kelm {

namespace {

// GNOME file managers read this target to tell a cut from a copy: "cut" or "copy", then one
// file URI a line.
const char* const CopiedFilesFormat = "x-special/gnome-copied-files";

// Built on first use and returned by reference, so setContextMenuPresenter can replace the stored
// one. An empty function stands for the default pop-up.
ContextMenuPresenter& presenter()
{
    static ContextMenuPresenter current;
    return current;
}

void present(wxWindow* owner, gui::wx::MenuPopup& menu, const wxPoint& point)
{
    // This is a reference to the stored presenter, not a copy, so a presenter must not be replaced
    // from within its own call.
    if (const ContextMenuPresenter& chosen = presenter()) {
        chosen(owner, menu, point);
        return;
    }
    // PopupMenu wants client coordinates while point is on the screen. Without an owner nothing is
    // shown and no handler runs.
    if (owner != nullptr)
        owner->PopupMenu(&menu, owner->ScreenToClient(point));
}

// One item a command acts on: its path as text and as the bytes that name it.
struct Target
{
    // The text form is what the toolkit and the file operations take. It can differ from bytes
    // when a name has no exact text, which usable() checks before the text is relied on.
    String path;
    std::string bytes;
    bool entry = false;   // a file or folder, not a place or mount
};

// Null when the list names nothing or names an item without a path, so a Target in hand has
// non-empty bytes.
std::optional<Target> targetOf(const IdList& absolute)
{
    const std::optional<ShellItem> item = resolveIdList(absolute);
    if (!item || item->path.empty())
        return std::nullopt;
    return Target{decodeNameBytes(item->path), item->path, item->kind == ShellItemKind::Entry};
}

// The toolkit's path layer reads "\\" as a separator and knows no text for a name that is not
// UTF-8: such a path would reach another file, so commands refuse it.
bool readsAsItself(const String& path)
{
    return !path.empty() && path.Find(L'\\') == wxNOT_FOUND;
}

// Every target still there and named exactly by its text; errno tells why not.
bool usable(const std::vector<Target>& targets)
{
    for (const Target& target : targets) {
        // The text is turned back into bytes and must give the very bytes it came from, or a
        // command working on the text would reach another file. No system call has failed here, so
        // errno is set by hand to give the message a reason.
        if (!readsAsItself(target.path) || systemPath(target.path) != target.bytes) {
            errno = EINVAL;
            return false;
        }
        struct stat info {};
        // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
        // there and can be copied or trashed.
        if (::lstat(target.bytes.c_str(), &info) != 0)
            return false;
    }
    // An empty list is refused too, but without setting errno.
    return !targets.empty();
}

std::vector<String> pathsOf(const std::vector<Target>& targets)
{
    std::vector<String> paths;
    for (const Target& target : targets)
        paths.push_back(target.path);
    return paths;
}

// Gives an empty string when GLib refuses the path, as it does for a relative one. Bytes with no
// place in a URI are escaped, a space becoming %20, so names that are not UTF-8 pass through
// whole.
std::string fileUri(const std::string& bytes)
{
    gchar* uri = g_filename_to_uri(bytes.c_str(), nullptr, nullptr);
    if (uri == nullptr)
        return {};
    std::string text = uri;
    g_free(uri);
    return text;
}

// "/a/b.txt" gives "b.txt". A path ending in a slash reads as a folder and gives an empty name.
String lastComponent(const String& path)
{
    return wxFileName(path).GetFullName();
}

// The path itself while nothing (not even a dangling link) has it, else its first free
// numbered form.
String freeName(const String& path)
{
    struct stat info {};
    // Only ENOENT proves the name free. On success, or any other error such as a folder that may
    // not be searched, the choice goes to UniqueFileName.
    return ::lstat(systemPath(path).c_str(), &info) != 0 && errno == ENOENT ? path : UniqueFileName(path);
}

bool isWritableFolder(const String& path)
{
    if (!readsAsItself(path))
        return false;
    struct stat info {};
    const std::string bytes = systemPath(path);
    // stat follows links, so a symbolic link to a folder is accepted as a folder, unlike the lstat
    // checks on the items themselves.
    return ::stat(bytes.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(bytes.c_str(), W_OK) == 0;
}

// The system's text of the failure in a box captioned "Message"; under automation the text
// becomes the last error instead.
void showFailure(wxWindow* owner, int code)
{
    // Code 0 means no call left a reason, so a general sentence stands in for the system's text.
    const String text = code != 0 ? SystemErrorText(code) : String(translate(L"The command failed."));
    namespace msgbox = gui::wx::msgbox;
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(text);
        return;
    }
    msgbox::AppCustomMessageBox(text, gui::wx::Icon(), msgbox::buttonsForFlags(wxOK), owner, L"Message");
}

// Runs one command; errno after a failure names the reason shown.
bool runCommand(wxWindow* owner, const std::function<bool()>& command)
{
    // Successful calls do not reset errno, so a value left from earlier work would otherwise be
    // shown as this command's reason.
    errno = 0;
    if (command())
        return true;
    showFailure(owner, errno);
    return false;
}

// Each item as the file URI of its bytes, which no path rule can misread.
bool openAll(const std::vector<Target>& targets)
{
    // All targets are checked before the first is opened, so one missing file means that none
    // opens.
    if (!usable(targets))
        return false;
    bool all = true;
    for (const Target& target : targets) {
        const std::string uri = fileUri(target.bytes);
        // The call stands before "all" in the chain, so later targets are still opened after one
        // has failed. A single failure is enough to make the result false.
        all = !uri.empty() && OpenWithShell(String::fromUtf8(uri)) && all;
    }
    return all;
}

// A cut touches no file: it only marks the clipboard, and the move happens in pasteInto. Passing
// text paths on is sound because usable() has matched them to their bytes.
bool clipAll(const std::vector<Target>& targets, bool cut)
{
    return usable(targets) && putFilesOnClipboard(pathsOf(targets), cut);
}

bool trashAll(const std::vector<Target>& targets)
{
    if (!usable(targets))
        return false;
    // Stops at the first failure. Targets handled before it are not put back.
    for (const Target& target : targets)
        if (!DeletePath(target.path, true))
            return false;
    return true;
}

bool pasteInto(const String& folder, bool asLinks)
{
    bool cut = false;
    const std::vector<String> files = filesOnClipboard(&cut);
    if (files.empty() || !isWritableFolder(folder))
        return false;
    // Parallel lists: targets[i] is the full new path of sources[i]. The loop only collects, so a
    // bad name or a missing file ends the paste before anything on disk has changed.
    StringList sources;
    StringList targets;
    for (const String& file : files) {
        if (!readsAsItself(file)) {
            errno = EINVAL;
            return false;
        }
        struct stat info {};
        if (::lstat(systemPath(file).c_str(), &info) != 0)
            return false;
        // DirName reads the whole folder path as a folder, so "/a/x.txt" and "/a" both give "/a"
        // here. A copy into its own folder is not skipped and gets a free name instead.
        if (cut && !asLinks && wxFileName(file).GetPath() == wxFileName::DirName(folder).GetPath())
            continue;   // moving a file onto its own folder leaves it there
        sources.push_back(file);
        targets.push_back(freeName(JoinPath(folder, lastComponent(file))));
    }
    if (asLinks) {
        // Each link holds the source's path as its text. Links made before a failure stay, and the
        // clipboard is left alone even after a cut, since the files have not moved.
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (::symlink(systemPath(sources[i]).c_str(), systemPath(targets[i]).c_str()) != 0)
                return false;
        return true;
    }
    if (!ShellFileOperation(cut ? ShellOperation::Move : ShellOperation::Copy, sources, targets))
        return false;
    // If the clipboard cannot be opened the paste still counts as done, because the move has
    // already happened.
    if (cut && !sources.empty() && wxTheClipboard->Open()) {
        // The cut files are gone from where the clipboard names them.
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    return true;
}

bool makeNewFolder(const String& folder)
{
    if (!isWritableFolder(folder))
        return false;
    const String target = freeName(JoinPath(folder, L"New Folder"));
    // mkdir fails when something takes the name after freeName looked, so nothing existing is
    // reused. The process's umask narrows the 0777.
    return ::mkdir(systemPath(target).c_str(), 0777) == 0;
}

} // namespace

ContextMenuPresenter setContextMenuPresenter(ContextMenuPresenter next)
{
    // A moved-from function has an unspecified value, so the slot is assigned again at once. The
    // caller can put the returned one back later.
    ContextMenuPresenter previous = std::move(presenter());
    presenter() = std::move(next);
    return previous;
}

bool putFilesOnClipboard(const std::vector<String>& paths, bool cut)
{
    // Names are checked before the clipboard is opened, so a refusal leaves its present contents
    // alone.
    for (const String& path : paths) {
        if (!readsAsItself(path)) {
            errno = EINVAL;
            return false;
        }
    }
    if (paths.empty() || !wxTheClipboard->Open())
        return false;
    auto files = std::make_unique<wxFileDataObject>();
    // Two cut files give three lines: "cut", the first URI, the second URI, with no line break at
    // the end. A path without a URI is missing here but stays in the file list.
    std::string marked = cut ? "cut" : "copy";
    for (const String& path : paths) {
        files->AddFile(path);
        const std::string uri = fileUri(systemPath(path));
        if (!uri.empty())
            marked += '\n' + uri;
    }
    auto mark = std::make_unique<wxCustomDataObject>(wxDataFormat(CopiedFilesFormat));
    mark->SetData(marked.size(), marked.data());
    // The composite owns its parts and the clipboard owns the composite, hence the release calls.
    // The file list is marked as the preferred format.
    auto both = std::make_unique<wxDataObjectComposite>();
    both->Add(mark.release());
    both->Add(files.release(), true);
    // The result is kept until after Close, so the clipboard is closed on failure as well and
    // others can open it.
    const bool done = wxTheClipboard->SetData(both.release());
    wxTheClipboard->Close();
    return done;
}

std::vector<String> filesOnClipboard(bool* cut)
{
    // Set before anything can fail, so the caller has a defined answer on every return.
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
    // The mark only refines a file list already found; without files it is ignored and cut stays
    // false.
    if (!result.empty() && cut != nullptr && wxTheClipboard->IsSupported(markFormat)) {
        wxCustomDataObject mark(markFormat);
        if (wxTheClipboard->GetData(mark)) {
            // The data carries its own length and need not end in a null. For "cut" and a line
            // break, find gives 3 and the first three characters are compared; without a line
            // break the whole text must be "cut".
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
    // Copied files give 1 + 4 = 5, cut files 1 + 2 + 4 = 7.
    return PasteEffect::Copy | PasteEffect::Link | (cut ? PasteEffect::Move : 0u);
}

// Shows no failure message of its own; the folder menu wraps it in runCommand for that. Verbs are
// matched exactly, including case.
bool invokeShellVerb(wxWindow* /*owner*/, const ShellNode& node, const char* verb, const wxPoint& /*point*/)
{
    if (verb == nullptr || !node.isValid())
        return false;
    const std::string name = verb;
    const std::optional<Target> target = targetOf(node.getAbsoluteIdList());
    if (!target)
        return false;
    if (name == "open")
        return openAll({*target});
    // Places and mounts are not moved or trashed: only their contents are.
    if ((name == "cut" || name == "delete") && !target->entry)
        return false;
    if (name == "cut" || name == "copy")
        return clipAll({*target}, name == "cut");
    if (name == "delete")
        return trashAll({*target});
    // Here the node is the destination, not the thing acted on. pasteInto then checks that it is a
    // writable folder.
    if (name == "paste" || name == "pastelink")
        return usable({*target}) && pasteInto(target->path, name == "pastelink");
    return false;
}

bool showItemContextMenu(wxWindow* owner, const IdList& folder, const std::vector<IdList>& items,
                         const wxPoint& point, const RenameHook& renameHook, int index)
{
    if (!folder || items.empty())
        return false;
    std::vector<Target> targets;
    // Items that no longer resolve are left out, and the menu acts on the rest.
    for (const IdList& item : items)
        if (std::optional<Target> target = targetOf(getFolderItemIdList(folder, item)))
            targets.push_back(std::move(*target));
    if (targets.empty())
        return false;
    // One place or mount among the items takes Cut and Move to Trash away for the whole selection.
    const bool entries = std::all_of(targets.begin(), targets.end(), [](const Target& t) { return t.entry; });

    bool ran = false;
    // Wraps a command into a menu handler. The handler writes to a local of this function, so it
    // must run before present returns. ran becomes true even when the command failed: it tells
    // that one was run, not that it worked.
    const auto command = [owner, &ran](std::function<bool()> run) {
        return [owner, &ran, run = std::move(run)]() {
            runCommand(owner, run);
            ran = true;
        };
    };
    gui::wx::MenuPopup menu;
    menu.append(L"Open", command([targets] { return openAll(targets); }));
    menu.appendSeparator();
    // Places and mounts are not moved or trashed: only their contents are.
    if (entries)
        menu.append(L"Cut", command([targets] { return clipAll(targets, true); }));
    menu.append(L"Copy", command([targets] { return clipAll(targets, false); }));
    menu.appendSeparator();
    // Counts the items passed in, not those that resolved, because index refers to the caller's
    // row. Rename does not go through command, so ran stays false.
    if (items.size() == 1 && renameHook)
        menu.append(L"Rename", [&renameHook, index] { renameHook(index); });
    if (entries)
        menu.append(L"Move to Trash", command([targets] { return trashAll(targets); }));
    present(owner, menu, point);
    return ran;
}

bool showFolderContextMenu(wxWindow* owner, const ShellNode& folder, const wxPoint& point)
{
    // Taken once while the menu is built, to enable its items. The clipboard may change while the
    // menu is open, so pasteInto reads it and checks the folder again.
    const unsigned effects = getPasteEffects(folder);
    const String path = folder.getFileSystemPath();
    gui::wx::MenuPopup menu;
    const auto verb = [owner, &folder, point](const char* name) {
        // The folder is held by reference and the name as a pointer to a literal, so both are
        // still valid when the handler runs inside present.
        return [owner, &folder, point, name] {
            runCommand(owner, [&] { return invokeShellVerb(owner, folder, name, point); });
        };
    };
    // Paste items are greyed out rather than left out. With copied files effects is 5, and 5 & 3 =
    // 1 enables this one.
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
    // True whatever was chosen, even nothing, unlike showItemContextMenu.
    return true;
}

} // namespace kelm
