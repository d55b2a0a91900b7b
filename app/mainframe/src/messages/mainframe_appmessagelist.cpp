#include "messages/mainframe_appmessagelist.h"

#include "storage_appmessages.h"

#include "base/kelm_logging.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"

#include <optional>
#include <utility>

namespace {

std::optional<kelm::logging::Level> logLevelOf(std::int32_t level)
{
    switch (level) {
    case AppLogMessage::Error: return kelm::logging::Level::Error;
    case AppLogMessage::Warning: return kelm::logging::Level::Warning;
    case AppLogMessage::Info: return kelm::logging::Level::Info;
    case AppLogMessage::Debug: return kelm::logging::Level::Debug;
    default: return std::nullopt;
    }
}

// What the hooks held before the list took them, put back on removal.
struct InstalledHooks
{
    bool installed = false;
    AppLogErrorFunction previousError;
    AppLogWarningFunction previousWarning;
};

InstalledHooks& installedHooks()
{
    static InstalledHooks hooks;
    return hooks;
}

// The text is copied into the queued call: the poster's string may be gone when it runs.
template <typename Post>
void queueToGuiThread(Post post, const kelm::String& text)
{
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate(post, text));
}

} // namespace

AppMessageList& appMessageList()
{
    static AppMessageList list;
    return list;
}

void postAppError(const kelm::String& text)
{
    postAppMessage(AppLogMessage(AppLogMessage::Error, text));
}

void postAppWarning(const kelm::String& text)
{
    postAppMessage(AppLogMessage(AppLogMessage::Warning, text));
}

void postAppMessage(const AppLogMessage& message)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(logLevelOf(message.level()).value_or(kelm::logging::Level::Info), message.text().toUtf8());

    AppMessageList& list = appMessageList();
    const int row = list.rowCount();
    list.rows().push_back(message);
    // A receiver of a notification may do anything, but the list lives to process exit: no
    // guard is needed between the steps.
    list.rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    list.emitReset();
    list.appMessageAdded.emit(message);
}

void installAppMessageHooks()
{
    InstalledHooks& hooks = installedHooks();
    if (hooks.installed)
        return;
    hooks.previousError = setAppLogErrorFunction([](const kelm::String& text) {
        queueToGuiThread([](const kelm::String& queued) { postAppError(queued); }, text);
    });
    hooks.previousWarning = setAppLogWarningFunction([](const kelm::String& text) {
        queueToGuiThread([](const kelm::String& queued) { postAppWarning(queued); }, text);
    });
    hooks.installed = true;
}

void removeAppMessageHooks()
{
    InstalledHooks& hooks = installedHooks();
    if (!hooks.installed)
        return;
    setAppLogErrorFunction(std::exchange(hooks.previousError, {}));
    setAppLogWarningFunction(std::exchange(hooks.previousWarning, {}));
    hooks.installed = false;
}

bool appMessageHooksInstalled()
{
    return installedHooks().installed;
}
