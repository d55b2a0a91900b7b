// The shared services of the designer's user settings that the main window and its dialogs
// call: loading and saving the store, the recent-file list, the remembered setup folder and
// the theme choice.
#pragma once

#include "base/kelm_string.h"

// The recent-files list, then UserSettings::instance(), each read from its file when that
// exists, or written (the list only while it has changes). Both files are handled even when
// the first fails; the first failure, an archive's exception, then reaches the caller. A
// broken list must not leave the settings unread, or the next save would write the defaults
// over them.
void loadUserSettings();
void saveUserSettings();

// RecentFileList::instance() read from its file when that exists (else emptied); a file that
// cannot be read throws the archive's exception and keeps the list.
void loadRecentFiles();
// Entry index of the list; empty outside it.
kelm::String recentFile(int index);

// The last folder of the file dialog named "last_setup"; lastSetupFolder() falls back to the
// documents sub-folder "Setups" (created) while none is stored or it no longer exists.
void setLastSetupFolder(const kelm::String& folder);
kelm::String lastSetupFolder();

// Stores the theme choice "theme/dark" in "theme.xml" at once; it takes effect at the next
// start. A file that cannot be written is logged.
void setDarkTheme(bool dark);
