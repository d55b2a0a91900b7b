// App: the designer's application object. The toolkit makes it (the application factory of
// the program's entry), runs OnInit's start-up order, the event loop, OnExit, and destroys it;
// the destructor ends the run's bookkeeping in its designed order.
#pragma once

#include "app_instancelock.h"
#include "app_sessionend.h"

#include "application/automationserver_factory.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_app.h"

#include <memory>
#include <optional>
#include <vector>

namespace kelm {
class ISettings;
}
namespace kelm::gui::wx {
class SplashFrame;
}

// Process-wide flags of the application object, fixed once OnInit has run.
extern bool helpGenerationMode;
extern bool startedAsComServer;
bool isHelpGeneration();
// The exit status of a run that registered or unregistered the automation server: 0 when the
// work succeeded, else 1; none for every other run. The program's entry returns it.
extern std::optional<int> comRegistrationExitStatus;

// The update feed: the beta feed while "update_use_beta_channel" is set.
kelm::String updateFeedUrl();

class App : public kelm::gui::wx::App
{
public:
    App();
    ~App() override;

    // The living application object, or null.
    static App* current() noexcept;

    bool OnInit() override;
    int OnExit() override;
    // Flushes the log, then the toolkit's idle processing.
    bool ProcessIdle() override;
    void OnEventLoopEnter(wxEventLoopBase* loop) override;
    void OnEventLoopExit(wxEventLoopBase* loop) override;

    // Closes the splash at once, when it is still there.
    void closeSplash() override;
    kelm::ISettings& userSettings() override;
    kelm::String tempFileName(const kelm::String& stem) override;
    // The silent check at start-up.
    void checkForUpdates() override;

    bool startedByAutomation() const noexcept { return m_startedByAutomation; }
    bool showSplash() const noexcept { return m_showSplash; }
    bool consoleAttached() const noexcept { return m_consoleAttached; }
    kelm::gui::wx::SplashFrame* splash() const noexcept { return m_splash.get(); }

private:
    bool initialise();
    void createMainFrame();
    std::vector<kelm::String> arguments() const;

    bool m_showSplash = true;
    bool m_startedByAutomation = false;
    // No console to attach to exists here.
    bool m_consoleAttached = false;
    kelm::String m_runtimeFolder;
    // From the fade-in until the frame's start-up is done; the window owns itself.
    kelm::GuardedPtr<kelm::gui::wx::SplashFrame> m_splash;
    std::unique_ptr<app::InstanceLock> m_instanceLock;
    std::unique_ptr<app::SessionEndSignals> m_sessionEnd;
    // Started by a user: the designer's own automation object, so that scripts attaching later
    // share it and their releases never end the designer.
    automation::HeldApplication m_ownAutomationObject;
    // Started for a script: ends the run when no client comes.
    std::unique_ptr<automation::FirstClientWatch> m_firstClientWatch;
};
