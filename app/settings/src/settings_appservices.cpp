#include "settings_appservices.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"

#include <exception>
#include <functional>

namespace {

constexpr const wchar_t* LastSetupDialog = L"last_setup";
constexpr const wchar_t* LastSetupDefaultFolder = L"Setups";

void logError(const char* step, const kelm::String& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, step, ": ", text);
}

// Runs one step; what it throws is logged under the step's name and goes no further.
void logFailure(const char* step, const std::function<void()>& run)
{
    try {
        run();
    } catch (const kelm::Exception& error) {
        logError(step, error.message());
    } catch (const std::exception& error) {
        logError(step, kelm::String::fromUtf8(error.what()));
    } catch (...) {
        logError(step, kelm::String(L"Unspecified Exception"));
    }
}

// Runs both steps; the first failure reaches the caller after the second step has run. A
// broken recent-files list must not leave the settings unread, or the next save would write
// the defaults over the user's settings.
void runBothThenRethrow(const std::function<void()>& first, const std::function<void()>& second)
{
    std::exception_ptr failure;
    try {
        first();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        second();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void loadUserSettings()
{
    // The main window's settings load reports a broken file to the user.
    runBothThenRethrow(loadRecentFiles, [] { UserSettings::instance().load(); });
}

void saveUserSettings()
{
    runBothThenRethrow([] { RecentFileList::instance().save(RecentFileList::recentFilesPath()); },
                       [] { UserSettings::instance().save(); });
}

void loadRecentFiles()
{
    RecentFileList::instance().load(RecentFileList::recentFilesPath());
}

kelm::String recentFile(int index)
{
    if (index < 0)
        return {};
    return RecentFileList::instance().entry(static_cast<std::size_t>(index));
}

void setLastSetupFolder(const kelm::String& folder)
{
    UserSettings::instance().setLastFolder(LastSetupDialog, folder);
}

kelm::String lastSetupFolder()
{
    return UserSettings::instance().readLastFolderSetting(LastSetupDialog, LastSetupDefaultFolder);
}

void setDarkTheme(bool dark)
{
    logFailure("setDarkTheme", [dark] { storeDarkThemeSetting(dark); });
}
