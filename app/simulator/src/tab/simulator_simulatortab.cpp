#include "tab/simulator_simulatortab.h"

#include "asc/simulator_ascfilesender.h"
#include "can/simulator_canportproxy.h"
#include "can/simulator_canportselection.h"
#include "plugins/simulator_pluginselector.h"
#include "screen/simulator_screen.h"
#include "session/simulator_canbinder.h"
#include "session/simulator_simulator.h"

#include "tab/mainframe_configuretab.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"
#include "document/setup_tempfolder.h"
#include "export/setup_exportpipeline.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_wx_notification.h"

#include <wx/cursor.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include <cstdint>
#include <exception>
#include <stdexcept>

namespace gui = kelm::gui::wx;

namespace {

constexpr std::uint32_t MaxStartupDelay = 65535;

void showError(const kelm::String& text)
{
    if (gui::msgbox::messageBoxSuppression() > 0) {
        gui::msgbox::setLastErrorText(text);
        return;
    }
    gui::msgbox::AppMessageBox(text, wxOK | wxICON_ERROR, nullptr);
}

gui::BitmapButton* iconButton(wxWindow* parent, const char* icon, const char* hover)
{
    auto* const button = new gui::BitmapButton(parent, gui::FindPng(icon));
    button->hoverIcon = gui::FindPng(hover);
    return button;
}

} // namespace

const wchar_t* const SimulatorTab::SetupChangedText =
    L"<h4>Setup Changed</h4><p>The simulation may not match the current setup.</p>";

StartupDelayAnswer readStartupDelayAnswer(const kelm::String& text)
{
    StartupDelayAnswer answer;
    if (text.empty())
        return answer;
    const std::wstring digits = text.ToStdWstring();
    bool number = !digits.empty() && digits.size() <= 10;
    std::uint64_t value = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            number = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    if (!number || value > 0xFFFFFFFFu) {
        answer.error = kelm::translate(L"Invalid value, expected an integer");
        return answer;
    }
    // Keeping only the low 16 bits would turn a long delay into a short one without a word.
    if (value > MaxStartupDelay) {
        answer.error = kelm::translate(L"Invalid value, expected an integer from 0 to 65535");
        return answer;
    }
    answer.delay = static_cast<std::uint16_t>(value);
    return answer;
}

SimulatorTab::SimulatorTab(wxWindow* parent, SimPluginDiscovery discovery)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, L"SimulatorTab")
{
    build(std::move(discovery));
}

void SimulatorTab::build(SimPluginDiscovery discovery)
{
    const int padding = gui::standardPadding();
    m_splitter = new gui::Splitter(this);
    m_controls = new gui::Panel(m_splitter, L"controls");
    m_showPredefinedBox = new gui::CheckBox(m_controls, kelm::translate(L"Show Predefined Channels"));
    m_showUsedOnlyBox = new gui::CheckBox(m_controls, kelm::translate(L"Show Used Channels Only"));
    m_showWatchedOnlyBox = new gui::CheckBox(m_controls, kelm::translate(L"Show Watched (Checked) Channels Only"));
    m_showUsedOnlyBox->SetValue(true);
    m_showWatchedOnlyBox->SetValue(false);
    m_beaconButton = new gui::MomentaryBitmapButton(m_controls, gui::FindPng("beacon.48x48.png"));
    m_beaconButton->hoverIcon = gui::FindPng("beacon-hover.48x48.png");
    m_beaconButton->pressedIcon = gui::FindPng("beacon-press.48x48.png");
    m_startButton = iconButton(m_controls, "play.48x48.png", "play-hover.48x48.png");
    m_stopButton = iconButton(m_controls, "stop.48x48.png", "stop-hover.48x48.png");
    m_firmwareSelector = new SimPluginSelector(m_controls, std::move(discovery));
    m_screen = new SimulatorScreenScrolled(m_splitter);

    gui::AssignHelpId("SimulatorTab/showPredefinedChannels", m_showPredefinedBox);
    gui::AssignHelpId("SimulatorTab/showUsedOnly", m_showUsedOnlyBox);
    gui::AssignHelpId("SimulatorTab/showWatchedOnly", m_showWatchedOnlyBox);
    gui::AssignHelpId("SimulatorTab/beaconPin", m_beaconButton);
    gui::AssignHelpId("SimulatorTab/start", m_startButton);
    gui::AssignHelpId("SimulatorTab/stop", m_stopButton);
    gui::AssignHelpId("SimulatorTab/firmwareSelector", m_firmwareSelector);
    gui::AssignHelpId("SimulatorTab/screen", m_screen);
    m_startButton->SetCursor(wxCursor(wxCURSOR_HAND));
    m_stopButton->SetCursor(wxCursor(wxCURSOR_HAND));

    auto* const controlsSizer = new wxBoxSizer(wxVERTICAL);
    // The channel list takes the spare height above the boxes.
    controlsSizer->AddStretchSpacer(1);
    auto* const boxes = new wxBoxSizer(wxVERTICAL);
    boxes->Add(m_showPredefinedBox, 0, wxEXPAND | wxBOTTOM, padding);
    boxes->Add(m_showUsedOnlyBox, 0, wxEXPAND | wxBOTTOM, padding);
    boxes->Add(m_showWatchedOnlyBox, 0, wxEXPAND | wxBOTTOM, padding);
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_beaconButton, 0, wxRIGHT, padding);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_startButton, 0, wxRIGHT, padding);
    buttons->Add(m_stopButton, 0);
    boxes->Add(buttons, 0, wxEXPAND);
    controlsSizer->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    auto* const selectorRow = new wxBoxSizer(wxHORIZONTAL);
    selectorRow->AddStretchSpacer(1);
    selectorRow->Add(m_firmwareSelector, 0);
    selectorRow->AddStretchSpacer(1);
    controlsSizer->Add(selectorRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    m_zoomRow = new wxBoxSizer(wxHORIZONTAL);
    m_zoomRow->AddStretchSpacer(1);
    m_zoomRow->AddStretchSpacer(1);
    controlsSizer->Add(m_zoomRow, 0, wxEXPAND | wxALL, padding);
    m_controls->SetSizer(controlsSizer);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND | wxALL, padding);
    SetSizer(sizer);
    m_splitter->split(m_controls, m_screen, wxHORIZONTAL);
    m_splitter->setSashPositions(gui::dpiScale(this, LeftPaneWidth), -1);

    Bind(wxEVT_IDLE, &SimulatorTab::onIdle, this);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_KEY_DOWN, &SimulatorTab::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &SimulatorTab::onKeyUp, this);
    updateButtons();

    m_startButton->clicked.connect(this, [this] { startSimulation(); });
    m_stopButton->clicked.connect(this, [this] {
        stopSimulation();
        updateButtons();
    });
    m_beaconButton->pressedChanged.connect(this, [this](bool pressed) {
        if (m_simulator)
            m_simulator->sendBeacon(pressed ? 1 : 0);
    });
    m_screen->screen()->buttonChanged.connect(this, [this](unsigned index, bool pressed) {
        if (m_simulator)
            m_simulator->setButtonState(index, pressed);
    });

    m_settings.add(m_splitter->stateSetting(L"SimulatorTab/splitter"));
    m_settings.add(gui::checkBoxSetting(m_showPredefinedBox, L"SimulatorTab/showPredefined"));
    m_settings.add(gui::checkBoxSetting(m_showUsedOnlyBox, L"SimulatorTab/showUsedOnly"));
    m_settings.add(gui::checkBoxSetting(m_showWatchedOnlyBox, L"SimulatorTab/showWatchedOnly"));
    m_settings.loadFromApp();
}

SimulatorTab::~SimulatorTab()
{
    m_settings.saveToApp();
    stopSimulation();
    if (m_beaconPulseTimer)
        m_beaconPulseTimer->fired.disconnectReceiver(this);
    m_beaconPulseTimer = nullptr;
    m_setupChangedNotification.reset();
    if (setup())
        setup()->removeUpdateListener(this);
}

bool SimulatorTab::sessionActive() const
{
    return m_simulator && (m_simulator->starting() || m_simulator->pipeOpen());
}

void SimulatorTab::updateButtons()
{
    const bool active = sessionActive();
    m_startButton->Enable(!active);
    m_stopButton->Enable(active);
}

void SimulatorTab::startSimulation()
{
    const SimPluginInfo* const plugin = m_firmwareSelector->selectedPlugin();
    if (!plugin) {
        showError(kelm::translate(L"No simulator firmware found"));
        return;
    }
    const kelm::String pluginPath = plugin->path;
    const std::uint32_t generation = plugin->generation;
    const kelm::String hostPath = m_firmwareSelector->hostPath();
    m_startButton->Enable(false);
    m_startButton->Update();
    try {
        stopSimulation();
        auto* const model = dynamic_cast<SetupModel*>(setup().get());
        if (!model)
            throw std::runtime_error(kelm::translate(L"No setup is open").toUtf8());
        const kelm::String copy = makeTempFileName(kelm::String());
        if (!model->saveCopyAs(copy))
            throw std::runtime_error(kelm::translate(L"Failed to save a copy of the setup").toUtf8());
        // The simulator's export: the options in the order the export record keeps them.
        Display::ExportSetupParams params;
        params.path = copy;
        params.fontTableVariant = generation > 3;
        params.withLogging = true;
        params.loggingVariant = true;
        params.reencodeGraphics = false;
        params.keepLogicTolerance = false;
        params.keepGaugeConditionTolerance = true;
        const Display::ExportResult result = Display::exportSetup(params);
        if (!result.first.succeeded())
            throw std::runtime_error(result.first.text().toUtf8());

        m_canBinder.setSession(nullptr);
        m_simulator = std::make_unique<Simulator>(setup());
        m_canBinder.setSession(m_simulator.get());
        m_simulator->setBackgroundColour(m_screen->screen()->GetBackgroundColour());
        m_screen->screen()->setSimulator(m_simulator.get());
        m_simulator->hostExited.connect(this, [this] { updateButtons(); });
        m_simulator->setSetupBinaryPath(result.second.binaryPath);
        m_simulator->start(hostPath, pluginPath);
        updateButtons();
    } catch (const std::exception& error) {
        updateButtons();
        showError(kelm::String::fromUtf8(error.what()));
    }
}

void SimulatorTab::stopSimulation()
{
    if (!m_simulator)
        return;
    m_screen->screen()->setSimulator(nullptr);
    m_simulator->stop();
    m_canBinder.setSession(nullptr);
    m_simulator.reset();
}

void SimulatorTab::restartSimulation()
{
    stopSimulation();
    updateButtons();
    startSimulation();
}

void SimulatorTab::onIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_simulator)
        m_simulator->safePumpIo();
}

void SimulatorTab::setSetup(std::shared_ptr<Setup> newSetup)
{
    if (setup())
        setup()->removeUpdateListener(this);
    AppPanel::setSetup(newSetup);
    if (newSetup)
        newSetup->addUpdateListener(this);
    else
        stopSimulation();
    if (newSetup)
        m_firmwareSelector->refresh(newSetup);
    updateButtons();
}

bool SimulatorTab::Show(bool show)
{
    const bool changed = AppPanel::Show(show);
    if (show && setup())
        m_firmwareSelector->refresh(setup());
    return changed;
}

void SimulatorTab::onSetupUpdateEnd(bool changed)
{
    if (!changed)
        return;
    const bool running = m_simulator && m_simulator->pipeOpen();
    if (const std::shared_ptr<gui::Notification> shown = m_setupChangedNotification.lock()) {
        if (running && shown->isShown())
            return;
        shown->close();
        m_setupChangedNotification.reset();
    }
    if (!running)
        return;
    const kelm::GuardedPtr<SimulatorTab> self(this);
    std::vector<gui::Notification::Button> actions;
    actions.push_back({kelm::translate(L"Restart Simulator"), {}, [self] {
                           if (SimulatorTab* const tab = self.get())
                               tab->restartSimulation();
                       },
                       true});
    actions.push_back({kelm::translate(L"Stop Simulator"), {}, [self] {
                           if (SimulatorTab* const tab = self.get()) {
                               tab->stopSimulation();
                               tab->updateButtons();
                           }
                       },
                       true});
    const std::shared_ptr<gui::Notification> notification =
        gui::Notification::info(kelm::translate(SetupChangedText), std::move(actions));
    notification->setLifetime(0);
    m_setupChangedNotification = notification;
}

void SimulatorTab::beaconPulse()
{
    if (!m_simulator)
        return;
    m_simulator->sendBeacon(1);
    // A new pulse replaces the pending one: its timer still fires, but reaches nobody.
    if (m_beaconPulseTimer)
        m_beaconPulseTimer->fired.disconnectReceiver(this);
    kelm::TimerService& timers = kelm::TimerService::instance();
    timers.schedule(m_beaconPulseTimer, timers.now() + BeaconPulseMs);
    m_beaconPulseTimer->fired.connect(this, [this] {
        m_beaconPulseTimer = nullptr;
        if (m_simulator)
            m_simulator->sendBeacon(0);
    });
}

void SimulatorTab::onKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_HOME)
        m_homeDown = true;
    event.Skip();
}

void SimulatorTab::onKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_HOME)
        m_homeDown = false;
    event.Skip();
}

void SimulatorTab::populateContextMenu(wxMenu& menu, int flags, void* data)
{
    AppPanel::populateContextMenu(menu, flags, data);
    auto* const popup = dynamic_cast<gui::MenuPopup*>(&menu);
    if (!popup || !m_homeDown)
        return;
    const kelm::GuardedPtr<SimulatorTab> self(this);
    for (const std::size_t bus : {std::size_t{0}, std::size_t{1}}) {
        popup->append(kelm::translate(bus == 0 ? L"Bind CAN1" : L"Bind CAN2"), [self, bus] {
            if (SimulatorTab* const tab = self.get())
                tab->canBinder().bindCanBusFromMenu(bus, tab);
        });
    }
    popup->append(kelm::translate(L"Send ASC on CAN Port"), [self] {
        if (SimulatorTab* const tab = self.get())
            tab->sendAscOnCanPort();
    });
    popup->append(kelm::translate(L"Startup delay..."), [self] {
        if (SimulatorTab* const tab = self.get())
            tab->configureStartupDelay();
    });
}

void SimulatorTab::configureStartupDelay()
{
    wxTextEntryDialog dialog(nullptr, kelm::translate(L"Enter a value in milliseconds"),
                             kelm::translate(L"Configure startup delay"), L"4000",
                             wxTextEntryDialogStyle | wxCENTRE);
    const int answer = gui::presentModal(dialog);
    const kelm::String text = answer == wxID_OK ? kelm::String(dialog.GetValue()) : kelm::String();
    const StartupDelayAnswer reading = readStartupDelayAnswer(text);
    if (!reading.error.empty()) {
        showError(reading.error);
        return;
    }
    if (reading.delay)
        setSimulatorStartupDelay(*reading.delay);
}

void SimulatorTab::setPortChooser(SimCanBinder::PortChooser chooser)
{
    m_portChooser = chooser;
    m_canBinder.setPortChooser(std::move(chooser));
}

void SimulatorTab::setChannelValue(const kelm::String& name, double value)
{
    if (!setup())
        return;
    const kelm::RCPtr<SetupItem> item = setup()->findChannelItemByName(name.toUtf8());
    const kelm::GuardedPtr<SetupChannel> channel = item ? setup()->channelOf(item) : nullptr;
    const kelm::GuardedPtr<SetupChannel> valueChannel = channel ? channel->primaryChannel() : nullptr;
    if (!valueChannel)
        return;
    valueChannel->setCurrentValue(kelm::Variant(value));
    if (m_simulator)
        m_simulator->flushInputs();
}

void SimulatorTab::sendAscOnCanPort()
{
    try {
        const kelm::String path = chooseAscFile(this);
        if (path.empty())
            return;
        auto reader = std::make_unique<kelm::CanAscFile>();
        reader->open(path);
        kelm::RefCountedGuardedPtr<kelm::CanPort> port = m_portChooser ? m_portChooser(this) : selectCanPort(this);
        if (!port.alive())
            return;
        if (!setup() || port->open(canBusTiming(*setup(), 0)) != kelm::PcanStatus::Ok) {
            showError(kelm::translate(L"Failed to open port"));
            return;
        }
        const kelm::RCPtr<SimCanPortProxy> made = kelm::makeRC<SimCanPortProxy>(m_canBinder.inbox(0), 0, port);
        const kelm::RefCountedGuardedPtr<kelm::CanPort> proxy(made.get());
        auto* const dialog = new AscFileSenderDialog(this, path, std::move(reader), proxy);
        dialog->Show();
    } catch (const kelm::Exception& error) {
        showError(error.message());
    } catch (const std::exception& error) {
        showError(kelm::String::fromUtf8(error.what()));
    } catch (...) {
        showError(kelm::translate(L"Unspecified Exception"));
    }
}

void installSimulatorArea()
{
    ConfigureTab::registerPage(L"simulator", [](ConfigureTab& tab) -> wxWindow* { return new SimulatorTab(&tab); });
}
