#include "startup/righost_hostlog.h"

#include "base/kelm_logging.h"
#include "base/kelm_lognumber.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace righost {

namespace {

constexpr std::int32_t FlushLevelErrorsOnly = 1;
constexpr wchar_t LogFolderName[] = L"log";

// Any entry counts as taken, a dangling link too: opening it would write elsewhere.
bool pathTaken(const kelm::String& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(kelm::fsPath(path), error).type() != std::filesystem::file_type::not_found;
}

} // namespace

kelm::String logFolder()
{
    const kelm::String folder = kelm::JoinPath(kelm::StandardFolder(1, true), LogFolderName);
    kelm::CreateDirectories(folder);
    return folder;
}

kelm::String logFileName()
{
    const kelm::String folder = logFolder();
    kelm::String path;
    do {
        path = kelm::JoinPath(folder, kelm::logging::logFileName(std::chrono::system_clock::now(), kelm::logging::drawLogNameNumber()));
    } while (pathTaken(path));
    return path;
}

kelm::String openHostLog()
{
    const kelm::String path = logFileName();
    auto policy = std::make_unique<kelm::logging::FileLoggerPolicy>(path, kelm::logging::FileLoggerPolicy::NoLimit);
    kelm::logging::Logger::install(
        std::make_shared<kelm::logging::Logger>(std::move(policy), 0, FlushLevelErrorsOnly));
    return path;
}

bool crashFlushLog(void*)
{
    kelm::logging::Logger::tryFlushInstance();
    return true;
}

} // namespace righost
