// The interface of an undo history as a document records into it, the listener told at the
// beginning and end of every history operation, and the handler of documents that must never
// be edited.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "core/kelm_command.h"

#include <cstdint>
#include <memory>

namespace kelm {

// Told around every history operation, so that everything one undo, redo or move of the
// history changes reaches the listener's own views as one update. Listeners are not owned.
class UndoHandlerListener
{
public:
    virtual ~UndoHandlerListener() = default;
    virtual void onBeginNotifyScope() = 0;
    virtual void onEndNotifyScope() = 0;
};

// Positions count the done commands; two equal state ids mean the same recorded state.
class UndoHandler
{
public:
    virtual ~UndoHandler() = default;

    virtual void addListener(UndoHandlerListener* listener) = 0;
    virtual void removeListener(UndoHandlerListener* listener) = 0;
    virtual bool clearUndo() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void addUndoCommand(std::unique_ptr<Command> command) = 0;
    // The macro stays the handler's; the pointer is for naming it while it is open. Null
    // when the handler refused it.
    virtual MacroCommand* beginUndoMacro(std::unique_ptr<MacroCommand> macro) = 0;
    virtual MacroCommand* beginUndoMacro(const String& text) = 0;
    virtual void endUndoMacro(const String& text) = 0;
    virtual void endUndoMacro() = 0;
    virtual bool isInUndoMacro() const = 0;
    virtual bool isExecuting() const = 0;
    virtual bool openPriorUndoMacro();                                     // false
    virtual void setUndoPosition(std::uint32_t position);                  // unsupported
    virtual std::uint32_t undoPosition() const;                            // 0
    virtual void clearRedo() = 0;
    virtual void combineUndo(std::uint32_t from, const String& text);      // unsupported
    virtual std::uint64_t undoStateId() const = 0;

protected:
    UndoHandler() = default;
    UndoHandler(const UndoHandler&) = default;
    UndoHandler& operator=(const UndoHandler&) = default;
};

// "Editing of this object is not allowed".
class EditingNotAllowedError : public InternalException
{
public:
    EditingNotAllowedError();
};

// The handler of documents built for comparison only: every edit is refused, everything else
// answers as an empty history would.
class DisallowEditingUndoHandler final : public UndoHandler
{
public:
    // One stateless instance serves every document.
    static DisallowEditingUndoHandler& instance();

    void addListener(UndoHandlerListener* listener) override;
    void removeListener(UndoHandlerListener* listener) override;
    bool clearUndo() override;
    void undo() override;
    void redo() override;
    void addUndoCommand(std::unique_ptr<Command> command) override;
    MacroCommand* beginUndoMacro(std::unique_ptr<MacroCommand> macro) override;
    MacroCommand* beginUndoMacro(const String& text) override;
    void endUndoMacro(const String& text) override;
    void endUndoMacro() override;
    bool isInUndoMacro() const override;
    bool isExecuting() const override;
    void clearRedo() override;
    std::uint64_t undoStateId() const override;

private:
    DisallowEditingUndoHandler() = default;
};

} // namespace kelm
