// The file browser's own context menus over items and folder backgrounds, the verbs behind
// them and the clipboard's file data. The menus are ordinary toolkit pop-up menus whose items
// run their commands directly.
#pragma once

#include "filebrowser_idlist.h"
#include "filebrowser_shellnode.h"

#include "base/kelm_string.h"

#include <wx/gdicmn.h>

#include <functional>
#include <vector>

class wxWindow;

namespace kelm {

namespace gui::wx {
class MenuPopup;
}

// Paste effect bits.
namespace PasteEffect {
constexpr unsigned Copy = 1;
constexpr unsigned Move = 2;
constexpr unsigned Link = 4;
} // namespace PasteEffect

// Command ids of the folder menu.
namespace FolderMenuCommand {
constexpr int Paste = 30003;
constexpr int PasteShortcut = 30004;
} // namespace FolderMenuCommand

using RenameHook = std::function<void(int index)>;

// Shows a built menu at a screen point and returns once the chosen item's handler has run.
// The default pops it up on the owner window; tests put in one that picks an item.
using ContextMenuPresenter = std::function<void(wxWindow* owner, gui::wx::MenuPopup& menu, const wxPoint& point)>;
// Returns the presenter in place before; an empty one puts back the default.
ContextMenuPresenter setContextMenuPresenter(ContextMenuPresenter presenter);

// The menu of the items (lists relative to folder, an absolute list). True when a command ran;
// "Rename" only calls renameHook with index and gives false.
bool showItemContextMenu(wxWindow* owner, const IdList& folder, const std::vector<IdList>& items,
                         const wxPoint& point, const RenameHook& renameHook, int index);
// The menu of a folder's empty area: paste, paste as symbolic links, a new folder.
bool showFolderContextMenu(wxWindow* owner, const ShellNode& folder, const wxPoint& point);
// "open", "cut", "copy", "delete", "paste" or "pastelink" on the node; false for any other
// verb or when it fails.
bool invokeShellVerb(wxWindow* owner, const ShellNode& node, const char* verb, const wxPoint& point);
// What pasting the clipboard into node can do; 0 unless node is a writable folder of the file
// system and the clipboard holds files.
unsigned getPasteEffects(const ShellNode& node);

// The clipboard's files, marked cut or copied for the desktop's file managers.
bool putFilesOnClipboard(const std::vector<String>& paths, bool cut);
// The clipboard's files; cut tells whether they were cut. Empty when it holds none.
std::vector<String> filesOnClipboard(bool* cut = nullptr);

} // namespace kelm
