/*
 * Supplies the fallback answers of an undo history and the handler that refuses every edit.
 * Base-class queries answer neutrally, while base operations that would have to change the history
 * throw. The refusing handler throws wherever a command or macro would be recorded, and lets undo,
 * redo and clearing pass as no-ops. No state is held, so calls may come in any order.
 */
#include "model/kelm_undohandler.h"

namespace kelm {

namespace {

[[noreturn]] void throwUnsupported()
{
    throw InternalException(L"UndoHandler: Unsupported operation");
}

} // namespace

bool UndoHandler::openPriorUndoMacro()
{
    return false;
}

void UndoHandler::setUndoPosition(std::uint32_t /*position*/)
{
    throwUnsupported();
}

std::uint32_t UndoHandler::undoPosition() const
{
    return 0;
}

void UndoHandler::combineUndo(std::uint32_t /*from*/, const String& /*text*/)
{
    throwUnsupported();
}

EditingNotAllowedError::EditingNotAllowedError() : InternalException(L"Editing of this object is not allowed") {}

DisallowEditingUndoHandler& DisallowEditingUndoHandler::instance()
{
    // Built once on the first call, even when threads race to it; callers borrow it and must not
    // delete it.
    static DisallowEditingUndoHandler handler;
    return handler;
}

void DisallowEditingUndoHandler::addListener(UndoHandlerListener* /*listener*/) {}

void DisallowEditingUndoHandler::removeListener(UndoHandlerListener* /*listener*/) {}

bool DisallowEditingUndoHandler::clearUndo()
{
    return true;
}

void DisallowEditingUndoHandler::undo() {}

void DisallowEditingUndoHandler::redo() {}

void DisallowEditingUndoHandler::addUndoCommand(std::unique_ptr<Command> /*command*/)
{
    // The parameter owns the command, so it is destroyed as the exception leaves and the caller
    // can't reuse it.
    throw EditingNotAllowedError();
}

MacroCommand* DisallowEditingUndoHandler::beginUndoMacro(std::unique_ptr<MacroCommand> /*macro*/)
{
    throw EditingNotAllowedError();
}

MacroCommand* DisallowEditingUndoHandler::beginUndoMacro(const String& /*text*/)
{
    throw EditingNotAllowedError();
}

void DisallowEditingUndoHandler::endUndoMacro(const String& /*text*/)
{
    throw EditingNotAllowedError();
}

void DisallowEditingUndoHandler::endUndoMacro()
{
    // Both begin overloads throw, so no macro can be open to end.
    throw EditingNotAllowedError();
}

bool DisallowEditingUndoHandler::isInUndoMacro() const
{
    return false;
}

bool DisallowEditingUndoHandler::isExecuting() const
{
    return false;
}

void DisallowEditingUndoHandler::clearRedo() {}

std::uint64_t DisallowEditingUndoHandler::undoStateId() const
{
    return 0;
}

} // namespace kelm
