/*
 * Drives a tab bar's layout without opening a window: a fake clock and fixed text and icon widths
 * make positions, widths and animation steps predictable. A test builds a Bar, adds tabs under
 * small integer clients, acts on the layout through calls or mouse points, and reads back the
 * entries or the signals that the Bar recorded. Animations advance when tick moves the clock and
 * then runs the layout's animation step, so tests that need resting positions call settle first.
 * The later tests plug in transformers that mark the texts passing through them, which shows who
 * was called and in what order.
 */
#include "gui/tabs/kelm_gui_tabbar.h"
#include "test_fakeclock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kelm::String;
using kelm::gui::wx::TabBarItem;
using kelm::gui::wx::TabBarLayout;
using kelm::gui::wx::TabBarPart;
using kelm::gui::wx::TabClientRef;
using kelm::gui::wx::TabEntry;
using kelm::gui::wx::TabGroup;
using kelm::gui::wx::TabHit;
using kelm::gui::wx::TabMeasure;

constexpr int CharWidth = 7;
constexpr int ButtonIcon = 16;

// Every character 7 pixels wide; buttons carry a 16-pixel icon, tabs none.
TabMeasure fakeMeasure(unsigned dpi = 96)
{
    TabMeasure m;
    m.textWidth = [](const String& text) { return static_cast<int>(text.length()) * CharWidth; };
    // An entry without a group counts as a button and gets the icon width. Tabs get 0, which is
    // why natural() has no icon term.
    m.iconWidth = [](const TabEntry& entry) { return entry.group == nullptr ? ButtonIcon : 0; };
    m.dpi = dpi;
    return m;
}

// The integer itself becomes the pointer value, so it serves as an identity and must not be
// dereferenced. The false flag marks a client that is not a window; window-typed listeners then
// receive null. Tests number their clients from 1, which keeps them distinct from a null pointer.
TabClientRef client(std::intptr_t n)
{
    return {false, reinterpret_cast<void*>(n)};
}

TabBarItem titled(const std::string& title)
{
    TabBarItem item;
    item.title = String(title);
    return item;
}

// The natural width of a title of n characters in the shaded style at 96 DPI.
int natural(std::size_t chars)
{
    // "Hello" has 5 characters: 5 * 7 + 2 * 4 + 3 = 46 pixels. The 4 is the padding on both sides
    // before DPI scaling, so the result holds at 96 DPI.
    return static_cast<int>(chars) * CharWidth + 2 * 4 + 3;
}

// Owns the clock, the layout and the recorded signals. The slots are connected before a tab
// exists, so adding and selecting tabs is recorded too; a test that counts signals clears the
// vectors just before the action it checks.
struct Bar
{
    explicit Bar(int width = 600, int height = 24, unsigned dpi = 96) : layout(fakeMeasure(dpi), clock)
    {
        layout.setButtonWidths();
        layout.setClientSize(width, height);
        // The parameter type of the lambda picks the variant of the signal. Both variants are
        // recorded, so tests can check that they agree.
        layout.currentChanged.connect([this](TabClientRef r) { refCurrent.push_back(r); });
        layout.currentChanged.connect([this](wxWindow* w) { windowCurrent.push_back(w); });
        layout.tabRemoved.connect([this](TabClientRef r) { removed.push_back(r); });
    }

    // Index -1 appends, so tabs stand in the order of the calls and client n added nth sits at
    // index n - 1.
    void add(std::intptr_t n, const std::string& title) { layout.insertTab(client(n), titled(title), -1); }
    // The clock has to move before the animation step, because the step reads the new time to work
    // out its progress.
    void tick(std::uint32_t ms)
    {
        clock.now += ms;
        layout.animationTick();
    }
    // At most 20 steps of 40 ms, or 800 ms, which is well over the 200 ms a tab animation takes.
    // The loop ends early once the layout no longer subscribes to ticks, and the bound stops a
    // never-ending animation from hanging the test.
    void settle()
    {
        for (int i = 0; i < 20 && layout.subscribed(); ++i)
            tick(40);
    }
    // The index is a position in the current group. After a removal or a swap the same index may
    // name another tab, so tests that follow one tab keep its reference or pointer.
    const TabEntry& tab(int i) { return *layout.currentGroup().tabs.at(i); }

    // Must stay declared before layout: members are built in declaration order, and the layout's
    // constructor is given this clock.
    testgui::FakeClock clock{1000};
    TabBarLayout layout;
    std::vector<TabClientRef> refCurrent;
    std::vector<wxWindow*> windowCurrent;
    std::vector<TabClientRef> removed;
};

// The width has to start at the minimum, grow strictly at 40, 80, 120 and 160 ms while staying
// below 46, and be exactly 46 at 200 ms. The end of the subscription is checked one tick later.
TEST(TabBarLayout, InsertIntoEmptyGroupGrowsFromMinimumOverExactly200ms)
{
    Bar bar;
    bar.add(1, "Hello");
    const TabEntry& t = bar.tab(0);
    EXPECT_EQ(t.x, bar.layout.tabAreaLeft());
    EXPECT_EQ(t.width, bar.layout.minTabWidth());
    EXPECT_TRUE(bar.layout.subscribed());
    int previous = t.width;
    for (int ms = 40; ms < 200; ms += 40) {
        bar.tick(40);
        EXPECT_GT(t.width, previous) << ms;
        EXPECT_LT(t.width, natural(5)) << ms;
        previous = t.width;
    }
    bar.tick(40);
    EXPECT_EQ(t.width, natural(5));
    bar.tick(40);
    EXPECT_FALSE(bar.layout.subscribed());
}

TEST(TabBarLayout, RemovalRulesForTheCurrentTab)
{
    Bar bar;
    for (int i = 1; i <= 4; ++i)
        bar.add(i, "Tab");
    // Index 2 is client 3, with two tabs before it and one after it.
    bar.layout.setCurrentTab(2);
    bar.refCurrent.clear();
    bar.windowCurrent.clear();

    // Before the current one: the index stays, the tab that followed becomes current.
    bar.layout.removeTab(client(1));
    // In 1, 2, 3, 4 index 2 was client 3; in 2, 3, 4 it is client 4. The current tab therefore
    // changes although the index does not, and one signal must tell listeners so.
    EXPECT_EQ(bar.layout.currentIndex(), 2);
    EXPECT_EQ(bar.layout.currentTabRef(), client(4));
    ASSERT_EQ(bar.refCurrent.size(), 1U);
    EXPECT_EQ(bar.refCurrent[0], client(4));

    // The current one, at the end: the last tab takes over.
    bar.layout.removeTab(client(4));
    // With 2 and 3 left, index 2 is past the end and falls back to 1, which is client 3.
    EXPECT_EQ(bar.layout.currentTabRef(), client(3));

    // Down to one tab, then the only one.
    bar.layout.removeTab(client(2));
    // Earlier steps have filled all three lists, so they are emptied to isolate the last removal.
    bar.refCurrent.clear();
    bar.windowCurrent.clear();
    bar.removed.clear();
    bar.layout.removeTab(client(3));
    EXPECT_EQ(bar.layout.current(), nullptr);
    // Removing the only tab leaves no current one but sends no current-changed signal; listeners
    // learn of it through tabRemoved alone. Switching to an empty group behaves differently and
    // does report a null tab.
    EXPECT_TRUE(bar.refCurrent.empty());
    EXPECT_TRUE(bar.windowCurrent.empty());
    EXPECT_EQ(bar.removed, std::vector<TabClientRef>{client(3)});
    EXPECT_EQ(bar.layout.tabCount(), 0);
}

TEST(TabBarLayout, SwitchingToAnEmptyGroupReportsNoCurrentTab)
{
    Bar bar;
    bar.add(1, "One");
    bar.layout.setCurrentTab(0);
    // User groups live in their own list, apart from the ungrouped one, and the current group
    // stays as it was until selectGroup is called.
    bar.layout.groups().push_back(std::make_unique<TabGroup>(String("Empty"), kelm::Uuid(kelm::Uuid::Create)));
    bar.refCurrent.clear();
    bar.windowCurrent.clear();
    bar.layout.selectGroup(bar.layout.groups()[0]->id);
    EXPECT_EQ(&bar.layout.currentGroup(), bar.layout.groups()[0].get());
    EXPECT_EQ(bar.layout.groupButton().item.title, String("Empty"));
    // Exactly one report per variant is expected, carrying a default reference and a null window.
    // Listeners must therefore cope with null here.
    EXPECT_EQ(bar.refCurrent, std::vector<TabClientRef>{TabClientRef{}});
    EXPECT_EQ(bar.windowCurrent, std::vector<wxWindow*>{nullptr});
    // Back again: the remembered tab returns.
    bar.layout.selectGroup(bar.layout.ungrouped().id);
    EXPECT_EQ(bar.layout.currentTabRef(), client(1));
}

TEST(TabBarLayout, SelectGroupNewGroupIdOnlyAsksAndUnknownIdDoesNothing)
{
    Bar bar;
    int asked = 0;
    bar.layout.newGroupRequested.connect([&asked] { ++asked; });
    // The new-group entry has an id like a real group, but selecting it just raises the request.
    // The current group must not change until someone has created a group.
    bar.layout.selectGroup(bar.layout.newGroupEntry().id);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(&bar.layout.currentGroup(), &bar.layout.ungrouped());
    // A freshly created id matches no group, so the call must neither ask for a new group nor
    // switch.
    bar.layout.selectGroup(kelm::Uuid(kelm::Uuid::Create));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(&bar.layout.currentGroup(), &bar.layout.ungrouped());
    // The ungrouped group has a fixed id, unlike the user groups here, whose ids are created on
    // the spot.
    EXPECT_EQ(bar.layout.ungrouped().id.toString(), String("00000000-0000-0000-0000-000000000001"));
}

// With no or one user group the button is as wide as the bar is high, here 30. From two groups on
// it is 14 characters wide, 14 * 7 = 98, and stays so for three; the one-letter titles do not
// affect it.
TEST(TabBarLayout, GroupButtonWidthFollowsTheNumberOfUserGroups)
{
    Bar bar(600, 30);
    struct Case { int groups; int width; } cases[] = {
        {0, 30}, {1, 30}, {2, 14 * CharWidth}, {3, 14 * CharWidth},
    };
    for (const auto& c : cases) {
        bar.layout.groups().clear();
        for (int i = 0; i < c.groups; ++i)
            bar.layout.groups().push_back(std::make_unique<TabGroup>(String("G"), kelm::Uuid(kelm::Uuid::Create)));
        // The group list was edited directly, so the button keeps its old width until the tabs are
        // measured again.
        bar.layout.measureTabs();
        EXPECT_EQ(bar.layout.groupButton().width, c.width) << c.groups;
    }
}

TEST(TabBarLayout, HiddenTabShrinksAndTheNextClosesTheGap)
{
    Bar bar;
    bar.add(1, "First");
    bar.add(2, "Second");
    bar.settle();
    // The resting position is saved before hiding, since the entry's x changes while the gap
    // closes.
    const int secondX = bar.tab(1).x;
    bar.layout.setTabHidden(client(1), true);
    EXPECT_TRUE(bar.layout.isTabHidden(client(1)));
    // Halfway through the 200 ms the hidden tab still has some width and its neighbour is between
    // its old place and the left edge. Both must land exactly at the end.
    bar.tick(100);
    EXPECT_GT(bar.tab(0).width, 0);
    EXPECT_LT(bar.tab(1).x, secondX);
    EXPECT_GT(bar.tab(1).x, bar.layout.tabAreaLeft());
    bar.tick(100);
    EXPECT_EQ(bar.tab(0).width, 0);
    EXPECT_EQ(bar.tab(1).x, bar.layout.tabAreaLeft());
}

TEST(TabBarLayout, UnknownClientsAndIndexes)
{
    Bar bar;
    bar.add(1, "One");
    // A client the layout does not know counts as hidden, so false from isTabHidden also means
    // that the tab exists.
    EXPECT_TRUE(bar.layout.isTabHidden(client(99)));
    // Addresses are compared, not contents: failed lookups return the one shared empty item. Index
    // 1 is already out of range with a single tab.
    EXPECT_EQ(&bar.layout.tabInfo(client(99)), &TabBarLayout::emptyItem());
    EXPECT_EQ(&bar.layout.tabInfoAt(-1), &TabBarLayout::emptyItem());
    EXPECT_EQ(&bar.layout.tabInfoAt(1), &TabBarLayout::emptyItem());
    EXPECT_FALSE(bar.layout.selectTab(client(99)));
    EXPECT_EQ(bar.layout.tabRef(5), TabClientRef{});
    // These four calls name a client or index that does not exist and must change nothing; the
    // count of 1 shows that no tab was added or removed.
    bar.layout.setTabHidden(client(99), true);
    bar.layout.ensureVisible(client(99));
    bar.layout.removeTab(client(99));
    bar.layout.updateTabAt(7, titled("x"));
    EXPECT_EQ(bar.layout.tabCount(), 1);
    EXPECT_EQ(bar.layout.groupAt(5), nullptr);
    // Clamped indexes.
    bar.layout.setCurrentTab(-5);
    // -5 is raised to 0, and below 50 is lowered to 1, the last index once there are two tabs.
    EXPECT_EQ(bar.layout.currentIndex(), 0);
    bar.add(2, "Two");
    bar.layout.setCurrentTab(50);
    EXPECT_EQ(bar.layout.currentIndex(), 1);
}

TEST(TabBarLayout, WidthsStayWithinLimitsAtEveryDpi)
{
    struct Case { unsigned dpi; int min; int max; } cases[] = {{96, 10, 190}, {192, 20, 380}};
    for (const auto& c : cases) {
        Bar bar(4000, 24, c.dpi);
        EXPECT_EQ(bar.layout.minTabWidth(), c.min);
        EXPECT_EQ(bar.layout.maxTabWidth(), c.max);
        bar.add(1, "");
        bar.add(2, std::string(5000, 'W'));
        bar.settle();
        // An empty title needs just the padding: 2 * 4 + 3 = 11 at 96 DPI, above the minimum of
        // 10. At 192 DPI the padding doubles but the 3 does not, giving 2 * 8 + 3 = 19, which is
        // raised to the minimum of 20.
        EXPECT_EQ(bar.tab(0).width, bar.layout.clampTabWidth(0 + 2 * bar.layout.dip(4) + 3)) << c.dpi;
        EXPECT_GE(bar.tab(0).width, c.min);
        // 5000 characters would need over 35000 pixels, so the maximum applies.
        EXPECT_EQ(bar.tab(1).width, c.max) << c.dpi;
    }
}

TEST(TabBarLayout, ScrollLimitAndEnsureVisible)
{
    Bar fits;
    fits.add(1, "a");
    fits.add(2, "b");
    // When all tabs fit, the limit is 0 and scrolling right has no effect.
    EXPECT_EQ(fits.layout.maxFirstVisible(), 0);
    fits.layout.scrollRight();
    EXPECT_EQ(fits.layout.currentGroup().firstVisible, 0);

    Bar bar(300);
    for (int i = 0; i < 200; ++i)
        bar.add(i + 1, "Tab " + std::to_string(i));
    bar.settle();
    const int limit = bar.layout.maxFirstVisible();
    EXPECT_GT(limit, 0);
    // 400 steps are more than the 200 tabs, so both loops run into their ends: the limit on the
    // right, 0 on the left.
    for (int i = 0; i < 400; ++i)
        bar.layout.scrollRight();
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, limit);
    for (int i = 0; i < 400; ++i)
        bar.layout.scrollLeft();
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, 0);

    bar.layout.ensureVisible(client(50));
    bar.settle();
    // Client 50 sits at index 49. It must fit inside the area while the tab after it does not,
    // which shows that the bar scrolled just far enough.
    const TabEntry& shown = bar.tab(49);
    EXPECT_LE(shown.right(), bar.layout.tabAreaRight());
    EXPECT_GT(bar.tab(50).right(), bar.layout.tabAreaRight());
    EXPECT_GE(bar.tab(bar.layout.currentGroup().firstVisible).x, bar.layout.tabAreaLeft());
}

TEST(TabBarLayout, HoverNeverFadesTheCurrentTabOrAPressedButton)
{
    Bar bar;
    bar.add(1, "One");
    bar.add(2, "Two");
    bar.settle();
    bar.layout.setCurrentTab(0);
    const wxPoint onFirst(bar.tab(0).x + 3, 10);
    bar.layout.updateHover(bar.layout.hitTest(onFirst));
    bar.tick(100);
    // The pointer is over the current tab, yet its fade stays at 0 after 100 ms. The second tab
    // reaches 0.5 in the same time, so a full fade takes 200 ms.
    EXPECT_EQ(bar.tab(0).hoverFade, 0.0F);
    const wxPoint onSecond(bar.tab(1).x + 3, 10);
    bar.layout.updateHover(bar.layout.hitTest(onSecond));
    bar.tick(100);
    EXPECT_FLOAT_EQ(bar.tab(1).hoverFade, 0.5F);

    TabEntry& list = bar.layout.listButton();
    const wxPoint onList(list.x + 2, 10);
    bar.layout.mouseDown(onList, 1);
    EXPECT_TRUE(list.pressed);
    bar.tick(100);
    EXPECT_EQ(list.hoverFade, 0.0F);
}

TEST(TabBarLayout, HoldingScrollRightRepeatsEvery400msUntilTheLimit)
{
    Bar bar(300);
    for (int i = 0; i < 8; ++i)
        bar.add(i + 1, "Tabulator");
    bar.settle();
    const int limit = bar.layout.maxFirstVisible();
    // The checks below expect positions 1 and 2 before the limit stops the scrolling, so the limit
    // has to be higher than 2.
    ASSERT_GE(limit, 3);
    const TabEntry& right = bar.layout.scrollRightButton();
    bar.layout.mouseDown({right.x + 2, 10}, 1);
    // The press itself scrolls once, without waiting for a tick. The repeats are timed from there:
    // none at 350 ms, one by 450 ms.
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, 1);
    for (int i = 0; i < 7; ++i)
        bar.tick(50);
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, 1);   // 350 ms
    bar.tick(100);
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, 2);   // 450 ms
    // 5000 ms leave room for 12 repeats, more than 8 tabs can use, so the position must stop at
    // the limit while the button is still held.
    for (int i = 0; i < 100; ++i)
        bar.tick(50);
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, limit);
    bar.layout.dragFinished({right.x + 2, 10});
    EXPECT_EQ(bar.layout.scrollDirection(), 0);
    // Steps back from the limit first. At the limit a repeat that was still running could not move
    // the bar, and the check after 1000 ms would miss it.
    bar.layout.scrollLeft();
    const int after = bar.layout.currentGroup().firstVisible;
    bar.tick(1000);
    EXPECT_EQ(bar.layout.currentGroup().firstVisible, after);
}

TEST(TabBarLayout, RightPressSelectsWithoutPressingOrArming)
{
    Bar bar;
    bar.add(1, "One");
    bar.add(2, "Two");
    bar.settle();
    // Button 3 is the right one. The call selects the tab but returns false and records no press,
    // so the dragStarted that follows finds nothing to drag.
    EXPECT_FALSE(bar.layout.mouseDown({bar.tab(1).x + 3, 10}, 3));
    EXPECT_EQ(bar.layout.currentIndex(), 1);
    EXPECT_EQ(bar.layout.pressedPart(), TabBarPart::None);
    EXPECT_FALSE(bar.layout.pressOnTab());
    bar.layout.dragStarted();
    EXPECT_FALSE(bar.tab(1).dragging);
}

struct DragBar : Bar
{
    DragBar()
    {
        add(1, "Alpha");
        add(2, "Bravo");
        add(3, "Charlie");
        settle();
    }
    // dragStarted picks up the tab that mouseDown pressed, so the order matters. pressX is kept
    // because dragMoved takes the press position along with the current one.
    void press(int index)
    {
        pressX = tab(index).x + 3;
        layout.mouseDown({pressX, 10}, 1);
        layout.dragStarted();
    }
    int pressX = 0;
};

TEST(TabBarLayout, DraggingClampsAndSwapsWithNeighbours)
{
    DragBar bar;
    bar.press(0);
    // Keeps the entry rather than its index, because dragging reorders the group.
    TabEntry* dragged = bar.layout.current();
    ASSERT_TRUE(dragged->dragging);
    bar.layout.dragMoved(bar.pressX + 5000, bar.pressX);
    EXPECT_EQ(dragged->right(), bar.layout.tabAreaRight());
    // Both calls pass the same press position, so the distance is the total since the press, not a
    // step from the last move. Being dragged far right and back also leaves the tabs in their
    // first order.
    bar.layout.dragMoved(bar.pressX - 5000, bar.pressX);
    EXPECT_EQ(dragged->x, bar.layout.tabAreaLeft());

    // Past Bravo's centre: the two swap and Bravo slides left over 200 ms.
    const TabEntry* bravo = bar.layout.currentGroup().tabs[1];
    const int bravoX = bravo->x;
    bar.layout.dragMoved(bar.pressX + bravo->width, bar.pressX);
    EXPECT_EQ(bar.layout.currentGroup().tabs[0], bravo);
    EXPECT_EQ(bar.layout.currentGroup().tabs[1], dragged);
    EXPECT_EQ(bravo->order, 0);
    EXPECT_EQ(dragged->order, 1);
    // A swap must reach the list of all tabs as well as the group's own list and the order fields,
    // or the three would disagree.
    EXPECT_EQ(bar.layout.allTabs()[0].get(), bravo);
    EXPECT_EQ(bravo->xTarget, bar.layout.tabAreaLeft());
    bar.tick(100);
    // The displaced neighbour slides to its target and is still on its way after 100 ms.
    EXPECT_LT(bravo->x, bravoX);
    EXPECT_GT(bravo->x, bravo->xTarget);
    bar.tick(100);
    EXPECT_EQ(bravo->x, bravo->xTarget);
    // The drop is reported while the tab is still marked as dragged; dragFinished clears that
    // mark.
    EXPECT_TRUE(bar.layout.dropped());
    bar.layout.dragFinished({0, 0});
    EXPECT_FALSE(dragged->dragging);
}

TEST(TabBarLayout, DisabledDraggingMovesNothingButButtonsStillClick)
{
    DragBar bar;
    bar.layout.disableTabDragging();
    bar.press(0);
    // Read after the press, so the comparison covers the move alone.
    const int x = bar.tab(0).x;
    bar.layout.dragMoved(bar.pressX + 200, bar.pressX);
    EXPECT_EQ(bar.tab(0).x, x);

    int clicks = 0;
    bar.layout.closeButton().onClick = [&clicks] { ++clicks; };
    const wxPoint onClose(bar.layout.closeButton().x + 2, 10);
    bar.layout.mouseDown(onClose, 1);
    bar.layout.dragFinished({onClose.x + 100, 10});   // released elsewhere
    // A click needs press and release on the same button. Letting go 100 pixels away cancels it,
    // and the later total of 1 shows that the cancelled press left nothing behind.
    EXPECT_EQ(clicks, 0);
    bar.layout.mouseDown(onClose, 1);
    bar.layout.dragFinished(onClose);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(bar.layout.pressedPart(), TabBarPart::None);
}

TEST(TabBarLayout, TabRemovedWhileDraggedEndsTheDragCleanly)
{
    DragBar bar;
    bar.press(1);
    // Client 2 is the tab at index 1, the one being dragged. The rest of the drag still arrives
    // afterwards and must not touch the removed entry or pass the drag on to a tab that remains.
    bar.layout.removeTab(client(2));
    bar.layout.dragMoved(bar.pressX + 100, bar.pressX);
    EXPECT_TRUE(bar.layout.dropped());
    bar.layout.dragFinished({0, 0});
    for (const auto& t : bar.layout.allTabs())
        EXPECT_FALSE(t->dragging);
    EXPECT_EQ(bar.layout.tabCount(), 2);
}

TEST(TabBarLayout, CloseRequestReachesOnlyTheReferenceVariantWhenBothListen)
{
    Bar bar;
    bar.add(1, "One");
    bar.layout.setCurrentTab(0);
    int window = 0;
    int ref = 0;
    bar.layout.closeRequested.connect([&window](wxWindow*) { ++window; });
    bar.layout.requestClose();
    // With no reference listener, the window variant gets the request. Once one is connected the
    // window count must stay at 1, so a close is not handled twice.
    EXPECT_EQ(window, 1);
    bar.layout.closeRequested.connect([&ref](TabClientRef) { ++ref; });
    bar.layout.requestClose();
    EXPECT_EQ(ref, 1);
    EXPECT_EQ(window, 1);
}

TEST(TabBarLayout, HitTestButtonsFirstAndTabsOnlyInsideTheArea)
{
    Bar bar;
    bar.add(1, "One");
    bar.settle();
    struct Case { wxPoint point; int index; TabBarPart part; } cases[] = {
        {{bar.layout.listButton().x + 2, 10}, -1, TabBarPart::List},
        {{bar.layout.closeButton().x + 2, 10}, -1, TabBarPart::Close},
        {{bar.layout.groupButton().x + 2, 10}, -1, TabBarPart::Group},
        {{bar.layout.scrollLeftButton().x + 2, 10}, -1, TabBarPart::ScrollLeft},
        {{bar.layout.scrollRightButton().x + 2, 10}, -1, TabBarPart::ScrollRight},
        {{bar.tab(0).x + 2, 10}, 0, TabBarPart::None},
        {{bar.tab(0).x + 2, 1}, -1, TabBarPart::None},   // above the tab's rectangle
    };
    for (const auto& c : cases) {
        // A button hit gives index -1 and a part, a tab hit gives an index and None. A miss gives
        // -1 and None, so callers need to look at both fields.
        const TabHit hit = bar.layout.hitTest(c.point);
        EXPECT_EQ(hit.index, c.index) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.part, c.part) << c.point.x << "," << c.point.y;
    }
}

TEST(TabBarLayout, DegenerateSizesNeverCrash)
{
    // Sizes without room, or with negative values, must still give usable numbers. Every third
    // title is empty, so minimum-width tabs are mixed in.
    for (const wxSize size : {wxSize(0, 0), wxSize(10, 0), wxSize(1, 1), wxSize(-5, -5)}) {
        Bar bar(size.x, size.y);
        for (int i = 0; i < 300; ++i)
            bar.add(i + 1, i % 3 == 0 ? "" : "Tab");
        bar.layout.setCurrentTab(299);
        bar.layout.scrollRight();
        bar.layout.setStyle(1);
        bar.settle();
        EXPECT_LE(bar.layout.currentGroup().firstVisible, bar.layout.maxFirstVisible());
        // The limit stays below the number of tabs, so the first visible position is a valid index
        // even when nothing fits.
        EXPECT_LT(bar.layout.maxFirstVisible(), 300);
        bar.layout.hitTest({0, 0});
    }
}

} // namespace

namespace transformers {

using kelm::gui::wx::TabBarTransformer;
using kelm::gui::wx::TabBarWindowTransformer;

// Marks what it changed and records which client it was given.
struct RefMarks : TabBarTransformer
{
    void transformLabel(TabClientRef, String& text) override { text += String("++"); }
    void transformTooltip(TabClientRef c, String& text) override
    {
        // Wrapping the text rather than appending to it makes the order of the calls readable from
        // the result.
        text = String("ref(") + text + String(")");
        clients.push_back(c);
    }
    std::vector<TabClientRef> clients;
};

// Labels and tooltips are recorded in separate lists, because laying out and drawing also run the
// label transform and would blur the tooltip checks.
struct WindowMarks : TabBarWindowTransformer
{
    void transformLabel(wxWindow* w, String& text) override
    {
        text += String("#");
        labelWindows.push_back(w);
    }
    void transformTooltip(wxWindow* w, String& text) override
    {
        text = String("win(") + text + String(")");
        tipWindows.push_back(w);
    }
    std::vector<wxWindow*> labelWindows;
    std::vector<wxWindow*> tipWindows;
};

} // namespace transformers

TEST(TabBarLayout, TransformersChangeLabelsTooltipsAndMeasuredWidths)
{
    Bar bar;
    // Never dereferenced: the transformers only record it.
    auto* const fakeWindow = reinterpret_cast<wxWindow*>(0x1000);
    const TabClientRef windowClient{true, fakeWindow};
    TabBarItem item = titled("Page");
    item.tooltip = String("tip");
    bar.layout.insertTab(client(1), item, -1);
    bar.layout.insertTab(windowClient, item, -1);
    bar.settle();

    transformers::RefMarks ref;
    transformers::WindowMarks window;
    bar.layout.setTransformers(&window, &ref);
    const TabEntry& opaque = bar.tab(0);
    const TabEntry& windowed = bar.tab(1);

    // Measuring runs both, the window variant with null for a client that is not a window.
    EXPECT_EQ(bar.layout.naturalTabWidth(opaque), natural(std::string("Page++#").size()));
    ASSERT_EQ(window.labelWindows.size(), 1U);
    EXPECT_EQ(window.labelWindows[0], nullptr);
    EXPECT_EQ(bar.layout.naturalTabWidth(windowed), natural(std::string("Page++#").size()));
    EXPECT_EQ(window.labelWindows.back(), fakeWindow);

    // The drawn label: the window variant only for window clients.
    window.labelWindows.clear();
    // Drawing skips the window variant for a client that is not a window, whereas measuring runs
    // it. Such a tab is thus measured one character wider than the label it shows.
    EXPECT_EQ(bar.layout.tabLabel(opaque), String("Page++"));
    EXPECT_TRUE(window.labelWindows.empty());
    EXPECT_EQ(bar.layout.tabLabel(windowed), String("Page++#"));

    // The layout takes the transformed widths.
    bar.layout.layoutTabs(false);
    EXPECT_EQ(opaque.width, natural(7));

    // Tooltips: the reference variant first, then the window variant.
    String shown = String("unset");
    bar.layout.showTooltip = [&shown](const String& text) { shown = text; };
    const int y = bar.layout.clientHeight() / 2;
    bar.layout.updateHover(bar.layout.hitTest({windowed.x + 2, y}));
    EXPECT_EQ(shown, String("win(ref(tip))"));
    ASSERT_EQ(ref.clients.size(), 1U);
    EXPECT_EQ(ref.clients[0], windowClient);
    EXPECT_EQ(window.tipWindows, std::vector<wxWindow*>{fakeWindow});
    bar.layout.updateHover(bar.layout.hitTest({opaque.x + 2, y}));
    EXPECT_EQ(shown, String("win(ref(tip))"));
    // Tooltips follow the measuring rule, not the drawing one: the window variant also runs for a
    // client without a window and gets null, so it must accept that.
    EXPECT_EQ(window.tipWindows.back(), nullptr);

    // Without transformers the texts stand as given.
    bar.layout.setTransformers(nullptr, nullptr);
    EXPECT_EQ(bar.layout.tabLabel(windowed), String("Page"));
    // The pointer was already over this tab, so the tooltip must be worked out again even when the
    // hit has not changed.
    bar.layout.updateHover(bar.layout.hitTest({opaque.x + 2, y}));
    EXPECT_EQ(shown, String("tip"));
}

TEST(TabBarLayout, ButtonTooltipsAndClearingOffTheBar)
{
    Bar bar;
    bar.add(1, "One");
    bar.settle();
    String shown = String("unset");
    bar.layout.showTooltip = [&shown](const String& text) { shown = text; };
    const int y = bar.layout.clientHeight() / 2;
    auto centre = [y](const TabEntry& e) { return wxPoint(e.x + e.width / 2, y); };
    struct Case { TabEntry* button; const char* tooltip; } cases[] = {
        {&bar.layout.listButton(), "Tabs..."},
        {&bar.layout.closeButton(), "Close Selected Tab"},
        {&bar.layout.scrollLeftButton(), "Scroll Left"},
        {&bar.layout.scrollRightButton(), "Scroll Right"},
        {&bar.layout.groupButton(), ""},
    };
    for (const auto& c : cases) {
        // Reset each time, so that the group button's empty tooltip is seen to be really sent and
        // not left over.
        shown = String("unset");
        bar.layout.updateHover(bar.layout.hitTest(centre(*c.button)));
        EXPECT_EQ(shown, String(c.tooltip)) << c.tooltip;
        EXPECT_TRUE(c.button->hovered) << c.tooltip;
    }
    // Leaving the bar sends an empty text, which clears the tooltip, and takes the hover mark off
    // the buttons.
    bar.layout.mouseLeave();
    EXPECT_EQ(shown, String(""));
    for (const auto& c : cases)
        EXPECT_FALSE(c.button->hovered) << c.tooltip;
}

TEST(TabBarLayout, OneNameCarriesBothVariantsOfEachTabSignal)
{
    Bar bar;
    std::vector<std::string> calls;
    bar.layout.tabAdded.connect([&calls](TabClientRef) { calls.push_back("added ref"); });
    bar.layout.tabAdded.connect([&calls](wxWindow*) { calls.push_back("added window"); });
    bar.layout.tabRemoved.connect([&calls](TabClientRef) { calls.push_back("removed ref"); });
    bar.layout.tabRemoved.connect([&calls](wxWindow*) { calls.push_back("removed window"); });
    bar.add(1, "One");
    bar.layout.removeTab(client(1));
    const std::vector<std::string> expected{"added ref", "added window", "removed ref", "removed window"};
    EXPECT_EQ(calls, expected);

    // Only the window variant listens: closing reaches it with the client's window, here null.
    int windowCloses = 0;
    // Adds 1 for null and 100 for a real pointer, so a total of 1 proves exactly one call, with
    // null.
    bar.layout.closeRequested.connect([&windowCloses](wxWindow* w) { windowCloses += w == nullptr ? 1 : 100; });
    bar.add(2, "Two");
    bar.layout.setCurrentTab(0);
    bar.layout.requestClose();
    EXPECT_EQ(windowCloses, 1);
}

TEST(TabBarLayout, SelectingATabLaysItsGroupOutAfresh)
{
    Bar bar;
    bar.add(1, "One");
    bar.add(2, "Two");
    bar.add(3, "Three");
    bar.settle();
    bar.layout.setCurrentTab(0);
    // A tab starts shrinking; choosing another tab re-applies the group, which puts the
    // following tabs in place at once.
    bar.layout.setTabHidden(client(2), true);
    // Makes sure the shrinking is still running; otherwise the checks below would pass without
    // testing anything.
    ASSERT_TRUE(bar.layout.subscribed());
    bar.layout.setCurrentTab(2);
    // No tick has run since the tab was hidden, so the width of 0 comes from selecting the other
    // tab, not from the animation. With no width in between, the third tab starts where the first
    // ends.
    EXPECT_EQ(bar.tab(1).width, 0);
    EXPECT_EQ(bar.tab(2).x, bar.tab(0).right());
    // A progress of 1 means the move is complete, so a later tick has no old slide to resume.
    EXPECT_EQ(bar.tab(2).xProgress, 1.0F);
    EXPECT_EQ(bar.layout.groupButton().item.title, String("Ungrouped"));
}
