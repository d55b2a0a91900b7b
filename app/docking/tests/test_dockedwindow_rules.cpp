// Docked windows against their rules: the state machine driven by closing windows, the tab
// strip and the pin button following the state, size hints, the rectangle a node lays out,
// the file form, docking onto a docked window, the drag-source answers, focus, titles, the
// dock events and the frame panel, and the states a window destroyed behind the framework's
// back or a descriptor without target leave behind.
#include "docked/docking_caption.h"
#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "docked/docking_tabstrip.h"
#include "drag/docking_dragframe.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "tree/docking_mainpanel.h"
#include "windows/docking_events.h"

#include "docking_testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace docking;
using docking_test::dummyNode;
using docking_test::FixedTarget;
using docking_test::LayoutReader;
using docking_test::RecordingMainPanel;
using docking_test::TestPanel;
using docking_test::WindowArchiveScope;
using docking_test::writeLayout;
using InfoPtr = kelm::RCPtr<DockedWindowInfo>;
using NodePtr = kelm::RefCountedGuardedPtr<DockedWindow>;

namespace {

// Upper limit for the event-loop waits in the paint and shape tests. Those waits return whether
// their condition came true, so running out of time shows up as a failed expectation instead of a
// hang.
constexpr std::chrono::milliseconds ShortWait{1000};

// Every dock event a handler is given, with the object it was given to.
class DockEventLog : public wxEventFilter
{
public:
    // The pointers are kept to be compared, not followed: count() looks at their values alone, so
    // an entry may outlast the window or node it names. For EVT_DOCK_INSERT dockedWindow is stored
    // as null.
    struct Entry
    {
        wxEventType type;
        wxObject* object;
        DockedWindow* dockedWindow;
    };

    // The filter is registered with wxWidgets for the whole process, so recording starts here and
    // covers events sent to any object. A test must create its log before the action that sends
    // the events. Create it after building a node to leave the building's own events out of the
    // count.
    DockEventLog() { wxEvtHandler::AddFilter(this); }
    // wxWidgets keeps a plain pointer to the filter, so it has to be taken out before the object
    // dies. That is also why copying is deleted: a copy would not be registered, yet its
    // destructor would try to remove it.
    ~DockEventLog() override { wxEvtHandler::RemoveFilter(this); }
    DockEventLog(const DockEventLog&) = delete;
    DockEventLog& operator=(const DockEventLog&) = delete;

    // Called by wxWidgets before the event reaches its handlers. The event type decides which
    // event class the static_cast may assume, so a new type needs its own branch with the matching
    // class.
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == EVT_NOTIFY_DOCKED_WINDOW)
            entries.push_back({type, event.GetEventObject(), static_cast<NotifyDockedWindowEvent&>(event).dockedWindow});
        else if (type == EVT_DOCKED_WINDOW_FLAGS)
            entries.push_back({type, event.GetEventObject(), static_cast<DockedWindowFlagsEvent&>(event).dockedWindow});
        else if (type == EVT_DOCK_INSERT)
            entries.push_back({type, event.GetEventObject(), nullptr});
        // Event_Skip lets normal processing go on. Any other answer would end the event here and
        // change the behaviour under test.
        return Event_Skip;
    }

    // Counts entries that match in type, object and docked window together. The default null is a
    // value to match and no wildcard: leaving the argument out for a notification finds just those
    // that carried no docked window.
    int count(wxEventType type, const wxObject* object, const DockedWindow* dockedWindow = nullptr) const
    {
        int found = 0;
        for (const Entry& entry : entries)
            if (entry.type == type && entry.object == object && entry.dockedWindow == dockedWindow)
                ++found;
        return found;
    }

    std::vector<Entry> entries;
};

// A window's target that counts focus requests instead of moving the focus, so a test sees
// each request whatever the display does with the focus.
class FocusCountingTarget : public DockedWindowTarget
{
public:
    // Keeps a weak reference: the window belongs to its parent window, and the target does not
    // prolong its life.
    explicit FocusCountingTarget(wxWindow* window) : m_window(window) {}

    using DockedWindowTarget::processEvent;
    bool equals(const DockedWindowTarget& other) const override { return other.window() == window(); }
    void setFocus() override { ++focusRequests; }
    wxWindow* window() const override { return m_window.get(); }
    // Goes through GetEventHandler() so that handlers pushed onto the window see the event as
    // well. The using declaration above keeps other processEvent overloads of the base reachable,
    // which this override would otherwise hide by name.
    bool processEvent(wxContextMenuEvent& event) override
    {
        return m_window != nullptr && m_window->GetEventHandler()->ProcessEvent(event);
    }
    bool show(bool on) override { return m_window != nullptr && m_window->Show(on); }
    // A window that is gone answers (0, 0) here, while a living window without a limit answers
    // wxWidgets' unset value of -1 per axis.
    wxSize minSize() const override { return m_window != nullptr ? m_window->GetMinSize() : wxSize(0, 0); }
    wxSize maxSize() const override { return m_window != nullptr ? m_window->GetMaxSize() : wxSize(0, 0); }
    wxPoint position() const override { return m_window != nullptr ? m_window->GetPosition() : wxPoint(0, 0); }
    wxRect rect() const override { return m_window != nullptr ? m_window->GetRect() : wxRect(); }
    void setRect(const wxRect& rect) override
    {
        if (m_window != nullptr)
            m_window->SetSize(rect);
    }
    void serialize(kelm::Archive& /*archive*/) override {}

    int focusRequests = 0;

private:
    // Becomes null by itself when the window is destroyed, which is why the methods above test it
    // before use.
    wxWeakRef<wxWindow> m_window;
};

// The returned pointer owns the descriptor alone; the window stays with its parent window. The
// default best size of -1 by -1 stands for unset on both axes, so the size-hint tests pass a real
// value where they need one.
InfoPtr infoOf(wxWindow* window, const wchar_t* title, int attributes = DockedWindowAttributesNone,
               wxSize best = wxSize(-1, -1))
{
    return kelm::makeRC<DockedWindowInfo>(window, kelm::String(title), kelm::gui::wx::Icon(), attributes, best);
}

// A descriptor reaching its window through target.
InfoPtr infoWithTarget(kelm::RCPtr<DockedWindowTarget> target, const wchar_t* title, wxSize best = wxSize(-1, -1))
{
    // Starts from an empty descriptor and fills in the fields by hand. Passing {} as target
    // therefore gives a descriptor that reaches no window, the form the tests with "bare" windows
    // rely on.
    auto info = kelm::makeRC<DockedWindowInfo>();
    info->target = std::move(target);
    info->title = title;
    info->bestSize = best;
    return info;
}

// Titles come in the order of the window list and include hidden windows, since a window closed
// without removal stays in the list.
std::vector<std::wstring> titlesOf(const DockedWindow& node)
{
    std::vector<std::wstring> titles;
    for (const InfoPtr& info : node.windowList().windows())
        titles.push_back(info->title.ToStdWstring());
    return titles;
}

// The placeholder keeps a node without active window apart from one whose active window has an
// empty title.
std::wstring activeTitle(const DockedWindow& node)
{
    const InfoPtr& active = node.windowList().active();
    return active ? active->title.ToStdWstring() : std::wstring(L"(none)");
}

// A completed click on a caption button.
void click(DockButton* button)
{
    // A fatal assertion inside a helper leaves the helper and not the calling test. It keeps a
    // null button from being dereferenced, but the caller runs on.
    ASSERT_NE(button, nullptr);
    // Sets by hand the state that a mouse press over the button would leave, then releases one
    // pixel in from the button's corner. The click thus needs no real mouse events.
    button->pressed = true;
    button->hovered = true;
    button->finishClick(button->rect.GetPosition() + wxPoint(1, 1));
}

// Emits the application's focus signal directly. The docked windows react as to a real focus
// change, while the test does not depend on whether the display grants the focus. Either pointer
// may be null, for focus coming from or going to nowhere.
void emitFocus(wxWindow* lost, wxWindow* gained)
{
    kelm::gui::wx::App::instance()->focusChanged.emit(lost, gained);
}

// A frame clear of the screen's corner with a recording main dock panel 640 by 480.
class DockedWindowRulesTest : public ::testing::Test
{
protected:
    // The frame is declared before the panel and so is initialised first, which the panel needs
    // for its parent. The frame starts at the default size and gets its client area in the body.
    DockedWindowRulesTest()
        : frame(new wxFrame(nullptr, wxID_ANY, L"docked windows", wxPoint(200, 150), wxDefaultSize)),
          main(new RecordingMainPanel(frame))
    {
        // The sizer stretches the panel over the client area, and SetSizer hands the sizer to the
        // frame. Layout() is called explicitly so that the panel has its size before a test puts a
        // node in.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(main, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(640, 480);
        frame->Layout();
        frame->Show();
        // The lambda holds its own share of the counter. The frame is destroyed with a delay, so a
        // signal could still come after the fixture is gone, and a captured reference to the
        // fixture would then dangle.
        main->layoutChangedSignal.connect([count = layoutChanges] { ++*count; });
    }

    ~DockedWindowRulesTest() override
    {
        // Order matters: the layout is emptied first, then the posted releases run while the main
        // panel still exists, and the frame goes last. Destroying the frame first would let those
        // calls run against a panel on its way out.
        main->setRoot({});
        // Closed nodes are released by posted calls.
        testsupport::runPendingEvents();
        frame->Destroy();
    }

    // A window of the main panel with the given limits.
    TestPanel* newWindow(wxSize smallest = wxDefaultSize, wxSize largest = wxDefaultSize)
    {
        auto* window = new TestPanel(main);   // owned by its parent window
        // The defaults leave both limits unset. A test of size hints gives real limits here and
        // finds them back in the node's sizeInfo.
        window->SetMinSize(smallest);
        window->SetMaxSize(largest);
        return window;
    }

    // A docked window of the main panel holding infos, outside the layout.
    NodePtr dockedWindow(const std::vector<InfoPtr>& infos)
    {
        auto node = makeDockNode<DockedWindow>();
        // The node gets its host panel before its first window. It is not part of main's layout
        // yet, so a rectangle set by a test stays until the test itself changes it.
        node->setDockPanel(main);
        // Each added window becomes the active one, so the last of infos is active afterwards:
        // with "one", "two" and "three" it is "three". Tests that need another start activate it
        // explicitly.
        for (const InfoPtr& info : infos)
            node->addWindow(info);
        return node;
    }

    // The same as the root of the main panel's layout.
    NodePtr rootWindow(const std::vector<InfoPtr>& infos)
    {
        NodePtr node = dockedWindow(infos);
        // From here both the layout and the returned pointer hold the node. A test that checks the
        // release of a node has to drop this pointer first, which is why some call rootWindow in
        // an inner block.
        main->setRoot(node);
        return node;
    }

    // Windows titled one, two, three... each with its own value for the file form.
    std::vector<InfoPtr> titledWindows(int count, int attributes = DockedWindowAttributesNone)
    {
        // Four titles exist, so count may be at most 4; a larger one would read past the array.
        static const wchar_t* const titles[] = {L"one", L"two", L"three", L"four"};
        std::vector<InfoPtr> infos;
        for (int i = 0; i < count; ++i) {
            TestPanel* window = newWindow();
            // Gives 10, 20, 30 and 40 in order. The round-trip test finds these numbers again in
            // the windows it reads, which shows that each descriptor came back with its own
            // window.
            window->value = 10 * (i + 1);
            infos.push_back(infoOf(window, titles[i], attributes));
        }
        return infos;
    }

    // Neither pointer owns in the C++ sense: the frame is released through Destroy() in the
    // destructor and takes the main panel, its child, with it.
    wxFrame* frame;
    RecordingMainPanel* main;
    // Counts layoutChangedSignal over the whole test, including the changes made while a node is
    // built. Tests therefore compare against a value taken just before the step they examine.
    std::shared_ptr<int> layoutChanges = std::make_shared<int>(0);
};

// ---------------------------------------------------------------------------------------
// Dock events

TEST_F(DockedWindowRulesTest, EventsRefreshedDecorationsReachEveryWindow)
{
    std::vector<InfoPtr> infos = titledWindows(3);
    NodePtr node = rootWindow(infos);
    // Started after the node is built, so the flag events sent during building stay out and
    // exactly one per window can be expected. Windows that are not shown are asked too.
    DockEventLog log;
    node->refreshDecorations();
    for (const InfoPtr& info : infos)
        EXPECT_EQ(log.count(EVT_DOCKED_WINDOW_FLAGS, info->targetWindow(), node.get()), 1) << info->title;
}

// ---------------------------------------------------------------------------------------
// Construction, attaching and finding windows

TEST_F(DockedWindowRulesTest, MadeForAWindowTheFramePanelTakesTheWindowsParentUntilAPanelTakesIt)
{
    auto* elsewhere = new wxPanel(frame);       // owned by its parent window
    auto* window = new TestPanel(elsewhere);    // owned by its parent window
    // No dock panel is given here, so the new frame panel has to find its place from the window
    // itself: it goes where the window was, and the window moves into it.
    NodePtr node = makeDockNode<DockedWindow>(window, kelm::String(L"tool"), kelm::gui::wx::Icon(),
                                              DockedWindowNonDestructiveClose);
    ASSERT_NE(node->framePanel(), nullptr);
    EXPECT_EQ(node->framePanel()->GetParent(), elsewhere);
    EXPECT_EQ(window->GetParent(), node->framePanel());
    const InfoPtr info = node->activeWindowInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title.ToStdWstring(), L"tool");
    EXPECT_TRUE(info->isNonDestructiveClose());
    EXPECT_EQ(info->targetWindow(), window);
    EXPECT_EQ(info->windowPtr, window);
    ASSERT_NE(node->caption(), nullptr);
    EXPECT_EQ(node->caption()->title().ToStdWstring(), L"tool");

    // Putting the node into the layout moves the frame panel below main. The window moves along as
    // the frame panel's child and is not reparented itself.
    main->setRoot(node);
    EXPECT_EQ(node->framePanel()->GetParent(), main);
    EXPECT_EQ(window->GetParent(), node->framePanel());

    // Built from a descriptor, without setRoot or setDockPanel. The window was made as a child of
    // main, so by the same rule the frame panel lands there.
    NodePtr torn = makeDockNode<DockedWindow>(infoOf(newWindow(), L"torn"));
    EXPECT_EQ(activeTitle(*torn), L"torn");
    ASSERT_NE(torn->framePanel(), nullptr);
    EXPECT_EQ(torn->framePanel()->GetParent(), main);
}

TEST_F(DockedWindowRulesTest, EveryAddedWindowIsToldItsDockedWindow)
{
    // The log must be running before the node is built, because the notifications are sent while
    // windows are added. The count below is a lower bound: a window may be told more than once.
    DockEventLog log;
    std::vector<InfoPtr> infos = titledWindows(3);
    NodePtr node = rootWindow(infos);
    for (const InfoPtr& info : infos) {
        SCOPED_TRACE(info->title.ToStdWstring());
        EXPECT_GE(log.count(EVT_NOTIFY_DOCKED_WINDOW, info->targetWindow(), node.get()), 1);
        EXPECT_EQ(info->targetWindow()->GetParent(), node->framePanel());
        // Of the three windows just the one added last is visible; adding a window hides the one
        // shown before it.
        EXPECT_EQ(info->targetWindow()->IsShown(), info == infos.back());
    }
}

TEST_F(DockedWindowRulesTest, TheCaptionShowsTheActiveWindowsOwnButtons)
{
    std::vector<InfoPtr> infos = titledWindows(2);
    // A button whose action does nothing. Two descriptors share it, so the test can recognise it
    // in either caption by its address.
    auto extra = kelm::makeRC<DockButton>(kelm::gui::wx::Icon(), [] {});
    infos[0]->captionButtons.push_back(extra);
    const auto shows = [&extra](const DockedWindow& node) {
        const std::vector<DockButton*>& shown = node.caption()->shownButtons();
        return std::find(shown.begin(), shown.end(), extra.get()) != shown.end();
    };
    {
        // Here the button's owner is the active window from the moment the caption is built,
        // whereas the rest of the test gets there by switching windows. Both routes must put the
        // button into the caption.
        SCOPED_TRACE("built with it active");
        InfoPtr own = infoOf(newWindow(), L"own");
        own->captionButtons.push_back(extra);
        NodePtr alone = dockedWindow({own});
        ASSERT_NE(alone->caption(), nullptr);
        EXPECT_TRUE(shows(*alone));
        EXPECT_EQ(alone->caption()->shownButtons().size(), 3u);
    }
    // infos[1] was added last and is active, so the caption holds the node's own two buttons.
    // Activating infos[0] adds the extra one and makes three; switching back takes it out again.
    NodePtr node = rootWindow(infos);
    ASSERT_NE(node->caption(), nullptr);
    EXPECT_FALSE(shows(*node));
    EXPECT_EQ(node->caption()->shownButtons().size(), 2u);
    ASSERT_TRUE(node->activateWindowInfo(infos[0]));
    EXPECT_TRUE(shows(*node));
    EXPECT_EQ(node->caption()->shownButtons().size(), 3u);
    ASSERT_TRUE(node->activateWindowInfo(infos[1]));
    EXPECT_FALSE(shows(*node));
}

TEST_F(DockedWindowRulesTest, FindingWhatBelongsToTheDockedWindow)
{
    std::vector<InfoPtr> infos = titledWindows(2);
    NodePtr node = rootWindow(infos);
    // Its window is a child of main like the others but is in no node. The finders must therefore
    // go by the node's own window list and answer null for it.
    InfoPtr stranger = infoOf(newWindow(), L"stranger");
    EXPECT_EQ(node->componentOfWindowInfo(infos[0]), node.get());
    EXPECT_EQ(node->componentOfWindowInfo(stranger), nullptr);
    EXPECT_EQ(node->componentOfWindow(infos[1]->targetWindow()), node.get());
    EXPECT_EQ(node->componentOfWindow(stranger->targetWindow()), nullptr);
    EXPECT_EQ(node->componentOfWindow(nullptr), nullptr);
    EXPECT_EQ(node->componentOfTarget(infos[0]->target.get()), node.get());
    EXPECT_EQ(node->componentOfTarget(stranger->target.get()), nullptr);
    EXPECT_EQ(node->findWindowInfo(infos[0]->targetWindow()).get(), infos[0].get());
    EXPECT_EQ(node->findWindowInfo(stranger->targetWindow()).get(), nullptr);
    EXPECT_EQ(node->findWindowInfoByTitle(L"two").get(), infos[1].get());
    EXPECT_EQ(node->findWindowInfoByTitle(L"stranger").get(), nullptr);
    // Activating a window the node does not hold is refused with false and leaves "two", the last
    // one added, active.
    EXPECT_FALSE(node->activateWindowInfo(stranger));
    EXPECT_FALSE(node->activateWindow(stranger->targetWindow()));
    EXPECT_EQ(activeTitle(*node), L"two");
}

TEST_F(DockedWindowRulesTest, TheFrameColourFollowsTheFocus)
{
    using kelm::gui::wx::SmartColour;
    // Both colours are resolved from the theme at run time, so the test holds for whatever values
    // the theme gives them. It can tell the states apart as far as the two values differ.
    const wxColour focused = kelm::gui::wx::rgbaToColour(SmartColour(kelm::String(L"Preferences/FrameBorder")).value());
    const wxColour unfocused =
        kelm::gui::wx::rgbaToColour(SmartColour(kelm::String(L"Preferences/FrameBorderInactive")).value());
    NodePtr node = rootWindow(titledWindows(1));
    EXPECT_EQ(node->frameColour(), unfocused);
    // The frame panel itself gains the focus, not a window inside it, and that already counts as
    // focus in the node.
    emitFocus(nullptr, node->framePanel());
    EXPECT_EQ(node->frameColour(), focused);
    emitFocus(node->framePanel(), nullptr);
    EXPECT_EQ(node->frameColour(), unfocused);
}

// ---------------------------------------------------------------------------------------
// Closing windows and the node's state

struct LastShownCase
{
    // One run of closing and showing again: the state the node has before its only window is
    // closed, and the one it must come back to.
    const char* name;
    DockState start;
    DockState shownAgain;   // the state show(true) brings back
};

TEST_F(DockedWindowRulesTest, ClosingTheLastShownNonDestructiveWindowHidesTheNodeAndShowRestoresIt)
{
    const LastShownCase cases[] = {
        {"docked", Docked, Docked},
        {"floating", Floating, Floating},
        // A node auto-hidden when hidden is remembered as docked.
        {"auto-hidden", AutoHide, Docked},
    };
    for (const LastShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The recordings of the main panel pile up over the cases. They are cleared so that each
        // case compares with its own calls alone.
        main->closeRequests.clear();
        main->removedFromStrips.clear();
        InfoPtr only = infoOf(newWindow(), L"only", DockedWindowNonDestructiveClose);
        NodePtr node = rootWindow({only});
        node->setState(c.start);
        ASSERT_EQ(node->state(), c.start);

        // With the non-destructive attribute the descriptor stays in the list and is marked
        // hidden. As no shown window is left, the node itself goes to Hidden but keeps its place
        // as root, and its frame panel disappears from the screen.
        node->closeActiveWindow();
        EXPECT_EQ(node->state(), Hidden);
        ASSERT_EQ(node->windowList().windows().size(), 1u);
        EXPECT_TRUE(only->hidden);
        EXPECT_EQ(main->root(), node.get());
        EXPECT_TRUE(main->removedFromStrips.empty());
        EXPECT_EQ(main->closeRequests, std::vector<bool>{false});
        ASSERT_NE(node->framePanel(), nullptr);
        EXPECT_FALSE(node->framePanel()->IsShown());

        // Showing the node returns it to the remembered state. Starting from Floating gives
        // Floating again, while starting from AutoHide gives Docked.
        node->show(true);
        EXPECT_EQ(node->state(), c.shownAgain);
        EXPECT_TRUE(node->framePanel()->IsShown());
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, ClosingTheOnlyWindowTakesTheNodeOutAndReleasesItAfterTheEvent)
{
    for (const DockState start : {Docked, Floating, AutoHide}) {
        SCOPED_TRACE(static_cast<int>(start));
        main->removedFromStrips.clear();
        // A guarded pointer does not keep the node alive and turns null when it is destroyed. The
        // inner block drops the test's own reference, so afterwards just the layout holds the
        // node.
        kelm::GuardedPtr<DockedWindow> watch;
        {
            NodePtr node = rootWindow({infoOf(newWindow(), L"only")});
            node->setState(start);
            watch = node.get();
        }
        watch->closeActiveWindow();
        EXPECT_EQ(main->root(), nullptr);
        // The node has left the layout and the auto-hide strips at once, yet the object still
        // exists. Its release is posted, because closing can be started from within the node's own
        // event handling, where deleting it would pull the object from under the running code.
        EXPECT_EQ(main->removedFromStrips, std::vector<DockComponent*>{watch.get()});
        EXPECT_TRUE(watch) << "released inside the event that closed it";
        testsupport::runPendingEvents();
        EXPECT_FALSE(watch);
    }
}

TEST_F(DockedWindowRulesTest, ClosingOneOfTwoSideBySideLeavesNoEmptyNodeAndNoOneChildSplitter)
{
    NodePtr left = rootWindow({infoOf(newWindow(), L"left")});
    kelm::GuardedPtr<DockedWindow> watch;
    {
        NodePtr right = dockedWindow({infoOf(newWindow(), L"right")});
        // Docking beside a root puts a splitter in its place, so the root is no longer left. Once
        // right is closed and pruned, the splitter would have a single child and must give way to
        // left again.
        ASSERT_TRUE(main->add(right, DockRight, left.get()));
        watch = right.get();
    }
    ASSERT_NE(main->root(), left.get());
    watch->closeActiveWindow();
    testsupport::runPendingEvents();
    main->prune();
    EXPECT_FALSE(watch);
    EXPECT_EQ(main->root(), left.get());
}

// One close operation on a node of count windows. activeBefore and closing are indexes into the
// windows as built; titlesAfter and hiddenAfter run parallel and describe the list that remains,
// hidden windows included.
struct CloseCase
{
    const char* name;
    int count;
    int attributes;
    int activeBefore;
    int closing;
    std::vector<std::wstring> titlesAfter;
    std::vector<bool> hiddenAfter;
    std::wstring activeAfter;
    bool stripShown;
};

TEST_F(DockedWindowRulesTest, ClosingOneOfSeveralWindows)
{
    const int keep = DockedWindowNonDestructiveClose;
    // Closing the active window passes activity to the next shown one, or to the one before if
    // none follows. With three kept windows and the middle one closed, the list stays {one, two,
    // three}, "two" is marked hidden and "three" takes over. Two shown windows remain, so the tab
    // strip stays; with two windows it goes.
    const CloseCase cases[] = {
        {"removes the active, the one before takes over", 2, 0, 1, 1, {L"one"}, {false}, L"one", false},
        {"removes an inactive one", 2, 0, 1, 0, {L"two"}, {false}, L"two", false},
        {"hides the active first, the next shown takes over", 2, keep, 0, 0, {L"one", L"two"}, {true, false}, L"two",
         false},
        {"hides the active last, the one before takes over", 2, keep, 1, 1, {L"one", L"two"}, {false, true}, L"one",
         false},
        {"hides an inactive one", 2, keep, 1, 0, {L"one", L"two"}, {true, false}, L"two", false},
        {"hides the middle, the one after takes over", 3, keep, 1, 1, {L"one", L"two", L"three"},
         {false, true, false}, L"three", true},
        {"removes the middle, the one after takes over", 3, 0, 1, 1, {L"one", L"three"}, {false, false}, L"three",
         true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos = titledWindows(c.count, c.attributes);
        NodePtr node = rootWindow(infos);
        // Building leaves the last window active, so the starting point of the case has to be set
        // explicitly.
        ASSERT_TRUE(node->activateWindowInfo(infos[c.activeBefore]));
        node->closeWindow(infos[c.closing]);

        EXPECT_EQ(titlesOf(*node), c.titlesAfter);
        std::vector<bool> hidden;
        for (const InfoPtr& info : node->windowList().windows())
            hidden.push_back(info->hidden);
        EXPECT_EQ(hidden, c.hiddenAfter);
        EXPECT_EQ(activeTitle(*node), c.activeAfter);
        EXPECT_EQ(node->state(), Docked);
        ASSERT_NE(node->tabStrip(), nullptr);
        EXPECT_EQ(node->tabStrip()->IsShown(), c.stripShown);
        // The caption must have followed the change of the active window, or kept its title where
        // an inactive one was closed.
        ASSERT_NE(node->caption(), nullptr);
        EXPECT_EQ(node->caption()->title().ToStdWstring(), c.activeAfter);
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, ClosingTwiceChangesNothingMore)
{
    {
        SCOPED_TRACE("a hidden window closed again");
        InfoPtr only = infoOf(newWindow(), L"only", DockedWindowNonDestructiveClose);
        NodePtr node = rootWindow({only});
        // The first call hides the window and the node. The second meets a window already hidden
        // and must neither remove it nor take the node out of the layout.
        node->closeWindow(only);
        node->closeWindow(only);
        EXPECT_EQ(node->state(), Hidden);
        EXPECT_EQ(node->windowList().windows().size(), 1u);
        EXPECT_TRUE(only->hidden);
        EXPECT_EQ(main->root(), node.get());
        EXPECT_TRUE(main->removedFromStrips.empty());
        main->setRoot({});
    }
    {
        SCOPED_TRACE("a removed window closed again");
        std::vector<InfoPtr> infos = titledWindows(2);
        NodePtr node = rootWindow(infos);
        // infos still holds the descriptor after its removal, so the second call passes a valid
        // object that the node no longer knows. The remaining window must not be closed in its
        // place.
        node->closeWindow(infos[0]);
        node->closeWindow(infos[0]);
        EXPECT_EQ(titlesOf(*node), std::vector<std::wstring>{L"two"});
        EXPECT_EQ(activeTitle(*node), L"two");
        EXPECT_EQ(node->state(), Docked);
        EXPECT_EQ(main->root(), node.get());
        main->setRoot({});
    }
    {
        SCOPED_TRACE("the only window closed twice before the release");
        kelm::GuardedPtr<DockedWindow> watch;
        InfoPtr only = infoOf(newWindow(), L"only");
        {
            NodePtr node = rootWindow({only});
            watch = node.get();
        }
        // Both calls come before the event loop runs, so the second one reaches a node that is
        // already empty and waiting for its release. That release must still happen, and no
        // earlier than the posted call.
        watch->closeWindow(only);
        ASSERT_TRUE(watch);
        watch->closeWindow(only);
        testsupport::runPendingEvents();
        EXPECT_FALSE(watch);
        EXPECT_EQ(main->root(), nullptr);
    }
}

TEST_F(DockedWindowRulesTest, ClosingIsRefusedWhereThePanelForbidsIt)
{
    // The permission lies with the main panel. Both ways of closing are tried, the direct call and
    // the caption's button, and neither may change the node.
    main->setAllowClose(false);
    std::vector<InfoPtr> infos = titledWindows(1);
    NodePtr node = rootWindow(infos);
    node->closeActiveWindow();
    click(node->closeButton());
    EXPECT_EQ(titlesOf(*node), std::vector<std::wstring>{L"one"});
    EXPECT_EQ(node->state(), Docked);
    EXPECT_EQ(main->root(), node.get());
}

TEST_F(DockedWindowRulesTest, TheCloseButtonClosesTheActiveWindow)
{
    std::vector<InfoPtr> infos = titledWindows(3);
    NodePtr node = rootWindow(infos);
    // Makes "one" active, so that closing the active window can be told from closing the last one
    // added. After the click the next window, "two", takes over.
    ASSERT_TRUE(node->activateWindowInfo(infos[0]));
    click(node->closeButton());
    EXPECT_EQ(titlesOf(*node), (std::vector<std::wstring>{L"two", L"three"}));
    EXPECT_EQ(activeTitle(*node), L"two");
}

TEST_F(DockedWindowRulesTest, ClosingTheWindowOfAPanelInsideIt)
{
    std::vector<InfoPtr> infos = titledWindows(2);
    // Two levels of children below the first window. closeWindowOf(innermost) has to climb from
    // innermost over inner to the window the descriptor holds.
    auto* inner = new wxPanel(infos[0]->targetWindow());   // owned by its parent window
    auto* innermost = new wxPanel(inner);                  // owned by its parent window
    auto* stranger = new wxPanel(main);                    // owned by its parent window
    NodePtr node = rootWindow(infos);
    // A panel outside the node's windows, or null, belongs to none of them and must close nothing.
    // Falling back to the active window here would lose "two".
    node->closeWindowOf(stranger);
    node->closeWindowOf(nullptr);
    EXPECT_EQ(titlesOf(*node), (std::vector<std::wstring>{L"one", L"two"}));
    node->closeWindowOf(innermost);
    EXPECT_EQ(titlesOf(*node), std::vector<std::wstring>{L"two"});
}

// ---------------------------------------------------------------------------------------
// The tab strip, auto-hide and the pin button

struct StripCase
{
    const char* name;
    int count;
    int hiding;   // the window closed without removal first, or -1
    DockState state;
    bool shown;
};

TEST_F(DockedWindowRulesTest, TheTabStripShowsForMoreThanOneShownWindowOutsideAutoHide)
{
    // The strip needs at least two shown windows and a state other than AutoHide. Two windows with
    // one hidden leave one shown, so no strip; three with one hidden leave two, so it stays.
    const StripCase cases[] = {
        {"one window", 1, -1, Docked, false},
        {"two windows", 2, -1, Docked, true},
        {"two windows floating", 2, -1, Floating, true},
        {"two windows, one hidden", 2, 0, Docked, false},
        {"three windows, one hidden", 3, 2, Docked, true},
        {"two windows auto-hidden", 2, -1, AutoHide, false},
        {"three windows auto-hidden", 3, -1, AutoHide, false},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos = titledWindows(c.count, DockedWindowNonDestructiveClose);
        NodePtr node = rootWindow(infos);
        // The windows are non-destructive, so this hides one and keeps it in the list. The strip
        // must therefore count shown windows and not list entries.
        if (c.hiding >= 0)
            node->closeWindow(infos[c.hiding]);
        node->setState(c.state);
        ASSERT_NE(node->tabStrip(), nullptr);
        EXPECT_EQ(node->tabStrip()->IsShown(), c.shown);
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, TheTabStripComesBackWhenAutoHideEnds)
{
    NodePtr node = rootWindow(titledWindows(2));
    // The number of windows does not change between the two checks. The strip must be updated by
    // the state change itself, in both directions.
    node->setState(AutoHide);
    EXPECT_FALSE(node->tabStrip()->IsShown());
    node->setState(Docked);
    EXPECT_TRUE(node->tabStrip()->IsShown());
}

TEST_F(DockedWindowRulesTest, ThePinButtonFollowsTheStateAndTheMainPanelHearsAutoHideChanges)
{
    struct Step
    {
        DockState state;
        bool pinned;
        std::vector<bool> autoHideCalls;   // the "on" of each call to the main panel
    };
    // The steps run on one node, and the recorded calls are not cleared, so each row lists the
    // calls since the start. Entering AutoHide adds true and leaving it adds false. Docked to
    // Floating adds nothing, and neither does Hidden to Docked, because the call came when
    // AutoHide was left.
    const Step steps[] = {
        {AutoHide, true, {true}},
        {Docked, false, {true, false}},
        {Floating, false, {true, false}},
        {AutoHide, true, {true, false, true}},
        {Hidden, false, {true, false, true, false}},
        {Docked, false, {true, false, true, false}},
    };
    NodePtr node = rootWindow(titledWindows(1));
    ASSERT_NE(node->pinButton(), nullptr);
    EXPECT_FALSE(node->pinButton()->toggled);
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.state));
        node->setState(step.state);
        EXPECT_EQ(node->pinButton()->toggled, step.pinned);
        std::vector<bool> on;
        for (const RecordingMainPanel::AutoHideCall& call : main->autoHideCalls) {
            EXPECT_EQ(call.node, node.get());
            // A call caused by a state change carries redock as false. A click on the pin button
            // asks with redock set to true, as the next test expects.
            EXPECT_FALSE(call.redock);
            on.push_back(call.on);
        }
        EXPECT_EQ(on, step.autoHideCalls);
    }
}

TEST_F(DockedWindowRulesTest, ThePinButtonAsksForAutoHideOnlyWhereThePanelAllowsIt)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        main->autoHideCalls.clear();
        main->closeRequests.clear();
        // Set before the node is built, so the permission already applies when the button is
        // clicked.
        main->setAllowAutoHide(allowed);
        NodePtr node = rootWindow(titledWindows(1));
        click(node->pinButton());
        if (allowed) {
            // An allowed click gives one auto-hide call and one close request recorded as true. A
            // forbidden click must not reach the main panel with either.
            EXPECT_EQ(main->autoHideCalls, (std::vector<RecordingMainPanel::AutoHideCall>{{node.get(), true, true}}));
            EXPECT_EQ(main->closeRequests, std::vector<bool>{true});
        } else {
            EXPECT_TRUE(main->autoHideCalls.empty());
            EXPECT_TRUE(main->closeRequests.empty());
        }
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, ActivatingAWindowMovesTheFocusExceptInAutoHide)
{
    for (const DockState state : {Docked, Floating, AutoHide}) {
        SCOPED_TRACE(static_cast<int>(state));
        auto first = kelm::makeRC<FocusCountingTarget>(newWindow());
        auto second = kelm::makeRC<FocusCountingTarget>(newWindow());
        InfoPtr firstInfo = infoWithTarget(first, L"first");
        InfoPtr secondInfo = infoWithTarget(second, L"second");
        NodePtr node = rootWindow({firstInfo, secondInfo});
        node->setState(state);
        // Taken after building and after the state change, since both may already have asked for
        // the focus. What counts is the difference made by the activation.
        const int before = first->focusRequests;
        ASSERT_TRUE(node->activateWindowInfo(firstInfo));
        EXPECT_EQ(activeTitle(*node), L"first");
        // In AutoHide the window becomes active without taking the focus; in the other two states
        // it is asked exactly once. The state itself must survive the activation.
        EXPECT_EQ(first->focusRequests - before, state == AutoHide ? 0 : 1);
        EXPECT_EQ(node->state(), state);
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, AStateChangeBringsAStrayFramePanelBackIntoTheHostWindow)
{
    auto* elsewhere = new wxPanel(frame);   // owned by its parent window
    NodePtr node = rootWindow(titledWindows(2));
    // Moves the frame panel below a window that is not the node's host. The following state change
    // must notice the wrong parent and put the panel back under main.
    node->framePanel()->Reparent(elsewhere);
    node->setState(Floating);
    EXPECT_EQ(node->framePanel()->GetParent(), main);
    EXPECT_TRUE(node->framePanel()->IsShown());
}

TEST_F(DockedWindowRulesTest, ActivationSwapsTheShownWindowAndReportsALayoutChange)
{
    std::vector<InfoPtr> infos = titledWindows(3);
    NodePtr node = rootWindow(infos);
    // The order 0, 2, 1 makes each step a real change: the node starts with window 2 active, so
    // beginning there would activate what is already shown.
    for (const std::size_t shown : {std::size_t(0), std::size_t(2), std::size_t(1)}) {
        SCOPED_TRACE(shown);
        const int before = *layoutChanges;
        ASSERT_TRUE(node->activateWindowInfo(infos[shown]));
        EXPECT_GT(*layoutChanges, before);
        for (std::size_t i = 0; i < infos.size(); ++i)
            EXPECT_EQ(infos[i]->targetWindow()->IsShown(), i == shown) << i;
        EXPECT_EQ(node->caption()->title(), infos[shown]->title);
        EXPECT_EQ(node->title(), infos[shown]->title);
        // The recursive search finds the window in a nested sizer as well. A window made visible
        // without a place in the sizer would not be sized with the frame panel.
        EXPECT_NE(node->framePanel()->GetSizer()->GetItem(infos[shown]->targetWindow(), true), nullptr);
    }
}

TEST_F(DockedWindowRulesTest, ActivatingAHiddenWindowShowsTheHiddenNode)
{
    std::vector<InfoPtr> infos = titledWindows(1, DockedWindowNonDestructiveClose);
    NodePtr node = rootWindow(infos);
    // The only window is non-destructive, so closing it hides the node as well. Activating it
    // afterwards has to undo both: the window's hidden mark and the node's Hidden state.
    node->closeActiveWindow();
    ASSERT_EQ(node->state(), Hidden);
    ASSERT_TRUE(node->activateWindow(infos[0]->targetWindow()));
    EXPECT_EQ(node->state(), Docked);
    EXPECT_FALSE(infos[0]->hidden);
    EXPECT_EQ(activeTitle(*node), L"one");
    EXPECT_TRUE(node->framePanel()->IsShown());
    EXPECT_FALSE(node->activateWindow(nullptr));
}

// ---------------------------------------------------------------------------------------
// Size hints

struct HintWindow
{
    wxSize smallest;
    wxSize largest;
    wxSize best;
    // Without a target, smallest and largest are not used, since the descriptor has nothing that
    // could report them. best is still stored in the descriptor.
    bool withTarget;
};

// One set of windows and the limits the node must derive from them. The expected values already
// include the two frame pixels.
struct HintCase
{
    const char* name;
    std::vector<HintWindow> windows;
    wxSize min;
    wxSize max;
    wxSize best;
};

// Descriptors without toolkit windows give no frame panel: every set value gains the frame's
// two pixels.
TEST(DockedWindowRulesSizeHints, WithoutAFramePanel)
{
    const wxSize none(-1, -1);
    const wxSize zero(0, 0);
    // Minimums take the largest per axis: 50 and 70 give 70, plus 2 is 72. Maximums take the
    // smallest set value: 300 and 500 give 302, while -1 stays -1 without the two pixels. A pair
    // with a zero component drops out whole, so {0, 200} does not lower the height of 300. The
    // floor of 16 replaces unset or zero minimums and leaves a minimum of 10 alone.
    const HintCase cases[] = {
        {"no windows", {}, {18, 18}, none, none},
        {"limits of zero: the 16 floor", {{zero, zero, none, true}}, {18, 18}, none, none},
        {"unset minimum: the 16 floor", {{none, none, none, true}}, {18, 18}, none, none},
        {"a small minimum above zero stays", {{{10, 5}, zero, none, true}}, {12, 7}, none, none},
        {"a minimum with a zero component is left out",
         {{{100, 0}, zero, none, true}, {{50, 40}, zero, none, true}},
         {52, 42},
         none,
         none},
        {"the largest minimum per axis",
         {{{50, 90}, zero, none, true}, {{70, 30}, zero, none, true}},
         {72, 92},
         none,
         none},
        {"the smallest maximum, unset heights stay unset",
         {{zero, {300, -1}, none, true}, {zero, {500, -1}, none, true}},
         {18, 18},
         {302, -1},
         none},
        {"maximum per axis among the set ones",
         {{zero, {-1, 250}, none, true}, {zero, {300, -1}, none, true}},
         {18, 18},
         {302, 252},
         none},
        {"a maximum with a zero component is left out",
         {{zero, {0, 200}, none, true}, {zero, {400, 300}, none, true}},
         {18, 18},
         {402, 302},
         none},
        {"the largest best among windows with a target",
         {{zero, zero, {120, -1}, true}, {zero, zero, {80, 90}, true}, {zero, zero, {500, 500}, false}},
         {18, 18},
         none,
         {122, 92}},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = makeDockNode<DockedWindow>();
        for (const HintWindow& w : c.windows) {
            auto info = kelm::makeRC<DockedWindowInfo>();
            if (w.withTarget)
                info->target = kelm::makeRC<FixedTarget>(w.smallest, w.largest);
            info->bestSize = w.best;
            node->addWindow(info);
        }
        // Guards the premise of the table: with a frame panel the two pixels would not be added
        // and the expected numbers would be wrong.
        ASSERT_EQ(node->framePanel(), nullptr);
        node->updateSizeHints();
        const DockSizeInfo& s = node->sizeInfo;
        EXPECT_EQ(wxSize(s.horz.min, s.vert.min), c.min);
        EXPECT_EQ(wxSize(s.horz.max, s.vert.max), c.max);
        EXPECT_EQ(wxSize(s.horz.best, s.vert.best), c.best);
    }
}

// Expected values are given without the caption, whose height is known only at run time. The
// windows here are real ones, so the node has a frame panel and the two frame pixels of the table
// above do not appear.
struct FramedHintCase
{
    const char* name;
    std::vector<HintWindow> windows;
    bool titleBar;
    wxSize min;
    wxSize max;
    wxSize best;
    bool captionCounted;   // the caption's height is added to the set heights
};

TEST_F(DockedWindowRulesTest, SizeHintsWithAFramePanel)
{
    const wxSize none(-1, -1);
    const wxSize zero(0, 0);
    const FramedHintCase cases[] = {
        {"the smallest maximum, unset heights stay unset",
         {{none, {300, -1}, none, true}, {none, {500, -1}, none, true}},
         true,
         {16, 16},
         {300, -1},
         none,
         true},
        {"a minimum of zero counts as 16", {{zero, none, none, true}}, true, {16, 16}, none, none, true},
        {"limits and best with the caption", {{{100, 80}, {400, 300}, {200, 150}, true}}, true, {100, 80},
         {400, 300}, {200, 150}, true},
        {"limits and best with the caption hidden", {{{100, 80}, {400, 300}, {200, 150}, true}}, false, {100, 80},
         {400, 300}, {200, 150}, false},
    };
    for (const FramedHintCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos;
        for (const HintWindow& w : c.windows)
            infos.push_back(infoOf(newWindow(w.smallest, w.largest), L"w", DockedWindowAttributesNone, w.best));
        NodePtr node = rootWindow(infos);
        ASSERT_NE(node->framePanel(), nullptr);
        ASSERT_NE(node->caption(), nullptr);
        // A hidden caption takes no room, so the same window limits give heights smaller by the
        // caption's height.
        node->setShowTitleBar(c.titleBar);
        node->updateSizeHints();
        // The height is read from the caption instead of being written down as a number. It is
        // still measured when the title bar is hidden, where the lambda below leaves it out.
        const int captionHeight = node->caption()->GetMinSize().y;
        ASSERT_GT(captionHeight, 0);
        // An unset height of -1 stays -1. With a caption of, say, 20 pixels, a minimum of 80
        // becomes 100 and a maximum of 300 becomes 320.
        const auto height = [&](int value) { return value >= 0 && c.captionCounted ? value + captionHeight : value; };
        const DockSizeInfo& s = node->sizeInfo;
        EXPECT_EQ(wxSize(s.horz.min, s.vert.min), wxSize(c.min.x, height(c.min.y)));
        EXPECT_EQ(wxSize(s.horz.max, s.vert.max), wxSize(c.max.x, height(c.max.y)));
        EXPECT_EQ(wxSize(s.horz.best, s.vert.best), wxSize(c.best.x, height(c.best.y)));
        main->setRoot({});
    }
}

// The best size of a descriptor and the extents the drag record must show for it, for the docked
// size and for auto-hide.
struct DragSizeCase
{
    wxSize best;
    int horzSize;
    int vertSize;
    int horzAutoHide;
    int vertAutoHide;
};

TEST(DockedWindowRulesSizeHints, ADescriptorsDragRecordTakesItsBestSize)
{
    // A record nobody has touched supplies the expected values for unset axes. With a best size of
    // {120, -1} the width and the horizontal auto-hide extent become 120, while both vertical
    // values stay at these defaults.
    const DockSizeInfo plain;
    const DragSizeCase cases[] = {
        {{200, 100}, 200, 100, 200, 100},
        {{-1, 80}, plain.horz.size, 80, plain.horz.autohide, 80},
        {{120, -1}, 120, plain.vert.size, 120, plain.vert.autohide},
        {{-1, -1}, plain.horz.size, plain.vert.size, plain.horz.autohide, plain.vert.autohide},
    };
    for (const DragSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.best.x << "x" << c.best.y);
        auto info = kelm::makeRC<DockedWindowInfo>();
        info->bestSize = c.best;
        const DockSizeInfo record = info->dragSizeInfo();
        EXPECT_EQ(record.horz.best, c.best.x);
        EXPECT_EQ(record.vert.best, c.best.y);
        EXPECT_EQ(record.horz.size, c.horzSize);
        EXPECT_EQ(record.vert.size, c.vertSize);
        EXPECT_EQ(record.horz.autohide, c.horzAutoHide);
        EXPECT_EQ(record.vert.autohide, c.vertAutoHide);
    }
}

// ---------------------------------------------------------------------------------------
// Layout

struct LayoutCase
{
    const char* name;
    bool framed;
    DockState state;
    wxRect expected;
};

TEST_F(DockedWindowRulesTest, LayoutGivesTheRectangleToTheFramePanelOrTheActiveWindow)
{
    const wxRect placed(10, 20, 300, 200);
    // In AutoHide the extents come from the autohide fields of sizeInfo and the origin is (0, 0).
    // The rectangle given through setRect has no influence there.
    const wxRect autoHidden(0, 0, 150, 90);
    const LayoutCase cases[] = {
        {"framed, docked", true, Docked, placed},
        {"framed, floating", true, Floating, placed},
        {"framed, auto-hidden", true, AutoHide, autoHidden},
        {"no frame panel, docked", false, Docked, placed},
        {"no frame panel, auto-hidden", false, AutoHide, autoHidden},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto fixed = kelm::makeRC<FixedTarget>(wxSize(0, 0), wxSize(0, 0));
        // Real windows give a node with a frame panel. A FixedTarget has no window and gives a
        // node without one; it remembers the last rectangle it was given, and the test keeps its
        // own pointer to read it back.
        NodePtr node = c.framed ? dockedWindow(titledWindows(2)) : dockedWindow({infoWithTarget(fixed, L"fixed")});
        ASSERT_EQ(node->framePanel() != nullptr, c.framed);
        node->sizeInfo.horz.autohide = autoHidden.width;
        node->sizeInfo.vert.autohide = autoHidden.height;
        node->setState(c.state);
        node->setRect(placed.x, placed.y, placed.width, placed.height, 0);
        const int before = *layoutChanges;
        // The node is outside main's layout, so this call is what applies the rectangle. The first
        // layout changes something and must say so; the second finds everything in place and must
        // stay silent.
        node->layout();
        if (c.framed) {
            EXPECT_EQ(node->framePanel()->GetRect(), c.expected);
        } else {
            EXPECT_EQ(fixed->placed, c.expected);
        }
        EXPECT_GT(*layoutChanges, before);
        const int afterFirst = *layoutChanges;
        node->layout();
        EXPECT_EQ(*layoutChanges, afterFirst) << "laid out again without change";
    }
}

// ---------------------------------------------------------------------------------------
// The file form

struct RoundTripCase
{
    // What is put into the node before it is written. active and hiding are indexes into the
    // titled windows.
    const char* name;
    int count;
    int active;
    int hiding;   // closed without removal before writing, or -1
    bool titleBar;
    bool border;
    DockState state;
};

TEST_F(DockedWindowRulesTest, ReadingBackWhatWasWritten)
{
    const RoundTripCase cases[] = {
        {"one window", 1, 0, -1, true, true, Docked},
        {"two windows, the first active, no title bar", 2, 0, -1, false, true, Docked},
        {"three windows, the middle active, no border, auto-hidden", 3, 1, -1, true, false, AutoHide},
        {"three windows, the last active, one hidden, no decorations, hidden", 3, 2, 0, false, false, Hidden},
        {"three windows, floating", 3, 1, -1, true, true, Floating},
    };
    const WindowArchiveScope archiveFunction;
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos = titledWindows(c.count, DockedWindowNonDestructiveClose);
        std::string text;
        {
            NodePtr node = dockedWindow(infos);
            // Order matters: activating a window can bring a hidden node back, so the window is
            // hidden and the active one chosen first, and the state is set last. Otherwise the
            // Hidden case would be written as shown.
            if (c.hiding >= 0)
                node->closeWindow(infos[c.hiding]);
            ASSERT_TRUE(node->activateWindowInfo(infos[c.active]));
            node->setShowTitleBar(c.titleBar);
            node->setShowBorder(c.border);
            node->setState(c.state);
            text = writeLayout([&](kelm::Archive& archive) { node->serialize(archive); });
        }

        // Started before reading, because the new windows are told their docked window while the
        // node is being read.
        DockEventLog log;
        LayoutReader reader(text);
        auto back = makeDockNode<DockedWindow>();
        // The windows are created during reading and end up below this node, so the node gets its
        // host panel first.
        back->setDockPanel(main);
        back->serialize(reader.archive);
        EXPECT_TRUE(reader.warnings.empty());

        ASSERT_EQ(back->windowList().windows().size(), static_cast<std::size_t>(c.count)) << text;
        ASSERT_NE(back->framePanel(), nullptr);
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const InfoPtr& read = back->windowList().windows()[static_cast<std::size_t>(i)];
            EXPECT_EQ(read->title.ToStdWstring(), infos[static_cast<std::size_t>(i)]->title.ToStdWstring());
            EXPECT_TRUE(read->isNonDestructiveClose());
            // A window hidden earlier and then activated is shown again, so it may not be expected
            // as hidden. In the case with one hidden window, window 0 is hidden and window 2 is
            // active, and the mark must come back on window 0 alone.
            EXPECT_EQ(read->hidden, i == c.hiding && i != c.active);
            // The cast gives null if no window was made or if it has another class. The value then
            // shows that the window's own data came back too, in the right order.
            auto* window = dynamic_cast<TestPanel*>(read->targetWindow());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->value, 10 * (i + 1));
            EXPECT_EQ(window->GetParent(), back->framePanel());
            EXPECT_GE(log.count(EVT_NOTIFY_DOCKED_WINDOW, window, back.get()), 1);
        }
        EXPECT_EQ(activeTitle(*back), infos[static_cast<std::size_t>(c.active)]->title.ToStdWstring());
        EXPECT_EQ(back->showTitleBar(), c.titleBar);
        EXPECT_EQ(back->showBorder(), c.border);
        EXPECT_EQ(back->framePanel()->borderShown(), c.border);
        EXPECT_EQ(back->state(), c.state);
        ASSERT_NE(back->caption(), nullptr);
        EXPECT_EQ(back->caption()->title().ToStdWstring(), back->title().ToStdWstring());
        EXPECT_EQ(back->caption()->IsShown(), c.titleBar);
        // For a hidden node the state alone is not enough: the newly made frame panel must not be
        // on the screen either.
        if (c.state == Hidden) {
            EXPECT_FALSE(back->framePanel()->IsShown());
        }
        ASSERT_NE(back->pinButton(), nullptr);
        EXPECT_EQ(back->pinButton()->toggled, c.state == AutoHide);
    }
}

// The text with the n-th (from 0) occurrence of what replaced by with.
std::string replacedOccurrence(std::string text, const std::string& what, const std::string& with, int n)
{
    // The search goes on behind each match. With fewer than n + 1 occurrences the text comes back
    // unchanged, which callers detect by comparing it with the original before they rely on the
    // edit.
    std::size_t at = text.find(what);
    for (int i = 0; i < n && at != std::string::npos; ++i)
        at = text.find(what, at + what.size());
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// dropped and activeWritten are indexes into the three windows as written; titles and active
// describe what is left after reading.
struct DroppedCase
{
    const char* name;
    int dropped;
    int activeWritten;
    std::vector<std::wstring> titles;
    std::wstring active;
};

TEST_F(DockedWindowRulesTest, ReadingDropsAWindowOfAnUnknownClass)
{
    // The written place of the active window has to be corrected for windows that did not come
    // back. With the first of three dropped and the third active, the survivors are {two, three},
    // and "three" now sits at index 1 instead of 2. If the active window itself is dropped, the
    // first survivor takes over.
    const DroppedCase cases[] = {
        {"the first dropped, the last active", 0, 2, {L"two", L"three"}, L"three"},
        {"the middle dropped, the first active", 1, 0, {L"one", L"three"}, L"one"},
        {"the middle dropped, the last active", 1, 2, {L"one", L"three"}, L"three"},
        {"the active one dropped: the first takes over", 1, 1, {L"one", L"three"}, L"one"},
    };
    const WindowArchiveScope archiveFunction;
    for (const DroppedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos = titledWindows(3);
        std::string text;
        {
            NodePtr node = dockedWindow(infos);
            ASSERT_TRUE(node->activateWindowInfo(infos[static_cast<std::size_t>(c.activeWritten)]));
            text = writeLayout([&](kelm::Archive& archive) { node->serialize(archive); });
        }
        // The class name occurs once per window in the text, so the n-th occurrence belongs to the
        // n-th window. No window of the new name can be made, and reading must go on with the next
        // one.
        const std::string edited = replacedOccurrence(text, "\"TestPanel\"", "\"NoSuchPanel\"", c.dropped);
        ASSERT_NE(edited, text);

        LayoutReader reader(edited);
        auto back = makeDockNode<DockedWindow>();
        back->setDockPanel(main);
        back->serialize(reader.archive);
        EXPECT_EQ(titlesOf(*back), c.titles);
        EXPECT_EQ(activeTitle(*back), c.active);
        ASSERT_NE(back->caption(), nullptr);
        EXPECT_EQ(back->caption()->title().ToStdWstring(), c.active);
    }
}

TEST_F(DockedWindowRulesTest, ReadingEnlargesAnExtentBelowTheMinimum)
{
    struct Case
    {
        const char* name;
        wxSize written;
        bool horzEnlarged;
        bool vertEnlarged;
    };
    // The written extent is compared with the minimum the node works out from its windows. 3 by
    // 400 gives the minimum width and keeps the height of 400; 300 by 400 is above both minimums
    // and must not be altered.
    const Case cases[] = {
        {"both below", {3, 4}, true, true},
        {"only the width below", {3, 400}, true, false},
        {"neither below", {300, 400}, false, false},
    };
    const WindowArchiveScope archiveFunction;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos = titledWindows(3);
        std::string text;
        {
            NodePtr node = dockedWindow(infos);
            ASSERT_TRUE(node->activateWindowInfo(infos[1]));
            node->setRect(5, 6, c.written.x, c.written.y, 0);
            text = writeLayout([&](kelm::Archive& archive) { node->serialize(archive); });
        }
        LayoutReader reader(text);
        auto back = makeDockNode<DockedWindow>();
        back->setDockPanel(main);
        back->serialize(reader.archive);
        EXPECT_EQ(activeTitle(*back), L"two");
        const DockSizeInfo& s = back->sizeInfo;
        // Without this a minimum left unset would make the comparison below meaningless: the
        // extent of 3 has to be really below it.
        ASSERT_GE(s.horz.min, 16);
        ASSERT_GE(s.vert.min, 16);
        EXPECT_EQ(s.horz.size, c.horzEnlarged ? s.horz.min : c.written.x);
        EXPECT_EQ(s.vert.size, c.vertEnlarged ? s.vert.min : c.written.y);
        // Enlarging changes the size alone; the position of 5 and 6 stays as written.
        EXPECT_EQ(s.horz.position, 5);
        EXPECT_EQ(s.vert.position, 6);
    }
}

TEST_F(DockedWindowRulesTest, ANodeWhoseWindowsAllFailToComeBackGoesWithTheNextPrune)
{
    const WindowArchiveScope archiveFunction;
    std::string text;
    {
        NodePtr node = dockedWindow(titledWindows(1));
        text = writeLayout([&](kelm::Archive& archive) { node->serialize(archive); });
    }
    // The node's only window becomes one that cannot be made. Reading then leaves a node without
    // windows and without caption instead of failing.
    const std::string edited = replacedOccurrence(text, "\"TestPanel\"", "\"NoSuchPanel\"", 0);
    ASSERT_NE(edited, text);
    LayoutReader reader(edited);
    auto back = makeDockNode<DockedWindow>();
    back->setDockPanel(main);
    back->serialize(reader.archive);
    EXPECT_TRUE(back->windowList().empty());
    EXPECT_EQ(back->caption(), nullptr);
    // Puts the empty node into the layout, where a complete layout file could have left it. After
    // the test's own reference is dropped, the layout holds the last one, and prune must let it
    // go.
    main->setRoot(back);
    const kelm::GuardedPtr<DockedWindow> watch(back.get());
    back.reset();
    main->prune();
    testsupport::runPendingEvents();
    EXPECT_FALSE(watch);
    EXPECT_EQ(main->root(), nullptr);
}

TEST_F(DockedWindowRulesTest, ALayoutOfDockedWindowsReadsBackThroughTheMainPanel)
{
    const WindowArchiveScope archiveFunction;
    std::string text;
    {
        NodePtr left = rootWindow(titledWindows(2));
        NodePtr right = dockedWindow(titledWindows(1));
        // Two nodes side by side give a splitter as root, so the file contains a nested layout and
        // not just one node.
        ASSERT_TRUE(main->add(right, DockRight, left.get()));
        text = writeLayout([&](kelm::Archive& archive) { main->serialize(archive); });
    }
    // Clears the old tree and its posted releases before reading, so that what is found afterwards
    // can come from the file alone.
    main->setRoot({});
    testsupport::runPendingEvents();

    LayoutReader reader(text);
    main->serialize(reader.archive);
    EXPECT_TRUE(reader.warnings.empty());
    ASSERT_NE(main->root(), nullptr);
    std::vector<DockComponent*> children;
    main->root()->collectChildren(children);
    ASSERT_EQ(children.size(), 2u) << text;
    std::vector<std::vector<std::wstring>> titles;
    for (DockComponent* child : children) {
        DockedWindow* docked = child->asDockedWindow();
        ASSERT_NE(docked, nullptr);
        titles.push_back(titlesOf(*docked));
        ASSERT_NE(docked->framePanel(), nullptr);
        EXPECT_EQ(docked->framePanel()->GetParent(), main);
    }
    // The children must come back in their order from left to right. The different window counts,
    // two and one, make an exchange visible.
    EXPECT_EQ(titles, (std::vector<std::vector<std::wstring>>{{L"one", L"two"}, {L"one"}}));
}

struct AttributesCase
{
    const char* text;
    int attributes;
};

TEST_F(DockedWindowRulesTest, TheAttributesOfADescriptorAreReadByName)
{
    const WindowArchiveScope archiveFunction;
    // Writes one descriptor inside an element named "info". A descriptor is normally part of a
    // larger form, so the test supplies the enclosing element, and reading below has to open the
    // same one.
    const auto writeInfo = [this](const InfoPtr& info) {
        return writeLayout([&](kelm::Archive& archive) {
            kelm::ArchiveElementScope scope(archive, true);
            archive.beginElement(L"info");
            info->serialize(archive, main);
        });
    };
    // A descriptor without attributes writes an empty text and not the name of the zero value.
    // Reading accepts both, as the table shows.
    EXPECT_NE(writeInfo(infoOf(newWindow(), L"plain")).find("attributes=\"\""), std::string::npos);
    const std::string written = writeInfo(infoOf(newWindow(), L"w", DockedWindowNonDestructiveClose, wxSize(30, 40)));
    const std::string name = "attributes=\"DockedWindowNonDestructiveClose\"";
    ASSERT_NE(written.find(name), std::string::npos) << written;

    // Names are separated by a vertical bar, blanks around them do not matter, and unknown names
    // are passed over without losing the known ones. " DockedWindowNonDestructiveClose |
    // NoSuchFlag " thus gives just the first flag.
    const AttributesCase cases[] = {
        {"DockedWindowNonDestructiveClose", DockedWindowNonDestructiveClose},
        {" DockedWindowNonDestructiveClose | NoSuchFlag ", DockedWindowNonDestructiveClose},
        {"DockedWindowAttributesNone|DockedWindowNonDestructiveClose", DockedWindowNonDestructiveClose},
        {"DockedWindowAttributesNone", DockedWindowAttributesNone},
        {"NoSuchFlag", DockedWindowAttributesNone},
        {"", DockedWindowAttributesNone},
    };
    for (const AttributesCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the attribute text is exchanged. Title, best size and window stay as written, so
        // the checks below show that an unknown flag does not disturb the rest of the descriptor.
        LayoutReader reader(replacedOccurrence(written, name, std::string("attributes=\"") + c.text + "\"", 0));
        kelm::ArchiveElementScope scope(reader.archive, true);
        ASSERT_TRUE(reader.archive.beginElement(L"info"));
        auto info = kelm::makeRC<DockedWindowInfo>();
        info->serialize(reader.archive, main);
        EXPECT_EQ(info->attributes, c.attributes);
        EXPECT_EQ(info->title.ToStdWstring(), L"w");
        EXPECT_EQ(info->bestSize, wxSize(30, 40));
        EXPECT_NE(dynamic_cast<TestPanel*>(info->targetWindow()), nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Docking onto a docked window

struct InsideCase
{
    // The carried node is built from carriedCount windows "b1" and "b2"; the target has "a1" and
    // "a2". titles is the merged list in order.
    const char* name;
    int carriedCount;
    int carriedActive;
    int carriedHidden;   // closed without removal in the carried node first, or -1
    std::vector<std::wstring> titles;
};

TEST_F(DockedWindowRulesTest, DockingInsideMergesTheCarriedWindowsAndActivatesTheCarriedActiveOne)
{
    const InsideCase cases[] = {
        {"one carried", 1, 0, -1, {L"a1", L"a2", L"b1"}},
        {"two carried, the first active", 2, 0, -1, {L"a1", L"a2", L"b1", L"b2"}},
        {"two carried, the last active", 2, 1, -1, {L"a1", L"a2", L"b1", L"b2"}},
        {"two carried, one of them hidden", 2, 0, 1, {L"a1", L"a2", L"b1", L"b2"}},
    };
    static const wchar_t* const carriedTitles[] = {L"b1", L"b2"};
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> own{infoOf(newWindow(), L"a1"), infoOf(newWindow(), L"a2")};
        std::vector<InfoPtr> carried;
        for (int i = 0; i < c.carriedCount; ++i)
            carried.push_back(infoOf(newWindow(), carriedTitles[i], DockedWindowNonDestructiveClose));
        NodePtr target = rootWindow(own);
        // Makes the first of the target's windows active, so it is clear which one has to leave
        // the content place when the carried one comes in.
        ASSERT_TRUE(target->activateWindowInfo(own[0]));
        NodePtr source = dockedWindow(carried);
        ASSERT_TRUE(main->add(source, DockRight, target.get()));
        // The hidden window has to travel with the others. In the target it is shown again, so its
        // hidden mark must be gone after the merge.
        if (c.carriedHidden >= 0)
            source->closeWindow(carried[static_cast<std::size_t>(c.carriedHidden)]);
        ASSERT_TRUE(source->activateWindowInfo(carried[static_cast<std::size_t>(c.carriedActive)]));

        DockEventLog log;
        SimpleDragSource drag(source.get());
        EXPECT_TRUE(target->dock(&drag, DockInside));

        EXPECT_EQ(titlesOf(*target), c.titles);
        // The window active in the carried node becomes active, which need not be the one added
        // last. With "b1" active and "b2" behind it, the result is "b1", although plain adding
        // would leave "b2" active.
        EXPECT_EQ(activeTitle(*target), std::wstring(carriedTitles[c.carriedActive]));
        EXPECT_TRUE(source->windowList().empty());
        for (const InfoPtr& info : carried) {
            SCOPED_TRACE(info->title);
            EXPECT_FALSE(info->hidden);
            EXPECT_EQ(info->targetWindow()->GetParent(), target->framePanel());
            EXPECT_GE(log.count(EVT_NOTIFY_DOCKED_WINDOW, info->targetWindow(), target.get()), 1);
        }
        ASSERT_NE(target->caption(), nullptr);
        EXPECT_EQ(target->caption()->title().ToStdWstring(), std::wstring(carriedTitles[c.carriedActive]));
        EXPECT_TRUE(target->tabStrip()->IsShown());
        EXPECT_TRUE(carried[static_cast<std::size_t>(c.carriedActive)]->targetWindow()->IsShown());
        EXPECT_FALSE(own[0]->targetWindow()->IsShown());
        // The carried active window takes the content place; the one it replaced leaves it.
        wxSizer* sizer = target->framePanel()->GetSizer();
        ASSERT_NE(sizer, nullptr);
        EXPECT_NE(sizer->GetItem(carried[static_cast<std::size_t>(c.carriedActive)]->targetWindow(), true), nullptr);
        EXPECT_EQ(sizer->GetItem(own[0]->targetWindow(), true), nullptr);

        // The emptied node goes with the next prune, and so does the splitter left with one child.
        const kelm::GuardedPtr<DockedWindow> emptied(source.get());
        source.reset();
        main->prune();
        testsupport::runPendingEvents();
        EXPECT_FALSE(emptied);
        EXPECT_EQ(main->root(), target.get());
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, DockingInsideItselfChangesNothing)
{
    std::vector<InfoPtr> own = titledWindows(2);
    NodePtr node = rootWindow(own);
    SimpleDragSource drag(node.get());
    // The node is both source and target. Moving its windows as for a foreign node would add to
    // the list it takes them from, so the list must stay as it was. The answer of dock is left
    // open here.
    node->dock(&drag, DockInside);
    EXPECT_EQ(titlesOf(*node), (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_EQ(activeTitle(*node), L"two");
}

// How the active window treats EVT_DOCK_INSERT: no handler bound, a handler that keeps the event,
// or one that skips it.
enum class InsertHandler
{
    None,
    Takes,
    Skips,
};

struct InsertCase
{
    const char* name;
    InsertHandler handler;
    bool targetless;
    bool destroyed;
    bool accepted;
};

TEST_F(DockedWindowRulesTest, DockInsertAsksTheActiveWindow)
{
    // A skipped event means refusal. A missing handler does not: the living window without one
    // accepts. If no window can be asked, because the target is missing or the window is gone, the
    // answer is a refusal.
    const InsertCase cases[] = {
        {"a window without handler", InsertHandler::None, false, false, true},
        {"a window taking the drop", InsertHandler::Takes, false, false, true},
        {"a window skipping the drop", InsertHandler::Skips, false, false, false},
        {"a descriptor without target", InsertHandler::None, true, false, false},
        {"a window destroyed behind the framework's back", InsertHandler::Takes, false, true, false},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPanel* window = newWindow();
        IDragDockSource* seenSource = nullptr;
        if (c.handler != InsertHandler::None) {
            // skip is copied into the handler. seenSource is captured by reference, which is fine
            // because both the window's use and the docking happen within this case.
            window->Bind(EVT_DOCK_INSERT, [&seenSource, skip = c.handler == InsertHandler::Skips](DockInsertEvent& event) {
                seenSource = event.source;
                event.Skip(skip);
            });
        }
        InfoPtr info = c.targetless ? infoWithTarget({}, L"bare") : infoOf(window, L"w");
        // The descriptor without target is added after a window that has one. It is therefore the
        // active one, which is the one asked, in a node that does have a frame panel.
        NodePtr node = c.targetless ? rootWindow({infoOf(newWindow(), L"first"), info}) : rootWindow({info});
        // Destroy() deletes a child window at once, so the descriptor reaches no window any more
        // when dock is called.
        if (c.destroyed)
            window->Destroy();
        auto carried = dummyNode();
        SimpleDragSource drag(carried.get());
        EXPECT_EQ(node->dock(&drag, DockInsert), c.accepted);
        if (c.handler != InsertHandler::None && !c.destroyed) {
            EXPECT_EQ(seenSource, &drag);
        }
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, DockingOnASideGoesThroughTheMainPanel)
{
    for (const DockPosition position : {DockTop, DockLeft, DockRight, DockBottom}) {
        SCOPED_TRACE(static_cast<int>(position));
        NodePtr target = rootWindow({infoOf(newWindow(), L"target")});
        NodePtr carried = dockedWindow({infoOf(newWindow(), L"carried")});
        SimpleDragSource drag(carried.get());
        // A side position does not add to the target's windows. The main panel puts a new splitter
        // in the target's place, so both nodes end with the same parent, and that parent is not
        // main.
        EXPECT_TRUE(target->dock(&drag, position));
        ASSERT_NE(target->parent(), nullptr);
        EXPECT_NE(target->parent(), main);
        EXPECT_EQ(carried->parent(), target->parent());
        EXPECT_EQ(titlesOf(*target), std::vector<std::wstring>{L"target"});
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, CanDockEverywhereButInsertOnlyWithAFramePanel)
{
    NodePtr framed = dockedWindow(titledWindows(1));
    NodePtr bare = dockedWindow({infoWithTarget(kelm::makeRC<FixedTarget>(wxSize(0, 0), wxSize(0, 0)), L"bare")});
    // An empty drag description is enough, since the expected answers depend on the position and
    // the frame panel alone. DockInsert is refused here although dock() handles it, and the node
    // without frame panel refuses even DockNone.
    const kelm::gui::wx::DragInfo drag{};
    for (const DockPosition position : {DockNone, DockTop, DockLeft, DockRight, DockBottom, DockInside, DockInsert}) {
        SCOPED_TRACE(static_cast<int>(position));
        wxRect hint;
        EXPECT_EQ(framed->canDock(position, drag, &hint), position != DockInsert);
        EXPECT_FALSE(bare->canDock(position, drag, &hint));
    }
}

// ---------------------------------------------------------------------------------------
// The whole docked window as a drag source

TEST_F(DockedWindowRulesTest, ACancelledDragReturnsToTheStateBeforeIt)
{
    for (const DockState start : {Docked, Floating, AutoHide}) {
        SCOPED_TRACE(static_cast<int>(start));
        main->closeRequests.clear();
        NodePtr node = rootWindow(titledWindows(2));
        node->setState(start);
        // The caller owns the drag frame and has to destroy it. The result can be null, hence the
        // test.
        if (DragFrame* frame = node->createDragFrame())
            frame->Destroy();   // as the main dock panel does when the drag ends
        EXPECT_EQ(node->state(), Dragging);
        EXPECT_FALSE(node->framePanel()->IsShown());
        // Starting the drag makes one close request, recorded as false.
        EXPECT_EQ(main->closeRequests, std::vector<bool>{false});

        // true means that the drag was cancelled. The node returns to the state it had when the
        // drag began, which it must have remembered before switching to Dragging.
        node->dragFinished(true);
        EXPECT_EQ(node->state(), start);
        // For an auto-hidden node the state alone is checked; whether its panel is on the screen
        // is left open.
        if (start != AutoHide) {
            EXPECT_TRUE(node->framePanel()->IsShown());
        }
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, ACancelledDragLeavesAStateSetMeanwhile)
{
    NodePtr node = rootWindow(titledWindows(1));
    if (DragFrame* frame = node->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    // The state leaves Dragging while the drag is still open. The cancellation must then keep
    // Floating and not fall back to Docked, the state from before the drag.
    node->setState(Floating);
    node->dragFinished(true);
    EXPECT_EQ(node->state(), Floating);
}

TEST_F(DockedWindowRulesTest, AnAcceptedDragShowsThePanelAndReleasesThePin)
{
    NodePtr node = rootWindow(titledWindows(2));
    // Starts from AutoHide, as this is the state in which the pin is pressed and the node can have
    // an entry in a strip. All of that has to be undone by an accepted drag.
    node->setState(AutoHide);
    ASSERT_TRUE(node->pinButton()->toggled);
    if (DragFrame* frame = node->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    ASSERT_FALSE(node->framePanel()->IsShown());
    // false means that the drag was accepted. The node does not return to AutoHide: it leaves the
    // strips, the pin is released and the panel that was hidden during the drag is shown again.
    node->dragFinished(false);
    EXPECT_EQ(main->removedFromStrips, std::vector<DockComponent*>{node.get()});
    EXPECT_FALSE(node->pinButton()->toggled);
    EXPECT_TRUE(node->framePanel()->IsShown());
}

TEST_F(DockedWindowRulesTest, StartingADragHandsItToTheMainPanelWhereDraggingIsAllowed)
{
    using kelm::gui::wx::DragEventHandler;
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        main->setAllowDrag(allowed);
        NodePtr node = rootWindow(titledWindows(1));
        node->startDrag(1, wxPoint(250, 200));
        DragEventHandler& drags = DragEventHandler::instance();
        if (allowed) {
            // The casts convert to the base class whose pointer the drag handler stores, so that
            // equal objects also compare equal as pointers.
            EXPECT_EQ(drags.handler(), static_cast<kelm::gui::wx::IDragHandler*>(main));
            EXPECT_EQ(drags.info().source, static_cast<IDragDockSource*>(node.get()));
            EXPECT_EQ(drags.info().button, 1);
        } else {
            EXPECT_EQ(drags.handler(), nullptr);
        }
        // The drag handler is one object for the whole process. A drag left open here would still
        // be running in the next case and in later tests.
        if (drags.handler() != nullptr)
            kelm::gui::wx::endDragDrop(true);
        main->setRoot({});
    }
}

TEST_F(DockedWindowRulesTest, TheDragCarriesTheNodeWithItsOwnRecord)
{
    NodePtr node = rootWindow(titledWindows(2));
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        // The list already has an entry, so the test shows that the node is appended and that
        // earlier entries stay. The refused flag makes no difference to a whole docked window.
        std::vector<DockComponentPtr> out{dummyNode()};
        node->createComponents(refused, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out.back().get(), node.get());
    }
    // Changes both the rectangle and an auto-hide extent, so the comparison covers more than the
    // defaults. Unlike a single descriptor, which derives its record from its best size, the node
    // hands on its sizeInfo as it is.
    node->setRect(7, 8, 210, 190, 0);
    node->sizeInfo.horz.autohide = 170;
    EXPECT_EQ(node->dragSizeInfo(), node->sizeInfo);
}

// ---------------------------------------------------------------------------------------
// Focus

TEST_F(DockedWindowRulesTest, FocusMarksTheDockedWindowHoldingItAndTheMostRecentWindow)
{
    std::vector<InfoPtr> aInfos = titledWindows(2);
    std::vector<InfoPtr> bInfos = titledWindows(2);
    auto* aChild = new wxPanel(aInfos[1]->targetWindow());   // owned by its parent window
    auto* bChild = new wxPanel(bInfos[0]->targetWindow());   // owned by its parent window
    auto* bNested = new wxPanel(bChild);                     // owned by its parent window
    auto* outside = new wxPanel(main);                       // owned by its parent window
    NodePtr a = rootWindow(aInfos);
    NodePtr b = dockedWindow(bInfos);
    ASSERT_TRUE(main->add(b, DockRight, a.get()));
    ASSERT_TRUE(b->activateWindowInfo(bInfos[0]));
    // Tells the recording panel that a is the open node, so that a close timer is expected when
    // the focus leaves a. Focus leaving b must not start one.
    main->openNode = a.get();

    struct Step
    {
        const char* name;
        wxWindow* gained;
        bool aActive;
        bool bActive;
        DockedWindowInfo* head;   // null: as before
        std::vector<int> closeTimers;
    };
    // Focus at any depth below a node makes it active, and its active window goes to the head of
    // the recent list; the frame panel counts the same way. Focus outside both nodes leaves the
    // head alone. A timer of 100 is added when a loses the focus, in the second and the last step.
    // The third step adds none, since a had lost it before.
    const Step steps[] = {
        {"a child of a", aChild, true, false, aInfos[1].get(), {}},
        {"a nested child of b", bNested, false, true, bInfos[0].get(), {100}},
        {"outside both", outside, false, false, bInfos[0].get(), {100}},
        {"the frame panel of a", a->framePanel(), true, false, aInfos[1].get(), {100}},
        {"nothing", nullptr, false, false, aInfos[1].get(), {100, 100}},
    };
    wxWindow* lost = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        emitFocus(lost, step.gained);
        // Each step passes the previous window as the one losing the focus, so the calls form one
        // continuous chain as real focus changes would.
        lost = step.gained;
        EXPECT_EQ(a->isActive(), step.aActive);
        EXPECT_EQ(b->isActive(), step.bActive);
        EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), step.head);
        EXPECT_EQ(main->closeTimers, step.closeTimers);
    }
}

TEST_F(DockedWindowRulesTest, FocusMovingFromOneDockedWindowToAnotherRepaintsBoth)
{
    std::vector<InfoPtr> aInfos = titledWindows(1);
    std::vector<InfoPtr> bInfos = titledWindows(1);
    NodePtr a = rootWindow(aInfos);
    NodePtr b = dockedWindow(bInfos);
    ASSERT_TRUE(main->add(b, DockRight, a.get()));
    main->layout();
    int aPaints = 0;
    int bPaints = 0;
    // The counting handlers run before the panel's own paint handling. Skip() passes the event on,
    // so the panel is still painted.
    a->framePanel()->Bind(wxEVT_PAINT, [&aPaints](wxPaintEvent& event) {
        ++aPaints;
        event.Skip();
    });
    b->framePanel()->Bind(wxEVT_PAINT, [&bPaints](wxPaintEvent& event) {
        ++bPaints;
        event.Skip();
    });
    // The first paints of a frame just shown, and the display's own focus moves, go first.
    testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    emitFocus(nullptr, aInfos[0]->targetWindow());
    // Waits for the paint that the first focus change causes, before the counters are reset.
    // Otherwise that late paint could be taken for one caused by the move.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return aPaints > 0; }, ShortWait));
    ASSERT_TRUE(a->isActive());
    aPaints = 0;
    bPaints = 0;
    // One signal takes the focus from a and gives it to b. Both borders change colour, so both
    // panels must repaint, the one losing the focus as well as the one gaining it.
    emitFocus(aInfos[0]->targetWindow(), bInfos[0]->targetWindow());
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(b->isActive());
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return aPaints > 0 && bPaints > 0; }, ShortWait))
        << aPaints << " " << bPaints;
    // Takes the focus away again, so the node does not end the test marked as active.
    emitFocus(bInfos[0]->targetWindow(), nullptr);
}

TEST_F(DockedWindowRulesTest, TheMostRecentWindowFollowsTheActiveOneWhileFocused)
{
    std::vector<InfoPtr> infos = titledWindows(3);
    NodePtr node = rootWindow(infos);
    emitFocus(nullptr, infos[2]->targetWindow());
    ASSERT_EQ(DockedWindowInfo::mostRecentlyActivated(), infos[2].get());
    // Activates the window first and then reports the focus change that goes with it. The new head
    // must be infos[0], with the former head, infos[2], directly behind it.
    ASSERT_TRUE(node->activateWindowInfo(infos[0]));
    emitFocus(infos[2]->targetWindow(), infos[0]->targetWindow());
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), infos[0].get());
    EXPECT_EQ(infos[0]->olderInfo(), infos[2].get());
    emitFocus(infos[0]->targetWindow(), nullptr);
}

TEST(DockedWindowRulesRecentList, DestroyingTheHeadMakesTheOlderOneTheHead)
{
    // The list is process-wide: what earlier tests left activated stays below these three.
    DockedWindowInfo* const before = DockedWindowInfo::mostRecentlyActivated();
    // The list links descriptors without owning them: resetting the last pointer destroys the
    // descriptor, which must unlink itself. The three are released in an order that covers a
    // middle entry, the head, and the last of the three.
    InfoPtr older = kelm::makeRC<DockedWindowInfo>();
    InfoPtr middle = kelm::makeRC<DockedWindowInfo>();
    InfoPtr newest = kelm::makeRC<DockedWindowInfo>();
    older->markActivated();
    middle->markActivated();
    newest->markActivated();
    newest->markActivated();   // the head already: nothing moves
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), newest.get());
    EXPECT_EQ(newest->olderInfo(), middle.get());
    // Takes out the entry between two others. Both directions have to be joined again: newest to
    // older through olderInfo, and older to newest through newerInfo.
    middle.reset();
    EXPECT_EQ(newest->olderInfo(), older.get());
    EXPECT_EQ(older->newerInfo(), newest.get());
    newest.reset();
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), older.get());
    EXPECT_EQ(older->newerInfo(), nullptr);
    // With the three gone the head is what it was before the test, so no pointer to a destroyed
    // descriptor is left in the list.
    older.reset();
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), before);
}

// ---------------------------------------------------------------------------------------
// Titles

struct TitleCase
{
    // caption is used for the cases that rename the inactive window. Where the active one is
    // renamed, the test takes the new title as the expected caption.
    const char* name;
    int renamed;   // 0 the inactive window, 1 the active one
    const wchar_t* title;
    std::wstring caption;
    // The exact number of layout changes reported. A title equal to the old one must give 0, since
    // nothing on the screen differs.
    int layoutChanges;
};

TEST_F(DockedWindowRulesTest, SetWindowTitleActsOnlyOnAChangeAndTheCaptionFollowsTheActiveWindow)
{
    const TitleCase cases[] = {
        {"the active window renamed", 1, L"renamed", L"two", 1},
        {"the active window given its own title", 1, L"two", L"two", 0},
        {"the inactive window renamed", 0, L"renamed", L"two", 1},
        {"the inactive window given its own title", 0, L"one", L"two", 0},
        {"the active window given an empty title", 1, L"", L"", 1},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InfoPtr> infos = titledWindows(2);
        NodePtr node = rootWindow(infos);
        ASSERT_EQ(activeTitle(*node), L"two");
        // Building the node has already reported changes, so just the difference to this value is
        // compared.
        const int before = *layoutChanges;
        node->setWindowTitle(infos[static_cast<std::size_t>(c.renamed)], c.title);
        EXPECT_EQ(infos[static_cast<std::size_t>(c.renamed)]->title.ToStdWstring(), std::wstring(c.title));
        const std::wstring expectedCaption = c.renamed == 1 ? std::wstring(c.title) : c.caption;
        EXPECT_EQ(node->caption()->title().ToStdWstring(), expectedCaption);
        EXPECT_EQ(*layoutChanges - before, c.layoutChanges);
        // The search must use the new title at once, and an empty title is a valid one to search
        // for.
        EXPECT_EQ(node->findWindowInfoByTitle(c.title).get(), infos[static_cast<std::size_t>(c.renamed)].get());
        main->setRoot({});
    }
}

// ---------------------------------------------------------------------------------------
// The frame panel

TEST_F(DockedWindowRulesTest, TheFramePanelIsANamedBorderlessPanel)
{
    NodePtr node = rootWindow(titledWindows(1));
    DockedWindowPanel* panel = node->framePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), wxString(L"kelmpanel"));
    // The mask cuts the border bits out of the style, so other style flags of the panel do not
    // affect the comparison.
    EXPECT_EQ(panel->GetWindowStyleFlag() & wxBORDER_MASK, static_cast<long>(wxBORDER_NONE));
    // With this style wxWidgets leaves the background to the paint handler and does not erase it
    // first.
    EXPECT_EQ(panel->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(panel->GetParent(), main);
    EXPECT_EQ(panel->owner(), node.get());
    EXPECT_EQ(node->window(), panel);
}

TEST_F(DockedWindowRulesTest, AHiddenBorderShapesThePanelToItsClientLessOnePixel)
{
    struct Case
    {
        wxSize size;
        wxRect shape;
    };
    // One pixel goes on each side: a panel of 200 by 100 keeps the rectangle from (1, 1) with 198
    // by 98. The panel has no border of its own, so its client area is its whole size.
    const Case cases[] = {
        {{200, 100}, {1, 1, 198, 98}},
        {{300, 150}, {1, 1, 298, 148}},
        {{40, 25}, {1, 1, 38, 23}},
    };
    NodePtr node = rootWindow(titledWindows(2));
    DockedWindowPanel* panel = node->framePanel();
    ASSERT_NE(panel, nullptr);
    // Gives the panel the first size before the border is hidden. The first pass of the loop then
    // sets the same size again, so the shape has to come from setShowBorder itself and not from a
    // size event.
    panel->SetSize(cases[0].size);
    node->setShowBorder(false);
    EXPECT_FALSE(panel->borderShown());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y);
        panel->SetSize(c.size);
        // The shape may follow the size event later, so the test lets the event loop run until it
        // matches. On failure the actual rectangle is printed.
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return panel->shapeRect() == c.shape; }, ShortWait))
            << panel->shapeRect().x << "," << panel->shapeRect().y << "," << panel->shapeRect().width << ","
            << panel->shapeRect().height;
    }
    node->setShowBorder(true);
    EXPECT_TRUE(panel->borderShown());
    // An empty rectangle stands for no shape: with the border back, the panel is whole again.
    EXPECT_EQ(panel->shapeRect(), wxRect());
}

TEST_F(DockedWindowRulesTest, TheFramePanelLeavesSizeMoveAndMouseEventsToTheDefaultHandling)
{
    NodePtr node = rootWindow(titledWindows(1));
    DockedWindowPanel* panel = node->framePanel();
    // Held through the base class so that mouse, size and move events can go through the same
    // loop.
    std::vector<std::unique_ptr<wxEvent>> events;
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        events.push_back(std::make_unique<wxMouseEvent>(type));
    events.push_back(std::make_unique<wxSizeEvent>(wxSize(120, 80)));
    events.push_back(std::make_unique<wxMoveEvent>(wxPoint(5, 6)));
    for (const std::unique_ptr<wxEvent>& event : events) {
        SCOPED_TRACE(event->GetEventType());
        event->SetEventObject(panel);
        // Clears the mark before sending, so a set mark afterwards must come from the panel's
        // handling. An event left unskipped would stop there and keep later handlers and the
        // default processing from running.
        event->Skip(false);
        panel->GetEventHandler()->ProcessEvent(*event);
        EXPECT_TRUE(event->GetSkipped());
    }
}

TEST_F(DockedWindowRulesTest, AContextMenuOnThePanelReachesTheActiveWindowOnce)
{
    std::vector<InfoPtr> infos = titledWindows(2);
    NodePtr node = rootWindow(infos);
    int activeMenus = 0;
    int otherMenus = 0;
    infos[1]->targetWindow()->Bind(wxEVT_CONTEXT_MENU, [&activeMenus](wxContextMenuEvent& event) {
        ++activeMenus;
        event.Skip();   // climbs back to the frame panel
    });
    infos[0]->targetWindow()->Bind(wxEVT_CONTEXT_MENU, [&otherMenus](wxContextMenuEvent& event) {
        ++otherMenus;
        event.Skip();
    });
    // Sent to the frame panel, which passes it to the active window, "two". That window skips it,
    // so the event climbs back to the panel as its parent. The panel must recognise it and not
    // pass it on again, or the count would go beyond 1, possibly without end.
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, node->framePanel()->GetId(), wxPoint(20, 20));
    event.SetEventObject(node->framePanel());
    node->framePanel()->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(activeMenus, 1);
    EXPECT_EQ(otherMenus, 0);
}

// ---------------------------------------------------------------------------------------
// Descriptors and their targets

struct TargetRectCase
{
    // given is passed to setRect as it is. The flags name the parts in which -1 must be replaced
    // by the window's old position or by its best size.
    const char* name;
    wxRect given;
    bool keepX;
    bool keepY;
    bool bestWidth;
    bool bestHeight;
};

TEST_F(DockedWindowRulesTest, AWindowsTargetKeepsThePositionAndTakesTheBestSizeForMinusOne)
{
    const TargetRectCase cases[] = {
        {"everything given", {20, 30, 100, 60}, false, false, false, false},
        {"the position kept", {-1, -1, 100, 60}, true, true, false, false},
        {"the best size", {20, 30, -1, -1}, false, false, true, true},
        {"x kept, the best height", {-1, 30, 100, -1}, true, false, false, true},
    };
    TestPanel* window = newWindow(wxSize(33, 22));
    auto target = kelm::makeRC<DockedWindowTargetWindow>(window);
    for (const TargetRectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the window back to a known rectangle before each case; 7 and 9 are the position
        // that must survive where -1 is given.
        window->SetSize(7, 9, 50, 40);
        const wxSize best = window->GetBestSize();
        // If the best size equalled the present one, taking the best size could not be told from
        // leaving the size alone.
        ASSERT_NE(best, wxSize(50, 40));
        target->setRect(c.given);
        // In the last case {-1, 30, 100, -1} becomes x 7 from the old position, y 30 and width 100
        // as given, and the best height. The axes are decided one by one.
        EXPECT_EQ(window->GetRect(), wxRect(c.keepX ? 7 : c.given.x, c.keepY ? 9 : c.given.y,
                                            c.bestWidth ? best.x : c.given.width,
                                            c.bestHeight ? best.y : c.given.height));
        EXPECT_EQ(target->rect(), window->GetRect());
        EXPECT_EQ(target->position(), window->GetPosition());
    }
}

TEST_F(DockedWindowRulesTest, ADescriptorForwardsToItsTargetAndAnswersEmptyWithoutOne)
{
    TestPanel* window = newWindow(wxSize(33, 22), wxSize(300, 200));
    InfoPtr info = infoOf(window, L"w");
    window->SetSize(0, 0, 50, 40);
    // The answer tells whether the rectangle changed, so the second, equal call returns false.
    EXPECT_TRUE(info->setRect(wxRect(5, 5, 60, 60)));
    EXPECT_FALSE(info->setRect(wxRect(5, 5, 60, 60))) << "the same rectangle again";
    EXPECT_EQ(info->minSize(), wxSize(33, 22));
    EXPECT_EQ(info->maxSize(), wxSize(300, 200));
    EXPECT_EQ(info->rect(), wxRect(5, 5, 60, 60));

    InfoPtr gone = infoOf(newWindow(), L"gone");
    // The descriptor still has its target here, but the window behind it is gone. It must answer
    // just like one without any target.
    gone->targetWindow()->Destroy();
    for (const InfoPtr& empty : {infoWithTarget({}, L"bare"), gone}) {
        SCOPED_TRACE(empty->title.ToStdWstring());
        EXPECT_EQ(empty->targetWindow(), nullptr);
        EXPECT_EQ(empty->minSize(), wxSize(0, 0));
        EXPECT_EQ(empty->maxSize(), wxSize(0, 0));
        EXPECT_EQ(empty->position(), wxPoint(0, 0));
        EXPECT_FALSE(empty->show(true));
        EXPECT_FALSE(empty->setRect(wxRect(1, 2, 3, 4)));
        // Has no result to compare; the call just has to return without reaching for a window that
        // does not exist.
        empty->setFocus();
    }
}

TEST_F(DockedWindowRulesTest, WindowTargetsAreEqualForTheSameWindow)
{
    TestPanel* window = newWindow();
    auto first = kelm::makeRC<DockedWindowTargetWindow>(window);
    auto second = kelm::makeRC<DockedWindowTargetWindow>(window);
    auto other = kelm::makeRC<DockedWindowTargetWindow>(newWindow());
    const FixedTarget fixed(wxSize(0, 0), wxSize(0, 0));
    // Equality goes by the window and not by the target object. Two targets made separately for
    // one window are equal, and a target of another class is not equal to either.
    EXPECT_TRUE(first->equals(*second));
    EXPECT_FALSE(first->equals(*other));
    EXPECT_FALSE(first->equals(fixed));
}

// ---------------------------------------------------------------------------------------
// Bad input

TEST_F(DockedWindowRulesTest, AWindowDestroyedBehindTheFrameworksBack)
{
    const WindowArchiveScope archiveFunction;
    std::vector<InfoPtr> infos = titledWindows(2);
    NodePtr node = rootWindow(infos);
    // Destroys the window of "two", the active one, without telling the node. The descriptor
    // remains in the list, so the node has to cope with an active window it can no longer reach.
    infos[1]->targetWindow()->Destroy();
    ASSERT_EQ(infos[1]->targetWindow(), nullptr);

    // Each of these calls reaches for the active window in some way. They have no expectations of
    // their own: each has to get through without the window.
    node->setRect(0, 0, 320, 240, 0);
    node->layout();
    node->updateSizeHints();
    node->setFocus();
    node->doShow(true);
    node->refreshDecorations();
    node->setWindowTitle(infos[1], L"gone");
    emitFocus(nullptr, node->framePanel());
    emitFocus(node->framePanel(), nullptr);
    auto carried = dummyNode();
    SimpleDragSource drag(carried.get());
    EXPECT_FALSE(node->dock(&drag, DockInsert));
    std::string text;
    // Writing must not throw because of the descriptor without window. Its entry cannot give a
    // window on reading, so the node read back holds "one" alone, which also becomes active.
    EXPECT_NO_THROW(text = writeLayout([&](kelm::Archive& archive) { node->serialize(archive); }));
    {
        LayoutReader reader(text);
        auto back = makeDockNode<DockedWindow>();
        back->setDockPanel(main);
        back->serialize(reader.archive);
        EXPECT_EQ(titlesOf(*back), std::vector<std::wstring>{L"one"});
        EXPECT_EQ(activeTitle(*back), L"one");
    }

    // Closing still works on the descriptor whose window is gone. "one" takes over, and its
    // window, hidden until now, has to be shown.
    node->closeActiveWindow();
    EXPECT_EQ(titlesOf(*node), std::vector<std::wstring>{L"one"});
    EXPECT_EQ(activeTitle(*node), L"one");
    ASSERT_NE(node->caption(), nullptr);
    EXPECT_EQ(node->caption()->title().ToStdWstring(), L"one");
    EXPECT_TRUE(infos[0]->targetWindow()->IsShown());
}

TEST_F(DockedWindowRulesTest, DescriptorsWithoutTargets)
{
    // Two descriptors and no window at all, so the node has neither frame panel nor caption. The
    // first has a best size to show below that it does not count without a target.
    InfoPtr first = infoWithTarget({}, L"first", wxSize(100, 100));
    InfoPtr second = infoWithTarget({}, L"");
    kelm::GuardedPtr<DockedWindow> watch;
    {
        NodePtr node = rootWindow({first, second});
        watch = node.get();
    }
    EXPECT_EQ(watch->framePanel(), nullptr);
    EXPECT_EQ(watch->caption(), nullptr);
    // The active descriptor is the second, whose title is empty; the node's title comes from it
    // even without a caption.
    EXPECT_EQ(watch->title().ToStdWstring(), std::wstring());
    watch->setRect(0, 0, 200, 100, 0);
    watch->layout();
    watch->updateSizeHints();
    // The best size of 100 by 100 belongs to a descriptor without target and is left out, so the
    // hint stays unset.
    EXPECT_EQ(watch->sizeInfo.horz.best, -1);
    watch->setFocus();
    watch->doShow(false);
    watch->doShow(true);
    watch->refreshDecorations();
    watch->setShowBorder(false);
    watch->setShowTitleBar(false);
    watch->raise();
    watch->startDrag(1, wxPoint(10, 10));
    kelm::gui::wx::DragEventHandler::instance().finishDrag(true);   // a drag a test starts, it ends
    watch->setWindowTitle(second, L"named");
    EXPECT_EQ(watch->title().ToStdWstring(), std::wstring(L"named"));
    // The focus goes to the main panel, which is not part of the node. With no frame panel to
    // compare with, the node must not take itself for active.
    emitFocus(nullptr, main);
    EXPECT_FALSE(watch->isActive());
    auto carried = dummyNode();
    SimpleDragSource drag(carried.get());
    EXPECT_FALSE(watch->dock(&drag, DockInsert));
    // Both descriptors here have no target and so no window. Comparing these nulls with the null
    // argument would find a match, so a null argument has to give no result.
    EXPECT_EQ(watch->findWindowInfo(nullptr).get(), nullptr);
    EXPECT_EQ(watch->componentOfTarget(nullptr), nullptr);
    EXPECT_FALSE(watch->activateWindow(nullptr));

    // Two closings for two descriptors: the first leaves one, the second empties the node. It then
    // leaves the layout, and the posted call releases it, as for a node with real windows.
    watch->closeActiveWindow();
    watch->closeActiveWindow();
    EXPECT_TRUE(watch->windowList().empty());
    EXPECT_EQ(main->root(), nullptr);
    testsupport::runPendingEvents();
    EXPECT_FALSE(watch);
}

TEST_F(DockedWindowRulesTest, AZeroSizedDockedWindow)
{
    NodePtr node = rootWindow(titledWindows(2));
    // Takes the node out of the layout while the test still holds it, so that the main panel does
    // not replace the zero rectangle with its own.
    main->setRoot({});
    node->setShowBorder(false);
    node->setRect(0, 0, 0, 0, 0);
    node->layout();
    testsupport::runPendingEvents();
    // With the border hidden, one pixel is taken off each side. For a size of 0 that would give
    // -2, so the extents must be held at zero or above.
    const wxRect shape = node->framePanel()->shapeRect();
    EXPECT_GE(shape.width, 0);
    EXPECT_GE(shape.height, 0);
    node->setState(AutoHide);   // auto-hide extents unset
    node->layout();
    node->updateSizeHints();
    // The minimum comes from the windows and not from the present size: with a frame panel it is
    // the floor of 16, whatever rectangle the node has.
    EXPECT_EQ(node->sizeInfo.horz.min, 16);
}

TEST_F(DockedWindowRulesTest, OperationsAfterTheFramePanelIsDestroyed)
{
    std::vector<InfoPtr> infos = titledWindows(2);
    NodePtr node = rootWindow(infos);
    // The frame panel takes its children along: caption, tab strip and windows. The node itself
    // lives on, and its accessors must answer null instead of pointing at destroyed windows.
    node->framePanel()->Destroy();
    EXPECT_EQ(node->framePanel(), nullptr);
    EXPECT_EQ(node->caption(), nullptr);
    EXPECT_EQ(node->tabStrip(), nullptr);
    EXPECT_EQ(node->window(), nullptr);

    node->updateSizeHints();
    // The floor of 16 plus 2 for the frame, as for a node that never had a frame panel. With the
    // panel alive it would be 16.
    EXPECT_EQ(node->sizeInfo.horz.min, 18) << "no frame panel: the frame's two pixels count";
    // From here on the calls have to get through without a frame panel. buildDecorations among
    // them has nothing to build into.
    node->setRect(0, 0, 300, 200, 0);
    node->layout();
    node->setShowBorder(false);
    node->setShowTitleBar(false);
    node->buildDecorations();
    node->refreshDecorations();
    node->updateTabStripVisibility();
    node->raise();
    node->doShow(true);
    node->setFocus();
    node->setWindowTitle(infos[0], L"renamed");
    emitFocus(nullptr, main);
    EXPECT_FALSE(node->isActive());
    const kelm::gui::wx::DragInfo dragInfo{};
    // The hint pointer is null here, and without a frame panel the answer must be false before
    // anything is written through it.
    EXPECT_FALSE(node->canDock(DockLeft, dragInfo, nullptr));
    if (DragFrame* frame = node->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    node->dragFinished(true);
    // A second drag, so that both endings, cancelled and accepted, run without a frame panel to
    // hide or show.
    if (DragFrame* frame = node->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    node->dragFinished(false);
    // The button can still be reached and clicked although the caption that showed it is gone.
    click(node->closeButton());
    node->closeActiveWindow();
    // States an upper bound: of the two windows, at least one must be gone after a click and a
    // direct closing.
    EXPECT_LE(node->windowList().windows().size(), 1u);
}

} // namespace
