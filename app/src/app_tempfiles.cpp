#include "app_tempfiles.h"

#include "app_instancelock.h"

#include "document/setup_tempfolder.h"

#include "base/kelm_logging.h"
#include "system/kelm_fileops.h"

#include <obsidia5/obsidia5.h>

#include <string>

namespace app {

namespace {

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

} // namespace

void deleteTempFiles(InstanceLock& lock)
{
    using kelm::logging::Level;
    try {
        logLine(Level::Info, "APP_DeleteTempFiles");
        const kelm::String folder = tempFolderPath();
        if (folder.empty())
            return;
        if (!lock.aloneForAMoment()) {
            logLine(Level::Info, "APP_DeleteTempFiles: another instance may use ", folder, ": kept");
            return;
        }
        // A file system without a trash (usual for /tmp) refuses the move; Windows deletes
        // outright where there is no recycle bin.
        if (!kelm::DeletePath(folder, true) && !kelm::DeletePath(folder, false))
            logLine(Level::Warning, "APP_DeleteTempFiles: could not remove ", folder);
    } catch (...) {
        // The clean-up never stops start-up.
    }
}

bool showTemporaryFolderProblem(const kelm::String& folder, const kelm::String& problems)
{
    logLine(kelm::logging::Level::Info, "OnTempDirError: ", folder, " : ", problems);
    return false;
}

void runTemporaryFolderCheck()
{
    for (;;) {
        const kelm::String problems = checkTemporaryFolder();
        if (problems.empty())
            return;
        if (!showTemporaryFolderProblem(tempBaseFolder(), problems))
            return;
    }
}

void setStorageTempFolder()
{
    const std::wstring folder = tempFolderPath().ToStdWstring();
    OB5_setGlobalTempDir(folder.c_str());
}

} // namespace app
