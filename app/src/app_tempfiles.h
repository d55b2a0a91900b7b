// The designer's temporary folder at start-up: its clean-up, its check and the storage
// engine's share of it.
#pragma once

#include "base/kelm_string.h"

namespace app {

class InstanceLock;

// Logs "APP_DeleteTempFiles"; then, only while no other instance runs (the instance lock
// taken exclusively without waiting), moves the temporary folder to the trash, or deletes it
// where the trash refuses it. Another instance, or no instance lock at all, keeps the folder
// (logged): its files may be in use. An empty folder path removes nothing. Never throws.
void deleteTempFiles(InstanceLock& lock);

// Part of the temporary-folder dialog the start-up check shows: the log line
// "OnTempDirError: <folder> : <problems>". Answers whether to check again: never, here.
bool showTemporaryFolderProblem(const kelm::String& folder, const kelm::String& problems);

// checkTemporaryFolder, shown while it reports a problem and the user asks to check again.
void runTemporaryFolderCheck();

// Gives the storage engine the designer's temporary folder as its global temporary folder.
void setStorageTempFolder();

} // namespace app
