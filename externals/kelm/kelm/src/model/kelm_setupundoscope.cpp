/*
 * Keeps one debt per scope: m_state tells whether the target is still owed an end call. The
 * constructors other than the move first run the base form, which saves the undo position before a
 * macro can open. The state leaves Closed only after the target's begin call has returned, so a
 * begin that throws leaves nothing to end. end() settles the debt, and both cancel() and the
 * destructor go through it.
 */
#include "model/kelm_setupundoscope.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "model/kelm_undohandler.h"

#include <exception>
#include <utility>

namespace kelm {

SetupUndoScope::SetupUndoScope(UndoTarget& target) : m_target(&target), m_savedPosition(target.undoPosition()) {}

SetupUndoScope::SetupUndoScope(UndoTarget& target, int mode) : SetupUndoScope(target)
{
    if (mode == JoinPriorMode)
        joinPrior();
    else if (mode != ClosedMode)
        throw InternalException(L"Unrecognised SetupUndoScope mode");
}

SetupUndoScope::SetupUndoScope(UndoTarget& target, const String& name) : SetupUndoScope(target)
{
    if (target.isUndoExecuting())
        return;
    target.beginUndoMacro(name);
    m_state = Open;
}

SetupUndoScope::SetupUndoScope(UndoTarget& target, std::unique_ptr<MacroCommand> command) : SetupUndoScope(target)
{
    if (target.isUndoExecuting())
        return;
    target.beginUndoMacro(std::move(command));
    m_state = Open;
}

// Closed is left behind in other, so its destructor does not end the macro a second time.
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

// Reads the flag without clearing it, because the name() form of beginEdit tests here and then
// tests again in the named form.
bool SetupUndoScope::beginsEdit(const UndoTarget& target)
{
    if (target.isUndoExecuting())
        return false;
    const UndoHandler* handler = target.undoHandler();
    return !handler || !handler->isInUndoMacro() || nameNextUndoMacro();
}

SetupUndoScope SetupUndoScope::beginEdit(UndoTarget& target, const String& name)
{
    SetupUndoScope scope(target);
    if (!beginsEdit(target))
        return scope;
    // Cleared before the macro begins, so later edits join this macro instead of opening another.
    nameNextUndoMacro() = false;
    target.beginUndoMacro(name);
    scope.m_state = Open;
    return scope;
}

bool& SetupUndoScope::nameNextUndoMacro() noexcept
{
    static bool flag = false;
    return flag;
}

void SetupUndoScope::joinPrior()
{
    if (m_state != Closed || m_target->isUndoExecuting())
        return;
    if (m_target->openPriorUndoMacro()) {
        m_state = Open;
        return;
    }
    m_target->beginUndoMacro(String());
    m_state = OpenOwnMacro;
}

void SetupUndoScope::end()
{
    if (m_state == Closed)
        return;
    // Closed before the target is called: if endUndoMacro throws, the destructor will not try
    // again.
    const State was = std::exchange(m_state, Closed);
    if (m_closeName.empty())
        m_target->endUndoMacro();
    else
        m_target->endUndoMacro(m_closeName);
    // With a saved position of 5, a position of 6 after closing drops the history, while 5 keeps
    // it.
    if (was == OpenOwnMacro && m_target->undoPosition() != m_savedPosition)
        m_target->clearUndo();
}

void SetupUndoScope::cancel()
{
    end();
    m_target->rollbackUndo(m_savedPosition);
}

} // namespace kelm
