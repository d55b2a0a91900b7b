// What an undo scope needs of the document whose edits it groups: the document decides how
// its edits reach its undo handler and when recording is suspended. The setup document
// implements it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_command.h"

#include <cstdint>
#include <memory>

namespace kelm {

class UndoHandler;

class UndoTarget
{
public:
    // True while the document's handler executes commands and while the document suspends
    // recording; a scope then opens nothing.
    virtual bool isUndoExecuting() const = 0;
    // The history the document records into; null when it has none.
    virtual UndoHandler* undoHandler() const = 0;
    // Opens a macro: the handler takes the prepared one; without a handler it is destroyed.
    virtual void beginUndoMacro(std::unique_ptr<MacroCommand> macro) = 0;
    virtual void beginUndoMacro(const String& text) = 0;
    virtual void endUndoMacro() = 0;
    virtual void endUndoMacro(const String& text) = 0;
    // Reopens the last step when it is a macro, so that the edits that follow join it.
    virtual bool openPriorUndoMacro() = 0;
    // The handler's position; -1 when the document has no handler.
    virtual std::int32_t undoPosition() const = 0;
    // Undoes back to the position and drops what could be redone.
    virtual void rollbackUndo(std::int32_t position) = 0;
    virtual void clearUndo() = 0;

protected:
    UndoTarget() = default;
    UndoTarget(const UndoTarget&) = default;
    UndoTarget& operator=(const UndoTarget&) = default;
    // Targets are never destroyed through this interface.
    ~UndoTarget() = default;
};

} // namespace kelm
