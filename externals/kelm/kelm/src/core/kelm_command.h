// Undo commands: the step a history records, and the named group of steps that is undone
// and redone as one.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kelm {

// One undoable edit, owned through a std::unique_ptr by whatever holds it (a macro, the
// history, or its maker until it hands it over).
class Command
{
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    virtual void redo() = 0;
    virtual void undo() = 0;

    // True when this command has absorbed other, the command done just before it; the
    // caller then destroys other.
    virtual bool mergeWith(Command* other);

    // The name shown in the undo history.
    virtual String text() const = 0;
};

// A named, ordered group of commands that it owns, undone and redone as one step.
class MacroCommand : public Command
{
public:
    explicit MacroCommand(String name = String());
    // Destroys the commands from the last to the first.
    ~MacroCommand() override;

    // An exception from a command stops the pass at once and propagates.
    void redo() override;   // first to last
    void undo() override;   // last to first

    // Only a plain MacroCommand (not a class derived from it) is absorbed: its commands go
    // in front of this one's and it is left empty.
    bool mergeWith(Command* other) override;

    // The name; unnamed, the first command's text, then ", " and the second's, then ", ..."
    // when there are more.
    String text() const override;

    virtual void add(std::unique_ptr<Command> command);
    // Takes out and destroys that very command; one that is not here changes nothing.
    virtual void remove(Command* command);

    // Dissolves one level of nested macros, in place. While the name is still empty it
    // takes the text of each command about to be placed.
    void flatten();

    // Flattens, then lets each command absorb the one before it, from the back, until
    // nothing merges. The later command absorbs the earlier so its work stays in order.
    void compact();
    void simplify() { compact(); }

    const String& name() const { return m_name; }
    void setName(const String& name) { m_name = name; }

    const std::vector<std::unique_ptr<Command>>& commands() const { return m_commands; }
    std::size_t count() const { return m_commands.size(); }
    bool isEmpty() const { return m_commands.empty(); }

private:
    void destroyCommands();
    bool mergePass();

    std::vector<std::unique_ptr<Command>> m_commands;
    String m_name;
};

} // namespace kelm
