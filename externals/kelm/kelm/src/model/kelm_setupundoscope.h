// An undo macro of a document held open for one edit: while the scope lives, everything the
// edit records goes into one macro, which closes when the scope ends, also when an exception
// passes. The scope does nothing while the document replays or suspends undo, so replayed
// edits are not recorded twice.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_command.h"
#include "model/kelm_undotarget.h"

#include <concepts>
#include <type_traits>
#include <cstdint>
#include <memory>

namespace kelm {

class SetupUndoScope
{
public:
    // Modes of the (target, mode) form.
    // Automatic follow-up edits: they join the last step when it is a macro; otherwise they
    // go into an unnamed macro of their own and, once that recorded something, the history
    // is dropped, since those edits have no step to join.
    static constexpr int JoinPriorMode = 0;
    // Opens nothing, as the base form.
    static constexpr int ClosedMode = 1;

    // Base form: remembers the target's undo position and opens nothing; cancel() still
    // rolls back to that position. The target is not owned and must outlive the scope.
    explicit SetupUndoScope(UndoTarget& target);
    // The base form, then the mode; any other mode throws InternalException "Unrecognised
    // SetupUndoScope mode" before anything is opened.
    SetupUndoScope(UndoTarget& target, int mode);
    // Begins a macro named name unless the target is executing undo.
    SetupUndoScope(UndoTarget& target, const String& name);
    // Begins the prepared macro unless the target is executing undo; then it is destroyed.
    SetupUndoScope(UndoTarget& target, std::unique_ptr<MacroCommand> command);
    // The named form on the document of a node (anything whose setup() names its target).
    template <class Node>
        requires(!std::derived_from<Node, UndoTarget>) && requires(const Node& node) {
            { *node.setup() } -> std::convertible_to<UndoTarget&>;
        }
    SetupUndoScope(const Node& node, const String& name) : SetupUndoScope(*node.setup(), name)
    {
    }
    // Takes over the open macro; the moved-from scope closes nothing.
    SetupUndoScope(SetupUndoScope&& other) noexcept;
    SetupUndoScope(const SetupUndoScope&) = delete;
    SetupUndoScope& operator=(const SetupUndoScope&) = delete;
    SetupUndoScope& operator=(SetupUndoScope&&) = delete;
    // Ends the scope. A failure to end the macro is logged, never thrown: call end() to learn
    // of it.
    ~SetupUndoScope();

    // The begin rule of an edit that names its own step: nothing while the target executes
    // undo; a macro named name when the target has no handler (which the document takes as
    // an update bracket), when its handler has no macro open, or when nameNextUndoMacro is
    // set (which it clears); otherwise nothing, and the edit joins the open macro.
    static SetupUndoScope beginEdit(UndoTarget& target, const String& name);
    // The same rule with the name made by name() only when the macro really begins, for a
    // step whose name costs a look-up or a format that a joined edit would waste.
    template <class NameFunction>
        requires std::invocable<NameFunction&> && std::convertible_to<std::invoke_result_t<NameFunction&>, String>
    static SetupUndoScope beginEdit(UndoTarget& target, NameFunction&& name)
    {
        if (!beginsEdit(target))
            return SetupUndoScope(target);
        return beginEdit(target, String(name()));
    }
    // Whether beginEdit would begin a macro on the target now.
    static bool beginsEdit(const UndoTarget& target);

    // One flag for the whole process, set while a continuous edit (a value being dragged)
    // wants the first edit inside it to open a named step of its own. GUI thread only.
    static bool& nameNextUndoMacro() noexcept;

    // Ends the target's macro, under the close name when it is not empty. Once only. A scope
    // of the join-prior mode whose own macro recorded something clears the history.
    void end();
    // end(), then rolls the target back to the position saved when the scope was made.
    void cancel();

    bool isOpen() const noexcept { return m_state != Closed; }
    const String& closeName() const noexcept { return m_closeName; }
    void setCloseName(const String& name) { m_closeName = name; }
    // The target's undo position when the scope was made.
    std::int32_t savedPosition() const noexcept { return m_savedPosition; }

private:
    enum State : std::uint8_t
    {
        Closed = 0,
        Open = 1,
        // Open on an unnamed macro that the join-prior mode began itself.
        OpenOwnMacro = 2,
    };

    void joinPrior();

    UndoTarget* m_target;
    State m_state = Closed;
    String m_closeName;
    std::int32_t m_savedPosition;
};

} // namespace kelm
