// What an undo scope needs of the document whose edits it groups: the document decides how
// its edits reach its undo handler and when recording is suspended. The setup document
// implements it.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

namespace kelm {

class UndoTarget
{
public:
    // True while the document's handler executes commands and while the document suspends
    // recording; a scope then opens nothing.
    virtual bool isUndoExecuting() const = 0;
    virtual void beginUndoMacro(const String& text) = 0;
    virtual void endUndoMacro() = 0;
    virtual void endUndoMacro(const String& text) = 0;
    // The handler's position; -1 when the document has no handler.
    virtual std::int32_t undoPosition() const = 0;

protected:
    UndoTarget() = default;
    UndoTarget(const UndoTarget&) = default;
    UndoTarget& operator=(const UndoTarget&) = default;
    // Targets are never destroyed through this interface.
    ~UndoTarget() = default;
};

} // namespace kelm
