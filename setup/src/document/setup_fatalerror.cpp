#include "document/setup_fatalerror.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"

#include <cstdlib>
#include <utility>

namespace {

SetupBackupWriter& backupWriter()
{
    static SetupBackupWriter writer;
    return writer;
}

SetupErrorMessage& errorMessage()
{
    static SetupErrorMessage show;
    return show;
}

void logAndFlush(const std::string& line)
{
    if (const auto logger = kelm::logging::Logger::instance()) {
        logger->log(kelm::logging::Level::Error, line);
        logger->flush();
    }
}

kelm::String writeBackup(SetupModel& model)
{
    try {
        if (const SetupBackupWriter& writer = backupWriter())
            return writer(model);
    } catch (...) {
    }
    return {};
}

} // namespace

SetupBackupWriter setSetupBackupWriter(SetupBackupWriter writer)
{
    return std::exchange(backupWriter(), std::move(writer));
}

SetupErrorMessage setSetupErrorMessage(SetupErrorMessage show)
{
    return std::exchange(errorMessage(), std::move(show));
}

void showSetupErrorMessage(const kelm::String& text)
{
    if (const SetupErrorMessage& show = errorMessage())
        show(text);
}

void endProcessWithBackup(SetupModel& model, const char* reason)
{
    try {
        logAndFlush(reason);
        const kelm::String path = writeBackup(model);
        // Naming a path that holds nothing would send the user looking for a copy that does
        // not exist.
        const kelm::String text =
            path.empty()
                ? kelm::translate(L"An internal error occurred.\n\nNo backup of your setup could be saved.")
                : kelm::translate(L"An internal error occurred.\n\nA backup of your setup was saved to:\n%0").arg(path);
        if (const SetupErrorMessage& show = errorMessage())
            show(text);
        else
            logAndFlush(text.toUtf8());
    } catch (...) {
    }
    std::abort();
}
