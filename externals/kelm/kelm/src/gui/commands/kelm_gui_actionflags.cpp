/*
 * Decides when an update event must be queued and how much the next pass does, from two flags:
 * rebuild due and event pending. Requests set them, updatePass or flushPass reads them, and
 * beginPass clears them.
 */
#include "gui/commands/kelm_gui_actionflags.h"

namespace kelm::gui::wx {

bool ActionPassFlags::requestRebuild() noexcept
{
    const bool wasDue = m_rebuild;
    m_rebuild = true;
    // Both must already hold: a rebuild marked without an event still queues one.
    if (wasDue && m_updatePending)
        return false;
    m_updatePending = true;
    return true;
}

bool ActionPassFlags::requestStateUpdate() noexcept
{
    if (m_updatePending)
        return false;
    m_updatePending = true;
    return true;
}

ActionPass ActionPassFlags::updatePass() const noexcept
{
    if (m_rebuild)
        return ActionPass::Full;
    return m_updatePending ? ActionPass::State : ActionPass::None;
}

ActionPass ActionPassFlags::flushPass() const noexcept
{
    return m_updatePending ? ActionPass::State : ActionPass::None;
}

void ActionPassFlags::beginPass(ActionPass pass) noexcept
{
    switch (pass) {
    case ActionPass::Full:
        m_rebuild = false;
        m_updatePending = false;
        break;
    case ActionPass::State:
        m_updatePending = false;
        break;
    case ActionPass::None:
        break;
    }
}

ActionRefreshStep actionRefreshStep(std::uint32_t flags, ActionPass pass) noexcept
{
    // Re-applying an action whole covers its state too: flags 0x31 leave a full pass as 0x01 and a
    // state pass as 0x11.
    if (pass == ActionPass::Full && (flags & ActionContentDirty) != 0)
        return {ActionRefresh::Content, flags & ~(ActionContentDirty | ActionStateDirty)};
    if (pass != ActionPass::None && (flags & ActionStateDirty) != 0)
        return {ActionRefresh::State, flags & ~ActionStateDirty};
    return {ActionRefresh::None, flags};
}

} // namespace kelm::gui::wx
