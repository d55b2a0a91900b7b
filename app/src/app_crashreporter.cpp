#include "app_crashreporter.h"

#include "app_constants.h"
#include "app_failure.h"

#include "base/kelm_logging.h"
#include "system/kelm_path.h"

#include "crashrpt_reporter.h"

#include <cstdint>

namespace app {

namespace {

constexpr const wchar_t* ReportFolderName = L"crashes";
// All handlers, binary upload, restart, queued reports, every new thread; silent reports in
// help-generation mode. The layer keeps the flags and acts on none of them.
constexpr std::uint32_t ReporterFlags = 0x855FFF;
constexpr std::uint32_t HelpGenerationReporterFlags = 0x857FFF;
// Screenshots of the process's windows, removable by the user.
constexpr std::uint32_t ScreenshotFlags = 18;

} // namespace

bool checkCrashReporterVersion()
{
    return true;
}

bool installCrashReporter(bool helpGeneration)
{
    crashrpt::InstallRecord record;
    record.applicationName = FolderName.toUtf8();
    record.applicationVersion = VersionText.toUtf8();
    record.crashCallback = &crashCallback;
    record.reportFolder = kelm::fsPath(kelm::JoinPath(kelm::StandardFolder(1, true), ReportFolderName));
    record.emailSubject = (AppDisplayName + L" (" + VersionText + L") Error Report").toUtf8();
    record.transportPriorities = {3, 2, 1};
    record.flags = helpGeneration ? HelpGenerationReporterFlags : ReporterFlags;
    if (crashrpt::install(record) != 0) {
        showFailure(kelm::String::fromUtf8(crashrpt::lastError()));
        return false;
    }
    crashrpt::addScreenshot(ScreenshotFlags);
    return true;
}

bool crashCallback(void* /*state*/)
{
    kelm::logging::Logger::tryFlushInstance();
    return true;
}

void uninstallCrashReporter()
{
    crashrpt::uninstall();
}

} // namespace app
