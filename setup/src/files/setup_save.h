// The file operations of a save that tests must be able to steer: where the copy goes, the
// move of the verified copy over the target, the drive type that places a backup, and a
// look at the copy between its write and its read-back. Process-wide; set them on the GUI
// thread.
#pragma once

#include "base/kelm_string.h"

#include <functional>

struct SaveFileOps
{
    // The temporary copy for a target: a new "setup-<uuid>.tmp" name in the temporary
    // folder followed by the target's file name, whose stem is shortened where the two would
    // be longer than a file name may be.
    std::function<kelm::String(const kelm::String& target)> copyPath;
    // Moves the copy over the target, resetting its access rights; false on failure.
    std::function<bool(const kelm::String& from, const kelm::String& to)> moveFile;
    // The drive type of the folder holding the path (kelm::DriveType codes).
    std::function<int(const kelm::String& path)> driveType;
    // Runs on the written copy before it is read back; nothing by default.
    std::function<void(const kelm::String& copy)> beforeReadBack;

    static SaveFileOps system();
};

SaveFileOps& saveFileOps();

// Makes SetupModel::saveBackup the backup writer of the fatal path.
void installSetupBackupWriter();
