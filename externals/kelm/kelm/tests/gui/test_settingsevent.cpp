/*
 * Tests how a settings-changed event travels through a tree of windows, at once or from the
 * pending event queue. Most tests build a WindowTree, send the event and compare the recorded
 * window names with an expected order: children before their parent, the top window last. The walk
 * starts at the application's current top window, so the fixture sets and clears it, and deferred
 * sends show up only once runPendingEvents has run. Other cases have handlers consume the event or
 * create and destroy windows in mid-walk, and the last two cover the settings store's flush and
 * the hook that links it to the broadcast.
 */
#include "gui/app/kelm_gui_wx_settingsevent.h"

#include "test_gui_app.h"

#include "xml/kelm_settingsstore.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

using kelm::gui::wx::sendToWindowTree;
using kelm::gui::wx::SettingsChangedEvent;
using kelm::gui::wx::settingsChangedEventType;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// A frame (the application's top window for the test) holding a panel with two children and
// a dialog; every window records the event under its name.
class WindowTree
{
public:
    WindowTree()
        : frame(new wxFrame(nullptr, wxID_ANY, L"settings", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
                            L"frame"))
    {
        panel = new wxPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"panel");
        first = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"first");
        second = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"second");
        // Created after the panel, so it follows it in the frame's child list; the expected
        // "panel", "dialog" order rests on this.
        dialog = new wxDialog(frame.get(), wxID_ANY, L"dialog", wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE, L"dialog");
        for (wxWindow* const window : std::initializer_list<wxWindow*>{frame.get(), panel, first, second, dialog})
            record(window);
        // Set explicitly because wxWidgets otherwise falls back to the first top-level window it
        // finds, which need not be this frame.
        wxTheApp->SetTopWindow(frame.get());
    }
    // Runs before the members are destroyed, so the application lets go of the frame before Owned
    // releases it.
    ~WindowTree() { wxTheApp->SetTopWindow(nullptr); }
    // The bound handlers capture this, so a copy would leave them writing into the original
    // object.
    WindowTree(const WindowTree&) = delete;
    WindowTree& operator=(const WindowTree&) = delete;

    // Records the event under the window's name and skips it, unless a reaction is set.
    void record(wxWindow* window)
    {
        // The name is copied when binding, so a window must have its final name before it is
        // recorded.
        window->Bind(settingsChangedEventType, [this, name = window->GetName().ToStdString()](SettingsChangedEvent& event) {
            // Recorded before the reaction runs, so a window that destroys itself in its reaction
            // is still listed.
            seen.push_back(name);
            const auto reaction = reactions.find(name);
            // A reaction decides alone whether to skip; an empty one consumes the event. Nothing
            // captured is used after it returns, because it may have deleted the window that holds
            // this handler.
            if (reaction != reactions.end())
                reaction->second(event);
            else
                event.Skip();
        });
    }

    Owned<wxFrame> frame;
    // The raw pointers do not own: wxWidgets deletes children with their parent. A panel's pointer
    // dangles as soon as Destroy() is called on it, while a dialog or frame is only queued for
    // deletion.
    wxPanel* panel = nullptr;
    wxPanel* first = nullptr;
    wxPanel* second = nullptr;
    wxDialog* dialog = nullptr;
    std::vector<std::string> seen;
    std::map<std::string, std::function<void(SettingsChangedEvent&)>> reactions;
};

using Names = std::vector<std::string>;

TEST(SettingsChangedBroadcast, ReachesTheTopWindowsTreeChildrenFirstAndTheTopWindowLast)
{
    WindowTree tree;
    SettingsChangedEvent::broadcastDeferred();
    EXPECT_TRUE(tree.seen.empty()) << "deferred";
    runPendingEvents();
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"}));
}

TEST(SettingsChangedBroadcast, AnImmediateBroadcastIsDeliveredBeforeItReturnsOnceToEachWindow)
{
    WindowTree tree;
    SettingsChangedEvent::broadcast();
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"}));
    // Pumping the queue would expose a second, deferred delivery; the count stays at five.
    runPendingEvents();
    EXPECT_EQ(tree.seen.size(), 5u) << "nothing left queued for later";

    tree.seen.clear();
    SettingsChangedEvent::broadcast();
    SettingsChangedEvent::broadcast();
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "first"), 2);
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "frame"), 2);
    // Two broadcasts to five windows give ten entries, so calls are not merged.
    EXPECT_EQ(tree.seen.size(), 10u);
}

TEST(SettingsChangedBroadcast, AnImmediateBroadcastGoesToTheTopWindowNotToEveryTopLevelWindow)
{
    WindowTree tree;
    Owned<wxFrame> other(new wxFrame(nullptr, wxID_ANY, L"other", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, L"other"));
    tree.record(other.get());
    SettingsChangedEvent::broadcast();
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"}));

    // Another top window: the walk starts there, and the old tree hears nothing.
    tree.seen.clear();
    wxTheApp->SetTopWindow(other.get());
    SettingsChangedEvent::broadcast();
    EXPECT_EQ(tree.seen, (Names{"other"}));

    tree.seen.clear();
    // Clearing the top window is not enough, since GetTopWindow then looks for any other top-level
    // window. All three have to be on their way out before it returns null.
    wxTheApp->SetTopWindow(nullptr);
    tree.dialog->Destroy();
    tree.frame->Destroy();
    other->Destroy();
    ASSERT_EQ(wxTheApp->GetTopWindow(), nullptr);
    SettingsChangedEvent::broadcast();
    EXPECT_TRUE(tree.seen.empty());
}

TEST(SettingsChangedBroadcast, EachCallDeliversOnceEvenBeforeTheLoopRuns)
{
    WindowTree tree;
    SettingsChangedEvent::broadcastDeferred();
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "frame"), 2);
    // Both queued calls are delivered in full: 2 x 5 windows = 10 entries.
    EXPECT_EQ(tree.seen.size(), 10u);
}

TEST(SettingsChangedBroadcast, AHandlerThatDoesNotSkipStopsNobodyElse)
{
    WindowTree tree;
    // Consumes the event by not skipping it. A walk that took this as a reason to stop would end
    // after "first".
    tree.reactions["first"] = [](SettingsChangedEvent&) {};
    tree.reactions["panel"] = [](SettingsChangedEvent&) {};
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"}));
}

TEST(SettingsChangedBroadcast, EachWindowGetsItWithoutPropagationToItsParents)
{
    WindowTree tree;
    std::vector<int> levels;
    tree.reactions["first"] = [&levels](SettingsChangedEvent& event) {
        // StopPropagation returns the level it replaces, which shows the level the window was
        // really sent with.
        levels.push_back(event.StopPropagation());
        event.ResumePropagation(0);
        event.Skip();
    };
    SettingsChangedEvent event;
    // Starts at the highest propagation level, so the 0 seen by "first" must come from the
    // sending. With propagation left on, a skipped event would climb and record "panel" and
    // "frame" more than once.
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    sendToWindowTree(tree.frame.get(), event);
    EXPECT_EQ(levels, std::vector<int>{0});
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"})) << "once each";
    EXPECT_EQ(event.GetId(), 0);
    std::unique_ptr<wxEvent> clone(event.Clone());
    // Queued events are cloned by wxWidgets, so Clone must keep the derived class and the event
    // type for handlers to receive it as a SettingsChangedEvent.
    EXPECT_NE(dynamic_cast<SettingsChangedEvent*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetEventType(), settingsChangedEventType);
}

TEST(SettingsChangedBroadcast, ATopLevelWindowOutsideTheTopWindowsTreeGetsNothing)
{
    WindowTree tree;
    Owned<wxFrame> other(new wxFrame(nullptr, wxID_ANY, L"other", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, L"other"));
    tree.record(other.get());
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "other"), 0);
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "frame"), 1);
}

TEST(SettingsChangedBroadcast, WithoutATopWindowNothingIsSent)
{
    WindowTree tree;
    wxTheApp->SetTopWindow(nullptr);
    // A window on its way out is no top window; with the frame and its dialog going there is
    // none.
    tree.dialog->Destroy();
    tree.frame->Destroy();
    ASSERT_EQ(wxTheApp->GetTopWindow(), nullptr);
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    EXPECT_TRUE(tree.seen.empty());
}

TEST(SettingsChangedBroadcast, HandlersMayDestroyWindowsOfTheTreeMeanwhile)
{
    {
        WindowTree tree;
        // Destroying a plain child window deletes it immediately, so the walk must notice that a
        // sibling still ahead of it has gone.
        tree.reactions["first"] = [&tree](SettingsChangedEvent&) { tree.second->Destroy(); };
        SettingsChangedEvent::broadcastDeferred();
        runPendingEvents();
        EXPECT_EQ(tree.seen, (Names{"first", "panel", "dialog", "frame"})) << "the destroyed sibling is skipped";
    }
    {
        WindowTree tree;
        // The first child's handler destroys its own parent, and with it itself.
        tree.reactions["first"] = [&tree](SettingsChangedEvent&) { tree.panel->Destroy(); };
        SettingsChangedEvent::broadcastDeferred();
        runPendingEvents();
        // "second" is missing too, as it is deleted along with the panel, yet the walk goes on to
        // the dialog and the frame.
        EXPECT_EQ(tree.seen, (Names{"first", "dialog", "frame"}));
    }
    {
        WindowTree tree;
        // The window deletes itself while its own handler is running; the walk must then carry on
        // with its parent.
        tree.reactions["second"] = [&tree](SettingsChangedEvent&) { tree.second->Destroy(); };
        SettingsChangedEvent::broadcastDeferred();
        runPendingEvents();
        EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"}));
    }
}

TEST(SettingsChangedBroadcast, EachWindowGetsItThroughItsOwnEventHandlerChain)
{
    // A handler pushed on a window (a validator, a tool's hook) is that window's event handler.
    class Pushed : public wxEvtHandler
    {
    public:
        explicit Pushed(int& seen)
        {
            Bind(settingsChangedEventType, [&seen](SettingsChangedEvent& event) {
                ++seen;
                // Skipping passes the event along the chain to the window's own handler, which
                // records "second".
                event.Skip();
            });
        }
    };
    WindowTree tree;
    int pushedSeen = 0;
    tree.second->PushEventHandler(new Pushed(pushedSeen));
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    EXPECT_EQ(pushedSeen, 1);
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"})) << "and the window's own after it";
    // wxWidgets requires pushed handlers to be removed before their window is destroyed; true also
    // deletes the handler.
    tree.second->PopEventHandler(true);
}

TEST(SettingsChangedBroadcast, WindowsMadeDuringTheWalkWaitForTheNextBroadcast)
{
    // The walk goes over the child lists as they were when it reached each window: a child
    // made by a handler of an earlier sibling is not visited this time, the next time it is.
    WindowTree tree;
    wxPanel* made = nullptr;
    tree.reactions["first"] = [&tree, &made](SettingsChangedEvent& event) {
        // Creates the child only once, so the second broadcast finds six windows and not seven.
        if (made == nullptr) {
            made = new wxPanel(tree.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"made");
            tree.record(made);
        }
        event.Skip();
    };
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tree.seen, (Names{"first", "second", "panel", "dialog", "frame"}));
    tree.seen.clear();
    SettingsChangedEvent::broadcastDeferred();
    runPendingEvents();
    EXPECT_EQ(tree.seen, (Names{"first", "second", "made", "panel", "dialog", "frame"}));
}

TEST(SettingsChangedBroadcast, ANullWindowIsNoTree)
{
    SettingsChangedEvent event;
    // The test passes if the call returns without crashing; there is no result to compare.
    sendToWindowTree(nullptr, event);
    SUCCEED();
}

TEST(SettingsChangedBroadcast, ASettingsFlushBroadcasts)
{
    WindowTree tree;
    kelm::Settings settings;
    settings.setFilePath(testsupport::testApp().tempFileName(L"broadcast"));
    settings.setValue(L"hex", true);
    settings.flush();
    settings.setValue(L"hex", false);
    settings.flush();
    // Flushing uses the deferred route, so both changes are committed before any window hears of
    // them.
    EXPECT_TRUE(tree.seen.empty());
    runPendingEvents();
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "frame"), 2) << "one broadcast per committed change";

    settings.flush();
    runPendingEvents();
    // The list is not cleared in between, so a count still at 2 means the third flush sent
    // nothing.
    EXPECT_EQ(std::count(tree.seen.begin(), tree.seen.end(), "frame"), 2) << "nothing to commit, nothing said";
}

TEST(SettingsChangedBroadcast, TheAppInstallsItAndPutsBackWhatWasThere)
{
    // The setter returns the hook it replaces. Passing null reads the current one and leaves null
    // in place for the extra App to find.
    const kelm::SettingsChangedBroadcast installed = kelm::setSettingsChangedBroadcast(nullptr);
    EXPECT_EQ(installed, &SettingsChangedEvent::broadcastDeferred) << "the run's App installed it";
    {
        testgui::ScopedExtraApp extra;
        EXPECT_EQ(kelm::setSettingsChangedBroadcast(nullptr), &SettingsChangedEvent::broadcastDeferred);
    }
    // Also puts the run's own hook back, which the flush test depends on to hear about commits.
    EXPECT_EQ(kelm::setSettingsChangedBroadcast(installed), nullptr) << "what was there before the extra App";
}

} // namespace
