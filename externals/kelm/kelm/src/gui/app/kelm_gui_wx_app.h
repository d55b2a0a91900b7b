// The toolkit's application class, the base of the designer's own. There is one instance;
// while it lives every toolkit window reaches the theme, the event hooks and the signals
// through App::instance(). It carries argument-less signals from any thread to the GUI thread
// (postSignal), shows every event to the event hooks first, tracks the focus, records the
// program version of the previous run, reports an unhandled exception and restarts the
// program at exit on request.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_postsignal.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class wxTopLevelWindow;

namespace kelm {
class ISettings;
}

namespace kelm::gui::wx {

class SignalQueue;

namespace detail {

// App's first base, so that it is built before the toolkit's application classes and goes
// after them. wxWidgets makes every new application object the current one and clears the
// pointer when any of them goes, and a post's wake reads that pointer on the posting thread:
// while the toolkit's bases are built, and from the end of App's own destructor until they are
// gone, this holds the postSignal route's lock, so that no post runs meanwhile. Going, it puts
// back the application object that was current when a non-current App was destroyed.
class AppRouteGuard
{
protected:
    AppRouteGuard();
    ~AppRouteGuard();
    AppRouteGuard(const AppRouteGuard&) = delete;
    AppRouteGuard& operator=(const AppRouteGuard&) = delete;

    // The end of App's constructor.
    void releaseRoute() noexcept;
    // The end of App's destructor: self is the App going.
    void holdRouteUntilGone(const wxAppConsole* self) noexcept;

private:
    bool m_holding = false;
    wxAppConsole* m_current = nullptr;
};

} // namespace detail

class App : private detail::AppRouteGuard, public wxApp
{
public:
    // Called as hook(context, event) for every event before normal processing; -1 lets the
    // event go on, 0 ignores it, 1 marks it processed (wxWidgets' event-filter results).
    using EventHook = int (*)(void* context, wxEvent& event);
    using EventHookEntry = std::pair<void*, EventHook>;

    // Starts a program detached with the given argument vector (argv[0] the program); the
    // restart at exit uses it. True once the program runs.
    using ProcessStarter = std::function<bool(const std::vector<String>& argv)>;

    // Installs the signal queue as the route of kelm::postSignal, userSettings() (reached
    // when used, so the subclass is complete by then) as the store of the settings-bound
    // properties and SettingsChangedEvent::broadcastDeferred as what a settings flush calls;
    // then loadVersionInfo.
    App();
    // Puts back the route, the store and the broadcast that were there before; late posts
    // from other threads go through the message-delegate server. Stops the shared animation
    // clocks before the queue closes. Then the version record and the restart at exit. Never
    // throws.
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The living App, or null.
    static App* instance() noexcept;

    Signal<> aboutToExit;                             // at the start of OnExit
    Signal<wxWindow*, wxWindow*> focusChanged;        // (lost, gained)
    Signal<bool> activationChanged;                   // for every application activation event

    // Process-wide: emitted when the top window is told that the system colours changed.
    // The first App connects it to the System colour group, whose followers then read their
    // colours again.
    static Signal<> systemColoursChanged;
    // Read by the destructor: start the program again (elevated first, which is not
    // available here and is logged, then normally).
    static bool restartOnExit;
    static bool restartElevatedOnExit;

    // --- Hooks, in this order. ---
    // Before every message box and when start-up fails; nothing here.
    virtual void closeSplash() {}
    virtual ISettings& userSettings() = 0;
    virtual String tempFileName(const String& stem) = 0;
    virtual void checkForUpdates() {}
    virtual void checkForUpdatesInteractive() {}
    virtual void checkForUpdatesFromTestUrl() {}
    // currentVersion from the program's version record; previousVersion from the registry
    // value "current" of "Software\<vendor>\<application>\version" (nothing while the vendor
    // or the application name is empty). Never throws: a store that cannot be read gives an
    // empty previous version.
    virtual void loadVersionInfo();
    // Writes currentVersion as "current" when it is not empty and differs from
    // previousVersion. Never throws.
    virtual void saveVersionInfo();

    // --- The signal queue. ---
    // Any thread: queues the signal and wakes the GUI thread; true when queued.
    bool postSignal(const SignalProxy<Signal<>>& signal);
    // GUI thread: emits what was posted (see SignalQueue::drain).
    void drainSignals();
    SignalQueue& signalQueue() noexcept { return *m_queue; }

    // --- Event hooks. GUI thread only. ---
    // Removes every equal pair, then puts the pair at the front.
    void addEventHook(void* context, EventHook hook);
    void removeEventHook(void* context, EventHook hook);
    const std::vector<EventHookEntry>& eventHooks() const noexcept { return m_eventHooks; }

    // The last window seen gaining focus and the last seen losing it; null once destroyed.
    wxWindow* focusedWindow() const noexcept { return m_focused.get(); }
    wxWindow* previouslyFocusedWindow() const noexcept { return m_previouslyFocused.get(); }

    // 0 light, 1 dark; set from the user settings before any window exists. A non-zero
    // value is dark for every decision; 1 also asks GTK for the dark variant of its theme,
    // so native controls (and title bars, where the window manager follows GTK) turn dark.
    int theme() const noexcept { return m_theme; }
    void setTheme(int theme);

    const String& previousVersion() const noexcept { return m_previousVersion; }
    const String& currentVersion() const noexcept { return m_currentVersion; }

    // Filled and read by the application; the toolkit only creates and frees it.
    std::map<String, std::vector<std::uint8_t>>& namedResources() noexcept { return m_namedResources; }

    // The application's packed images; start-up fills it, the icon look-ups read it.
    ImageResourceCollection& imageResources() noexcept { return m_imageResources; }
    const ImageResourceCollection& imageResources() const noexcept { return m_imageResources; }

    // Asks the top window (which must exist) to close; when it accepts, restartOnExit is set.
    // Returns whether it closed.
    bool requestRestart();

    // Test seam of the restart at exit: null puts back kelm::startDetached. Returns the
    // starter installed before.
    static ProcessStarter setRestartStarter(ProcessStarter starter);

    // --- wxWidgets. ---
    int OnExit() override;
    // Rethrows: an exception never lets the main loop go on.
    bool OnExceptionInMainLoop() override;
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
    int FilterEvent(wxEvent& event) override;

private:
    void onSignalsPosted(wxEvent& event);
    void restartIfRequested() noexcept;

    // Not owned: watched, so that a destroyed window is never handed out.
    wxWeakRef<wxWindow> m_focused;
    wxWeakRef<wxWindow> m_previouslyFocused;
    std::vector<EventHookEntry> m_eventHooks;
    // Shared with the postSignal route, so a post racing the destruction finds it closed
    // instead of gone.
    std::shared_ptr<SignalQueue> m_queue;
    String m_previousVersion;
    String m_currentVersion;
    int m_theme = 0;
    std::map<String, std::vector<std::uint8_t>> m_namedResources;
    ImageResourceCollection m_imageResources;

    App* m_previousApp = nullptr;
    SignalRoute m_previousRoute = nullptr;
    std::shared_ptr<SignalQueue> m_previousQueue;
    class SettingsForwarder;
    std::unique_ptr<SettingsForwarder> m_settingsForwarder;
    ISettings* m_previousSettings = nullptr;
    // kelm::SettingsChangedBroadcast, without its header here.
    void (*m_previousBroadcast)() = nullptr;
};

// Called by the constructors of Dialog and Frame. The window manager draws title bars here;
// with the dark theme GTK's dark variant (App::setTheme) reaches those that follow it, so
// there is nothing to set per window. Does nothing without an App.
void applyTitleBarTheme(wxTopLevelWindow* window);

// An App exists and its theme is dark (any non-zero theme): the test drawings make.
bool isDarkTheme();
// An App exists and its theme is exactly 1, the test of the few looks that only theme 1
// turns dark (the task dialog's and message box's heading and buttons).
bool isThemeOne();

// In the dark theme (an App with a non-zero theme) a style whose border bits are exactly the
// themed border gets the simple border instead; any other style comes back unchanged.
long darkModeThemedBorderStyle(long style);
// The same, and a style without border bits (the default border) gets the simple border too.
long darkModeBorderStyle(long style);

// Kept for start-up's call: GTK has no window classes to give a dark background brush; the
// toolkit's dialogs, frames and panels set system colour 15 themselves.
void registerDarkWindowClasses();

// Adds every "*.ttf" and "*.otf" file of folder (not of its sub-folders), by absolute path,
// as a font of this process only. A file that cannot be added writes the Warning line
// "Failed to add font resource: " and its path; the others are still added. A missing folder
// adds nothing. Must run before the first font exists: GTK's font map takes up private fonts
// only when it is created.
void addPrivateFonts(const String& folder);

// The Info lines of the start-up log: the application and its version, the operating system
// and its version, its description, and whether the processor has SSE and SSE2.
void logSystemInfo();

// --- The report of an unhandled exception. ---
enum class ExceptionAnswer
{
    Ok,
    Abort,
    Retry,
    Ignore,
};

struct ExceptionBox
{
    String message;
    String caption;
    // A NonFatalException: a warning with OK. Anything else: an error with Abort, Retry and
    // Ignore.
    bool unhandled = false;
};

// Shows the box without parent and returns the answer.
using ExceptionPresenter = std::function<ExceptionAnswer(const ExceptionBox& box)>;
// Null puts back the message dialogs. Returns the presenter installed before.
ExceptionPresenter setExceptionPresenter(ExceptionPresenter presenter);

// Called inside a handler of any exception, after App::closeSplash: a NonFatalException is
// shown as a warning "Error"; std::bad_alloc is rethrown; another standard exception is shown
// as "Unhandled exception" with its text and type, where Retry destroys the top window (the
// application then ends normally), Ignore returns and Abort ends the process at once;
// anything else is rethrown.
void reportCurrentException();

} // namespace kelm::gui::wx
