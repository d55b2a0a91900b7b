// What the main window's actions call: the frame's command handlers and the command hooks of
// the panel that has the focus. The registry knows both only through these interfaces, so the
// main frame and its panels can sit above the registry that their constructors build.
#pragma once

#include <functional>

namespace kelm::gui::wx {
struct ActionEventArgs;
}

namespace actions {

// The command hooks of a focused panel. A panel overrides those it offers; the others do
// nothing and answer false (not handled).
class AppPanelHooks
{
public:
    virtual ~AppPanelHooks() = default;

    virtual void cut() {}
    virtual void copy() {}
    virtual void paste() {}
    // True when something was deleted; the Delete action reports it as handled.
    virtual bool deleteSelection() { return false; }
    virtual void selectAll() {}
    virtual void selectNone() {}
    virtual void group() {}
    virtual void ungroup() {}
    virtual void raise() {}
    virtual void lower() {}
    virtual void raiseToTop() {}
    virtual void lowerToBottom() {}
    virtual void selectPrevious() {}
    virtual void selectNext() {}
    virtual void clearScreen() {}
    virtual void moveScreen() {}
    virtual void duplicateScreen() {}
    virtual void importScreen() {}
    virtual void exportScreen() {}
    virtual void selectScreen() {}
    virtual void enableScreen() {}

    // Context hooks: the answer becomes the event's handled flag.
    virtual bool configureAction(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool renameTitle(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool copyScreenshot(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool copySensor(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool pasteSensor(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
};

// The panel the P and C actions reach: the main frame installs the provider (the nearest
// panel around the focus, else the one its docking area shows). Without a provider, or when
// it answers null, those actions find no panel.
using CurrentPanelProvider = std::function<AppPanelHooks*()>;
void setCurrentPanelProvider(CurrentPanelProvider provider);
AppPanelHooks* currentAppPanel();

// The main window's command handlers, one per frame action. Every one does nothing here; the
// main frame overrides them.
class AppMainFrameHandlers
{
public:
    virtual ~AppMainFrameHandlers() = default;

    // Placeholder: the registry's author lists every handler here (see the task).
};

} // namespace actions
