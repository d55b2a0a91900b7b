// What the main frame's own commands decide without a window: the title text, where the help
// page and the storage-file editor are looked for, and the full-screen notice.
#pragma once

#include "base/kelm_string.h"

namespace mainframe {

// The help start page and the storage-file editor, below the program folder.
inline constexpr const wchar_t* HelpFileName = L"help/index.html";
inline constexpr const wchar_t* TqhToolName = L"KELM/TQH/tqh";
// The file name a setup shows before it was first saved.
inline constexpr const wchar_t* UntitledName = L"Untitled";

// "*name [Modified] - application" for a modified setup, "name - application" for an
// unmodified one, "application" alone without a setup; an empty file name is "Untitled".
kelm::String windowTitle(bool hasSetup, const kelm::String& fileName, bool modified,
                         const kelm::String& applicationName);

// The help start page of the program folder; empty when it is not a regular file there. A
// path that cannot be looked at counts as missing: never throws.
kelm::String helpFileIn(const kelm::String& programFolder);
// What the user is told when it is not there: which file, and where it was looked for.
kelm::String helpFileMissingText(const kelm::String& programFolder);

// The storage-file editor of the program folder; empty when it is not a regular file there.
// No other folder is searched: a tool is only ever taken from where the program itself was
// installed. Never throws.
kelm::String tqhToolIn(const kelm::String& programFolder);

// The HTML text of the notification shown while the frame is full screen; accelerator is the
// text of the key that leaves full screen.
kelm::String fullScreenNotice(const kelm::String& accelerator);

} // namespace mainframe
