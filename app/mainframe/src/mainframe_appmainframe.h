// AppMainFrame: the designer's one main window, reached through a process-wide pointer while
// it exists. So far the frame itself: its title, name, size and place, the drop target, the
// start-up entry, the close and the clean-exit mark of its destruction.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/kelm_gui_wx_frame.h"

#include <vector>

class wxCloseEvent;

namespace kelm::gui::wx {
class SplashFrame;
}

class AppMainFrame : public kelm::gui::wx::Frame
{
public:
    static constexpr int DefaultWidth = 500;
    static constexpr int DefaultHeight = 430;

    AppMainFrame();
    // Logs "AppMainFrame::~AppMainFrame", marks the run as cleanly ended and logs
    // "AppMainFrame::~AppMainFrame: SetShutdownOK".
    ~AppMainFrame() override;

    // The living main frame, or null.
    static AppMainFrame* instance() noexcept;

    // Logs "AppMainFrame::startup" and shows the frame.
    void startup();

    // The start-up splash while it lasts; the frame forgets it when it closes.
    void attachSplash(kelm::gui::wx::SplashFrame* splash);
    kelm::gui::wx::SplashFrame* splash() const noexcept { return m_splash.get(); }

    // Files dropped on the frame, delivered later on the GUI thread. Ignored while a modal
    // loop runs (nesting depth 2 or more) and for an empty list; opening them comes with the
    // setup commands.
    void dropFiles(int x, int y, const std::vector<kelm::String>& paths);

    // The event loops running on the GUI thread: 1 in the main loop, more under a modal
    // dialog. The application object counts them.
    static int nestingDepth() noexcept;
    static void enterEventLoop() noexcept;
    static void leaveEventLoop() noexcept;

private:
    void onClose(wxCloseEvent& event);
    void onSplashDestroyed();

    kelm::GuardedPtr<kelm::gui::wx::SplashFrame> m_splash;
};
