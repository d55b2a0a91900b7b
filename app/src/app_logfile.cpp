#include "app_logfile.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "system/kelm_path.h"
#include "system/kelm_scanfolder.h"

#include "crashrpt_reporter.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using kelm::String;
using kelm::logging::Level;

namespace app {

namespace {

constexpr const wchar_t* LogFilePattern = L"*.log";
constexpr std::int64_t MaxLogAgeDays = 14;
constexpr std::uintmax_t MaxLogFileSize = 4194304;
constexpr std::int32_t FlushLevelErrorsOnly = 1;

template <typename... Args>
void logLine(Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

String fromFsPath(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

[[noreturn]] void failToOpen()
{
    throw std::runtime_error("Failed to open log file stream");
}

// Any entry counts as taken, a dangling link too: opening it would write elsewhere.
bool pathTaken(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return status.type() != fs::file_type::not_found;
}

// Only files of our own: a link is never aged or swept through to what it points at.
bool isPlainFile(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// Whole days since the last write; 0 for a time in the future. False when unreadable.
bool ageInDays(const fs::path& path, std::int64_t& days)
{
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec)
        return false;
    const auto age = fs::file_time_type::clock::now() - written;
    days = age.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::days>(age).count();
    return true;
}

} // namespace

String openLogFile()
{
    const fs::path folder = fs::path(kelm::AppDataFolder().toUtf8()) / "log";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        failToOpen();

    fs::path path;
    do {
        path = folder / logFileName(std::chrono::system_clock::now(), drawLogNameNumber()).toUtf8();
    } while (pathTaken(path));

    const String pathText = fromFsPath(path);
    auto policy = std::make_unique<kelm::logging::FileLoggerPolicy>(pathText);
    kelm::logging::Logger::install(
        std::make_unique<kelm::logging::Logger>(std::move(policy), 0, FlushLevelErrorsOnly));
    // A crash report carries the file as it is when the crash happens. Without an installed
    // reporter the layer refuses, and there is nothing to attach to.
    crashrpt::addFile(path, "Log File");
    kelm::gui::wx::logSystemInfo();

    // The toolkit owns the active target and hands the previous one back to us.
    std::unique_ptr<wxLog> previousTarget(wxLog::SetActiveTarget(new AppWxLog));
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Debug);

    DeleteOldLogFiles(fromFsPath(folder));
    return pathText;
}

void DeleteOldLogFiles(const String& folder)
{
    logLine(Level::Info, "Deleting old log files...");

    // The whole list first, so deleting cannot disturb the listing.
    std::vector<String> files;
    if (!kelm::findFiles(folder, LogFilePattern, files)) {
        logLine(Level::Error, "DeleteOldLogFiles: Failed to get file list");
        logLine(Level::Info, "done.");
        return;
    }

    for (const String& name : files) {
        const fs::path file = kelm::fsPath(name);
        if (!isPlainFile(file))
            continue;
        std::int64_t days = 0;
        if (!ageInDays(file, days))
            continue;   // vanished since the listing: nothing left to sweep
        std::error_code ignored;
        if (days > MaxLogAgeDays) {
            logLine(Level::Info, "Delete log file: ", name);
            fs::remove(file, ignored);
            continue;
        }
        const std::uintmax_t size = fs::file_size(file, ignored);
        if (!ignored && size > MaxLogFileSize) {
            logLine(Level::Info, "Delete large log file: ", name);
            fs::remove(file, ignored);
        }
    }

    logLine(Level::Info, "done.");
}

Level AppWxLog::levelFor(wxLogLevel level)
{
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error: return Level::Error;
    case wxLOG_Warning: return Level::Warning;
    case wxLOG_Message:
    case wxLOG_Info: return Level::Info;
    default: return Level::Debug;
    }
}

void AppWxLog::DoLogTextAtLevel(wxLogLevel level, const wxString& msg)
{
    logLine(levelFor(level), String(msg));
}

} // namespace app
