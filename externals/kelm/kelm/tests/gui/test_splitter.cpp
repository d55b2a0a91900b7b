/*
 * Checks how a splitter divides its length between two panes, first as plain arithmetic on
 * SplitModel, then in live windows through Splitter and SplitterLayout. A pair of positions drives
 * it all: -1 means not fixed, and the pair together with the minimum sizes decides the pane
 * extents. Dragging the sash or applying a state text such as "120,80" rewrites the pair, and the
 * next layout turns it into rectangles. Model tests are tables of rows run in a loop, while window
 * tests build a frame per test and must run pending events after a resize before reading geometry.
 * The last part saves screenshots in a light and a dark theme.
 */
#include "gui/layout/kelm_gui_wx_splitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using kelm::String;
using kelm::gui::wx::SplitModel;

namespace {

// Writes the fields directly, bypassing setExtent, so available here is already the length without
// the sash. Unless a row says otherwise the minimum is the default, which the expected values
// below show to be 24.
SplitModel model(int first, int second, int available, int minimum = SplitModel::DefaultMinimumPaneSize)
{
    SplitModel m;
    m.firstPosition = first;
    m.secondPosition = second;
    m.available = available;
    m.minimumPaneSize = minimum;
    return m;
}

struct PaneCase
{
    const char* what;
    // The own minima belong to the single panes. The larger of a pane's own minimum and the
    // model's common one applies, so 0 leaves the common one in force.
    int first, second, available, ownMin1, ownMin2;
    int size1, size2;
};

// With both positions fixed the first pane gets available * first / (first + second): 100 and 300
// in 800 give 200 and 600. With one fixed, that pane keeps its extent and the other takes the
// rest. The minima are applied afterwards, so 10 becomes 24 and the second pane gets 500 - 24 =
// 476. When the minima do not fit together they win over the extent, and the two sizes add up to
// more than available.
TEST(SplitModelTest, PaneSizesFollowTheFixedPositions)
{
    const PaneCase cases[] = {
        {"neither fixed: halves, the odd pixel to the second", -1, -1, 195, 0, 0, 97, 98},
        {"first fixed keeps its extent", 300, -1, 500, 0, 0, 300, 200},
        {"second fixed keeps its extent", -1, 200, 500, 0, 0, 300, 200},
        {"both fixed keep their proportion", 100, 300, 800, 0, 0, 200, 600},
        {"both fixed at zero split evenly", 0, 0, 400, 0, 0, 200, 200},
        {"ratio is truncated toward zero", 1, 2, 100, 0, 0, 33, 67},
        {"a small first position is raised to the minimum", 10, -1, 500, 0, 0, 24, 476},
        {"a first position past the extent stops at the second's minimum", 1000, -1, 500, 0, 0, 476, 24},
        {"a second position past the extent stops at the first's minimum", -1, 1000, 500, 0, 0, 24, 476},
        {"a pane's own minimum counts when larger", -1, -1, 300, 200, 0, 200, 100},
        {"too small for both minima: both get their minima", -1, -1, 40, 0, 0, 24, 24},
        {"too small for own minima: they overflow", -1, -1, 100, 60, 50, 60, 50},
        // Restored texts may hold any 32-bit values.
        {"huge positions keep their proportion", 2147483647, 2147483647, 500, 0, 0, 250, 250},
        {"a huge first position against a small second", 2147483647, 1, 500, 0, 0, 476, 24},
        {"negative positions other than -1 are not fixed either", -5, -2147483647 - 1, 100, 0, 0, 50, 50},
    };
    for (const PaneCase& c : cases)
    {
        // The row's text is streamed into each expectation because the loop goes on after a
        // failure, and the values alone would not tell which row broke.
        const auto [size1, size2] = model(c.first, c.second, c.available).paneSizes(c.ownMin1, c.ownMin2);
        EXPECT_EQ(size1, c.size1) << c.what;
        EXPECT_EQ(size2, c.size2) << c.what;
    }
}

// 400 - 5 leaves 395. 3 - 5 would be negative, so the result is held at 2 and the later arithmetic
// keeps a positive length to divide.
TEST(SplitModelTest, SetExtentSubtractsTheSashAndKeepsTwo)
{
    SplitModel m;
    m.setExtent(400, 5);
    EXPECT_EQ(m.available, 395);
    m.setExtent(3, 5);
    EXPECT_EQ(m.available, 2);
}

struct MoveCase
{
    const char* what;
    int first, second, available, position;
    // clamped is the position sashMoving returns; the other two are the pair it leaves in the
    // model.
    int clamped, newFirst, newSecond;
};

// The position is held between the first pane's minimum and available minus the second's, so 600
// in 500 stops at 476. If these bounds cross, the lower one wins: in 20 the upper bound is 20 - 24
// = -4, and the result is 24. A fixed second position becomes available minus the clamped one, but
// not below 0. With one position fixed the other stays -1, so the split goes on resizing as
// before.
TEST(SplitModelTest, SashMovingClampsAndFixesPositions)
{
    const MoveCase cases[] = {
        {"untouched splitter: both become fixed", -1, -1, 500, 200, 200, 200, 300},
        {"below the minimum stops at it", -1, -1, 500, 5, 24, 24, 476},
        {"negative stops at the minimum", -1, -1, 500, -50, 24, 24, 476},
        {"past the end stops before the second's minimum", -1, -1, 500, 600, 476, 476, 24},
        {"second fixed only: only the second follows", -1, 200, 500, 100, 100, -1, 400},
        {"first fixed only: only the first follows", 100, -1, 500, 250, 250, 250, -1},
        {"both fixed: both follow", 100, 400, 500, 250, 250, 250, 250},
        // Too small for both minima the position exceeds the extent; a negative remainder
        // would read as "not fixed" and silently change how the split resizes.
        {"too small, second fixed: it stays fixed", -1, 200, 20, 10, 24, -1, 0},
        {"too small, neither fixed: both fixed", -1, -1, 20, 10, 24, 24, 0},
        {"too small, both fixed: both stay fixed", 5, 5, 20, 10, 24, 24, 0},
    };
    for (const MoveCase& c : cases)
    {
        // A fresh model per row, since sashMoving changes the pair and a fixed position left from
        // one row would alter the next.
        SplitModel m = model(c.first, c.second, c.available);
        EXPECT_EQ(m.sashMoving(c.position, 0, 0), c.clamped) << c.what;
        EXPECT_EQ(m.firstPosition, c.newFirst) << c.what;
        EXPECT_EQ(m.secondPosition, c.newSecond) << c.what;
    }
}

TEST(SplitModelTest, SashMovingRespectsAPanesOwnMinimum)
{
    // The second pane's own 100 exceeds the common 24, so the sash stops at 500 - 100 = 400 and
    // the second position becomes 100.
    SplitModel m = model(-1, -1, 500);
    EXPECT_EQ(m.sashMoving(450, 0, 100), 400);
    EXPECT_EQ(m.secondPosition, 100);
}

TEST(SplitModelTest, StateTextOfAnUntouchedSplitter)
{
    // The text is the pair in the order first, second. An unset position is written as -1, and the
    // available length has no part in it.
    EXPECT_EQ(SplitModel().stateText(), L"-1,-1");
    EXPECT_EQ(model(-1, 250, 2).stateText(), L"-1,250");
}

struct StateCase
{
    const wchar_t* text;
    bool applied;
    int first, second;
};

// A part that is no number, or does not fit 32 bits, counts as -1, and so does an absent second
// part; parts after the second are ignored. If both end up -1 the text is refused as a whole and
// the old pair stays. That is why "a,7" gives -1 and 7, while "-1,-1" leaves 7 and 8 although it
// is well formed.
TEST(SplitModelTest, ApplyStateTextStoresOnlyWhatParses)
{
    // Each starts from (7, 8): an unchanged pair shows the text was refused.
    const StateCase cases[] = {
        {L"", false, 7, 8},
        {L"300", true, 300, -1},
        {L"-1,-1", false, 7, 8},
        {L"-1,200", true, -1, 200},
        {L"120,80", true, 120, 80},
        {L"a,b", false, 7, 8},
        {L"a,7", true, -1, 7},
        {L"1,2,3", true, 1, 2},
        {L"99999999999,5", true, -1, 5},
        {L"99999999999,99999999999", false, 7, 8},
        {L",", false, 7, 8},
        {L",40", true, -1, 40},
    };
    for (const StateCase& c : cases)
    {
        SplitModel m = model(7, 8, 500);
        // Converted to a narrow string because the test message is a narrow stream, which would
        // not print wide text as characters.
        EXPECT_EQ(m.applyStateText(c.text), c.applied) << String(c.text).ToStdString();
        EXPECT_EQ(m.firstPosition, c.first) << String(c.text).ToStdString();
        EXPECT_EQ(m.secondPosition, c.second) << String(c.text).ToStdString();
    }
}

TEST(SplitModelTest, StateTextRoundTrips)
{
    // 0 is a fixed position, distinct from -1, and must survive as such. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const int pairs[][2] = {{-1, 250}, {300, -1}, {0, 0}, {123, 456}, {-1, 0}, {2147483647, -2147483647 - 1}};
    for (const auto& pair : pairs)
    {
        SplitModel written = model(pair[0], pair[1], 2);
        SplitModel read;
        read.applyStateText(written.stateText());
        EXPECT_EQ(read.firstPosition, pair[0]);
        EXPECT_EQ(read.secondPosition, pair[1]);
    }
}

// Asking also resets the answer: the call compares the pair with the one last reported and
// remembers the new one. A caller that asks twice for one change gets false the second time.
TEST(SplitModelTest, PositionsChangeIsReportedOncePerChange)
{
    SplitModel m;
    EXPECT_TRUE(m.takePositionsChange());   // the first layout reports the initial pair
    EXPECT_FALSE(m.takePositionsChange());
    m.firstPosition = 40;
    EXPECT_TRUE(m.takePositionsChange());
    EXPECT_FALSE(m.takePositionsChange());
}

} // namespace

// ---- The splitter window

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "xml/kelm_settingsproperty.h"
#include "data/kelm_variant.h"
#include "xml/kelm_archivexmldoc.h"

#include "test_gui_app.h"

#include <wx/frame.h>
#include <wx/panel.h>

using kelm::gui::wx::Splitter;
using kelm::gui::wx::SplitterLayout;
using kelm::gui::wx::SplitterSash;
using kelm::gui::wx::standardPadding;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Counts the rectangle events the splitter sends after a resize.
class Pane : public wxPanel
{
public:
    explicit Pane(wxWindow* parent) : wxPanel(parent)
    {
        Bind(wxEVT_SIZING, [this](wxSizeEvent& event) {
            // Size events that name the pane itself, or no object, are left out of the count; what
            // remains are events in which another object is set as the sender.
            if (event.GetEventObject() != nullptr && event.GetEventObject() != this)
            {
                ++rectangleEvents;
                lastRectangle = event.GetRect();
            }
            // Lets the event travel on, so that counting does not take it away from other
            // handlers.
            event.Skip();
        });
    }
    int rectangleEvents = 0;
    wxRect lastRectangle;
};

// Each test starts with two panes side by side, 200 wide each and 300 high, with nothing fixed.
// The numbers in the tests below start from that state.
class SplitterWindowTest : public ::testing::Test
{
protected:
    SplitterWindowTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"split", wxPoint(30, 30), wxSize(900, 700)))
    {
        m_host = new wxPanel(m_frame.get());
        m_splitter = new Splitter(m_host);
        m_first = new Pane(m_host);   // reparented by split
        m_second = new Pane(m_host);
        m_frame->Show();
        m_host->SetSize(900, 700);
        m_splitter->split(m_first, m_second, 1);
        // The sash thickness is added so that the panes share exactly 400, whatever the standard
        // padding is.
        resize(400 + sash(), 300);
    }

    // The thickness of the bar in pixels, not to be confused with m_splitter->sash(), which is the
    // bar window itself.
    static int sash() { return standardPadding(); }

    void resize(int w, int h)
    {
        m_splitter->SetSize(0, 0, w, h);
        // Part of the splitter's work after a resize is queued, so the events must run before a
        // test reads rectangles or counters.
        runPendingEvents();
    }

    // Drags the sash by delta along the split axis through the pointer handlers.
    void drag(int delta)
    {
        SplitterSash* bar = m_splitter->sash();
        // Screen coordinates are used because the handlers work with the distance from the press.
        // Where in the bar the press lands does not matter, so a drag of -100 moves a sash at 200
        // to 100.
        const wxPoint start = bar->GetScreenPosition() + wxPoint(1, 1);
        const wxPoint by = m_splitter->orientation() != 0 ? wxPoint(delta, 0) : wxPoint(0, delta);
        bar->pressAt(start);
        bar->moveTo(start + by);
        bar->release();
    }

    // Deleting the frame deletes its child windows with it. The raw pointers below own nothing,
    // and a test that destroys one of those windows sets its pointer to null.
    Owned<wxFrame> m_frame;
    wxPanel* m_host = nullptr;
    Splitter* m_splitter = nullptr;
    Pane* m_first = nullptr;
    Pane* m_second = nullptr;
};

TEST_F(SplitterWindowTest, FreshSplitterSplitsInHalves)
{
    EXPECT_EQ(m_first->GetParent(), m_splitter);
    EXPECT_TRUE(m_splitter->sash()->IsShown());
    EXPECT_EQ(m_splitter->stateText(), L"-1,-1");
    EXPECT_EQ(m_first->GetRect(), wxRect(0, 0, 200, 300));
    EXPECT_EQ(m_splitter->sash()->GetRect(), wxRect(200, 0, sash(), 300));
    EXPECT_EQ(m_second->GetRect(), wxRect(200 + sash(), 0, 200, 300));

    // Stacked: the same split along y; the sash's cursor and minimum follow.
    m_splitter->split(m_first, m_second, 0);
    resize(300, 400 + sash());
    EXPECT_EQ(m_first->GetRect(), wxRect(0, 0, 300, 200));
    EXPECT_EQ(m_second->GetRect(), wxRect(0, 200 + sash(), 300, 200));
    EXPECT_EQ(m_splitter->sash()->GetMinSize(), wxSize(-1, sash()));
}

TEST_F(SplitterWindowTest, OnePaneFillsAndHidesTheSash)
{
    // With a null second pane the first also gets the sash's strip, hence 400 plus the thickness
    // rather than 400.
    m_splitter->split(m_first, nullptr, 1);
    EXPECT_FALSE(m_splitter->sash()->IsShown());
    EXPECT_EQ(m_first->GetRect(), wxRect(0, 0, 400 + sash(), 300));
    // A pane destroyed while held: the other gets the whole client area.
    m_splitter->split(m_first, m_second, 1);
    // Destroy on a child window deletes it at once, so the splitter has to notice that its pane is
    // gone before the next layout.
    m_first->Destroy();
    m_first = nullptr;
    resize(500, 300);
    EXPECT_EQ(m_splitter->firstPane(), nullptr);
    EXPECT_EQ(m_second->GetRect(), wxRect(0, 0, 500, 300));
}

// With one pane gone the bar has nothing to divide: it goes away and cannot be dragged.
TEST_F(SplitterWindowTest, PaneDestroyedWhileHeldTakesTheSashAway)
{
    delete m_second;
    m_second = nullptr;
    resize(500, 300);
    EXPECT_EQ(m_first->GetRect(), wxRect(0, 0, 500, 300));
    EXPECT_FALSE(m_splitter->sash()->IsShown());
    // A new second pane brings the sash back, so hiding it must not be final.
    m_splitter->split(m_first, new Pane(m_host), 1);
    EXPECT_TRUE(m_splitter->sash()->IsShown());
}

// The sash shows the splitter's background, whatever that is set to later.
TEST_F(SplitterWindowTest, SashBackgroundFollowsTheSplitters)
{
    const wxColour red(200, 10, 10);
    m_splitter->SetBackgroundColour(red);
    EXPECT_EQ(m_splitter->sash()->GetBackgroundColour(), red);
    const wxColour green(10, 150, 20);
    // The background can be set through the toolkit's own method or through this one taking a
    // SmartColour; the sash has to follow both.
    m_splitter->setBackgroundColour(kelm::gui::wx::SmartColour(green));
    EXPECT_EQ(m_splitter->sash()->GetBackgroundColour(), green);
}

// Dragging from 200 to 100 in 400 fixes the pair at 100 and 300. Doubling the length to 800 then
// gives 200 and 600. The stored pair stays 100,300 through the resize, which is why the change
// counter remains at 1.
TEST_F(SplitterWindowTest, DragFixesBothSoResizesKeepTheProportion)
{
    int changes = 0;
    m_splitter->sashPositionsChanged.connect([&] { ++changes; });
    drag(-100);
    EXPECT_EQ(m_splitter->firstPosition(), 100);
    EXPECT_EQ(m_splitter->secondPosition(), 300);
    EXPECT_EQ(m_splitter->stateText(), L"100,300");
    EXPECT_EQ(m_first->GetSize().x, 100);
    EXPECT_EQ(changes, 1);
    resize(800 + sash(), 300);
    EXPECT_EQ(m_first->GetSize().x, 200);
    EXPECT_EQ(m_second->GetSize().x, 600);
    EXPECT_EQ(changes, 1);
}

TEST_F(SplitterWindowTest, DragStopsAtTheMinimumPaneSizes)
{
    // 200 - 190 would be 10, so the sash stops at 24, and the stored position is the clamped
    // value, not the requested one.
    drag(-190);
    EXPECT_EQ(m_first->GetSize().x, 24);
    EXPECT_EQ(m_splitter->firstPosition(), 24);
    // The pane's minimum is read at drag time: with 150 kept for the second pane, the first can
    // grow to 400 - 150 = 250.
    m_second->SetMinSize(wxSize(150, -1));
    drag(1000);
    EXPECT_EQ(m_second->GetSize().x, 150);
    EXPECT_EQ(m_first->GetSize().x, 250);
    m_splitter->setMinimumPaneSize(100);
    drag(-1000);
    EXPECT_EQ(m_first->GetSize().x, 100);
}

TEST_F(SplitterWindowTest, TooSmallForBothMinimaGivesBothTheirMinima)
{
    // The second pane starts at 24 plus the sash and runs past the client width of 30. Overflow is
    // accepted here rather than a pane below its minimum.
    resize(30, 100);
    EXPECT_EQ(m_first->GetRect(), wxRect(0, 0, 24, 100));
    EXPECT_EQ(m_second->GetRect(), wxRect(24 + sash(), 0, 24, 100));
    // The minimum size asks for both minima and the sash.
    m_first->SetMinSize(wxSize(40, 10));
    // Along the split the minima add up, 40 + 30 plus the sash. Across it the larger one counts,
    // here 20, and it is not raised to 24.
    m_second->SetMinSize(wxSize(30, 20));
    m_splitter->updateMinSize();
    EXPECT_EQ(m_splitter->GetMinSize(), wxSize(70 + sash(), 20));
}

TEST_F(SplitterWindowTest, DragThroughMouseEventsShowsTheHint)
{
    SplitterSash* bar = m_splitter->sash();
    // Positions are relative to the bar. The bar stays in place during the drag, so going from 2
    // to 52 means a move of 50. The left button reads as down for each event except the release.
    auto mouse = [&](wxEventType type, int x) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, 10));
        event.SetEventObject(bar);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        bar->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, 2);
    // The capture depends on the display the test runs on. Without it the checks below would say
    // nothing about the splitter, so the test is skipped rather than failed.
    if (!bar->HasCapture())
        GTEST_SKIP() << "no pointer capture on this display";
    ASSERT_NE(bar->hint(), nullptr);
    mouse(wxEVT_MOTION, 52);
    // Sash and panes keep their places until the release; the new position, 200 + 50, shows only
    // in currentPosition and in the hint window.
    EXPECT_EQ(bar->currentPosition(), 250);
    EXPECT_EQ(bar->hint()->GetScreenPosition().x, bar->GetScreenPosition().x + 50);
    EXPECT_EQ(m_first->GetSize().x, 200);   // panes wait for the release
    mouse(wxEVT_LEFT_UP, 52);
    EXPECT_FALSE(bar->HasCapture());
    EXPECT_EQ(bar->hint(), nullptr);
    EXPECT_EQ(m_first->GetSize().x, 250);
    EXPECT_EQ(m_splitter->stateText(), L"250,150");
}

// A slot may end the splitter in the middle of a drag; the sash must not touch itself after.
TEST_F(SplitterWindowTest, SlotDestroyingTheSplitterDuringADrag)
{
    SplitterSash* bar = m_splitter->sash();
    // The slot runs inside moveTo and deletes the splitter together with its child, the bar. From
    // then on bar dangles, so this test does not call release.
    bar->sashMoving->connect([this](int&) {
        delete m_splitter;
        m_splitter = nullptr;
    });
    const wxPoint start = bar->GetScreenPosition();
    bar->pressAt(start);
    bar->moveTo(start + wxPoint(30, 0));   // ASan watches
    EXPECT_EQ(m_splitter, nullptr);
    runPendingEvents();
}

TEST_F(SplitterWindowTest, StateTextsRestoreTheSplit)
{
    m_splitter->applyStateText(L"300");
    EXPECT_EQ(m_splitter->firstPosition(), 300);
    EXPECT_EQ(m_splitter->secondPosition(), -1);
    EXPECT_EQ(m_first->GetSize().x, 300);

    // With only the second position fixed, each width change goes to the first pane: at 300 it
    // gets 100 and the second keeps 200.
    m_splitter->applyStateText(L"-1,200");
    for (int width : {400, 700, 300})
    {
        resize(width + sash(), 300);
        EXPECT_EQ(m_second->GetSize().x, 200) << width;
    }

    const wxRect before = m_first->GetRect();
    int changes = 0;
    m_splitter->sashPositionsChanged.connect([&] { ++changes; });
    // A refused text must leave the pair, the rectangles and the change signal alone. "-1,-1" is
    // among them, so applying it does not reset a split to halves.
    for (const wchar_t* text : {L"", L"-1,-1", L"a,b", L",", L"99999999999"})
    {
        EXPECT_NO_THROW(m_splitter->applyStateText(text));
        EXPECT_EQ(m_splitter->stateText(), L"-1,200") << String(text).ToStdString();
    }
    EXPECT_EQ(m_first->GetRect(), before);
    EXPECT_EQ(changes, 0);
}

TEST_F(SplitterWindowTest, StateSettingReadsAndAppliesTheText)
{
    // The setting stays tied to the splitter: the same object reads -1,-1 before and 120,80 after
    // apply.
    const auto setting = m_splitter->stateSetting(L"LoggerTab/splitter/main");
    EXPECT_EQ(setting->value().toString(), L"-1,-1");
    setting->apply(kelm::Variant(String(L"120,80")));
    EXPECT_EQ(m_splitter->stateText(), L"120,80");
    EXPECT_EQ(setting->value().toString(), L"120,80");
}

TEST_F(SplitterWindowTest, SerializeWritesAndRestoresTheStateText)
{
    m_splitter->setSashPositions(-1, 150);
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    {
        // The inner block closes the element when the scope object is destroyed, which has to
        // happen before the document is turned into text.
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"splitter"));
        m_splitter->serialize(saving);
    }
    std::string text;
    saving.toUtf8(text);
    EXPECT_NE(text.find("<splitter>-1,150</splitter>"), std::string::npos) << text;

    // Moves the splitter away from the saved pair, so that the check after loading does not pass
    // on what was left from saving.
    m_splitter->setSashPositions(-1, -1);
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    ASSERT_TRUE(loading.beginElement(L"splitter"));
    m_splitter->serialize(loading);
    loading.endElement();
    EXPECT_EQ(m_splitter->stateText(), L"-1,150");
    EXPECT_EQ(m_second->GetSize().x, 150);
}

TEST_F(SplitterWindowTest, SameSizeTwiceSendsOneRectangleEvent)
{
    // The splits and resizes of the fixture have already sent events, so the counters start again
    // from zero.
    m_first->rectangleEvents = 0;
    m_second->rectangleEvents = 0;
    resize(600 + sash(), 300);
    // Two more size events arrive with the size unchanged. Each pane must still end with one
    // rectangle event, since the rectangle it was told is the same.
    m_splitter->SendSizeEvent();
    runPendingEvents();
    m_splitter->SendSizeEvent();
    runPendingEvents();
    EXPECT_EQ(m_first->rectangleEvents, 1);
    EXPECT_EQ(m_second->rectangleEvents, 1);
    EXPECT_EQ(m_second->lastRectangle, wxRect(300 + sash(), 0, 300, 300));
}

TEST_F(SplitterWindowTest, DestroyedWhileItsResendIsQueued)
{
    // SetSize is called directly because resize() would run the pending events, and the queue must
    // still hold the re-send when the splitter is destroyed.
    m_splitter->SetSize(0, 0, 640, 300);
    m_splitter->SendSizeEvent();
    m_splitter->Destroy();
    m_splitter = nullptr;
    runPendingEvents();   // the queued re-send finds nothing (ASan watches)
    SUCCEED();
}

// A pane whose best size is told.
class BestPane : public wxPanel
{
public:
    // The explicit zero minimum matters: where a window's minimum is unset, wxWidgets puts its
    // best size in that place, and the two could not be told apart.
    BestPane(wxWindow* parent, const wxSize& best) : wxPanel(parent), m_best(best) { SetMinSize(wxSize(0, 0)); }

protected:
    wxSize DoGetBestSize() const override { return m_best; }

private:
    wxSize m_best;
};

// Side by side the widths add up, 100 + 60 plus the sash, and the height is the larger, 40.
// Stacked it is the reverse: width 100, height 40 + 10 plus the sash.
TEST_F(SplitterWindowTest, BestSizeAddsThePanesAlongTheSplit)
{
    auto* a = new BestPane(m_host, wxSize(100, 40));
    auto* b = new BestPane(m_host, wxSize(60, 10));
    m_splitter->split(a, b, 1);
    EXPECT_EQ(m_splitter->GetBestSize(), wxSize(160 + sash(), 40));
    // wxWidgets caches the best size, so without this the next GetBestSize could return the value
    // of the previous split.
    m_splitter->InvalidateBestSize();
    m_splitter->split(a, b, 0);
    EXPECT_EQ(m_splitter->GetBestSize(), wxSize(100, 50 + sash()));
    m_splitter->split(b, nullptr, 1);
    m_splitter->InvalidateBestSize();
    EXPECT_EQ(m_splitter->GetBestSize(), wxSize(60, 24));   // across raised to the minimum pane size
}

// ---- The splitter sizer

class DeletionSizer : public wxBoxSizer
{
public:
    explicit DeletionSizer(bool* deleted) : wxBoxSizer(wxVERTICAL), m_deleted(deleted) {}
    ~DeletionSizer() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// The layout becomes the host's sizer and is deleted with it. The parts are children of the host,
// so taking them out of the sizer does not delete them.
class SplitterLayoutTest : public ::testing::Test
{
protected:
    SplitterLayoutTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"split sizer", wxPoint(30, 30), wxSize(600, 400)))
    {
        m_host = new wxPanel(m_frame.get());
        m_layout = new SplitterLayout(m_host);
        m_host->SetSizer(m_layout);
        m_a = new wxPanel(m_host);
        m_b = new wxPanel(m_host);
        m_frame->Show();
    }

    void place(int w, int h)
    {
        // Gives the sizer its area directly and lays out at once, so no pending events have to run
        // before the rectangles are read.
        m_layout->SetDimension(wxPoint(0, 0), wxSize(w, h));
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_host = nullptr;
    SplitterLayout* m_layout = nullptr;
    wxPanel* m_a = nullptr;
    wxPanel* m_b = nullptr;
};

TEST_F(SplitterLayoutTest, WindowWindowSplitsSideBySide)
{
    m_layout->split(m_a, m_b);
    EXPECT_EQ(m_layout->orientation(), 1);
    EXPECT_TRUE(m_layout->sash()->IsShown());
    place(400 + standardPadding(), 200);
    EXPECT_EQ(m_a->GetRect(), wxRect(0, 0, 200, 200));
    EXPECT_EQ(m_b->GetRect(), wxRect(200 + standardPadding(), 0, 200, 200));
    EXPECT_EQ(m_layout->sash()->GetRect(), wxRect(200, 0, standardPadding(), 200));
    EXPECT_EQ(m_layout->stateText(), L"-1,-1");
    // The text takes effect at once in the area given last; no further place call is needed for
    // the second part to become 50 wide.
    m_layout->applyStateText(L"-1,50");
    EXPECT_EQ(m_b->GetSize().x, 50);
}

// A zero width or a zero height makes the layout do nothing, so the parts keep their last
// rectangles instead of collapsing.
TEST_F(SplitterLayoutTest, ZeroExtentLeavesEverythingWhereItWas)
{
    m_layout->split(m_a, m_b);
    place(300, 200);
    const wxRect a = m_a->GetRect();
    const wxRect b = m_b->GetRect();
    const wxRect bar = m_layout->sash()->GetRect();
    place(0, 200);
    place(300, 0);
    EXPECT_EQ(m_a->GetRect(), a);
    EXPECT_EQ(m_b->GetRect(), b);
    EXPECT_EQ(m_layout->sash()->GetRect(), bar);
}

TEST_F(SplitterLayoutTest, SplitAgainReplacesBothPartsAndDeletesTheSizerPart)
{
    bool deleted = false;
    auto* inner = new DeletionSizer(&deleted);
    // m_a is the second part both here and in the next split. Splitting again must delete the old
    // sizer part but leave a window part alive, since it can be used again.
    m_layout->split(inner, m_a, 0);
    ASSERT_EQ(m_layout->GetItemCount(), 2u);
    EXPECT_TRUE(m_layout->firstPart()->IsSizer());
    EXPECT_EQ(m_layout->firstPart()->GetFlag() & wxEXPAND, wxEXPAND);
    place(200, 300 + standardPadding());
    EXPECT_EQ(m_a->GetRect(), wxRect(0, 150 + standardPadding(), 200, 150));

    m_layout->split(m_b, m_a);
    EXPECT_TRUE(deleted);
    ASSERT_EQ(m_layout->GetItemCount(), 2u);
    EXPECT_EQ(m_layout->firstPart()->GetWindow(), m_b);
    EXPECT_EQ(m_layout->secondPart()->GetWindow(), m_a);
    // The second call gives no orientation and ends side by side, so the default applies and the
    // earlier 0 is not carried over.
    EXPECT_EQ(m_layout->orientation(), 1);
}

// A part's window destroyed while held leaves the sizer (the toolkit detaches it); the
// sizer must forget that item, give the rest to the other part and hide the sash.
TEST_F(SplitterLayoutTest, PartLeavingTheSizerIsForgotten)
{
    struct Case
    {
        const char* what;
        // The pointers are passed by reference so that the case that deletes the window can also
        // null the fixture's member, which the loop then sees and replaces.
        std::function<void(SplitterLayout&, wxPanel*&, wxPanel*&)> removeSecond;
    };
    const Case cases[] = {
        {"destroyed", [](SplitterLayout&, wxPanel*&, wxPanel*& b) { delete b; b = nullptr; }},
        {"detached", [](SplitterLayout& l, wxPanel*&, wxPanel*& b) { EXPECT_TRUE(l.Detach(b)); }},
        {"removed by index", [](SplitterLayout& l, wxPanel*&, wxPanel*&) { EXPECT_TRUE(l.Detach(1)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (m_b == nullptr)
            m_b = new wxPanel(m_host);
        m_layout->split(m_a, m_b);
        place(300, 200);
        c.removeSecond(*m_layout, m_a, m_b);
        EXPECT_EQ(m_layout->secondPart(), nullptr);
        ASSERT_NE(m_layout->firstPart(), nullptr);
        place(320, 200);
        EXPECT_EQ(m_a->GetRect(), wxRect(0, 0, 320, 200));
        EXPECT_FALSE(m_layout->sash()->IsShown());
        EXPECT_NO_THROW(m_layout->CalcMin());
    }
    // Clearing forgets both.
    m_layout->split(m_a, m_b);
    // False leaves the windows alive: they drop out of the sizer but remain children of the host.
    m_layout->Clear(false);
    EXPECT_EQ(m_layout->firstPart(), nullptr);
    EXPECT_EQ(m_layout->secondPart(), nullptr);
    place(300, 200);
    EXPECT_FALSE(m_layout->sash()->IsShown());
}

TEST_F(SplitterLayoutTest, DragThroughTheSashMovesTheParts)
{
    m_layout->split(m_a, m_b);
    place(400 + standardPadding(), 200);
    SplitterSash* bar = m_layout->sash();
    const wxPoint start = bar->GetScreenPosition();
    bar->pressAt(start);
    // The target would be 200 - 500 = -300, so the drag ends at the minimum of 24.
    bar->moveTo(start + wxPoint(-500, 0));
    bar->release();
    EXPECT_EQ(m_layout->firstPosition(), 24);
    EXPECT_EQ(m_a->GetSize().x, 24);
    // The minimum covers both parts and the sash.
    m_a->SetMinSize(wxSize(40, 30));
    m_b->SetMinSize(wxSize(50, 10));
    m_layout->split(m_a, m_b);
    // The widths add up, 40 + 50 plus the sash, and the height is the larger of 30 and 10.
    EXPECT_EQ(m_layout->CalcMin(), wxSize(90 + standardPadding(), 30));
}

} // namespace

// ---- Screenshots for people; nothing compares pixels.

#include "test_gui_buttonsupport.h"

#include <wx/stattext.h>

namespace {

wxWindow* labelledPane(wxWindow* parent, const wchar_t* text)
{
    auto* pane = new kelm::gui::wx::Panel(parent, wxBORDER_SIMPLE);
    auto* label = new wxStaticText(pane, wxID_ANY, text, wxPoint(8, 8));
    // The pane's text colour is copied onto the label, so that the text follows the theme in the
    // screenshot.
    label->SetForegroundColour(pane->GetForegroundColour());
    return pane;
}

// Returns void because the fatal assertions leave the function with a plain return.
void shootSplitter(bool dark)
{
    // Colours and theme are set before the frame is built, so the windows are created under them.
    // Destruction runs in reverse, so the frame goes before either is restored.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Splitter", wxPoint(60, 60), wxSize(420, 260)));
    auto* host = new kelm::gui::wx::Panel(frame.get());
    auto* splitter = new Splitter(host);
    splitter->split(labelledPane(host, L"First pane"), labelledPane(host, L"Second pane"), 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter, 1, wxEXPAND);
    host->SetSizer(sizer);
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    runPendingEvents();
    SplitterSash* bar = splitter->sash();
    const wxPoint start = bar->GetScreenPosition();
    bar->pressAt(start);
    bar->moveTo(start + wxPoint(90, 0));
    runPendingEvents();
    ASSERT_NE(bar->hint(), nullptr);
    // The picture is taken between press and release, because the hint exists only during the
    // drag.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("splitter_drag_") + (dark ? "dark" : "light")).empty());
    bar->release();
}

TEST(SplitterScreenshots, TwoPanesWithTheDragHintLight)
{
    shootSplitter(false);
}

TEST(SplitterScreenshots, TwoPanesWithTheDragHintDark)
{
    shootSplitter(true);
}

} // namespace
