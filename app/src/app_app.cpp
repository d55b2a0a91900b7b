#include "app_app.h"

#include "app_commandline.h"
#include "app_constants.h"
#include "app_crashreporter.h"
#include "app_display.h"
#include "app_displayfinding.h"
#include "app_failure.h"
#include "app_fontregistrar.h"
#include "app_helpgeneration.h"
#include "app_iconset.h"
#include "app_installationrecord.h"
#include "app_logfile.h"
#include "app_resources.h"
#include "app_setupcompanions.h"
#include "app_splash.h"
#include "app_startupresources.h"
#include "app_tempfiles.h"

#include "frame/mainframe_appmainframe.h"
#include "messages/mainframe_appmessagelist.h"
#include "services/mainframe_lockedsetupautosave.h"
#include "transfer/mainframe_setupxmlhooks.h"
#include "settings_usersettings.h"

#include "install/channeleditors_install.h"
#include "install/images_install.h"
#include "screen/simulator_screen.h"
#include "tab/simulator_simulatortab.h"
#include "install/tags_install.h"
#include "tabs/logic_registerpages.h"
#include "install/setuppanels_install.h"
#include "install/screens_install.h"

#include "application/automationserver_application.h"
#include "canports/automation_canadapters.h"
#include "registration/automationserver_registration.h"
#include "contract/automation_contract.h"

#include "document/setup_tempfolder.h"
#include "export/setup_autosavelockedsetup.h"
#include "gauges/setup_textcolourmodes.h"

#include "base/kelm_logging.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "gui/messages/kelm_gui_wx_propertyexceptionreport.h"
#include "gui/app/kelm_gui_wx_splash.h"
#include "gui/popups/kelm_gui_wx_tooltipservice.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"
#include "system/kelm_shutdownchecker.h"

#include <wx/tooltip.h>
#include <wx/weakref.h>

#include <exception>
#include <iostream>
#include <utility>

bool helpGenerationMode = false;
bool startedAsComServer = false;
std::optional<int> comRegistrationExitStatus;

namespace {

constexpr const wchar_t* ShutdownCheckFileName = L"shutdown_check.txt";

App* g_current = nullptr;

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

// The arguments that name files: the program's own switches are read by start-up alone.
std::vector<kelm::String> fileArguments(const std::vector<kelm::String>& arguments)
{
    std::vector<kelm::String> files;
    for (const kelm::String& argument : arguments) {
        if (app::comSwitchOf(argument) == app::ComSwitch::None && !app::hasHelpGenerationArgument({argument}))
            files.push_back(argument);
    }
    return files;
}

} // namespace

bool isHelpGeneration()
{
    return helpGenerationMode;
}

kelm::String updateFeedUrl()
{
    const bool beta = UserSettings::instance().value(L"update_use_beta_channel", kelm::Variant(false)).toBool();
    return kelm::String(L"https://") + kelm::String::fromUtf8(SCREENMILL_UPDATE_HOST) +
           (beta ? L"/check/beta/ksm.xml" : L"/check/ksm.xml");
}

App::App()
{
    // The folders of every per-user file are named from these.
    kelm::VendorName() = app::CompanySubFolder;
    kelm::ApplicationName() = app::ProductSubFolder;
    SetAppName(app::ProductSubFolder);
    SetAppDisplayName(app::AppDisplayName);

    g_current = this;

    m_runtimeFolder = app::designerRuntimeFolder();
    m_instanceLock = std::make_unique<app::InstanceLock>(m_runtimeFolder);

    kelm::ShutdownChecker::setFilePath(kelm::JoinPath(kelm::AppDataFolder(), ShutdownCheckFileName));
    try {
        kelm::ShutdownChecker::SetShutdownOK(false);
    } catch (const std::exception&) {
        // An unreadable marker file only loses the unclean-shutdown hint.
    }

    helpGenerationMode = app::helpGenerationAtStart(m_runtimeFolder);
}

App::~App()
{
    logLine(kelm::logging::Level::Info, "App::~App");
    m_sessionEnd.reset();
    m_ownAutomationObject.reset();
    automation::revokeClassObject();
    if (g_current == this)
        g_current = nullptr;
    try {
        kelm::ShutdownChecker::SetShutdownOK(true);
    } catch (const std::exception&) {
        // The next run reports an unclean end; nothing else depends on it.
    }
    logLine(kelm::logging::Level::Info, "SetShutdownOK");
    logLine(kelm::logging::Level::Info, "UninstallCrashHandler");
    if (const auto logger = kelm::logging::Logger::instance())
        logger->flush();
    app::uninstallCrashReporter();
}

App* App::current() noexcept
{
    return g_current;
}

std::vector<kelm::String> App::arguments() const
{
    std::vector<kelm::String> list;
    for (int i = 1; i < argc; ++i)
        list.emplace_back(argv[i]);
    return list;
}

bool App::OnInit()
{
    // The toolkit is connected to the display now.
    app::closeDisplayProbe();
    kelm::gui::wx::installPropertyEditors();
    // The text gauges' colour mode is the one choice of the application's own enumerations.
    kelm::gui::wx::installPropertyEditor<kelm::EnumChoicePolicy<TextColourMode>>();
    // Channel-valued settings are edited with the channel picker.
    channeleditors::installChannelEditors();
    // The configure tab's Logic Channels and Notifications places.
    logic::registerPages();
    // The configure tab's Logger place and the Unique Fonts dialog's opener.
    setuppanels::registerPages();
    // A failed property edit is shown to the user from now on; until the main window exists
    // the report is still the log line.
    kelm::gui::wx::installPropertyExceptionReport();
    // wxApp's own OnInit is left out: its command-line parser refuses the COM switches and
    // the file arguments.
    const std::vector<kelm::String> args = arguments();
    if (app::hasHelpGenerationArgument(args))
        helpGenerationMode = true;
    // A run that writes the help never replaces a user's locked copy without asking.
    setAutoSaveHelpGenerationHook([] { return helpGenerationMode; });

    if (!app::checkCrashReporterVersion()) {
        app::showFailure(L"The version of CrashRpt.dll is invalid.\n");
        return false;
    }
    if (!app::installCrashReporter(helpGenerationMode)) {
        app::showFailure(L"Failed to initialize crash handler.\n");
        return false;
    }

    if (helpGenerationMode) {
        const kelm::String problem = app::useFakeProfile();
        if (!problem.empty()) {
            app::showFailure(problem);
            return false;
        }
    }

    const app::InstallationIdentifier& installation = app::installationIdentifier();

    try {
        app::openLogFile();
    } catch (const std::exception& e) {
        app::showFailure(kelm::String::fromUtf8(e.what()));
        return false;
    }
    // What went wrong before the log existed.
    if (!m_instanceLock->held())
        logLine(kelm::logging::Level::Warning, m_instanceLock->problem());
    if (!installation.problem.empty())
        logLine(kelm::logging::Level::Warning, "Installation record: ", installation.problem);

    // Sockets need no start here.

    // The program's file stands for its type library: registration, and every served
    // object's type information, find the contract through it.
    automation::bindContract(kelm::ComModule::program());
    automation::setApplicationVersionTitle(app::TitleWithVersion);

    const app::ComSwitches switches = app::readComSwitches(args);
    // Registration needs no elevation here (the store is the user's own) and there is no
    // console to attach to: the lines go to the standard streams the program was given.
    if (switches.unregister) {
        logLine(kelm::logging::Level::Info, "COM Unregister");
        comRegistrationExitStatus = kelm::SUCCEEDED(automation::unregisterComServer(std::cout, std::cerr)) ? 0 : 1;
        return false;
    }
    if (switches.regserver) {
        logLine(kelm::logging::Level::Info, "COM Regserver");
        comRegistrationExitStatus = kelm::SUCCEEDED(automation::registerComServer(std::cout, std::cerr)) ? 0 : 1;
        return false;
    }

    // The log is open: from here the layers' errors and warnings reach the message list as
    // well. A start that fails takes the hooks back, since no OnExit follows it.
    installAppMessageHooks();
    mainframe::setXmlTransferHooks(mainframe::setupXmlFileHooks());
    try {
        m_startedByAutomation = switches.startedByAutomation();
        m_showSplash = !m_startedByAutomation;
        if (m_startedByAutomation) {
            logLine(kelm::logging::Level::Info, "Started as COM server");
            startedAsComServer = true;
        }
        return initialise();
    } catch (...) {
        removeAppMessageHooks();
        closeSplash();
        kelm::gui::wx::reportCurrentException();
        return false;
    }
}

bool App::initialise()
{
    kelm::initProgramFolder();

    SetVendorName(app::VendorWord);
    // The version record of the previous run is kept under the vendor's key.
    loadVersionInfo();

    kelm::textHookInstance();

    try {
        UserSettings::instance().load();
    } catch (const std::exception& e) {
        // The defaults stay.
        logLine(kelm::logging::Level::Warning, "UserSettings::load: ", e.what());
    }

    kelm::gui::wx::registerDarkWindowClasses();
    app::installSetupCompanions();
    // The fonts the setups embed become faces of the designer, before the first setup opens.
    app::installToolkitFontRegistrar();
    // The gauges' graphic properties are edited with the graphic pickers; the Images page is
    // registered before the main frame builds the configure tab.
    images::installImagesArea();
    installSimulatorArea();
    // The tag filter's counts and the tag pickers' definitions dialog.
    tags::installTagsArea();
    // The port lists of scripts and the simulator show the CAN adapters the machine has.
    kelm::installCanAdapterListings();
    installScreensArea();

    m_sessionEnd = std::make_unique<app::SessionEndSignals>([this] {
        if (AppMainFrame* const frame = AppMainFrame::instance())
            frame->Close(false);
        else
            ExitMainLoop();
        // The frame goes, and the loop ends, in idle time; no window event is coming to start
        // it.
        WakeUpIdle();
    });

    // Before any window asks for an icon by name; a picture of the table is found before a
    // drawing of the same name.
    app::addProgramIcons(imageResources());
    app::registerEmbeddedResources(imageResources(), app::programEmbeddedArrays());
    // Export jobs and the locked-setup saver decode and encode pictures on their own threads;
    // the toolkit's handler list is read there without a lock, so it is complete before them.
    // Then the help texts, before any setup opens, and the buttons' shared icons.
    app::prepareStartupResources();
    app::loadPrivateFonts();

    // The maths lexer comes with the maths script editor.

    // Help generation dumps windows without tips over them.
    if (!helpGenerationMode)
        kelm::gui::wx::ToolTipService::instance().start();
    if (m_showSplash) {
        m_splash = app::createSplash();
        m_splash->fade(true);
    }

    createMainFrame();
    return true;
}

void App::createMainFrame()
{
    // The menus are built in the constructor: Edit Obsidia is left out while writing the help.
    AppMainFrame::setHelpGeneration(helpGenerationMode);
    SimulatorScreen::setHelpGenerationMode(helpGenerationMode);
    // The frame's display link lists the displays as it is made: the display code knows the
    // help-generation state and has its enumerator before.
    app::startDisplayFinding(helpGenerationMode);
    // The toolkit owns its top windows: the frame destroys itself when it closes.
    auto* const frame = new AppMainFrame;
    // The simulated display of help generation follows the open setup's model.
    app::connectDisplayFinding(*frame);
    if (!m_startedByAutomation)
        m_ownAutomationObject = automation::createOwnApplication();
    if (m_showSplash) {
        if (kelm::gui::wx::SplashFrame* const splash = m_splash.get())
            frame->attachSplash(splash);
        frame->Show();
        frame->Raise();
    }
    SetTopWindow(frame);
    if (!m_startedByAutomation)
        app::deleteTempFiles(*m_instanceLock);
    // The temporary folder's question is a box of its own: the session may end while it is up,
    // and a frame closed meanwhile (or already destroyed) starts nothing more.
    const wxWeakRef<AppMainFrame> alive(frame);
    app::runTemporaryFolderCheck(frame);
    if (alive && !alive->closedForGood()) {
        alive->setStartOptions({m_startedByAutomation, fileArguments(arguments()), helpGenerationMode});
        alive->startup();
    }
    if (!alive || alive->closedForGood()) {
        // Closed while it started (the user's choice, or the session's end): its going came
        // before the main loop that would have ended with it, so the loop is ended once it runs.
        CallAfter([this] { ExitMainLoop(); });
        return;
    }
    // A request: the splash stays until its minimum display time has passed.
    if (kelm::gui::wx::SplashFrame* const splash = m_splash.get())
        splash->Destroy();
    if (helpGenerationMode) {
        wxToolTip::Enable(false);
        // A show time of 0 is the service's own "no tips".
        kelm::gui::wx::ToolTipService::instance().setShowTime(0);
    }
    // Last: a client that started the designer waits until the frame is ready.
    automation::registerClassObject();
    if (m_startedByAutomation)
        m_firstClientWatch = std::make_unique<automation::FirstClientWatch>(automation::AutomatedClientWait);
    checkForUpdates();
}

int App::OnExit()
{
    logLine(kelm::logging::Level::Info, "App::OnExit");
    m_firstClientWatch.reset();
    // Before the list goes: a post from now on is a log line again.
    removeAppMessageHooks();
    closeSplash();
    // The locked copy under way is finished while the toolkit still runs; queued ones are
    // dropped, and no worker is left for the exit to tear down beneath it.
    destroyLockedSetupService();
    return kelm::gui::wx::App::OnExit();
}

bool App::ProcessIdle()
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->flush();
    return kelm::gui::wx::App::ProcessIdle();
}

void App::OnEventLoopEnter(wxEventLoopBase* loop)
{
    AppMainFrame::enterEventLoop(loop);
    kelm::gui::wx::App::OnEventLoopEnter(loop);
}

void App::OnEventLoopExit(wxEventLoopBase* loop)
{
    kelm::gui::wx::App::OnEventLoopExit(loop);
    AppMainFrame::leaveEventLoop(loop);
}

void App::closeSplash()
{
    if (kelm::gui::wx::SplashFrame* const splash = m_splash.get())
        splash->close();
}

kelm::ISettings& App::userSettings()
{
    return UserSettings::instance();
}

kelm::String App::tempFileName(const kelm::String& stem)
{
    return makeTempFileName(stem);
}

void App::checkForUpdates()
{
    if (!UserSettings::instance().value(L"updates/enabled", kelm::Variant(true)).toBool())
        logLine(kelm::logging::Level::Info, "Check for updates is disabled");
}
