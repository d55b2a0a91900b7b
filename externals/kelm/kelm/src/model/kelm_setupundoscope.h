// An undo macro of a document held open for one edit: while the scope lives, everything the
// edit records goes into one macro, which closes when the scope ends, also when an exception
// passes. The scope does nothing while the document replays or suspends undo, so replayed
// edits are not recorded twice.
#pragma once

#include "base/kelm_string.h"
#include "model/kelm_undotarget.h"

#include <cstdint>

namespace kelm {

class SetupUndoScope
{
public:
    // Begins a macro named name unless the target is executing undo; the target is not owned
    // and must outlive the scope.
    SetupUndoScope(UndoTarget& target, const String& name);
    // Takes over the open macro; the moved-from scope closes nothing.
    SetupUndoScope(SetupUndoScope&& other) noexcept;
    SetupUndoScope(const SetupUndoScope&) = delete;
    SetupUndoScope& operator=(const SetupUndoScope&) = delete;
    SetupUndoScope& operator=(SetupUndoScope&&) = delete;
    // Ends the scope. A failure to end the macro is logged, never thrown: call end() to learn
    // of it.
    ~SetupUndoScope();

    // Ends the target's macro, under the close name when it is not empty. Once only.
    void end();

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
    };

    UndoTarget* m_target;
    State m_state = Closed;
    String m_closeName;
    std::int32_t m_savedPosition;
};

} // namespace kelm
