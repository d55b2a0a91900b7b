/*
 * Drives docked window nodes through real toolkit windows: decorations, closing, tabs, size hints,
 * docking, reading, focus and dragging. Dock supplies a frame with a recording main dock panel,
 * and ProbeWindow stands in for the application's windows and logs the events it receives. Tests
 * call a node directly or send it synthetic events, then compare the node, the tree and both logs.
 * Closing releases a node through a posted call, so tests that watch lifetimes drop their own
 * reference first and then run the pending events. Tests that need mouse capture or painting show
 * the frame and wait until it is on screen.
 */
#include "docked/docking_caption.h"
#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "docked/docking_tabstrip.h"
#include "drag/docking_dragframe.h"
#include "tree/docking_splitter.h"
#include "windows/docking_events.h"

#include "docking_testsupport.h"
#include "docking_themetestsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"


#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace docking;
using docking_test::FixedTarget;
using docking_test::RecordingMainPanel;
using docking_test::ThemeScope;
using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

namespace {

// How a probe answers a DockInsertEvent.
enum class InsertAnswer
{
    // EVT_DOCK_INSERT stays unbound for this answer. That differs from Skip, where a handler runs
    // and then declines: a node accepts the drop in the first case and refuses it in the second.
    NoHandler,
    Take,
    Skip,
};

// An application window that records what the framework tells it.
class ProbeWindow : public wxPanel
{
public:
    explicit ProbeWindow(wxWindow* parent, InsertAnswer insert = InsertAnswer::NoHandler)
        : wxPanel(parent, wxID_ANY)
    {
        // The handlers just record, so a test can compare whole vectors and notice a duplicate
        // notice as well as a missing one.
        Bind(EVT_NOTIFY_DOCKED_WINDOW, [this](NotifyDockedWindowEvent& event) {
            notified.push_back(event.dockedWindow);
            notifiedInfo = event.info;
        });
        Bind(EVT_DOCKED_WINDOW_FLAGS, [this](DockedWindowFlagsEvent& event) { flagged.push_back(event.dockedWindow); });
        Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
            ++contextMenus;
            event.Skip();   // climbs to the parents
        });
        if (insert != InsertAnswer::NoHandler)
            Bind(EVT_DOCK_INSERT, [this, insert](DockInsertEvent& event) {
                // The source is stored before the answer is given, so a test can see that the
                // event arrived even when the probe declines it. Skip(false) marks the event as
                // taken.
                insertSource = event.source;
                event.Skip(insert == InsertAnswer::Skip);
            });
    }

    void SetFocus() override
    {
        // Counts requests, whether or not the toolkit then moves the focus, so the counters also
        // work in a frame that is not shown.
        ++focusRequests;
        wxPanel::SetFocus();
    }

    // These pointers are compared by address and not followed, so an entry may outlive the node it
    // names.
    std::vector<DockedWindow*> notified;
    // A counted reference, which keeps the descriptor alive as long as the probe holds it.
    InfoPtr notifiedInfo;
    std::vector<DockedWindow*> flagged;
    int contextMenus = 0;
    int focusRequests = 0;
    IDragDockSource* insertSource = nullptr;
};

// One recording main dock panel, with the docked windows it makes.
struct Dock : docking_test::MainPanelFrame<RecordingMainPanel>
{
    using MainPanelFrame::MainPanelFrame;

    // A docked window over one new probe, not yet in the tree.
    kelm::RefCountedGuardedPtr<DockedWindow> docked(const wchar_t* title, int attributes = 0,
                                                    InsertAnswer insert = InsertAnswer::NoHandler)
    {
        // The probe starts as a child of the dock panel; the node moves it into its own frame
        // panel. The toolkit parent owns the window, which is why the bare new needs no matching
        // delete.
        auto* window = new ProbeWindow(panel, insert);
        return makeDockNode<DockedWindow>(window, kelm::String(title), kelm::gui::wx::Icon(), attributes);
    }

    // Adds one more probe to node.
    InfoPtr add(DockedWindow& node, const wchar_t* title, int attributes = 0)
    {
        // The size {-1, -1} means that the window states no best size. The new window becomes the
        // node's active one, which several tests rely on.
        InfoPtr info(new DockedWindowInfo(new ProbeWindow(panel), kelm::String(title), {}, attributes, {-1, -1}));
        node.addWindow(info);
        return info;
    }

    // A splitter root holding first and second side by side, laid out.
    kelm::RefCountedGuardedPtr<DockSplitter> sideBySide(const DockComponentPtr& first, const DockComponentPtr& second)
    {
        // The splitter becomes the root while still empty, then takes first and, to its right,
        // second. The closing layout call gives the nodes their rectangles, so a caller can go
        // straight on to sizes or clicks. The tree holds its own references, so a caller may pass
        // a temporary or reset its pointer afterwards.
        auto splitter = makeDockNode<DockSplitter>();
        panel->setRoot(splitter);
        splitter->setChild(first);
        splitter->insert(second, DockRight);
        panel->layout();
        return splitter;
    }

};

ProbeWindow* probeOf(const InfoPtr& info)
{
    // Null comes back for an empty pointer, for a window that is gone and for a window that is not
    // a probe. Tests use the result unchecked where they know the probe is alive.
    return info ? dynamic_cast<ProbeWindow*>(info->targetWindow()) : nullptr;
}

// Every node of the tree below (and with) node.
void collect(DockComponent* node, std::vector<DockComponent*>& out)
{
    if (node == nullptr)
        return;
    out.push_back(node);
    // A fresh vector per level keeps the children of this node apart from the collected result.
    // The walk is depth first, with a parent before its children.
    std::vector<DockComponent*> children;
    node->collectChildren(children);
    for (DockComponent* child : children)
        collect(child, out);
}

void sendSize(wxWindow* window)
{
    // The event carries the size the window has now, so SetSize must come before this call.
    // Handlers have run by the time it returns, with no need for the event loop or a visible
    // frame.
    wxSizeEvent event(window->GetSize(), window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// What the toolkit sends when window gains the focus.
void sendFocusTo(wxWindow* window)
{
    // Runs the focus handlers without itself moving the real keyboard focus, so the tests do not
    // depend on the desktop letting the frame become active.
    wxFocusEvent event(wxEVT_SET_FOCUS, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(DockEvents, EachHasItsOwnTypeInOrderIdZeroAndClonesCopyEveryField)
{
    // Event types are numbers handed out as the events are defined, so this order holds as long as
    // the definitions keep theirs.
    EXPECT_LT(EVT_NOTIFY_DOCKED_WINDOW, EVT_DOCKED_WINDOW_FLAGS);
    EXPECT_LT(EVT_DOCKED_WINDOW_FLAGS, EVT_DOCK_QUERY);
    EXPECT_LT(EVT_DOCK_QUERY, EVT_DOCK_INSERT);

    // Invented addresses that differ from null. The events may store and copy them but must not
    // follow them, so no real node or drag source is needed.
    auto* owner = reinterpret_cast<DockedWindow*>(0x1000);
    auto* source = reinterpret_cast<IDragDockSource*>(0x2000);
    const InfoPtr info(new DockedWindowInfo(nullptr, L"t", {}, 0, {-1, -1}));

    NotifyDockedWindowEvent notify(owner, info);
    DockedWindowFlagsEvent flags(owner);
    DockInsertEvent insert(source);
    DockQueryEvent query(source);
    EXPECT_FALSE(query.accept);
    EXPECT_TRUE(query.hint.IsEmpty());
    // Both fields are moved off their defaults before cloning. A clone built from the source alone
    // would have accept false and an empty hint, and would fail below.
    query.accept = true;
    query.hint = wxRect(1, 2, 3, 4);

    struct Case
    {
        const char* what;
        wxEvent* event;
        wxEventType type;
        std::function<void(const wxEvent&)> sameFields;
    } cases[] = {
        {"notify", &notify, EVT_NOTIFY_DOCKED_WINDOW,
         [&](const wxEvent& e) {
             const auto& copy = static_cast<const NotifyDockedWindowEvent&>(e);
             EXPECT_EQ(copy.dockedWindow, owner);
             EXPECT_EQ(copy.info, info);
         }},
        {"flags", &flags, EVT_DOCKED_WINDOW_FLAGS,
         [&](const wxEvent& e) { EXPECT_EQ(static_cast<const DockedWindowFlagsEvent&>(e).dockedWindow, owner); }},
        {"insert", &insert, EVT_DOCK_INSERT,
         [&](const wxEvent& e) { EXPECT_EQ(static_cast<const DockInsertEvent&>(e).source, source); }},
        {"query", &query, EVT_DOCK_QUERY,
         [&](const wxEvent& e) {
             const auto& copy = static_cast<const DockQueryEvent&>(e);
             EXPECT_EQ(copy.source, source);
             EXPECT_TRUE(copy.accept);
             EXPECT_EQ(copy.hint, wxRect(1, 2, 3, 4));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.event->GetEventType(), c.type);
        EXPECT_EQ(c.event->GetId(), 0);
        // Clone hands over ownership, and the toolkit relies on it for queued events: a field
        // missed there would be lost between posting and handling.
        const std::unique_ptr<wxEvent> copy(c.event->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetEventType(), c.type);
        EXPECT_EQ(copy->GetId(), 0);
        // The cast inside sameFields is chosen per row, so a new row needs the callback that
        // matches its event class.
        c.sameFields(*copy);
    }
}

TEST(DockedWindowTargets, AGoneWindowAndAWindowlessTargetLeaveTheDockEventsSkipped)
{
    Dock d;
    auto* window = new ProbeWindow(d.panel, InsertAnswer::Take);
    DockedWindowTargetWindow target(window);
    DockInsertEvent insert;
    EXPECT_TRUE(target.processEvent(insert)) << "the window's handler took it";
    EXPECT_FALSE(insert.GetSkipped());
    EXPECT_EQ(insert.GetEventObject(), window);

    // Destroy deletes a child window at once, unlike a top-level one, so the target has to read as
    // gone in the very next call.
    window->Destroy();
    EXPECT_EQ(target.window(), nullptr) << "a window destroyed behind the framework's back reads as gone";
    EXPECT_FALSE(target.show(true));
    EXPECT_EQ(target.minSize(), wxSize(0, 0));
    // These two return nothing; the check is that they do no harm without a window.
    target.setRect(wxRect(0, 0, 10, 10));
    target.setFocus();
    NotifyDockedWindowEvent notify;
    // A new event is needed, because the first one already carries the outcome of the earlier
    // call. The skipped flag matters here: a node reads a skipped insert as a refusal, so a gone
    // window must not look like one that took the drop.
    DockInsertEvent late;
    EXPECT_FALSE(target.processEvent(notify));
    EXPECT_FALSE(target.processEvent(late));
    EXPECT_TRUE(late.GetSkipped());

    // A target without any toolkit window behind it, which has to give the same answer as a gone
    // window.
    FixedTarget windowless({0, 0}, {0, 0});
    DockedWindowFlagsEvent flags;
    EXPECT_FALSE(windowless.processEvent(flags));
    EXPECT_TRUE(flags.GetSkipped()) << "a target that does not know the dock events skips them";
}

TEST(DockedWindowDecorations, AWindowGetsAFramePanelCaptionButtonsAndOneNotice)
{
    Dock d;
    auto node = d.docked(L"Properties");
    // The node was built around its window before it joined the tree. Comparing notified with a
    // one-element vector below shows that joining sent no second notice.
    d.panel->setRoot(node);

    DockedWindowPanel* frame = node->framePanel();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetName(), L"kelmpanel");
    EXPECT_EQ(frame->GetParent(), d.panel) << "a child of the dock panel's window";
    EXPECT_EQ(node->window(), frame);
    EXPECT_EQ(frame->owner(), node.get());
    const InfoPtr active = node->activeWindowInfo();
    ProbeWindow* probe = probeOf(active);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetParent(), frame);
    EXPECT_EQ(probe->notified, std::vector<DockedWindow*>{node.get()}) << "told once that it was attached";
    EXPECT_EQ(probe->notifiedInfo, active);

    ASSERT_NE(node->caption(), nullptr);
    EXPECT_EQ(node->caption()->GetParent(), frame);
    EXPECT_EQ(node->caption()->title(), L"Properties");
    ASSERT_NE(node->closeButton(), nullptr);
    ASSERT_NE(node->pinButton(), nullptr);
    EXPECT_EQ(node->closeButton()->tooltip, L"Close");
    EXPECT_EQ(node->pinButton()->tooltip, L"Pin / Auto Hide");
    EXPECT_TRUE(node->pinButton()->isToggleButton());
    EXPECT_FALSE(node->closeButton()->isToggleButton());
    // The main panel allows closing and auto-hide by default, and both buttons follow those
    // settings.
    EXPECT_TRUE(node->closeButton()->visible);
    EXPECT_TRUE(node->pinButton()->visible);
    ASSERT_NE(node->tabStrip(), nullptr);
    EXPECT_FALSE(node->tabStrip()->IsShown()) << "one window shows no tabs";

    // Caption above the window in the content sizer, the 1-pixel border around it.
    wxSizer* inner = frame->contentSizer();
    // The content sizer has two items: a nested sizer with caption and window, then the tab strip.
    // The border belongs to the nested sizer's item, so the tab strip lies outside it.
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->GetItemCount(), 2u);
    // The cast is needed: a plain 0 could also be a null window or sizer pointer, which makes the
    // overloaded GetItem ambiguous.
    wxSizerItem* content = inner->GetItem(static_cast<size_t>(0));
    EXPECT_EQ(content->GetBorder(), 1);
    EXPECT_EQ(content->GetFlag() & wxALL, wxALL);
    EXPECT_EQ(inner->GetItem(static_cast<size_t>(1))->GetWindow(), node->tabStrip());
    wxSizer* captionAndWindow = content->GetSizer();
    ASSERT_NE(captionAndWindow, nullptr);
    EXPECT_EQ(captionAndWindow->GetItem(static_cast<size_t>(0))->GetWindow(), node->caption());
    EXPECT_EQ(captionAndWindow->GetItem(static_cast<size_t>(1))->GetWindow(), probe);
    // Proportion 1 lets the window take the height that the caption leaves over.
    EXPECT_EQ(captionAndWindow->GetItem(static_cast<size_t>(1))->GetProportion(), 1);
}

TEST(DockedWindowDecorations, RefreshTitlesAndTheTitleBarFlagReachTheirWindows)
{
    Dock d;
    auto node = d.docked(L"One");
    d.panel->setRoot(node);
    const InfoPtr first = node->activeWindowInfo();
    const InfoPtr second = d.add(*node, L"Two");
    ProbeWindow* probe1 = probeOf(first);
    ProbeWindow* probe2 = probeOf(second);
    EXPECT_EQ(probe2->notified.size(), 1u) << "a window added later is told once too";
    EXPECT_EQ(probe2->GetParent(), node->framePanel());
    EXPECT_FALSE(probe1->IsShown()) << "only the active window shows";
    EXPECT_TRUE(probe2->IsShown());

    // Just probe1's log is cleared. The single entry expected for probe2 therefore counts
    // everything since it was added, so adding a window must not send it a flags event.
    probe1->flagged.clear();
    node->refreshDecorations();
    EXPECT_EQ(probe1->flagged, std::vector<DockedWindow*>{node.get()});
    EXPECT_EQ(probe2->flagged, std::vector<DockedWindow*>{node.get()});

    node->setWindowTitle(first, L"Renamed");
    EXPECT_EQ(first->title, L"Renamed");
    EXPECT_EQ(node->caption()->title(), L"Two") << "an inactive window's title leaves the caption";
    // The same call on the active window has to reach the caption and node->title() as well as the
    // descriptor.
    node->setWindowTitle(second, L"Active");
    EXPECT_EQ(node->caption()->title(), L"Active");
    EXPECT_EQ(node->title(), L"Active");
    // The search uses the current title and also finds windows that are not active; an unknown
    // title gives an empty pointer.
    EXPECT_EQ(node->findWindowInfoByTitle(L"Renamed"), first);
    EXPECT_FALSE(node->findWindowInfoByTitle(L"nothing"));

    node->activateWindowInfo(first);
    EXPECT_EQ(node->caption()->title(), L"Renamed") << "the caption follows activation";
    EXPECT_TRUE(probe1->IsShown());
    EXPECT_FALSE(probe2->IsShown());

    // Hiding the title bar hides the caption window but keeps it, so the same caption can be shown
    // again.
    node->setShowTitleBar(false);
    EXPECT_FALSE(node->caption()->IsShown());
    EXPECT_FALSE(node->showTitleBar());
    node->setShowTitleBar(true);
    EXPECT_TRUE(node->caption()->IsShown());
}

TEST(DockedWindowClosing, TheOnlyWindowClosedTakesTheNodeOutAndReleasesItAfterTheEvent)
{
    Dock d;
    auto closing = d.docked(L"Closing");
    auto staying = d.docked(L"Staying");
    auto splitter = d.sideBySide(closing, staying);
    // The guarded pointer does not keep the node alive; it turns null when the node is deleted.
    // That makes it the means to see when the release happens.
    const kelm::GuardedPtr<DockedWindow> watch(closing.get());
    DockedWindow* raw = closing.get();
    // Without this reset the test's own reference would keep the node alive and the check after
    // the pending events would fail. From here on raw is valid only until those events run.
    closing.reset();

    // Removal from the tree and the release are two steps. The node leaves the splitter and the
    // auto-hide strips at once, but a posted call frees it, because the code that asked for
    // closing may still be running inside it.
    raw->closeActiveWindow();
    EXPECT_NE(splitter->first(), raw);
    EXPECT_NE(splitter->second(), raw);
    EXPECT_EQ(d.panel->removedFromStrips, std::vector<DockComponent*>{raw});
    ASSERT_NE(watch.get(), nullptr) << "still alive inside the event that closed it";

    testsupport::runPendingEvents();
    EXPECT_EQ(watch.get(), nullptr) << "released once the posted call ran";
    // Closing leaves the splitter with a single child; prune is the step that replaces it by that
    // child.
    d.panel->prune();
    EXPECT_EQ(d.panel->root(), staying.get()) << "the one-child splitter gave way to its child";
    std::vector<DockComponent*> nodes;
    collect(d.panel->root(), nodes);
    for (DockComponent* node : nodes) {
        if (DockedWindow* docked = node->asDockedWindow()) {
            EXPECT_FALSE(docked->windowList().empty()) << "no empty docked window is left";
        }
        std::vector<DockComponent*> children;
        node->collectChildren(children);
        // Checks the rule for the whole tree instead of for the root alone: a docked window has at
        // least one window, and a splitter has two children.
        if (dynamic_cast<DockSplitter*>(node) != nullptr) {
            EXPECT_EQ(children.size(), 2u) << "no one-child splitter is left";
        }
    }
}

TEST(DockedWindowClosing, TheCaptionsCloseButtonClosesAndTheNodeOutlivesTheClick)
{
    Dock d;
    auto closing = d.docked(L"Closing");
    auto staying = d.docked(L"Staying");
    d.sideBySide(closing, staying);
    // The toolkit wants a visible window for capturing the mouse, so the frame is shown and the
    // test waits until the panel is really on screen.
    d.frame->Show();   // the press takes the mouse capture
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return d.panel->IsShownOnScreen(); }));
    DockCaption* caption = closing->caption();
    ASSERT_NE(caption, nullptr);
    // Places the buttons for the caption's current size; the rectangle read below depends on it.
    caption->layoutButtons();
    const kelm::GuardedPtr<DockCaption> captionAlive(caption);
    const kelm::GuardedPtr<DockedWindow> watch(closing.get());
    // A point four pixels inside the button's top left corner. It has to be read before closing is
    // reset, since the node is reached through that pointer.
    const wxPoint at = closing->closeButton()->rect.GetPosition() + wxPoint(4, 4);
    closing.reset();

    // Press and release together make the click. ProcessEvent returns after the handlers have run,
    // so the next line sees the state directly after the click, with no posted call run yet.
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(caption);
        caption->GetEventHandler()->ProcessEvent(event);
    }
    ASSERT_NE(watch.get(), nullptr) << "the click ran inside the node's own caption";
    EXPECT_NE(captionAlive.get(), nullptr);
    // The root is still the splitter here, as prune has not run, and an index of -1 says that the
    // node is no longer among its children.
    EXPECT_EQ(d.panel->root()->childIndex(watch.get()), -1) << "taken out of the tree at once";
    testsupport::runPendingEvents();
    EXPECT_EQ(watch.get(), nullptr);
    EXPECT_EQ(captionAlive.get(), nullptr) << "the caption went with the frame panel";
    d.panel->prune();
    EXPECT_EQ(d.panel->root(), staying.get());
}

TEST(DockedWindowClosing, ANonDestructiveWindowHidesAndTheNodeComesBackInItsEarlierState)
{
    // Both states are tried because the node has to remember where it was; coming back as Docked
    // in every case would pass the first round and fail the second.
    for (const DockState earlier : {Docked, Floating}) {
        SCOPED_TRACE(static_cast<int>(earlier));
        Dock d;
        auto node = d.docked(L"Kept", DockedWindowNonDestructiveClose);
        auto other = d.docked(L"Other");
        d.sideBySide(node, other);
        node->setState(earlier);
        const InfoPtr kept = node->activeWindowInfo();

        // With the non-destructive attribute, closing sets hidden on the descriptor and keeps
        // window and descriptor. As this was the last shown window, the node itself turns Hidden,
        // and its frame panel disappears too.
        node->closeWindow(kept);
        ASSERT_EQ(node->windowList().windows().size(), 1u) << "kept in the list";
        EXPECT_TRUE(kept->hidden);
        EXPECT_EQ(node->state(), Hidden) << "its last shown window went";
        EXPECT_FALSE(node->framePanel()->IsShown());
        EXPECT_FALSE(probeOf(kept)->IsShown());
        // Runs whatever was posted, to show that hiding does not queue the release that a real
        // close does.
        testsupport::runPendingEvents();
        EXPECT_EQ(node->parent(), d.panel->root()) << "the node stays in the tree";

        // show brings back the node with its state and frame panel. The window's own hidden flag
        // is checked after the activation below, which clears it.
        node->show(true);
        EXPECT_EQ(node->state(), earlier);
        EXPECT_TRUE(node->framePanel()->IsShown());
        ASSERT_TRUE(node->activateWindowInfo(kept));
        EXPECT_FALSE(kept->hidden);
        EXPECT_TRUE(probeOf(kept)->IsShown());
    }
}

TEST(DockedWindowClosing, APanelThatForbidsClosingHidesTheButtonAndKeepsTheWindow)
{
    Dock d;
    auto node = d.docked(L"Fixed");
    d.panel->setRoot(node);
    d.panel->setAllowClose(false);
    d.panel->setAllowAutoHide(false);
    // Brings the buttons in line with the two settings just changed.
    node->refreshDecorations();
    EXPECT_FALSE(node->closeButton()->visible);
    EXPECT_FALSE(node->pinButton()->visible);
    // The button being hidden is not enough: the close call itself has to respect the setting,
    // since it can be reached without the button.
    node->closeActiveWindow();
    EXPECT_EQ(node->windowList().windows().size(), 1u);
    EXPECT_EQ(d.panel->root(), node.get());

    // A window closed by its own panel or one of its children.
    d.panel->setAllowClose(true);
    // With closing allowed again, a second window is added so that one can go while the node
    // stays.
    const InfoPtr second = d.add(*node, L"Second");
    auto* child = new wxPanel(probeOf(second));
    // A window matches if it is a descriptor's window or lies inside one. This panel is a child of
    // the dock panel itself, so it belongs to no descriptor and nothing closes.
    node->closeWindowOf(new wxPanel(d.panel));
    EXPECT_EQ(node->windowList().windows().size(), 2u) << "a stranger matches nothing";
    // The child sits inside the second window, so that window is closed although the child itself
    // has no descriptor.
    node->closeWindowOf(child);
    EXPECT_FALSE(node->windowList().contains(second));
    EXPECT_EQ(node->windowList().windows().size(), 1u);
}

TEST(DockedWindowTabs, TwoShownWindowsShowTheStripButNotWhenOneHidesOrInAutoHide)
{
    Dock d;
    auto node = d.docked(L"A", DockedWindowNonDestructiveClose);
    d.panel->setRoot(node);
    const InfoPtr a = node->activeWindowInfo();
    const InfoPtr b = d.add(*node, L"B");
    EXPECT_TRUE(node->tabStrip()->IsShown());

    // A is non-destructive, so it stays in the list and is merely hidden. The strip must count
    // shown windows, not list entries: two entries are left but one is shown. B keeps the node
    // Docked.
    node->closeWindow(a);
    EXPECT_FALSE(node->tabStrip()->IsShown()) << "one shown window left";
    EXPECT_EQ(node->state(), Docked);
    node->activateWindowInfo(a);
    EXPECT_TRUE(node->tabStrip()->IsShown());

    // Both windows are still shown, so this time the state hides the strip and not the count.
    node->setState(AutoHide);
    EXPECT_FALSE(node->tabStrip()->IsShown());
    EXPECT_TRUE(node->pinButton()->toggled);
    ASSERT_FALSE(d.panel->autoHideCalls.empty());
    // The last value is false when setState causes the change; the pin button test expects true
    // there.
    EXPECT_EQ(d.panel->autoHideCalls.back(), (RecordingMainPanel::AutoHideCall{node.get(), true, false}));
    // The counters are read after the earlier activations, which may have moved the focus, so the
    // comparisons below see just the activation of B.
    const int focusA = probeOf(a)->focusRequests;
    const int focusB = probeOf(b)->focusRequests;
    node->activateWindowInfo(b);
    EXPECT_EQ(node->activeWindowInfo(), b);
    EXPECT_EQ(probeOf(a)->focusRequests, focusA);
    EXPECT_EQ(probeOf(b)->focusRequests, focusB) << "activating does not move the focus in AutoHide";

    node->setState(Docked);
    EXPECT_EQ(d.panel->autoHideCalls.back(), (RecordingMainPanel::AutoHideCall{node.get(), false, false}));
    EXPECT_FALSE(node->pinButton()->toggled);
    EXPECT_TRUE(node->tabStrip()->IsShown());
    // B is active at this point, so activating A is a real change and has to add exactly one focus
    // request.
    node->activateWindowInfo(a);
    EXPECT_EQ(probeOf(a)->focusRequests, focusA + 1) << "docked, the activated window takes the focus";
}

TEST(DockedWindowTabs, ThePinButtonAsksTheMainPanelOnlyWhenAutoHideIsAllowed)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "forbidden");
        Dock d;
        auto node = d.docked(L"Pinned");
        d.panel->setRoot(node);
        // The setting is changed after the decorations were built, so the callback has to look at
        // the panel's setting when it runs.
        d.panel->setAllowAutoHide(allowed);
        ASSERT_NE(node->pinButton(), nullptr);
        ASSERT_TRUE(node->pinButton()->onToggle);
        // Calls the button's callback directly, without a click. It has to tell the main panel
        // about the node and then ask for an animated close; if auto-hide is forbidden, neither
        // request may be made.
        node->pinButton()->onToggle(true);
        if (allowed) {
            const std::vector<RecordingMainPanel::AutoHideCall> want{{node.get(), true, true}};
            EXPECT_EQ(d.panel->autoHideCalls, want);
            EXPECT_EQ(d.panel->closeRequests, std::vector<bool>{true}) << "the animated close follows";
        } else {
            EXPECT_TRUE(d.panel->autoHideCalls.empty());
            EXPECT_TRUE(d.panel->closeRequests.empty());
        }
    }
}

TEST(DockedWindowSizeHints, LimitsComeFromTheWindowsWithTheFrameAllowance)
{
    struct Window
    {
        wxSize min;
        wxSize max;
        wxSize best;
    };
    // The node takes the largest minimum, the smallest maximum and the largest best size of its
    // windows, where -1 means not set. Without a frame panel 2 pixels are added: maxima 300 and
    // 500 give 302, best widths 120 and 200 give 202. Framed rows show the plain 300. An unset
    // minimum counts as 16, hence 18 when unframed, while an unset maximum or best size stays -1
    // without any addition.
    struct Case
    {
        const char* what;
        bool framed;
        std::vector<Window> windows;
        int horzMin, horzMax, vertMax, horzBest;
    } cases[] = {
        {"smallest maximum, framed", true, {{{-1, -1}, {300, -1}, {-1, -1}}, {{-1, -1}, {500, -1}, {-1, -1}}}, 16, 300,
         -1, -1},
        {"smallest maximum, unframed", false, {{{-1, -1}, {300, -1}, {-1, -1}}, {{-1, -1}, {500, -1}, {-1, -1}}}, 18,
         302, -1, -1},
        {"a minimum of 0 counts as 16", true, {{{0, 0}, {-1, -1}, {-1, -1}}}, 16, -1, -1, -1},
        {"a zero minimum is left out", true, {{{0, 0}, {-1, -1}, {-1, -1}}, {{40, 30}, {-1, -1}, {-1, -1}}}, 40, -1,
         -1, -1},
        {"largest best, unframed", false, {{{-1, -1}, {-1, -1}, {120, 80}}, {{-1, -1}, {-1, -1}, {200, 50}}}, 18, -1,
         -1, 202},
        {"a zero maximum is left out", false, {{{-1, -1}, {0, 0}, {-1, -1}}, {{-1, -1}, {250, 90}, {-1, -1}}}, 18, 252,
         92, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dock d;
        auto node = makeDockNode<DockedWindow>();
        for (const Window& w : c.windows) {
            // Framed rows use real windows, for which the node builds its frame panel. The others
            // use a target with fixed limits and no toolkit window, so there is no frame panel and
            // no caption.
            if (c.framed) {
                auto* window = new ProbeWindow(d.panel);
                window->SetMinSize(w.min);
                window->SetMaxSize(w.max);
                node->addWindow(InfoPtr(new DockedWindowInfo(window, L"w", {}, 0, w.best)));
            } else {
                InfoPtr info(new DockedWindowInfo(nullptr, L"w", {}, 0, w.best));
                info->target = kelm::makeRC<FixedTarget>(w.min, w.max);
                node->addWindow(info);
            }
        }
        ASSERT_EQ(node->framePanel() != nullptr, c.framed);
        node->updateSizeHints();
        const DockCaption* caption = node->caption();
        // The caption's height depends on font and dpi, so it is read from the live caption and
        // not written into the table. GetMinSize gives -1 while no minimum is set, which max turns
        // into 0.
        const int captionHeight = caption != nullptr ? std::max(caption->GetMinSize().y, 0) : 0;
        EXPECT_EQ(node->sizeInfo.horz.min, c.horzMin);
        EXPECT_EQ(node->sizeInfo.horz.max, c.horzMax);
        // An unlimited height stays -1; adding the caption to it would turn it into a tiny real
        // limit.
        EXPECT_EQ(node->sizeInfo.vert.max, c.vertMax < 0 ? c.vertMax : c.vertMax + captionHeight);
        EXPECT_EQ(node->sizeInfo.horz.best, c.horzBest);
    }
}

TEST(DockedWindowFrame, AHiddenBorderShapesThePanelOneInsideItsClientArea)
{
    Dock d;
    auto node = d.docked(L"Shaped");
    d.panel->setRoot(node);
    DockedWindowPanel* frame = node->framePanel();
    // With the border hidden the shape is the client area less one pixel per side: 200 x 100 gives
    // 198 x 98 at (1, 1). For a zero-sized panel width and height stop at 0 and do not become -2.
    // An empty rectangle means that no shape is set.
    struct Step
    {
        const char* what;
        bool border;
        wxSize size;
        wxRect shape;
    } steps[] = {
        {"hidden", false, {200, 100}, {1, 1, 198, 98}},
        {"follows a size change", false, {50, 40}, {1, 1, 48, 38}},
        {"zero-sized", false, {0, 0}, {1, 1, 0, 0}},
        {"shown again", true, {200, 100}, {}},
        {"no shape while shown", true, {80, 60}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The size comes first, then its event, then the border setting, so that the shape is
        // worked out from the new size.
        frame->SetSize(wxRect(wxPoint(0, 0), s.size));
        sendSize(frame);
        node->setShowBorder(s.border);
        EXPECT_EQ(frame->borderShown(), s.border);
        EXPECT_EQ(node->showBorder(), s.border);
        EXPECT_EQ(frame->shapeRect(), s.shape);
    }
    // Here the size changes after the border was hidden, so the size event alone has to renew the
    // shape: 120 x 70 gives 118 x 68.
    node->setShowBorder(false);
    frame->SetSize(wxRect(0, 0, 120, 70));
    sendSize(frame);
    EXPECT_EQ(frame->shapeRect(), wxRect(1, 1, 118, 68)) << "kept on every size event";
}

TEST(DockedWindowFrame, AContextMenuIsHandedToTheActiveWindowOnceAndSkippedWithoutOne)
{
    Dock d;
    auto node = d.docked(L"Menu");
    d.panel->setRoot(node);
    ProbeWindow* probe = probeOf(node->activeWindowInfo());
    int reachedDockPanel = 0;
    // This handler does not skip, so a menu event that climbs to the dock panel is counted and
    // stops here.
    d.panel->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) { ++reachedDockPanel; });

    wxContextMenuEvent onFrame(wxEVT_CONTEXT_MENU, node->framePanel()->GetId());
    onFrame.SetEventObject(node->framePanel());
    // The frame panel passes the event down to the probe, whose handler skips it, so it climbs
    // back to the frame panel. Passing it down again from there would go round without end; the
    // count of 1 shows that it does not.
    node->framePanel()->GetEventHandler()->ProcessEvent(onFrame);
    EXPECT_EQ(probe->contextMenus, 1) << "handed down once, not again when it climbs back";

    // A panel without owner has nobody to hand the menu to.
    auto* orphan = new DockedWindowPanel(d.panel, nullptr);
    wxContextMenuEvent onOrphan(wxEVT_CONTEXT_MENU, orphan->GetId());
    onOrphan.SetEventObject(orphan);
    // Compared with the count before, because the first event may already have climbed up to the
    // dock panel.
    const int before = reachedDockPanel;
    orphan->GetEventHandler()->ProcessEvent(onOrphan);
    EXPECT_EQ(reachedDockPanel, before + 1) << "skipped on to the parent";
    orphan->Destroy();
}

TEST(DockedWindowDocking, AnInsertDropIsAcceptedUnlessTheActiveWindowSkipsIt)
{
    struct Case
    {
        const char* what;
        InsertAnswer answer;
        bool accepted;
    } cases[] = {
        {"no handler", InsertAnswer::NoHandler, true},
        {"taken", InsertAnswer::Take, true},
        {"skipped", InsertAnswer::Skip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dock d;
        auto node = d.docked(L"Target", 0, c.answer);
        d.panel->setRoot(node);
        // This source carries no node; an insert drop is a matter between the source and the
        // window's own handler.
        SimpleDragSource source(nullptr);
        // A missing handler counts as consent, and just a handler that skips the event refuses.
        // Code that takes an unhandled event for a refusal breaks the first row.
        EXPECT_EQ(node->dock(&source, DockInsert), c.accepted);
        if (c.answer != InsertAnswer::NoHandler) {
            EXPECT_EQ(probeOf(node->activeWindowInfo())->insertSource, &source);
        }
    }

    Dock d;
    auto node = d.docked(L"Target", 0, InsertAnswer::Take);
    d.panel->setRoot(node);
    kelm::gui::wx::DragInfo drag;
    for (const DockPosition position : {DockTop, DockLeft, DockRight, DockBottom, DockInside})
        EXPECT_TRUE(node->canDock(position, drag, nullptr)) << position;
    // canDock refuses DockInsert for this probe, which binds no EVT_DOCK_QUERY, although dock
    // itself accepts such a drop from it in the table above.
    EXPECT_FALSE(node->canDock(DockInsert, drag, nullptr));
    // With its window gone the node still has a descriptor, but the insert event comes back
    // skipped, so the drop is refused.
    probeOf(node->activeWindowInfo())->Destroy();
    SimpleDragSource source(nullptr);
    EXPECT_FALSE(node->dock(&source, DockInsert)) << "a gone window takes no drop";
    // A node without windows has no frame panel, so there is nothing to dock onto.
    auto empty = makeDockNode<DockedWindow>();
    EXPECT_FALSE(empty->canDock(DockInside, drag, nullptr)) << "nothing docks onto a node without frame panel";
}

TEST(DockedWindowDocking, DroppingInsideMergesTheCarriedWindowsAndActivatesTheCarriedOne)
{
    Dock d;
    auto target = d.docked(L"T");
    auto carried = d.docked(L"C1");
    // C2 is added last and so becomes the active window of the carried node. The first entry of
    // the list is C1.
    const InfoPtr c2 = d.add(*carried, L"C2");
    const InfoPtr c1 = carried->windowList().windows().front();
    d.sideBySide(target, carried);
    // Both probes were already told about the carried node. Clearing the logs leaves just the
    // notice from the move, which has to name the target.
    probeOf(c1)->notified.clear();
    probeOf(c2)->notified.clear();

    SimpleDragSource source(carried.get());
    // The windows move over with their descriptors, so c1 and c2 stay valid and can be found in
    // the target. The carried node remains in the splitter, empty, until prune.
    ASSERT_TRUE(target->dock(&source, DockInside));
    ASSERT_EQ(target->windowList().windows().size(), 3u);
    EXPECT_TRUE(carried->windowList().empty());
    EXPECT_EQ(target->activeWindowInfo(), c2) << "the carried group's active window";
    for (const InfoPtr& info : {c1, c2}) {
        EXPECT_EQ(probeOf(info)->GetParent(), target->framePanel());
        EXPECT_EQ(probeOf(info)->notified, std::vector<DockedWindow*>{target.get()});
    }
    EXPECT_TRUE(probeOf(c2)->IsShown());
    EXPECT_FALSE(probeOf(c1)->IsShown());
    EXPECT_TRUE(target->tabStrip()->IsShown());

    const kelm::GuardedPtr<DockedWindow> watch(carried.get());
    // The test's reference goes first, so that pruning the tree drops the last one. One prune call
    // both removes the empty node and replaces the splitter by the target.
    carried.reset();
    d.panel->prune();
    EXPECT_EQ(watch.get(), nullptr) << "the emptied node is pruned away";
    EXPECT_EQ(d.panel->root(), target.get());
}

TEST(DockedWindowReading, ThreeWindowsComeBackWithTheMiddleActiveAndTheSizeRaisedToTheMinimum)
{
    Dock d;
    docking_test::WindowArchiveScope windows;
    auto written = makeDockNode<DockedWindow>();
    d.panel->setRoot(written);
    for (int i = 0; i < 3; ++i) {
        auto* window = new docking_test::TestPanel(d.panel);
        // The values 10, 11 and 12 tell the windows apart after reading, so the check for 11 shows
        // that the middle window got its own content back.
        window->value = 10 + i;
        written->addWindow(InfoPtr(new DockedWindowInfo(window, kelm::String(L"w%1").arg(i), {}, 0, {-1, -1})));
    }
    written->activateWindowInfo(written->windowList().windows()[1]);
    written->setShowBorder(false);
    // Position (3, 4), width 5, height 300. The width is meant to lie below the node's minimum and
    // the height above it.
    written->setRect(3, 4, 5, 300, 0);
    // Makes sure that the width really is too small; otherwise the check for raising it would
    // prove nothing.
    ASSERT_GT(written->sizeInfo.horz.min, 5);
    const std::string text = docking_test::writeLayout([&](kelm::Archive& a) { written->serialize(a); });

    docking_test::LayoutReader reader(text);
    auto read = makeDockNode<DockedWindow>();
    // The new node is not placed in the tree, so it is given its dock panel by hand, before
    // reading creates the frame panel and windows.
    read->setDockPanel(d.panel);
    read->serialize(reader.archive);
    EXPECT_TRUE(reader.warnings.empty());
    ASSERT_EQ(read->windowList().windows().size(), 3u);
    const InfoPtr active = read->activeWindowInfo();
    EXPECT_EQ(active, read->windowList().windows()[1]);
    EXPECT_EQ(active->title, L"w1");
    EXPECT_EQ(read->caption()->title(), L"w1");
    EXPECT_FALSE(read->showBorder());
    EXPECT_FALSE(read->framePanel()->borderShown());
    for (const InfoPtr& info : read->windowList().windows()) {
        ASSERT_NE(info->targetWindow(), nullptr);
        EXPECT_EQ(info->targetWindow()->GetParent(), read->framePanel()) << "re-created in the frame panel";
        // Just the active window may show after reading, as after a normal activation.
        EXPECT_EQ(info->targetWindow()->IsShown(), info == active);
    }
    EXPECT_EQ(static_cast<docking_test::TestPanel*>(active->targetWindow())->value, 11);
    // Rules out an unset minimum of -1, with which the next comparison would say little.
    EXPECT_GE(read->sizeInfo.horz.min, 0);
    EXPECT_EQ(read->sizeInfo.horz.size, read->sizeInfo.horz.min);
    EXPECT_EQ(read->sizeInfo.vert.size, 300) << "an extent above its minimum stays";
    EXPECT_EQ(read->sizeInfo.horz.position, 3);
    EXPECT_TRUE(read->tabStrip()->IsShown());
}

TEST(DockedWindowFocus, FocusInsideAThenBMovesTheActiveFrameAndTheRecentList)
{
    Dock d;
    auto a = d.docked(L"A");
    auto b = d.docked(L"B");
    d.sideBySide(a, b);
    // The test counts paint events, and these arrive only for a window that is on screen. The
    // pending events run before the counters exist, so the first painting is not counted.
    d.frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return a->framePanel()->IsShownOnScreen(); }));
    testsupport::runPendingEvents();

    int paintsA = 0;
    int paintsB = 0;
    // Skip lets the panel's own paint handler run as well; without it the frame would not be
    // drawn.
    a->framePanel()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paintsA;
        e.Skip();
    });
    b->framePanel()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paintsB;
        e.Skip();
    });
    // The focus goes to a window two levels below the frame panel. The toolkit does not pass focus
    // events up to parents, so the framework has to find the frame panel that encloses the focused
    // window.
    auto* childA = new wxPanel(a->activeWindowInfo()->targetWindow());
    auto* childB = new wxPanel(b->activeWindowInfo()->targetWindow());
    // Makes A the node whose auto-hide panel counts as open in the recording main panel.
    d.panel->openNode = a.get();

    sendFocusTo(childA);
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), a->activeWindowInfo().get());
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return paintsA > 0; })) << "A repaints";
    // Whatever else the first change exposed arrives before the counts start again.
    testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    paintsA = 0;
    paintsB = 0;

    sendFocusTo(childB);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(b->isActive());
    // The descriptors form a chain from newest to older: B is now the most recent and A comes
    // right after it.
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), b->activeWindowInfo().get());
    EXPECT_EQ(b->activeWindowInfo()->olderInfo(), a->activeWindowInfo().get());
    // A single entry is expected, so the earlier focus inside A itself started no timer; moving
    // away from it did.
    EXPECT_EQ(d.panel->closeTimers, std::vector<int>{100}) << "A's open auto-hide panel closes soon";
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return paintsA > 0 && paintsB > 0; },
                                               std::chrono::milliseconds(2000)))
        << "both repaint, A though nothing covered it";

    // The dock panel lies outside both frame panels, so B loses its active state and no other node
    // takes it over.
    sendFocusTo(d.panel);
    EXPECT_FALSE(b->isActive()) << "the focus outside every frame panel";
}

TEST(DockedWindowDragging, AWholeDockedWindowAnswersAsADragSource)
{
    // Each round follows the order of a real drag: collect the carried nodes, create the drag
    // frame, then finish with the outcome.
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "accepted");
        Dock d;
        auto node = d.docked(L"Dragged");
        d.sideBySide(node, d.docked(L"Other"));
        // Floating differs from the starting state Docked, so a cancelled drag that went back to a
        // fixed state would be noticed.
        node->setState(Floating);
        std::vector<DockComponentPtr> carried;
        node->createComponents(true, carried);
        EXPECT_EQ(carried, std::vector<DockComponentPtr>{DockComponentPtr(node.get())});
        node->sizeInfo.horz.best = 77;
        EXPECT_EQ(node->dragSizeInfo().horz.best, 77);

        // Creating the frame also changes the node: it goes to Dragging, hides its frame panel and
        // asks for a close without animation.
        DragFrame* frame = node->createDragFrame();
        ASSERT_NE(frame, nullptr) << "a caption drag frame";
        EXPECT_EQ(frame->GetParent(), d.panel->hostWindow()) << "the main dock panel's";
        frame->Destroy();   // as the main dock panel does when the drag ends
        EXPECT_EQ(node->state(), Dragging);
        EXPECT_FALSE(node->framePanel()->IsShown());
        EXPECT_EQ(d.panel->closeRequests, std::vector<bool>{false});
        // Set by hand so that the accepted round can show that dragFinished clears it; otherwise
        // it might have been off all along.
        node->pinButton()->setToggled(true);

        node->dragFinished(cancelled);
        EXPECT_TRUE(node->framePanel()->IsShown());
        // A cancelled drag has to leave the auto-hide strips alone. An accepted one takes the node
        // out of them, as it now has a new place.
        if (cancelled) {
            EXPECT_EQ(node->state(), Floating) << "back to the state before the drag";
            EXPECT_TRUE(d.panel->removedFromStrips.empty());
        } else {
            EXPECT_EQ(d.panel->removedFromStrips, std::vector<DockComponent*>{node.get()});
            EXPECT_FALSE(node->pinButton()->toggled);
        }
    }

    Dock d;
    auto node = d.docked(L"Dragged");
    d.panel->setRoot(node);
    d.frame->Show();   // the drag takes the mouse capture
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return d.panel->IsShownOnScreen(); }));
    d.panel->setAllowDrag(false);
    // Forbidden dragging has to stop before a drag begins, so no handler is registered and the
    // same call can follow with dragging allowed.
    node->startDrag(1, wxPoint(300, 200));
    EXPECT_FALSE(kelm::gui::wx::isActiveDragHandler(d.panel)) << "dragging forbidden";
    d.panel->setAllowDrag(true);
    node->startDrag(1, wxPoint(300, 200));
    EXPECT_TRUE(kelm::gui::wx::isActiveDragHandler(d.panel)) << "the main dock panel follows the drag";
    // Ends the drag without a drop. The node has to be back in Docked, the state it had before
    // startDrag.
    kelm::gui::wx::endDragDrop(true);
    EXPECT_FALSE(kelm::gui::wx::isActiveDragHandler(d.panel));
    EXPECT_EQ(node->state(), Docked);
}

TEST(DockedWindowBadInput, GoneWindowsMissingTargetsAndAGoneFramePanelBreakNoOperation)
{
    Dock d;
    kelm::gui::wx::DragInfo drag;
    SimpleDragSource source(nullptr);
    // Everything a node offers, on whatever it holds.
    const auto exercise = [&](DockedWindow& node) {
        // Most results are thrown away, since the point is that every call returns normally
        // whatever the node holds. The calls that close or take out windows come last, as after
        // them there is little left to work on.
        node.updateSizeHints();
        node.layout();
        node.doShow(true);
        node.doShow(false);
        node.setFocus();
        node.raise();
        node.refreshDecorations();
        node.setShowTitleBar(false);
        node.setShowBorder(false);
        node.buildDecorations();
        (void)node.title();
        (void)node.icon();
        (void)node.canDock(DockInside, drag, nullptr);
        (void)node.dock(&source, DockInsert);
        (void)node.activateWindow(nullptr);
        (void)node.findWindowInfo(nullptr);
        (void)node.componentOfWindow(nullptr);
        (void)node.componentOfTarget(nullptr);
        // Loops over a copy of the list, so the loop stays valid even if a call changes the node's
        // own list.
        for (const InfoPtr& info : std::vector<InfoPtr>(node.windowList().windows()))
            node.setWindowTitle(info, L"renamed");
        node.setState(AutoHide);
        node.setState(Docked);
        // The frame may be null here, for example when the node has nothing to show, and then
        // there is nothing to destroy.
        if (DragFrame* frame = node.createDragFrame())
            frame->Destroy();   // as the main dock panel does when the drag ends
        node.dragFinished(true);
        node.closeActiveWindow();
        node.closeWindow({});
        // The windows left over move into this local list and are dropped with it, so prune then
        // sees an emptied node.
        DockedWindowList taken;
        node.takeWindows(taken);
        node.prune();
    };

    {
        SCOPED_TRACE("a window destroyed behind the framework's back");
        auto node = d.docked(L"A");
        d.add(*node, L"B");
        d.panel->setRoot(node);
        // B was added last and is active, so its window is the one destroyed. The descriptor stays
        // in the list with a null window, and activating A has to cope with that before the other
        // calls run.
        probeOf(node->activeWindowInfo())->Destroy();
        EXPECT_EQ(node->activeWindowInfo()->targetWindow(), nullptr);
        node->activateWindowInfo(node->windowList().windows().front());
        EXPECT_TRUE(probeOf(node->activeWindowInfo())->IsShown());
        exercise(*node);
    }
    {
        SCOPED_TRACE("descriptors without target");
        // A descriptor with no target at all, then a second one, then an empty pointer. None of
        // them has a window to frame, so no frame panel or caption is built.
        auto node = makeDockNode<DockedWindow>(InfoPtr(new DockedWindowInfo()));
        node->addWindow(InfoPtr(new DockedWindowInfo()));
        node->addWindow({});
        d.panel->setRoot(node);
        EXPECT_EQ(node->framePanel(), nullptr);
        EXPECT_EQ(node->caption(), nullptr);
        exercise(*node);
    }
    {
        SCOPED_TRACE("the frame panel destroyed behind the framework's back");
        auto node = d.docked(L"A");
        d.add(*node, L"B");
        d.panel->setRoot(node);
        // Destroying the panel also deletes its children: caption, tab strip and both probes. The
        // node is not told through its own calls, so its accessors have to notice and return null.
        node->framePanel()->Destroy();
        EXPECT_EQ(node->framePanel(), nullptr);
        EXPECT_EQ(node->tabStrip(), nullptr);
        EXPECT_EQ(node->caption(), nullptr);
        exercise(*node);
    }
    // Drops the last tree and runs the posted releases while the dock panel still exists.
    d.panel->setRoot({});
    testsupport::runPendingEvents();
}

TEST(DockedWindowScreenshots, CaptionButtonsAndTwoTabsFocusedAndNotInBothThemes)
{
    for (const bool dark : {false, true}) {
        // Declared before the Dock, so the windows are created under this theme and destroyed
        // before it is put back.
        const ThemeScope theme(dark);
        Dock d(wxSize(480, 260));
        auto node = d.docked(L"Properties");
        d.add(*node, L"Undo History");
        auto other = d.docked(L"Files");
        d.sideBySide(node, other)->setSizes(300, 176);
        d.panel->layout();
        // The probes draw nothing themselves, so they get a plain colour that suits the theme.
        for (DockedWindow* docked : {node.get(), other.get()})
            for (const InfoPtr& info : docked->windowList().windows())
                info->targetWindow()->SetBackgroundColour(dark ? wxColour(30, 30, 30) : wxColour(250, 250, 250));
        const std::string themeName = dark ? "dark" : "light";

        // Focus inside the first node makes its frame active for the first picture; moving it to
        // the other node below gives the second picture with the same tabs unfocused.
        sendFocusTo(new wxPanel(node->activeWindowInfo()->targetWindow()));
        EXPECT_TRUE(node->isActive());
        EXPECT_FALSE(testsupport::showAndSaveScreenshot(d.frame, "docking_dockedwindow_focused_" + themeName).empty());
        sendFocusTo(new wxPanel(other->activeWindowInfo()->targetWindow()));
        EXPECT_FALSE(node->isActive());
        // The frame is already shown by the first picture, so this one is just saved.
        testsupport::saveScreenshot(d.frame, "docking_dockedwindow_unfocused_" + themeName);
    }
}
