// The two confirmations asked before a file that exists is written: the task dialog that
// offers to replace it, keep both, skip it or cancel, and the overwrite check of automation
// calls, which follows the script's file options and asks the user only when they allow
// overwriting without the silent bit. Nothing here writes or removes a file.
#pragma once

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"

class wxWindow;

namespace kelm::gui::wx::msgbox {

// Bits of the automation file options that the overwrite check reads.
constexpr int allowFileOverwrite = 1;
constexpr int silentFileOverwrite = 2;

// One conflicting file.
struct FileConflict
{
    // copyPath: UniqueFileName(path); title: the application title; heading: the translated
    // "The destination file already exists"; content: the file name of path.
    explicit FileConflict(const String& path);

    String path;
    String copyPath;
    String title;
    String heading;
    String content;
    int allowSkip = 1;
    Icon dialogIcon;
    Icon keepBothIcon;
    Icon replaceIcon;
    Icon skipIcon;
};

// wxID_REPLACE (5039) write over the file, wxID_COPY (5032) write to copyPath instead,
// wxID_IGNORE (5117) skip this file (offered only with allowSkip), wxID_CANCEL (5101) stop.
// With applyToAll the dialog offers "Apply to all conflicts" and its state lands there.
int askFileConflict(const FileConflict& conflict, wxWindow* parent, bool* applyToAll = nullptr);

// Whether the caller may write to path. Outside automation calls (the thread's
// suppression counter is 0) and when nothing is at path (taken literally; a dangling link
// is something): yes. Under automation the
// options decide: allowFileOverwrite with silentFileOverwrite yes; allowFileOverwrite alone
// asks the user with a Yes/No box although boxes are suppressed, because the script asked
// for that question: the script waits until the user answers. Without allowFileOverwrite,
// or when the user says No, the refusal is left in lastErrorText (a No keeps an earlier
// error text of the same call).
bool checkFileOverwrite(const String& path, int fileOptions);

} // namespace kelm::gui::wx::msgbox
