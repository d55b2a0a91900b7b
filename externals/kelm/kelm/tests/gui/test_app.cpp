/*
 * Tests the application object in two settings: the run's own App, which testApp() returns and
 * which outlives each test, and extra Apps that live for one scope. Many checks come after that
 * scope closes, because destroying an App is what puts back the signal route and settings store,
 * writes the version record and starts a restart. Posted signals and window destruction need a
 * turn of the event loop, so tests run it before checking them. The fixtures swap process-wide
 * hooks, presenters and starters, and restore them in TearDown so that no test leaks into the
 * next.
 */
#include "gui/app/kelm_gui_wx_app.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"

#include "base/kelm_exception.h"
#include "core/kelm_postsignal.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/app/kelm_gui_wx_signalqueue.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/app/kelm_gui_wx_versionrecord.h"
#include "system/kelm_path.h"
#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"
#include "testsupport.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/platinfo.h>

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kelm::Signal;
using kelm::String;
using kelm::gui::wx::App;
using kelm::gui::wx::ExceptionAnswer;
using kelm::gui::wx::ExceptionBox;
using testgui::LogRecorder;
using testgui::Owned;
using testgui::ScopedExtraApp;
using testgui::ScopedTheme;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;
using testsupport::testApp;

namespace {

// The caller owns the frame. The tests hand it straight to Owned, which also turns false once the
// toolkit has destroyed the window; the tests of Retry and of the restart request wait for that.
wxFrame* newFrame()
{
    return new wxFrame(nullptr, wxID_ANY, L"test");
}

// ---------------------------------------------------------------------------------------
// The signal queue as kelm::postSignal's route.

TEST(AppSignals, KelmPostSignalFromAWorkerGoesThroughTheAppsQueue)
{
    ASSERT_EQ(App::instance(), &testApp());
    Signal<> signal;
    int emitted = 0;
    signal.connect([&emitted] { ++emitted; });
    // Delivers whatever earlier tests left queued, so that the count taken next changes only
    // through this test's post.
    runPendingEvents();
    const std::size_t pendingBefore = testApp().signalQueue().counts().pending;

    // The join guarantees that the post has been made before the count is read. No event loop runs
    // in between, so the signal is still queued and emitted stays 0: the worker itself must not
    // call the slot.
    std::thread([&signal] { kelm::postSignal(signal); }).join();
    EXPECT_EQ(testApp().signalQueue().counts().pending, pendingBefore + 1);
    EXPECT_EQ(emitted, 0);

    ASSERT_TRUE(runEventLoopUntil([&emitted] { return emitted == 1; }));
    // The wait above ends at the first emission. Draining once more would bring out a second
    // delivery of the same post, which would make emitted 2.
    runPendingEvents();
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(testApp().signalQueue().counts().pending, 0u);

    EXPECT_TRUE(testApp().postSignal(signal.proxy()));
    EXPECT_TRUE(runEventLoopUntil([&emitted] { return emitted == 2; }));
}

TEST(AppSignals, AnAppPutsBackTheRouteItFoundSoLatePostsReachTheDelegateServer)
{
    // As for a program's only App: no route before it.
    const kelm::SignalRoute runRoute = kelm::setSignalRoute(nullptr);
    Signal<> signal;
    int emitted = 0;
    signal.connect([&emitted] { ++emitted; });
    {
        ScopedExtraApp extra;
        EXPECT_EQ(App::instance(), extra.get());
        kelm::postSignal(signal);
        // The extra App has a queue of its own that starts empty, so the count is exactly 1,
        // whatever is pending in the run's queue.
        EXPECT_EQ(extra->signalQueue().counts().pending, 1u);
        ASSERT_TRUE(runEventLoopUntil([&emitted] { return emitted == 1; }));
    }
    EXPECT_EQ(App::instance(), &testApp());
    const std::size_t runPending = testApp().signalQueue().counts().pending;
    kelm::postSignal(signal);
    EXPECT_EQ(testApp().signalQueue().counts().pending, runPending) << "not through any App's queue";
    EXPECT_TRUE(runEventLoopUntil([&emitted] { return emitted == 2; }));
    // setSignalRoute returns the route it replaces, so one call both restores the run's route for
    // later tests and shows that the extra App had left the null route it found.
    EXPECT_EQ(kelm::setSignalRoute(runRoute), nullptr) << "the delegate server's route again";
}

// Four threads make 12000 posts in all, and the App is destroyed once 3000 have been made, so the
// destruction falls among running posts. What was queued in the App may be lost, but a post begun
// after the destruction must arrive.
TEST(AppSignals, PostsFromThreadsWhileAnAppIsDestroyedAreSafeAndLaterOnesArrive)
{
    constexpr int Threads = 4;
    constexpr int PostsEach = 3000;
    Signal<> signal;
    int emitted = 0;
    signal.connect([&emitted] { ++emitted; });
    std::atomic<int> posted{0};
    std::atomic<bool> destroyed{false};
    std::atomic<int> postedAfter{0};

    auto extra = std::make_unique<ScopedExtraApp>();
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        // The init-capture gives each thread its own copy of the proxy, so the threads share only
        // the counters and the flag, which are atomic. The plain int emitted is changed only by
        // the slot, which runs on the test's thread.
        posters.emplace_back([&, proxy = signal.proxy()] {
            for (int i = 0; i < PostsEach; ++i) {
                // Read before the post. A true value proves that the whole post came after the
                // destruction; read afterwards, it could also count a post that went into the
                // dying App's queue and was dropped.
                const bool after = destroyed.load();
                kelm::postSignal(proxy);
                posted.fetch_add(1);
                if (after)
                    postedAfter.fetch_add(1);
            }
        });
    }
    while (posted.load() < Threads * PostsEach / 4)
        std::this_thread::yield();
    extra.reset();
    // Set only once reset() has returned, so a thread that sees true cannot still be posting to
    // the old App.
    destroyed = true;
    for (std::thread& poster : posters)
        poster.join();

    const int after = postedAfter.load();
    // A lower bound, not an equality: posts made before the flag was set may have been delivered
    // as well. The bound that follows caps the total at 12000, so none may be delivered twice
    // beyond that.
    EXPECT_TRUE(runEventLoopUntil([&] { return emitted >= after; }))
        << "posts made after the destruction are delivered by the run's App";
    runPendingEvents();
    EXPECT_LE(emitted, Threads * PostsEach) << "posts the destroyed App never delivered are dropped";
}

TEST(AppSignals, AnAppThatGoesLeavesTheToolkitsCurrentApplicationObjectAsItFoundIt)
{
    wxAppConsole* const run = wxAppConsole::GetInstance();
    ASSERT_EQ(run, &testApp());
    {
        ScopedExtraApp extra;
        // Ends the App before its scope does, so the toolkit's pointer can be checked while the
        // wrapper still exists.
        extra.destroy();
        EXPECT_EQ(wxAppConsole::GetInstance(), run) << "another App went: the run's stays current";
    }
    {
        // The current one going leaves none, as the toolkit does.
        ScopedExtraApp extra;
        wxAppConsole::SetInstance(extra.get());
        extra.destroy();
        EXPECT_EQ(wxAppConsole::GetInstance(), nullptr);
        // The toolkit's pointer is null at this point. It has to name the run's App again before
        // the rest of this test and the later ones use the toolkit.
        wxAppConsole::SetInstance(run);
    }

    // And posts from another thread reach the run's App again.
    Signal<> signal;
    int emitted = 0;
    signal.connect([&emitted] { ++emitted; });
    std::thread poster([proxy = signal.proxy()] { kelm::postSignal(proxy); });
    poster.join();
    EXPECT_TRUE(runEventLoopUntil([&emitted] { return emitted == 1; }));
}

// ---------------------------------------------------------------------------------------
// Event hooks and the filter.

// Hooks of these tests see only this event type.
const wxEventTypeTag<wxCommandEvent> TestHookEvent(wxNewEventType());

using CallLog = std::vector<std::string>;

// The context of recordingHook: writes its label into the log and gives its answer.
struct Hook
{
    CallLog* log;
    std::string label;
    // -1 lets the event go on to the next hook and then to the window; another value ends it at
    // this hook.
    int answer = -1;
    bool removeItself = false;
};

int recordingHook(void* context, wxEvent& event)
{
    // The hooks sit on the run's App and may be called for unrelated events too, such as those of
    // making a frame. Answering -1 for these keeps them out of the log and lets them take their
    // normal course.
    if (event.GetEventType() != TestHookEvent)
        return -1;
    auto* const hook = static_cast<Hook*>(context);
    hook->log->push_back(hook->label);
    // Removes the entry while the App is still going through its hooks. The Hook itself belongs to
    // the test and stays alive, so reading its answer afterwards is valid.
    if (hook->removeItself)
        testApp().removeEventHook(context, &recordingHook);
    return hook->answer;
}

// Behaves like recordingHook but has another address. With the same context it makes a second
// entry, which shows that a hook is identified by context and function together.
int otherHook(void* context, wxEvent& event)
{
    return recordingHook(context, event);
}

// Takes the hooks a test added off the run's App, whatever the test did.
class HookTest : public ::testing::Test
{
protected:
    void TearDown() override { removeAll(); }

    static void removeAll()
    {
        // Walks a copy, because removeEventHook changes the App's own list and would disturb an
        // iteration over it.
        for (const App::EventHookEntry& entry : std::vector<App::EventHookEntry>(testApp().eventHooks()))
            testApp().removeEventHook(entry.first, entry.second);
    }

    // Sends the test event to a fresh window, whose handler writes "handler".
    static void sendTestEvent(CallLog& log)
    {
        Owned<wxFrame> frame(newFrame());
        frame->Bind(TestHookEvent, [&log](wxCommandEvent&) { log.push_back("handler"); });
        wxCommandEvent event(TestHookEvent);
        // Processing an event passes it through the application's filter first, and that is where
        // the hooks run. The frame's handler logs only if no hook ended the event.
        frame->ProcessWindowEvent(event);
    }
};

TEST_F(HookTest, AHookAddedTwiceIsStoredOnceAtTheFront)
{
    CallLog log;
    Hook a{&log, "a"};
    Hook b{&log, "b"};
    testApp().addEventHook(&a, &recordingHook);
    testApp().addEventHook(&b, &recordingHook);
    testApp().addEventHook(&a, &recordingHook);
    testApp().addEventHook(&a, &otherHook);
    // Traced, newest first: adding a gives [a], b gives [b, a], and a again moves it to the front,
    // [a, b]. Adding a with otherHook is a new pair, so it goes in front and nothing is replaced.
    const std::vector<App::EventHookEntry> expected{{&a, &otherHook}, {&a, &recordingHook}, {&b, &recordingHook}};
    EXPECT_EQ(testApp().eventHooks(), expected);

    sendTestEvent(log);
    EXPECT_EQ(log, (CallLog{"a", "a", "b", "handler"})) << "the most recently added first";

    // Only the exact pair goes; the entry of the same context with otherHook stays.
    testApp().removeEventHook(&a, &recordingHook);
    EXPECT_EQ(testApp().eventHooks(), (std::vector<App::EventHookEntry>{{&a, &otherHook}, {&b, &recordingHook}}));
}

TEST_F(HookTest, TheFirstAnswerOtherThanMinusOneEndsTheEventThere)
{
    struct Case
    {
        int answer;
        CallLog calls;
    };
    // 0 and 1 have the same effect here: neither the later hook nor the window's handler is
    // reached. Only -1 passes the event on.
    const Case cases[] = {
        {-1, {"first", "later", "handler"}},
        {0, {"first"}},
        {1, {"first"}},
    };
    for (const Case& c : cases) {
        CallLog log;
        Hook later{&log, "later"};
        Hook first{&log, "first", c.answer};
        testApp().addEventHook(&later, &recordingHook);
        testApp().addEventHook(&first, &recordingHook);
        sendTestEvent(log);
        EXPECT_EQ(log, c.calls) << "answer " << c.answer;
        // The entries point at the Hook objects of this round, which end with the loop body, so
        // they must be removed before the next round sends an event.
        removeAll();
    }
}

TEST_F(HookTest, AHookRemovingItselfDuringItsCallDisturbsNoOther)
{
    CallLog log;
    Hook later{&log, "later"};
    // Placed between the two others in call order, so the test would notice both a neighbour that
    // is skipped and one that is called twice when the list shrinks during the walk.
    Hook leaving{&log, "leaving", -1, true};
    Hook first{&log, "first"};
    testApp().addEventHook(&later, &recordingHook);
    testApp().addEventHook(&leaving, &recordingHook);
    testApp().addEventHook(&first, &recordingHook);
    sendTestEvent(log);
    EXPECT_EQ(log, (CallLog{"first", "leaving", "later", "handler"}));
    EXPECT_EQ(testApp().eventHooks(),
              (std::vector<App::EventHookEntry>{{&first, &recordingHook}, {&later, &recordingHook}}));
}

TEST(AppFocus, FocusMovingFromAToBEmitsFocusChangedOnce)
{
    Owned<wxFrame> frame(newFrame());
    auto* const a = new wxButton(frame.get(), wxID_ANY, L"A");
    auto* const b = new wxButton(frame.get(), wxID_ANY, L"B");
    std::vector<std::pair<wxWindow*, wxWindow*>> changes;
    const kelm::SignalConnection connection =
        testApp().focusChanged.connect([&changes](wxWindow* lost, wxWindow* gained) { changes.emplace_back(lost, gained); });

    // A move of focus arrives as two events: a loses it and names b as the gainer, then b gains it
    // and names a as the loser. Both describe the same move, so the signal must come once, with
    // the pair (a, b).
    wxFocusEvent kill(wxEVT_KILL_FOCUS, a->GetId());
    kill.SetEventObject(a);
    kill.SetWindow(b);
    a->ProcessWindowEvent(kill);
    wxFocusEvent set(wxEVT_SET_FOCUS, b->GetId());
    set.SetEventObject(b);
    set.SetWindow(a);
    b->ProcessWindowEvent(set);

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, a);
    EXPECT_EQ(changes[0].second, b);
    EXPECT_EQ(testApp().focusedWindow(), b);
    EXPECT_EQ(testApp().previouslyFocusedWindow(), a);
    // The variable is const, so the disconnection goes through a copy. The slot writes to the
    // local vector and must be gone before that vector ends, since the App and its signal live on.
    kelm::SignalConnection(connection).disconnect();

    // A child window is deleted at once, unlike a top-level frame, so the App must have dropped
    // its pointer by the next line. The other remembered window is unaffected.
    b->Destroy();
    EXPECT_EQ(testApp().focusedWindow(), nullptr) << "a destroyed window is never handed out";
    EXPECT_EQ(testApp().previouslyFocusedWindow(), a);
}

TEST(AppFocus, ApplicationActivationIsEmittedForEveryEvent)
{
    Owned<wxFrame> frame(newFrame());
    std::vector<bool> seen;
    kelm::SignalConnection connection =
        testApp().activationChanged.connect([&seen](bool active) { seen.push_back(active); });
    // The repeated true is deliberate: the signal reports each event, not just a change of state.
    for (const bool active : {true, true, false}) {
        wxActivateEvent event(wxEVT_ACTIVATE_APP, active);
        frame->ProcessWindowEvent(event);
    }
    connection.disconnect();
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

// ---------------------------------------------------------------------------------------
// Theme.

TEST(AppTheme, BorderStylesInBothThemes)
{
    // Two bits that have nothing to do with borders. They must come through unchanged in each row
    // that has them.
    const long other = wxTAB_TRAVERSAL | wxWANTS_CHARS;
    struct Case
    {
        long style;
        long darkThemed;   // darkModeThemedBorderStyle in the dark theme
        long darkAny;      // darkModeBorderStyle in the dark theme
    };
    // Only an exact wxBORDER_THEME is replaced by the simple border; joined with wxBORDER_SUNKEN
    // it stays as it is. The two functions differ when no border is given: the themed one leaves
    // the style alone, the other adds wxBORDER_SIMPLE. An explicit wxBORDER_NONE is kept by both.
    const Case cases[] = {
        {other, other, other | wxBORDER_SIMPLE},
        {other | wxBORDER_THEME, other | wxBORDER_SIMPLE, other | wxBORDER_SIMPLE},
        {other | wxBORDER_SIMPLE, other | wxBORDER_SIMPLE, other | wxBORDER_SIMPLE},
        {other | wxBORDER_SUNKEN, other | wxBORDER_SUNKEN, other | wxBORDER_SUNKEN},
        {wxBORDER_NONE, wxBORDER_NONE, wxBORDER_NONE},
        {wxBORDER_THEME | wxBORDER_SUNKEN, wxBORDER_THEME | wxBORDER_SUNKEN, wxBORDER_THEME | wxBORDER_SUNKEN},
    };
    for (const int theme : {0, 1, 2}) {
        const ScopedTheme scoped(theme);
        for (const Case& c : cases) {
            // Themes 1 and 2 both count as dark here, while in theme 0 both functions must return
            // the style they were given.
            const bool dark = theme != 0;
            EXPECT_EQ(kelm::gui::wx::darkModeThemedBorderStyle(c.style), dark ? c.darkThemed : c.style)
                << std::hex << c.style << " theme " << theme;
            EXPECT_EQ(kelm::gui::wx::darkModeBorderStyle(c.style), dark ? c.darkAny : c.style)
                << std::hex << c.style << " theme " << theme;
        }
    }
}

bool gtkPrefersDark()
{
    // g_object_get writes a whole gboolean, which is an int, through the pointer. A C++ bool here
    // would be overrun.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
}

TEST(AppTheme, ThemeOneAsksGtkForItsDarkVariant)
{
    ASSERT_NE(gtk_settings_get_default(), nullptr);
    {
        const ScopedTheme dark(1);
        EXPECT_EQ(testApp().theme(), 1);
        EXPECT_TRUE(gtkPrefersDark());
    }
    EXPECT_EQ(testApp().theme(), 0);
    EXPECT_FALSE(gtkPrefersDark());
    {
        // Dark for the toolkit's own decisions, but only 1 asks GTK.
        const ScopedTheme other(2);
        EXPECT_FALSE(gtkPrefersDark());
    }
}

class AppSystemColours : public testgui::SystemColourTest
{
protected:
    static constexpr kelm::gui::wx::Rgba Changed{1, 2, 3, 255};
};

TEST_F(AppSystemColours, TheTopWindowToldOfChangedColoursMakesTheSystemColoursReadAgain)
{
    Owned<wxFrame> top(newFrame());
    Owned<wxFrame> other(newFrame());
    testApp().SetTopWindow(top.get());
    int emitted = 0;
    kelm::SignalConnection connection = App::systemColoursChanged.connect([&emitted] { ++emitted; });

    // A follower of button face sees the new colour once the top window hears of the change.
    kelm::gui::wx::SmartColour face(wxSYS_COLOUR_BTNFACE);
    kelm::gui::wx::setSystemColourOverride(wxSYS_COLOUR_BTNFACE, Changed);
    // Setting the override alone changes nothing yet: the SmartColour still gives the value it
    // read before, until the change is announced.
    EXPECT_NE(face.value(), Changed);

    // An event to a frame that is not the top window is ignored, so one change that several
    // windows hear of leads to a single signal.
    wxSysColourChangedEvent toOther;
    other->ProcessWindowEvent(toOther);
    EXPECT_EQ(emitted, 0);

    wxSysColourChangedEvent toTop;
    top->ProcessWindowEvent(toTop);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(face.value(), Changed);

    connection.disconnect();
    testApp().SetTopWindow(nullptr);
}

TEST(AppLifecycle, OnExitEmitsAboutToExit)
{
    ScopedExtraApp extra;
    int emitted = 0;
    extra->aboutToExit.connect([&emitted] { ++emitted; });
    extra->OnExit();
    EXPECT_EQ(emitted, 1);
}

TEST(AppLifecycle, AnExceptionInTheMainLoopIsRethrown)
{
    try {
        throw std::runtime_error("from a handler");
    } catch (...) {
        // The call has to stand inside the handler: rethrowing needs a current exception, and
        // without one the program would terminate.
        EXPECT_THROW(testApp().OnExceptionInMainLoop(), std::runtime_error);
    }
}

TEST(AppLifecycle, TheUserSettingsAreTheStoreOfTheSettingsBoundProperties)
{
    ASSERT_NE(kelm::applicationSettings(), nullptr);
    kelm::SettingsProperties properties;
    String loaded;
    // The first lambda supplies the value when saving, the second receives it when loading. The
    // round trip therefore shows that saveToApp and loadFromApp work on the same store as
    // testApp().settings().
    properties.addLambda(
        L"AppLifecycle/value", [] { return kelm::Variant(String(L"saved")); },
        [&loaded](const kelm::Variant& value) { loaded = value.toString(); });
    properties.saveToApp();
    EXPECT_EQ(testApp().settings().value(L"AppLifecycle/value", kelm::Variant()).toString(), L"saved");
    properties.loadFromApp();
    EXPECT_EQ(loaded, L"saved");
    // The run's store outlives this test, so the key is taken out again.
    testApp().settings().remove(L"AppLifecycle/value");

    kelm::ISettings* const runStore = kelm::applicationSettings();
    {
        ScopedExtraApp extra;
        EXPECT_NE(kelm::applicationSettings(), runStore);
    }
    EXPECT_EQ(kelm::applicationSettings(), runStore) << "an App puts back the store it found";
}

// ---------------------------------------------------------------------------------------
// The version record of the previous run.

const wchar_t* const TestVendor = L"KELM";

class VersionRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelm::RegistryStore::reset();
        removeRecord();
    }
    void TearDown() override
    {
        // The reset comes first because a test may have pointed the store at a file in its own
        // temporary folder, which is gone by now. Only then does the removal act on the usual
        // store.
        kelm::RegistryStore::reset();
        removeRecord();
    }

    void removeRecord() const
    {
        kelm::deleteRegistryTree(kelm::RegistryKey(kelm::HKEY_CURRENT_USER),
                                 kelm::gui::wx::versionRecordKeyPath(TestVendor, application()));
    }

    // A fresh application name per test, so no test sees another's record.
    String application() const
    {
        // The name is the same throughout one test, so the helpers and the App agree on the key,
        // and it differs between the tests of this fixture.
        return String(L"VersionRecord ") + String::FromUTF8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void writeValue(const String& application, const kelm::RegistryValue& value)
    {
        kelm::RegistryKey key(kelm::HKEY_CURRENT_USER);
        key.create(kelm::gui::wx::versionRecordKeyPath(TestVendor, application), kelm::KEY_ALL_ACCESS);
        key.setValue(L"current", value);
    }

    // An extra App named like the designer, with the record read.
    static void name(App& app, const String& application)
    {
        // The key path is built from both names, so they must be set before the record is read.
        // The App's constructor ran without them and found nothing.
        app.SetVendorName(TestVendor);
        app.SetAppName(application);
        app.loadVersionInfo();
    }
};

TEST_F(VersionRecordTest, KeyPathNeedsBothNames)
{
    EXPECT_EQ(kelm::gui::wx::versionRecordKeyPath(L"KELM", L"Screen Mill"), L"Software\\KELM\\Screen Mill\\version");
    EXPECT_EQ(kelm::gui::wx::versionRecordKeyPath(L"", L"Screen Mill"), L"");
    EXPECT_EQ(kelm::gui::wx::versionRecordKeyPath(L"KELM", L""), L"");
    EXPECT_EQ(kelm::gui::wx::readVersionRecord(L"", L"Screen Mill"), L"");
    EXPECT_FALSE(kelm::gui::wx::writeVersionRecord(L"", L"Screen Mill", L"2.4.2.522", L""));
}

TEST_F(VersionRecordTest, TheFirstRunHasNoPreviousVersionAndWritesItsOwnAtExit)
{
    {
        ScopedExtraApp extra;
        EXPECT_EQ(extra->currentVersion(), L"2.4.2.522");
        EXPECT_EQ(extra->previousVersion(), L"") << "the names are not set yet when the App is made";
        name(*extra, application());
        EXPECT_EQ(extra->previousVersion(), L"");
        // Reading the record does not write it: while the App lives the store is still empty, and
        // the text appears only with its destruction at the end of this scope.
        EXPECT_EQ(kelm::gui::wx::readVersionRecord(TestVendor, application()), L"");
    }
    EXPECT_EQ(kelm::gui::wx::readVersionRecord(TestVendor, application()), L"2.4.2.522");
}

TEST_F(VersionRecordTest, TheSameVersionWritesNothing)
{
    // The stored text equals the running version, so the App has nothing to update at its end. If
    // it wrote anyway, the later "untouched" would be replaced by 2.4.2.522.
    writeValue(application(), kelm::RegistryValue::fromString(L"2.4.2.522"));
    ScopedExtraApp extra;
    name(*extra, application());
    EXPECT_EQ(extra->previousVersion(), L"2.4.2.522");
    // Changed behind the App's back: a write would show.
    writeValue(application(), kelm::RegistryValue::fromString(L"untouched"));
    extra.destroy();
    EXPECT_EQ(kelm::gui::wx::readVersionRecord(TestVendor, application()), L"untouched");
}

TEST_F(VersionRecordTest, ALaterVersionSeesTheOldTextAndRewritesIt)
{
    writeValue(application(), kelm::RegistryValue::fromString(L"2.3.9.400"));
    ScopedExtraApp extra;
    name(*extra, application());
    EXPECT_EQ(extra->previousVersion(), L"2.3.9.400");
    extra->saveVersionInfo();
    EXPECT_EQ(kelm::gui::wx::readVersionRecord(TestVendor, application()), L"2.4.2.522");
}

TEST_F(VersionRecordTest, AValueOfTheWrongTypeReadsEmpty)
{
    // A number instead of a text. The reader must answer with an empty string rather than convert
    // it, and the App then behaves as on a first run.
    writeValue(application(), kelm::RegistryValue::fromDword(20402522));
    EXPECT_EQ(kelm::gui::wx::readVersionRecord(TestVendor, application()), L"");
    ScopedExtraApp extra;
    name(*extra, application());
    EXPECT_EQ(extra->previousVersion(), L"");
}

TEST_F(VersionRecordTest, AnUnreadableStoreGivesNoPreviousVersionAndTakesNoWrite)
{
    const testsupport::TempDir folder;
    // 4096 equal bytes are no readable store. The file has to exist before reset() is given its
    // path, and its known content lets the last check prove that nothing was written.
    testsupport::writeFile(folder / "registry.db", std::string(4096, '\x5a'));
    kelm::RegistryStore::reset((folder / "registry.db").string());

    EXPECT_EQ(kelm::gui::wx::readVersionRecord(TestVendor, application()), L"");
    EXPECT_FALSE(kelm::gui::wx::writeVersionRecord(TestVendor, application(), L"2.4.2.522", L""));
    {
        // The scope matters: the App's destruction would write the version record, so the file is
        // compared only after that attempt.
        ScopedExtraApp extra;
        name(*extra, application());
        EXPECT_EQ(extra->previousVersion(), L"");
        EXPECT_EQ(extra->currentVersion(), L"2.4.2.522");
    }
    EXPECT_EQ(testsupport::readFile(folder / "registry.db"), std::string(4096, '\x5a')) << "the file is left alone";
}

// ---------------------------------------------------------------------------------------
// The report of an unhandled exception.

class ExceptionReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the message box, so no test blocks on a dialog. The answer is read when a box
        // is presented, so a test may set it after SetUp. The lambda holds this fixture, so
        // TearDown has to put the earlier presenter back.
        m_previous = kelm::gui::wx::setExceptionPresenter([this](const ExceptionBox& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    void TearDown() override { kelm::gui::wx::setExceptionPresenter(m_previous); }

    template <class E>
    void report(const E& exception)
    {
        // reportCurrentException works on the exception being handled, so it is called from a
        // catch block. The throw copies the object with its static type E, which is the type the
        // report then names.
        try {
            throw exception;
        } catch (...) {
            kelm::gui::wx::reportCurrentException();
        }
    }

    std::vector<ExceptionBox> boxes;
    ExceptionAnswer answer = ExceptionAnswer::Ignore;

private:
    kelm::gui::wx::ExceptionPresenter m_previous;
};

TEST_F(ExceptionReportTest, ANonFatalExceptionIsAWarningTitledError)
{
    ScopedExtraApp extra;
    answer = ExceptionAnswer::Ok;
    report(kelm::NonFatalException(L"Could not open the file."));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, L"Could not open the file.");
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_FALSE(boxes[0].unhandled);
    // The counter belongs to the extra App, which is the current one during the report; that is
    // why this test makes one.
    EXPECT_EQ(extra->closeSplashCalls, 1) << "the splash goes before any box";
}

TEST_F(ExceptionReportTest, AnotherStandardExceptionShowsItsTextAndTypeAndIgnoreReturns)
{
    answer = ExceptionAnswer::Ignore;
    report(std::runtime_error("the disk is full"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Unhandled exception");
    EXPECT_TRUE(boxes[0].unhandled);
    EXPECT_EQ(boxes[0].message,
              L"An exception occurred:\r\nthe disk is full\r\n\r\nType:\r\nstd::runtime_error\r\n\r\n"
              L"Press \"Abort\" to terminate the program,\r\n\"Retry\" to exit the program normally and "
              L"\"Ignore\" to try to continue.");

    // A second report can only happen because Ignore let the first one return. It also shows that
    // the type line follows the exception and is not fixed text.
    report(std::out_of_range("index 7"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].message.find(L"index 7\r\n\r\nType:\r\nstd::out_of_range\r\n"), String::npos);
}

TEST_F(ExceptionReportTest, RetryDestroysTheTopWindow)
{
    Owned<wxFrame> top(newFrame());
    testApp().SetTopWindow(top.get());
    answer = ExceptionAnswer::Retry;
    report(std::logic_error("broken"));
    ASSERT_EQ(boxes.size(), 1u);
    // A top-level frame is destroyed later, from the event loop, so the test runs the loop until
    // the owner notices that the window is gone.
    EXPECT_TRUE(runEventLoopUntil([&top] { return !top; }));
    testApp().SetTopWindow(nullptr);
}

TEST_F(ExceptionReportTest, OutOfMemoryAndNonStandardExceptionsAreRethrown)
{
    EXPECT_THROW(report(std::bad_alloc()), std::bad_alloc);
    // An int has no text to show. Like bad_alloc it leaves the reporter as it came, passes through
    // the catch block of report() and never reaches the presenter.
    EXPECT_THROW(report(42), int);
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------------------
// Restart at exit.

class RestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for starting a process: it records the argument list and, on request, fails
        // the way a missing program does, with errno set and false returned.
        m_previous = App::setRestartStarter([this](const std::vector<String>& argv) {
            started.push_back(argv);
            if (fail)
                errno = ENOENT;
            return !fail;
        });
    }
    void TearDown() override
    {
        // Both flags are static, shared by all Apps. One left true would make the next App that is
        // destroyed ask for a restart as well.
        App::restartOnExit = false;
        App::restartElevatedOnExit = false;
        App::setRestartStarter(m_previous);
    }

    // An App with the command line of a program started with these arguments.
    static void giveArguments(App& app)
    {
        // Each argument tests another hazard: a plain word, embedded quotes, a space and an empty
        // string. The count given below must match the five entries.
        static const wchar_t* argv[] = {L"ScreenMill", L"plain", L"with \"quote\"", L"two words", L""};
        app.argc = 5;
        app.argv.Init(5, const_cast<wchar_t**>(argv));
    }

    std::vector<std::vector<String>> started;
    bool fail = false;

private:
    App::ProcessStarter m_previous;
};

TEST_F(RestartTest, RestartsWithTheProgramPathAndTheArgumentsUnchanged)
{
    {
        ScopedExtraApp extra;
        giveArguments(*extra);
        App::restartOnExit = true;
    }
    ASSERT_EQ(started.size(), 1u);
    // The first entry is the module's path, not the "ScreenMill" of the command line. The rest is
    // passed on as separate strings without quoting, so "two words" stays one argument and the
    // empty one is not lost.
    EXPECT_EQ(started[0], (std::vector<String>{kelm::ModulePath(), L"plain", L"with \"quote\"", L"two words", L""}));
}

TEST_F(RestartTest, WithoutARequestNothingStarts)
{
    {
        ScopedExtraApp extra;
        giveArguments(*extra);
    }
    EXPECT_TRUE(started.empty());
}

TEST_F(RestartTest, AnElevatedRestartLogsThatElevationIsUnavailableAndRestartsNormally)
{
    LogRecorder log;
    {
        ScopedExtraApp extra;
        giveArguments(*extra);
        App::restartElevatedOnExit = true;
    }
    ASSERT_EQ(started.size(), 1u);
    // Five entries: the program path and the four arguments. The elevated flag alone is enough to
    // cause the restart.
    EXPECT_EQ(started[0].size(), 5u);
    const std::vector<std::string> warnings = log.lines("Warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("administrator rights"), std::string::npos) << warnings[0];
    // Unlike the list given to the starter, the logged text is quoted: each argument stands in
    // quotes and inner quotes are doubled, so with "quote" is logged as "with ""quote""" and the
    // empty argument as "".
    EXPECT_NE(warnings[0].find("\"plain\" \"with \"\"quote\"\"\" \"two words\" \"\""), std::string::npos) << warnings[0];
}

TEST_F(RestartTest, AFailedStartIsAnErrorLineAndTheDestructionCompletes)
{
    LogRecorder log;
    fail = true;
    {
        ScopedExtraApp extra;
        App::restartOnExit = true;
    }
    ASSERT_EQ(started.size(), 1u);
    const std::vector<std::string> errors = log.lines("Error");
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix, so the reason that follows the path is left open.
    EXPECT_EQ(errors[0].rfind("Failed to restart " + kelm::ModulePath().toUtf8(), 0), 0u) << errors[0];
    // Shows that the failed start did not cut the destruction short: the run's App is the current
    // one again.
    EXPECT_EQ(App::instance(), &testApp());
}

TEST_F(RestartTest, ARestartRequestClosesTheTopWindowFirst)
{
    EXPECT_FALSE(testApp().requestRestart()) << "no top window";
    EXPECT_FALSE(App::restartOnExit);

    Owned<wxFrame> refusing(newFrame());
    // A window that vetoes its closing cancels the request: the result is false and the flag stays
    // clear, so a later normal exit does not restart.
    refusing->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
    testApp().SetTopWindow(refusing.get());
    EXPECT_FALSE(testApp().requestRestart());
    EXPECT_FALSE(App::restartOnExit);

    Owned<wxFrame> top(newFrame());
    testApp().SetTopWindow(top.get());
    EXPECT_TRUE(testApp().requestRestart());
    // The flag is set as soon as the close is accepted, although the frame itself disappears only
    // when the event loop runs.
    EXPECT_TRUE(App::restartOnExit);
    EXPECT_TRUE(runEventLoopUntil([&top] { return !top; }));
    testApp().SetTopWindow(nullptr);
}

// ---------------------------------------------------------------------------------------
// Private fonts and the start-up log.

const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string randomBytes(std::size_t count)
{
    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 random(86);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

TEST(AppFonts, EveryFontOfTheFolderButNotOfItsSubFoldersAndAWarningForAJunkOne)
{
    ASSERT_TRUE(std::filesystem::exists(DejaVu));
    const testsupport::TempDir folder;
    std::filesystem::copy_file(DejaVu, folder / "Copy.ttf");
    // The extension decides what is tried: junk.otf is attempted and fails, while the junk in
    // notes.txt is passed over in silence.
    testsupport::writeFile(folder / "junk.otf", randomBytes(2048));
    testsupport::writeFile(folder / "notes.txt", randomBytes(64));
    std::filesystem::create_directory(folder / "sub");
    // Junk too, so that trying it would show as a second warning.
    testsupport::writeFile(folder / "sub" / "Deeper.ttf", randomBytes(2048));

    LogRecorder log;
    kelm::gui::wx::addPrivateFonts(kelm::pathFromFs(folder.path()));
    const std::vector<std::string> warnings = log.lines("Warning");
    ASSERT_EQ(warnings.size(), 1u) << "only junk.otf fails";
    EXPECT_EQ(warnings[0], "Failed to add font resource: " + (folder / "junk.otf").string());
    // Counts lines of all levels. Attempting notes.txt or the junk in the sub-folder would have
    // added to it.
    EXPECT_EQ(log.count(), 1u);

    const wxFont font(wxFontInfo(12).FaceName(L"DejaVu Sans"));
    EXPECT_TRUE(font.IsOk());
}

TEST(AppFonts, AMissingFolderAddsNothingAndLogsNothing)
{
    LogRecorder log;
    const testsupport::TempDir folder;
    kelm::gui::wx::addPrivateFonts(kelm::pathFromFs(folder / "missing"));
    testsupport::writeFile(folder / "file.ttf", randomBytes(16));
    // A path that exists but names a file instead of a folder is treated like a missing one: no
    // font is tried and no line is logged.
    kelm::gui::wx::addPrivateFonts(kelm::pathFromFs(folder / "file.ttf"));
    EXPECT_EQ(log.count(), 0u);
}

TEST(AppStartupLog, FiveInfoLinesNameTheVersionTheSystemAndTheProcessorFeatures)
{
    LogRecorder log;
    kelm::gui::wx::logSystemInfo();
    const std::vector<std::string> lines = log.lines("Info");
    ASSERT_EQ(lines.size(), 5u);
    const std::string name = String(wxTheApp->GetAppDisplayName()).toUtf8();
    EXPECT_EQ(lines[0], name + " Version: 2.4.2.522 (64 Bit)");
    const wxPlatformInfo& platform = wxPlatformInfo::Get();
    // Only the start of the line is compared, the system's name and a space, since the version
    // after it depends on the machine.
    EXPECT_EQ(lines[1].rfind(String(platform.GetOperatingSystemIdName()).toUtf8() + " ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], String(platform.GetOperatingSystemDescription()).toUtf8());
    // Either answer is accepted for SSE, so only the wording is tested; the SSE2 line is held to
    // Yes.
    EXPECT_TRUE(lines[3] == "SSE Supported: Yes" || lines[3] == "SSE Supported: No") << lines[3];
    EXPECT_EQ(lines[4], "SSE2 Supported: Yes") << "every x86-64 processor has SSE2";
}

} // namespace
