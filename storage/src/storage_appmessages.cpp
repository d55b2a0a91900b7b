#include "storage_appmessages.h"

#include "base/kelm_logging.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& functionMutex()
{
    static std::mutex mutex;
    return mutex;
}

AppLogErrorFunction& installedFunction()
{
    static AppLogErrorFunction post;
    return post;
}

AppLogWarningFunction& installedWarningFunction()
{
    static AppLogWarningFunction post;
    return post;
}

} // namespace

AppLogErrorFunction setAppLogErrorFunction(AppLogErrorFunction post)
{
    const std::lock_guard lock(functionMutex());
    return std::exchange(installedFunction(), std::move(post));
}

void postAppLogError(const kelm::String& text)
{
    AppLogErrorFunction post;
    {
        const std::lock_guard lock(functionMutex());
        post = installedFunction();
    }
    if (post) {
        post(text);
        return;
    }
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, text);
}

AppLogWarningFunction setAppLogWarningFunction(AppLogWarningFunction post)
{
    const std::lock_guard lock(functionMutex());
    return std::exchange(installedWarningFunction(), std::move(post));
}

void postAppLogWarning(const kelm::String& text)
{
    AppLogWarningFunction post;
    {
        const std::lock_guard lock(functionMutex());
        post = installedWarningFunction();
    }
    if (post) {
        post(text);
        return;
    }
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Warning, text);
}
