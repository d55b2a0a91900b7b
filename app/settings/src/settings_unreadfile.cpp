/*
 * Renames a remembered file once, just before a save would write over it, using error codes
 * instead of exceptions so that a failed move cannot stop the save.
 */
#include "settings_unreadfile.h"

#include "base/kelm_logging.h"

#include <filesystem>
#include <system_error>

void UnreadFile::keepAsideBeforeSaving(const kelm::String& path)
{
    if (m_path.empty() || m_path != path)
        return;
    // Forgotten before the move is tried, so later saves leave the file alone.
    m_path.clear();
    std::error_code failed;
    const std::filesystem::path file(path.toUtf8());
    if (!std::filesystem::exists(file, failed))
        return;
    std::filesystem::rename(file, std::filesystem::path(file).concat(DamagedSuffix), failed);
    const auto logger = kelm::logging::Logger::instance();
    if (failed && logger)
        logger->log(kelm::logging::Level::Warning, "cannot keep the unread file ", path, ": ", failed.message());
}
