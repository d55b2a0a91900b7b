// The undo history: the commands recorded into it, the macros open while an edit is being
// recorded, and the position that separates the done commands from the redoable ones. It is
// also the item model of the history panel: row 0 is the state before the first command, row
// r the state after entry r - 1. GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_command.h"
#include "core/kelm_signal.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_undohandler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelm {

class CommandHistory : public Model, public UndoHandler
{
public:
    // The process-wide history, made on first use and strict: edits while a command executes
    // throw instead of being dropped. It holds a reference of its own, so counted pointers
    // taken to it never delete it.
    static CommandHistory& instance();

    CommandHistory();
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;
    // Destroys the entries, last to first, without announcing anything.
    ~CommandHistory() override;

    // Row position, whole row, after every move of the position.
    Signal<const ModelSelection&> positionChanged;

    void addListener(UndoHandlerListener* listener) override;
    void removeListener(UndoHandlerListener* listener) override;
    // Opens no notify scope; open macros stay open.
    bool clearUndo() override;
    // Both do nothing while a macro is open. The position moves before the command runs; an
    // exception from the command propagates with the position moved.
    void undo() override;
    void redo() override;
    // A null command is ignored.
    void addUndoCommand(std::unique_ptr<Command> command) override;
    // Null when refused while executing (not strict); a null macro is ignored.
    MacroCommand* beginUndoMacro(std::unique_ptr<MacroCommand> macro) override;
    MacroCommand* beginUndoMacro(const String& text) override;
    // Names the innermost macro, then closes it; nothing while executing.
    void endUndoMacro(const String& text) override;
    void endUndoMacro() override;
    bool isInUndoMacro() const override { return !m_openMacros.empty(); }
    bool isExecuting() const override { return m_executing; }
    // Reopens the last done entry when it is a macro, so that the edits that follow join it.
    bool openPriorUndoMacro() override;
    // Undoes or redoes until the position is reached; a target past the last entry stops
    // there. Ignored while the history's own reset is announced.
    void setUndoPosition(std::uint32_t position) override;
    std::uint32_t undoPosition() const override { return m_position; }
    void clearRedo() override;
    // Replaces the done entries from from on by one macro named text, keeping the first
    // one's state id.
    void combineUndo(std::uint32_t from, const String& text) override;
    std::uint64_t undoStateId() const override;

    // Nest; the listeners hear the outermost begin and end only.
    void beginNotifyScope();
    void endNotifyScope();

    void setStartStateText(const String& text);
    bool canUndo() const { return m_position != 0; }
    bool canRedo() const { return m_position < m_entries.size(); }
    ModelIndex currentIndex() const;
    // Moves to the row of the selection's first index; an empty selection or a negative row
    // changes nothing.
    void setUndoPositionFromSelection(const ModelSelection& selection);

    // The command of an entry; null past the end and while the entry's macro is reopened.
    const Command* entryCommand(std::size_t index) const;

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    String displayText(const ModelIndex& index, int role) const override;
    int flags(const ModelIndex& index) const override;

private:
    struct Entry
    {
        std::unique_ptr<Command> command;   // empty while its macro is reopened
        std::uint64_t stateId = 0;
    };
    class NotifyScope;

    // A reopened prior macro left its entry empty.
    bool hasReopenedEntry() const;
    void emitHistoryReset();
    void emitPositionChanged();
    template <class Call>
    void walkListeners(Call call);
    // One undo (back) or redo step inside its notify scope.
    void step(bool back);

    std::vector<Entry> m_entries;
    std::uint64_t m_idCounter = 0;
    std::uint64_t m_baseId = 0;
    std::vector<std::unique_ptr<MacroCommand>> m_openMacros;   // innermost last
    std::uint32_t m_position = 0;
    bool m_executing = false;
    bool m_resetting = false;
    bool m_strict = false;
    std::int32_t m_notifyDepth = 0;
    bool m_iteratingListeners = false;
    std::vector<UndoHandlerListener*> m_listeners;   // null while removed during a walk
    String m_startStateText;
};

} // namespace kelm
