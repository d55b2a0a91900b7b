/*
 * Stores what a question to the delegate carries, and logs the name at Info level only when a
 * logger instance exists.
 */
#include "tasks/display_usertask.h"

#include "base/kelm_logging.h"

#include <utility>

UserTaskContext::UserTaskContext(wxWindow* parent, const kelm::String& name, std::shared_ptr<Setup> setup)
    : parent(parent), name(name), setup(std::move(setup))
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Info, "UserTask: ", name);
}
