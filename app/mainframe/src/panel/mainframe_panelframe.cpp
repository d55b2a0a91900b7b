/*
 * Keeps a single process-wide set of hooks in a function-local static and swaps it whole when
 * another is installed.
 */
#include "panel/mainframe_panelframe.h"

#include <utility>

namespace {

PanelFrameHooks& installedHooks() noexcept
{
    static PanelFrameHooks hooks;
    return hooks;
}

} // namespace

PanelFrameHooks setPanelFrameHooks(PanelFrameHooks hooks)
{
    return std::exchange(installedHooks(), std::move(hooks));
}

const PanelFrameHooks& panelFrameHooks() noexcept
{
    return installedHooks();
}
