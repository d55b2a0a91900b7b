// What a panel needs of the main frame, which this folder may not include: the frame's
// setupChanged signal, its focused panel and its action enabling. The frame installs the
// hooks while it lives and clears them when it goes; without them panels follow no setup and
// a context menu only shows.
#pragma once

#include "core/kelm_signal.h"

#include <functional>
#include <memory>

class AppPanel;
class Setup;

struct PanelFrameHooks
{
    // Null without a frame; panels connect to it when they are built.
    const kelm::Signal<std::shared_ptr<Setup>>* setupChanged = nullptr;
    // The AppPanel the frame's edit and screen actions reach, or null.
    std::function<AppPanel*()> focusedPanel;
    std::function<void()> updateActionStates;
};

// Returns the hooks installed before. GUI thread.
PanelFrameHooks setPanelFrameHooks(PanelFrameHooks hooks);
const PanelFrameHooks& panelFrameHooks() noexcept;
