// The two lock files of the designer in its private runtime folder: the instance lock that
// every running designer holds shared (Windows' named mutex "KelmScreenMillMutex", which is
// only created, never tested), and the help-generation lock that an automation harness
// holds while it drives the designer.
#pragma once

#include "ipc/mainframe_openfileserver.h"

#include "base/kelm_string.h"

#include "system/kelm_uniquefd.h"

namespace app {

// One private folder for the lock files and the open-file socket.
inline constexpr const wchar_t* RuntimeFolderName = mainframe::OpenFileFolderName;
inline constexpr const wchar_t* InstanceLockName = L"KelmScreenMillMutex";
inline constexpr const wchar_t* HelpGenerationName = L"KELM_HELPGEN_AUTOMATED";

// kelm::PrivateRuntimeFolder(RuntimeFolderName): empty when that folder is refused.
kelm::String designerRuntimeFolder();

class InstanceLock
{
public:
    // Takes the lock file InstanceLockName in folder with a shared lock. An empty folder, or
    // a file that cannot be opened or locked, takes nothing; problem() says why (the lock is
    // taken before the log of the run exists).
    explicit InstanceLock(const kelm::String& folder);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const noexcept { return m_fd.valid(); }
    const kelm::String& problem() const noexcept { return m_problem; }

    // True when no other process holds the lock: the exclusive lock was taken without
    // waiting, and the shared lock is held again afterwards. False without a lock.
    bool aloneForAMoment();

private:
    kelm::UniqueFd m_fd;
    kelm::String m_problem;
};

// Whether another process holds the lock file name in folder (any flock). A missing file,
// an empty folder or a file that cannot be opened: false. Never creates the file.
bool lockFileHeldElsewhere(const kelm::String& folder, const kelm::String& name);

// The help-generation mode of the start: on when another process holds HelpGenerationName
// in runtimeFolder; otherwise the environment variable of that name read by StringToBool
// (unset or unreadable: off).
bool helpGenerationAtStart(const kelm::String& runtimeFolder);

} // namespace app
