// One line into the process-wide log, when one is installed: the host writes its lines
// through this from everywhere.
#pragma once

#include "base/kelm_logging.h"

namespace righost {

template <typename... Args>
void hostLog(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

template <typename... Args>
void logInfo(const Args&... args)
{
    hostLog(kelm::logging::Level::Info, args...);
}

template <typename... Args>
void logWarning(const Args&... args)
{
    hostLog(kelm::logging::Level::Warning, args...);
}

template <typename... Args>
void logError(const Args&... args)
{
    hostLog(kelm::logging::Level::Error, args...);
}

} // namespace righost
