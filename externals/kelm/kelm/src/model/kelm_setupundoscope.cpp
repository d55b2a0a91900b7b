#include "model/kelm_setupundoscope.h"

#include "base/kelm_logging.h"

#include <exception>
#include <utility>

namespace kelm {

SetupUndoScope::SetupUndoScope(UndoTarget& target, const String& name)
    : m_target(&target), m_savedPosition(target.undoPosition())
{
    if (target.isUndoExecuting())
        return;
    target.beginUndoMacro(name);
    m_state = Open;
}

SetupUndoScope::SetupUndoScope(SetupUndoScope&& other) noexcept
    : m_target(other.m_target)
    , m_state(std::exchange(other.m_state, Closed))
    , m_closeName(std::move(other.m_closeName))
    , m_savedPosition(other.m_savedPosition)
{
}

SetupUndoScope::~SetupUndoScope()
{
    try {
        end();
    } catch (const std::exception& error) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, "SetupUndoScope: ending the undo macro failed: ", error.what());
    } catch (...) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, "SetupUndoScope: ending the undo macro failed");
    }
}

void SetupUndoScope::end()
{
    if (m_state == Closed)
        return;
    m_state = Closed;
    if (m_closeName.empty())
        m_target->endUndoMacro();
    else
        m_target->endUndoMacro(m_closeName);
}

} // namespace kelm
