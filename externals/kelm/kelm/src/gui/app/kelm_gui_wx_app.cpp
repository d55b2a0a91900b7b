#include "gui/app/kelm_gui_wx_app.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "data/kelm_classregistry.h"
#include "data/kelm_settings.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/app/kelm_gui_wx_fileversioninfo.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/app/kelm_gui_wx_signalqueue.h"
#include "gui/app/kelm_gui_wx_versionrecord.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "system/kelm_process.h"
#include "system/kelm_scanfolder.h"
#include "system/kelm_winapiexception.h"
#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include <wx/font.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/platinfo.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <typeinfo>

namespace kelm::gui::wx {

// The toolkit's half of the models' renderer seam (traits renderers and icon pictures), defined
// beside the traits renderer among the grids: the application installs it as it starts, without
// its base depending on the grids above it.
void installModelToolkit();

}

namespace kelm::gui::wx {

namespace {

// The private event every post queues to the App: the GTK form of the hidden signal
// window's message.
wxDEFINE_EVENT(EVT_KELM_SIGNALS_POSTED, wxThreadEvent);

App* g_instance = nullptr;

// The queue the postSignal route hands signals to, shared so that a post racing the App's
// destruction finds a closed queue rather than a freed one. A post runs under the lock from
// start to end: its wake reads the toolkit's application pointer, which an App's toolkit
// bases set and clear while AppRouteGuard holds the lock. Recursive, so that a post the GUI
// thread itself makes meanwhile (a log line, say) does not deadlock.
std::recursive_mutex g_routeMutex;
std::shared_ptr<SignalQueue> g_routeQueue;

void postThroughApp(const SignalProxy<Signal<>>& signal)
{
    const std::lock_guard lock(g_routeMutex);
    if (!g_routeQueue || !g_routeQueue->post(signal))
        postSignalThroughDelegateServer(signal);
}

// The re-entrancy guard of the system-colour check in HandleEvent.
bool g_colourCheckActive = false;

App::ProcessStarter& restartStarter()
{
    static App::ProcessStarter starter;
    return starter;
}

ExceptionPresenter& exceptionPresenter()
{
    static ExceptionPresenter presenter;
    return presenter;
}

template <typename... Args>
void logLine(logging::Level level, const Args&... args)
{
    if (const std::shared_ptr<logging::Logger> logger = logging::Logger::instance())
        logger->log(level, args...);
}

// The parameters of an elevated start: each argument in double quotes, a double quote
// inside doubled, joined by single blanks.
String quotedParameters(const std::vector<String>& arguments)
{
    String text;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        String argument = arguments[i];
        argument.Replace(L"\"", L"\"\"");
        if (!text.empty())
            text += L' ';
        text += L'"';
        text += argument;
        text += L'"';
    }
    return text;
}

ExceptionAnswer showExceptionDialog(const ExceptionBox& box)
{
    if (!box.unhandled) {
        wxMessageDialog dialog(nullptr, box.message, box.caption, wxOK | wxICON_WARNING);
        dialog.ShowModal();
        return ExceptionAnswer::Ok;
    }
    wxMessageDialog dialog(nullptr, box.message, box.caption, wxYES_NO | wxCANCEL | wxICON_ERROR);
    dialog.SetYesNoCancelLabels(L"Abort", L"Retry", L"Ignore");
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return ExceptionAnswer::Abort;
    case wxID_NO:
        return ExceptionAnswer::Retry;
    default:
        return ExceptionAnswer::Ignore;
    }
}

ExceptionAnswer present(const ExceptionBox& box)
{
    const ExceptionPresenter& presenter = exceptionPresenter();
    return presenter ? presenter(box) : showExceptionDialog(box);
}

} // namespace

// The application's store for the settings-bound properties: the App's userSettings(),
// reached at each use, so that the App can install it while the subclass that implements
// userSettings() is not yet constructed.
class App::SettingsForwarder final : public ISettings
{
public:
    explicit SettingsForwarder(App& app) : m_app(app) {}

    bool setValue(const String& key, const Variant& value) override { return m_app.userSettings().setValue(key, value); }
    Variant value(const String& key, const Variant& defaultValue) override
    {
        return m_app.userSettings().value(key, defaultValue);
    }
    void remove(const String& key) override { m_app.userSettings().remove(key); }

private:
    App& m_app;
};

namespace detail {

AppRouteGuard::AppRouteGuard()
{
    g_routeMutex.lock();
    m_holding = true;
}

AppRouteGuard::~AppRouteGuard()
{
    if (!m_holding)
        return;
    if (m_current != nullptr)
        wxAppConsole::SetInstance(m_current);
    g_routeMutex.unlock();
}

void AppRouteGuard::releaseRoute() noexcept
{
    if (m_holding) {
        m_holding = false;
        g_routeMutex.unlock();
    }
}

void AppRouteGuard::holdRouteUntilGone(const wxAppConsole* self) noexcept
{
    if (!m_holding) {
        g_routeMutex.lock();
        m_holding = true;
    }
    wxAppConsole* const current = wxAppConsole::GetInstance();
    m_current = current != self ? current : nullptr;
}

} // namespace detail

Signal<> App::systemColoursChanged;
bool App::restartOnExit = false;
bool App::restartElevatedOnExit = false;

App::App()
    : m_queue(std::make_shared<SignalQueue>([this] { wxQueueEvent(this, new wxThreadEvent(EVT_KELM_SIGNALS_POSTED)); }))
{
    Bind(EVT_KELM_SIGNALS_POSTED, &App::onSignalsPosted, this);

    // Once per process: the colour group lives as long as the process.
    [[maybe_unused]] static const bool coloursConnected = [] {
        systemColourGroup().connectColourChangeSignal(systemColoursChanged);
        return true;
    }();
    // The models' cell renderers and icon pictures are the toolkit's.
    installModelToolkit();

    m_settingsForwarder = std::make_unique<SettingsForwarder>(*this);
    m_previousSettings = applicationSettings();
    setApplicationSettings(m_settingsForwarder.get());

    {
        const std::lock_guard lock(g_routeMutex);
        m_previousQueue = std::exchange(g_routeQueue, m_queue);
    }
    m_previousRoute = setSignalRoute(&postThroughApp);
    m_previousBroadcast = setSettingsChangedBroadcast(&SettingsChangedEvent::broadcastDeferred);
    m_previousApp = std::exchange(g_instance, this);
    // The toolkit's bases are built: posts may run again.
    releaseRoute();

    loadVersionInfo();
}

App::~App()
{
    // The route first: from here on posts from other threads go where they went before this
    // App, and one already on its way finds the queue closed and takes the delegate server.
    setSignalRoute(m_previousRoute);
    {
        const std::lock_guard lock(g_routeMutex);
        if (g_routeQueue == m_queue)
            g_routeQueue = std::move(m_previousQueue);
    }
    if (g_instance == this)
        g_instance = m_previousApp;
    // The clock threads post into the queue: they end before it closes.
    AnimTimer::stopShared();
    m_queue->close();
    // Nothing wakes this App any more; what it was woken for goes, and an App that is not the
    // toolkit's application object leaves that one's list of handlers with pending events.
    DeletePendingEvents();
    if (wxTheApp != nullptr && wxTheApp != this)
        wxTheApp->RemovePendingEventHandler(this);

    if (applicationSettings() == m_settingsForwarder.get())
        setApplicationSettings(m_previousSettings);
    setSettingsChangedBroadcast(m_previousBroadcast);

    try {
        App::saveVersionInfo();
    } catch (...) {
        // The record is only a convenience; an exit never fails for it.
    }
    restartIfRequested();
    // Posts wait from here until the toolkit's bases are gone and its application pointer is
    // right again.
    holdRouteUntilGone(this);
}

App* App::instance() noexcept
{
    return g_instance;
}

void App::loadVersionInfo()
{
    try {
        const std::unique_ptr<FileVersionInfo> info = FileVersionInfo::forThisProgram();
        m_currentVersion = info->isValid() ? versionText(info->version()) : String();
        m_previousVersion = readVersionRecord(GetVendorName(), GetAppName());
    } catch (...) {
        m_previousVersion.clear();
    }
}

void App::saveVersionInfo()
{
    try {
        writeVersionRecord(GetVendorName(), GetAppName(), m_currentVersion, m_previousVersion);
    } catch (...) {
        // Nothing written.
    }
}

bool App::postSignal(const SignalProxy<Signal<>>& signal)
{
    return m_queue->post(signal);
}

void App::drainSignals()
{
    m_queue->drain();
}

void App::onSignalsPosted(wxEvent& /*event*/)
{
    try {
        drainSignals();
    } catch (...) {
        // No exception may cross GTK's C code between here and the event loop: the toolkit
        // keeps it (OnExceptionInMainLoop rethrows) and the loop rethrows it when it ends.
        wxEvtHandler::WXConsumeException();
    }
}

void App::addEventHook(void* context, EventHook hook)
{
    removeEventHook(context, hook);
    m_eventHooks.insert(m_eventHooks.begin(), EventHookEntry(context, hook));
}

void App::removeEventHook(void* context, EventHook hook)
{
    std::erase(m_eventHooks, EventHookEntry(context, hook));
}

void App::setTheme(int theme)
{
    m_theme = theme;
    if (GtkSettings* const settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", theme == 1 ? TRUE : FALSE, nullptr);
}

bool App::requestRestart()
{
    wxWindow* const top = GetTopWindow();
    if (top == nullptr)
        return false;
    const bool closed = top->Close(false);
    if (closed)
        restartOnExit = true;
    return closed;
}

App::ProcessStarter App::setRestartStarter(ProcessStarter starter)
{
    return std::exchange(restartStarter(), std::move(starter));
}

void App::restartIfRequested() noexcept
{
    if (!restartElevatedOnExit && !restartOnExit)
        return;
    try {
        // An argument vector reaches the program as it is: nothing to quote.
        std::vector<String> command{ModulePath()};
        for (int i = 1; i < argc; ++i)
            command.push_back(argv[i]);
        if (restartElevatedOnExit)
            runElevated(command.front(), quotedParameters(command));
        errno = 0;
        const ProcessStarter& starter = restartStarter();
        const bool started = starter ? starter(command) : startDetached(command);
        if (!started) {
            const int error = errno;
            logLine(logging::Level::Error, L"Failed to restart ", command.front(), L": ", SystemErrorText(error));
        }
    } catch (...) {
        logLine(logging::Level::Error, "Failed to restart the program");
    }
}

int App::OnExit()
{
    aboutToExit.emit();
    return wxApp::OnExit();
}

bool App::OnExceptionInMainLoop()
{
    throw;
}

void App::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const
{
    if (!g_colourCheckActive) {
        const ScopedFlag checking(g_colourCheckActive);
        if (event.GetEventType() == wxEVT_SYS_COLOUR_CHANGED && handler != nullptr &&
            handler == static_cast<wxEvtHandler*>(GetTopWindow()))
            systemColoursChanged.emit();
    }
    wxApp::HandleEvent(handler, func, event);
}

int App::FilterEvent(wxEvent& event)
{
    if (!m_eventHooks.empty()) {
        // A hook may remove itself or add another while it runs.
        const std::vector<EventHookEntry> hooks = m_eventHooks;
        for (const auto& [context, hook] : hooks) {
            const int result = hook(context, event);
            if (result != -1)
                return result;
        }
    }

    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SET_FOCUS || type == wxEVT_KILL_FOCUS) {
        wxWindow* const object = wxDynamicCast(event.GetEventObject(), wxWindow);
        wxWindow* const other = static_cast<wxFocusEvent&>(event).GetWindow();
        wxWindow* const focused = type == wxEVT_SET_FOCUS ? object : other;
        wxWindow* const previous = type == wxEVT_SET_FOCUS ? other : object;
        if (focused != m_focused.get() || previous != m_previouslyFocused.get()) {
            m_focused = focused;
            m_previouslyFocused = previous;
            focusChanged.emit(previous, focused);
        }
    } else if (type == wxEVT_ACTIVATE_APP) {
        activationChanged.emit(static_cast<wxActivateEvent&>(event).GetActive());
    }
    return -1;
}

void applyTitleBarTheme(wxTopLevelWindow* /*window*/)
{
}

namespace {

constexpr long BorderMask = 0x1F200000;     // wxBORDER_MASK
constexpr long BorderThemed = 0x10000000;   // wxBORDER_THEME
constexpr long BorderSimple = 0x02000000;   // wxBORDER_SIMPLE

static_assert(BorderMask == wxBORDER_MASK && BorderThemed == wxBORDER_THEME && BorderSimple == wxBORDER_SIMPLE);

} // namespace

bool isDarkTheme()
{
    const App* const app = App::instance();
    return app != nullptr && app->theme() != 0;
}

bool isThemeOne()
{
    const App* const app = App::instance();
    return app != nullptr && app->theme() == 1;
}

long darkModeThemedBorderStyle(long style)
{
    if (isDarkTheme() && (style & BorderMask) == BorderThemed)
        return (style & ~BorderThemed) | BorderSimple;
    return style;
}

long darkModeBorderStyle(long style)
{
    if (isDarkTheme() && (style & BorderMask) == 0)
        return style | BorderSimple;
    return darkModeThemedBorderStyle(style);
}

void registerDarkWindowClasses()
{
}

void addPrivateFonts(const String& folder)
{
    if (!DirectoryExists(folder))
        return;
    std::vector<String> files;
    findFiles(folder, L"*.ttf;*.otf", files);
    for (const String& file : files) {
        const String path = AbsolutePath(file);
        bool added = false;
        {
            // The toolkit would also report the failure itself, in a message box.
            const wxLogNull quiet;
            added = wxFont::AddPrivateFont(path);
        }
        if (!added)
            logLine(logging::Level::Warning, L"Failed to add font resource: ", path);
    }
}

void logSystemInfo()
{
    if (!logging::Logger::exists())
        return;
    const App* const app = App::instance();
    String version;
    if (app != nullptr) {
        version = app->currentVersion();
    } else {
        const std::unique_ptr<FileVersionInfo> info = FileVersionInfo::forThisProgram();
        if (info->isValid())
            version = versionText(info->version());
    }
    const String name = wxTheApp != nullptr ? String(wxTheApp->GetAppDisplayName()) : String();
    logLine(logging::Level::Info, name, L" Version: ", version, sizeof(void*) == 8 ? " (64 Bit)" : " (32 Bit)");

    const wxPlatformInfo& platform = wxPlatformInfo::Get();
    logLine(logging::Level::Info, String(platform.GetOperatingSystemIdName()), L" ",
            String(L"%0.%1.%2")
                .arg(platform.GetOSMajorVersion())
                .arg(platform.GetOSMinorVersion())
                .arg(platform.GetOSMicroVersion()));
    logLine(logging::Level::Info, String(platform.GetOperatingSystemDescription()));

    __builtin_cpu_init();
    logLine(logging::Level::Info, "SSE Supported: ", __builtin_cpu_supports("sse") ? "Yes" : "No");
    logLine(logging::Level::Info, "SSE2 Supported: ", __builtin_cpu_supports("sse2") ? "Yes" : "No");
}

ExceptionPresenter setExceptionPresenter(ExceptionPresenter presenter)
{
    return std::exchange(exceptionPresenter(), std::move(presenter));
}

void reportCurrentException()
{
    if (App* const app = App::instance())
        app->closeSplash();
    try {
        throw;
    } catch (const NonFatalException& e) {
        present(ExceptionBox{e.message(), L"Error", false});
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        const auto* const own = dynamic_cast<const Exception*>(&e);
        const String what = own != nullptr ? own->message() : String(e.what());
        const String text = translate(L"An exception occurred:\r\n%1\r\n\r\nType:\r\n%2\r\n\r\nPress \"Abort\" to "
                                      L"terminate the program,\r\n\"Retry\" to exit the program normally and "
                                      L"\"Ignore\" to try to continue.")
                                .arg(what)
                                .arg(demangledTypeName(typeid(e)));
        switch (present(ExceptionBox{text, L"Unhandled exception", true})) {
        case ExceptionAnswer::Abort:
            std::abort();
        case ExceptionAnswer::Retry:
            if (wxTheApp != nullptr) {
                if (wxWindow* const top = wxTheApp->GetTopWindow())
                    top->Destroy();
            }
            break;
        case ExceptionAnswer::Ok:
        case ExceptionAnswer::Ignore:
            break;
        }
    }
}

} // namespace kelm::gui::wx
