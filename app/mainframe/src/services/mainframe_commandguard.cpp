#include "services/mainframe_commandguard.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

namespace mainframe {

kelm::String commandErrorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const kelm::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return kelm::String::fromUtf8(e.what());
    } catch (...) {
    }
    return kelm::translate(L"Unspecified Exception");
}

bool runCommandReportingErrors(const std::function<bool()>& command, wxWindow* parent)
{
    kelm::String text;
    try {
        return command();
    } catch (...) {
        text = commandErrorText(std::current_exception());
    }
    // Outside the handler: the box runs a modal loop, and the exception is not kept alive
    // across it.
    kelm::gui::wx::msgbox::showErrorBox(text, parent);
    return false;
}

void runLoggingErrors(const char* step, const std::function<void()>& run)
{
    try {
        run();
    } catch (...) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, step, ": ", commandErrorText(std::current_exception()));
    }
}

} // namespace mainframe
