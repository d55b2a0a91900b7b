// The configure tab's Simulator page: the open setup run on the PC. The user picks a display
// plug-in, starts and stops a session (Simulator), looks at and operates the simulated screen,
// presses the beacon input, and is told once when the setup changed under a running session.
// While Home is held the context menu also binds the simulated CAN buses to real adapters,
// plays a CAN trace into the simulation and sets the host's start-up delay.
#pragma once

#include "plugins/simulator_plugindiscovery.h"
#include "session/simulator_canbinder.h"

#include "panel/mainframe_apppanel.h"

#include "document/setup_nodeevent.h"

#include "core/kelm_rcobject.h"
#include "system/kelm_timersingleshot.h"
#include "xml/kelm_settingsproperty.h"

#include <memory>
#include <optional>

class SimPluginSelector;
class SimulatorScreenScrolled;
class Simulator;
class wxBoxSizer;
class wxIdleEvent;
class wxKeyEvent;

namespace kelm::gui::wx {
class BitmapButton;
class CheckBox;
class MomentaryBitmapButton;
class Notification;
class Splitter;
}

// The start-up delay dialog's reading of the answer: nullopt leaves the delay as it is (an
// empty answer); otherwise the new delay, or the error text for an answer that is not a whole
// number from 0 to 65535.
struct StartupDelayAnswer
{
    std::optional<std::uint16_t> delay;
    kelm::String error;
};
StartupDelayAnswer readStartupDelayAnswer(const kelm::String& text);

class SimulatorTab : public AppPanel, public SetupUpdateListener
{
public:
    static constexpr int LeftPaneWidth = 200;
    static constexpr std::int64_t BeaconPulseMs = 100;
    static const wchar_t* const SetupChangedText;

    // The plug-ins offered are those the discovery finds (beside the program unless given).
    explicit SimulatorTab(wxWindow* parent, SimPluginDiscovery discovery = SimPluginDiscovery());
    ~SimulatorTab() override;
    SimulatorTab(const SimulatorTab&) = delete;
    SimulatorTab& operator=(const SimulatorTab&) = delete;

    void startSimulation();
    void stopSimulation();
    void restartSimulation();
    void updateButtons();
    // The start-up delay dialog.
    void configureStartupDelay();
    // "Send ASC on CAN Port": a trace file and an adapter chosen, then the trace played into
    // simulated bus 0 and onto the adapter. Failures are shown.
    void sendAscOnCanPort();
    // Automation: the named channel's simulated value, then the session's inputs sent at once.
    // Nothing for a name the open setup does not know.
    void setChannelValue(const kelm::String& name, double value);
    // Sends 1 to the beacon input now and 0 a moment later.
    void beaconPulse();

    // The current session; null when none exists.
    Simulator* simulator() const noexcept { return m_simulator.get(); }
    SimCanBinder& canBinder() noexcept { return m_canBinder; }
    // The choice of an adapter for the binding and the trace; the "Select CAN Port" dialog
    // unless replaced.
    void setPortChooser(SimCanBinder::PortChooser chooser);

    // AppPanel
    void setSetup(std::shared_ptr<Setup> setup) override;
    bool Show(bool show = true) override;
    void populateContextMenu(wxMenu& menu, int flags, void* data) override;

    // SetupUpdateListener
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    // Whether Home is held, as the tab's own key events tell it: GTK's key-state query
    // answers only for modifier keys.
    bool homeKeyDown() const noexcept { return m_homeDown; }
    void setHomeKeyDown(bool down) noexcept { m_homeDown = down; }

    kelm::gui::wx::Splitter* splitter() const noexcept { return m_splitter; }
    kelm::gui::wx::Panel* controls() const noexcept { return m_controls; }
    kelm::gui::wx::CheckBox* showPredefinedBox() const noexcept { return m_showPredefinedBox; }
    kelm::gui::wx::CheckBox* showUsedOnlyBox() const noexcept { return m_showUsedOnlyBox; }
    kelm::gui::wx::CheckBox* showWatchedOnlyBox() const noexcept { return m_showWatchedOnlyBox; }
    kelm::gui::wx::MomentaryBitmapButton* beaconButton() const noexcept { return m_beaconButton; }
    kelm::gui::wx::BitmapButton* startButton() const noexcept { return m_startButton; }
    kelm::gui::wx::BitmapButton* stopButton() const noexcept { return m_stopButton; }
    SimPluginSelector* firmwareSelector() const noexcept { return m_firmwareSelector; }
    // The left pane's row for the zoom tool bar.
    wxBoxSizer* zoomRow() const noexcept { return m_zoomRow; }
    SimulatorScreenScrolled* screen() const noexcept { return m_screen; }
    std::shared_ptr<kelm::gui::wx::Notification> setupChangedNotification() const
    {
        return m_setupChangedNotification.lock();
    }
    kelm::SettingsProperties& settings() noexcept { return m_settings; }

    // --- Event handlers; tests call them directly.
    void onIdle(wxIdleEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);

private:
    void build(SimPluginDiscovery discovery);
    bool sessionActive() const;

    std::unique_ptr<Simulator> m_simulator;
    SimCanBinder m_canBinder;
    SimCanBinder::PortChooser m_portChooser;
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    kelm::gui::wx::Panel* m_controls = nullptr;
    kelm::gui::wx::CheckBox* m_showPredefinedBox = nullptr;
    kelm::gui::wx::CheckBox* m_showUsedOnlyBox = nullptr;
    kelm::gui::wx::CheckBox* m_showWatchedOnlyBox = nullptr;
    kelm::gui::wx::MomentaryBitmapButton* m_beaconButton = nullptr;
    kelm::gui::wx::BitmapButton* m_startButton = nullptr;
    kelm::gui::wx::BitmapButton* m_stopButton = nullptr;
    SimPluginSelector* m_firmwareSelector = nullptr;
    wxBoxSizer* m_zoomRow = nullptr;
    SimulatorScreenScrolled* m_screen = nullptr;
    std::weak_ptr<kelm::gui::wx::Notification> m_setupChangedNotification;
    kelm::RefCountedGuardedPtr<kelm::TimerSingleShot> m_beaconPulseTimer;
    kelm::SettingsProperties m_settings;
    bool m_homeDown = false;
};

// Registers the tab as the configure tab's "simulator" page.
void installSimulatorArea();
