// Icons and type names of the file browser's items and of file types, by freedesktop icon
// names from the desktop's icon theme and GIO's content types. Without an icon theme the
// icons are empty, never an error. GUI thread.
#pragma once

#include "filebrowser_idlist.h"

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/bitmap.h>

#include <string>
#include <vector>

namespace kelm {

namespace FileIconFlag {
constexpr unsigned Large = 0;
constexpr unsigned Small = 1;   // 16 pixels, else 32
constexpr unsigned Open = 2;    // a folder's open form
} // namespace FileIconFlag

// The icon names tried for the item an absolute list names, best first; empty when the list
// names nothing.
std::vector<std::string> fileIconNames(const IdList& absolute, unsigned flags);
// The first of those the icon theme has; the null bitmap when none.
wxBitmap fileIcon(const IdList& absolute, unsigned flags);
// "Folder" (translated) for folders and places, else the description of the file's content
// type guessed from its name; empty when the list names nothing.
String fileTypeName(const IdList& absolute);
// The icon of files named "*.ext" (ext without its dot), 16 or 32 pixels; null when none.
wxBitmap fileTypeBitmap(const String& ext, bool small);
// The small bitmap at scale 100 and the large one at large width × 100 / small width; only the
// large at 100 without a small one; the empty icon without either.
gui::wx::Icon fileTypeIcon(const String& ext);
// The same over bitmaps already made, for callers with their own.
gui::wx::Icon fileTypeIconFrom(const wxBitmap& small, const wxBitmap& large);

} // namespace kelm
