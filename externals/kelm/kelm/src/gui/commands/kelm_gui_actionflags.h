// The flag machine of the action handler's deferred passes: whether a rebuild is due, whether
// an update event is on its way, which pass an update runs, and what a pass does to one action.
#pragma once

#include <cstdint>

namespace kelm::gui::wx {

// An action's dirty bits (the Action flags of the same names).
inline constexpr std::uint32_t ActionContentDirty = 0x10;
inline constexpr std::uint32_t ActionStateDirty = 0x20;

enum class ActionPass
{
    None,
    // Every action's items and tools re-applied, the accelerator tables rebuilt.
    Full,
    // Items and tools only enabled or disabled.
    State,
};

class ActionPassFlags
{
public:
    // A content change: true when the caller must queue an update event, which is then taken
    // as pending. While a rebuild is due and an event is pending, nothing more is queued.
    bool requestRebuild() noexcept;
    // A state change: true when the caller must queue an update event; one pending event
    // serves every state change before it runs.
    bool requestStateUpdate() noexcept;
    // The next pass is a full one; no event is queued for it.
    void markRebuild() noexcept { m_rebuild = true; }

    // The full pass while a rebuild is due, else the state pass while an update is pending.
    ActionPass updatePass() const noexcept;
    // The state pass while an update is pending, whether or not a rebuild is due.
    ActionPass flushPass() const noexcept;
    // At the start of a pass: a full pass settles both flags, a state pass the pending one.
    void beginPass(ActionPass pass) noexcept;

    bool rebuildRequested() const noexcept { return m_rebuild; }
    bool updatePending() const noexcept { return m_updatePending; }

private:
    // Nothing has been built yet.
    bool m_rebuild = true;
    bool m_updatePending = false;
};

// What a pass does to one action.
enum class ActionRefresh
{
    None,
    // Enabled state only.
    State,
    // Items and tools re-applied whole.
    Content,
};

struct ActionRefreshStep
{
    ActionRefresh refresh;
    std::uint32_t flags;   // the action's flags after the step
};

// A full pass re-applies a content-dirty action whole and only the state of a state-dirty
// one; the state pass touches state-dirty actions only and leaves the content to the full
// pass that is due. The step's flags lose the dirty bits the refresh settles.
ActionRefreshStep actionRefreshStep(std::uint32_t flags, ActionPass pass) noexcept;

} // namespace kelm::gui::wx
