// One row of the file list: what the listing thread reads (names and the identifier list)
// and what the GUI thread fills on first use (icon, sort key, type name, file information).
#pragma once

#include "filebrowser_idlist.h"

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "system/kelm_fileinfo.h"

namespace kelm {

struct FileListItem
{
    String name;        // the in-folder name
    IdList idList;      // absolute
    gui::wx::Icon icon;
    String sortKey;
    String path;        // the parsing name as listed
    String typeName;
    FileInfo info;      // read again while its size is 0
};

} // namespace kelm
