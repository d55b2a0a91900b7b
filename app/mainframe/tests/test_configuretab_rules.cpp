// The window-free rules of the tab area: which pages a setup offers, the page table's order,
// the sidebar flyout's states and widths, and the status bar's fields and children's places.
#include "statusbar/mainframe_statusbarlayout.h"
#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_fileinfotab.h"
#include "tab/mainframe_sidebarflyout.h"

#include "catalogue/setup_displaydefinition.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace configure;

namespace {

// Checks the tab area's rules on plain values, with no window created. The page tests walk the
// page table and ask, id by id, whether a page is offered under the flags taken from a display
// definition. The flyout test drives one object through hovering, stepping, collapsing, locking
// and expanding, so each block starts from the state the block before it left. The status bar
// tests work out widths and rectangles from given numbers, and the last test does the same for the
// file info values.
TEST(PageTable, FourteenPagesWithIdsInTableOrderAndUniqueNames)
{
    const auto& table = pageTable();
    std::set<std::wstring> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Ids are one-based positions: index 0 carries id 1 and index 13 carries id 14. A page put
        // in the middle shifts the ids of those behind it.
        EXPECT_EQ(table[i].id, static_cast<std::int32_t>(i + 1));
        // The insertion reports false when the name is already in the set.
        EXPECT_TRUE(names.insert(table[i].name).second) << "duplicate " << std::wstring(table[i].name).size();
        // Addresses are compared, so the lookup has to return the table's own entry and not an
        // equal copy.
        EXPECT_EQ(pageEntry(table[i].id), &table[i]);
    }
    EXPECT_EQ(std::wstring(table.front().name), L"screens");
    EXPECT_EQ(std::wstring(table.back().name), L"file_info");
    // The ids just outside both ends, 0 and PageCount + 1, give null instead of a neighbouring
    // entry.
    EXPECT_EQ(pageEntry(0), nullptr);
    EXPECT_EQ(pageEntry(PageCount + 1), nullptr);
    // Only Screens and Logger are built with the tab.
    int builtWithTab = 0;
    for (const PageEntry& entry : table)
        builtWithTab += entry.builtWithTab ? 1 : 0;
    // The count and the two named checks belong together: with two pages built and both of these
    // among them, no third can be.
    EXPECT_EQ(builtWithTab, 2);
    EXPECT_TRUE(pageEntry(ScreensPage)->builtWithTab);
    EXPECT_TRUE(pageEntry(LoggerPage)->builtWithTab);
}

TEST(PageOffering, EachFlagFollowsItsPartOfTheDisplayDefinition)
{
    struct Case
    {
        const char* what;
        std::set<std::uint16_t> types;
        bool logging;
        bool events;
        // The flags stand in the order of the aggregate: logging and events first, then timers,
        // image selectors, logic and notifications.
        PageOffering expected;
    };
    const Case cases[] = {
        {"nothing supported", {}, false, false, {false, false, false, false, false, false}},
        {"logging and events alone", {}, true, true, {true, true, false, false, false, false}},
        {"a stopwatch is a timer", {TID_STOPWATCH}, false, false, {false, false, true, false, false, false}},
        {"a performance timer is one", {TID_PERFORMANCE_TIMER}, false, false, {false, false, true, false, false, false}},
        {"so is the SSR timer", {TID_PX_TIMER_SSR}, false, false, {false, false, true, false, false, false}},
        {"image selectors", {TID_BITMAP_SEL}, false, false, {false, false, false, true, false, false}},
        {"alarms give logic", {TID_ALARM}, false, false, {false, false, false, false, true, false}},
        {"error strings give notifications", {TID_ERROR_STRING}, false, false, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayDefinition definition;
        definition.supportedTypeIds = c.types;
        definition.hasLogging = c.logging;
        definition.hasConfigurableEvents = c.events;
        // The whole offering is compared, so a flag that comes on without its cause fails as well
        // as one that stays off.
        EXPECT_EQ(pageOfferingFor(definition), c.expected);
    }
}

TEST(PageOffering, LockedSetupsOfferScreensAndFileInfoOnlyOthersNeverFileInfo)
{
    // A default offering has to mean that all six flags are on: the loop expects each page but
    // file info from it on an unlocked setup.
    const PageOffering all;
    PageOffering none{false, false, false, false, false, false};
    for (const PageEntry& entry : pageTable()) {
        SCOPED_TRACE(entry.id);
        const bool lockedOffers = entry.id == ScreensPage || entry.id == FileInfoPage;
        EXPECT_EQ(isPageOffered(entry.id, all, true), lockedOffers);
        // A locked setup gives the same answer for all flags on and all flags off, so the lock is
        // decided without them.
        EXPECT_EQ(isPageOffered(entry.id, none, true), lockedOffers);
        EXPECT_EQ(isPageOffered(entry.id, all, false), entry.id != FileInfoPage);
    }
    // The six dependent pages go with their flags; the rest stay.
    for (const std::int32_t id : {LogicPage, NotificationsPage, TimersPage, LoggerPage, ImageSelectorsPage, EventsPage})
        EXPECT_FALSE(isPageOffered(id, none, false)) << id;
    // These seven, the six above and file info make up the fourteen pages of the table.
    for (const std::int32_t id : {ScreensPage, DesignPage, SimulatorPage, ChannelsPage, CanPage, ImagesPage, SetupPage})
        EXPECT_TRUE(isPageOffered(id, none, false)) << id;
    // Unknown ids are not refused here; the tab has no entry for them.
    EXPECT_TRUE(isPageOffered(99, none, false));
    // Locked, the rule names the two pages it lets through, so an id it doesn't know is refused.
    EXPECT_FALSE(isPageOffered(99, all, true));
}

TEST(PageOffering, ScreensAndGaugesGoToTheDesignPageFirst)
{
    EXPECT_TRUE(showsOnDesignPageFirst(TID_SCREEN_PAGES));
    EXPECT_TRUE(showsOnDesignPageFirst(TID_GAUGE));
    EXPECT_FALSE(showsOnDesignPageFirst(TID_ALARM));
    EXPECT_FALSE(showsOnDesignPageFirst(TID_SETUP));
}

TEST(SidebarWidths, ExpandedIsTheWidestTitleAndOneAndAHalfRows)
{
    // The widest title is 90 and one and a half rows of 24 are 36, which makes 126. The order of
    // the titles doesn't matter.
    EXPECT_EQ(sidebarExpandedWidth({40, 90, 12}, 24), 90 + 36);
    EXPECT_EQ(sidebarExpandedWidth({40}, 25), 40 + 37) << "integer arithmetic";
    // Without titles the widest counts as 0 and only the row part is left: 20 × 3 / 2 = 30.
    EXPECT_EQ(sidebarExpandedWidth({}, 20), 30);
}

TEST(SidebarFlyout, NothingMovesInTheDelayThenTheWidthGrowsWithTheSquare)
{
    struct Case
    {
        double progress;
        int width;
    };
    // From 21 to 121: the last third of the time covers the distance as p².
    const Case cases[] = {{0.0, 21}, {0.5, 21}, {0.66, 21}, {1.0, 121}};
    // 0.66 is still short of two thirds, so the start width holds. At 1.0, p is 1 and the full
    // distance of 100 is added to 21.
    for (const Case& c : cases)
        EXPECT_EQ(SidebarFlyout::widthAt(21, 121, c.progress), c.width) << c.progress;
    // At 0.9, p is 0.7: 10 × 0.49 is truncated to 4.
    EXPECT_EQ(SidebarFlyout::widthAt(0, 10, 0.9), 4);
    // 75 ms is half way, so the whole animation takes 150 ms. Times beyond either end are clamped:
    // 400 ms gives 1 and -5 ms gives 0.
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(std::chrono::milliseconds(75)), 0.5);
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(std::chrono::milliseconds(400)), 1.0);
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(std::chrono::milliseconds(-5)), 0.0);
}

TEST(SidebarFlyout, StatesFollowHoverLeavingLockingAndExpanding)
{
    using State = SidebarFlyout::State;
    using Step = SidebarFlyout::Step;

    SidebarFlyout flyout(false, false);
    EXPECT_EQ(flyout.state(), State::Collapsed);
    EXPECT_EQ(flyout.step(0.9, true).kind, Step::Nothing) << "no step without a hover";

    // Leaving within the delay never pops out, and later steps do nothing.
    ASSERT_TRUE(flyout.hover(21, 121));
    EXPECT_FALSE(flyout.hover(21, 121)) << "a running animation is not restarted";
    EXPECT_EQ(flyout.state(), State::Waiting);
    EXPECT_EQ(flyout.step(0.3, true).kind, Step::Nothing);
    // The second argument tells whether the pointer is still there. Once it is false the step asks
    // for a collapse and ends the animation, which is why the step at 1.0 below finds nothing to
    // do.
    EXPECT_EQ(flyout.step(0.5, false).kind, Step::Collapse);
    EXPECT_EQ(flyout.state(), State::Collapsed);
    EXPECT_EQ(flyout.step(1.0, true).kind, Step::Nothing);

    // Staying pops out at the full width, and the animation ends there.
    ASSERT_TRUE(flyout.hover(21, 121));
    // The step carries the width to place, worked out from the two widths handed to hover.
    const Step full = flyout.step(1.0, true);
    EXPECT_EQ(full.kind, Step::Place);
    EXPECT_EQ(full.width, 121);
    EXPECT_EQ(flyout.state(), State::PoppedOut);
    EXPECT_FALSE(flyout.isAnimating());
    EXPECT_FALSE(flyout.hover(21, 121)) << "popped out: no new animation";
    EXPECT_TRUE(flyout.collapse());
    // With nothing popped out any more, collapse changes nothing and says so.
    EXPECT_FALSE(flyout.collapse());

    // Locking and expanding take a flyout in and keep it away.
    ASSERT_TRUE(flyout.hover(21, 121));
    flyout.step(1.0, true);
    EXPECT_TRUE(flyout.setLocked(true));
    EXPECT_EQ(flyout.state(), State::Collapsed);
    EXPECT_FALSE(flyout.hover(21, 121));
    EXPECT_FALSE(flyout.setLocked(true));
    // The lock has to be released again, or the hover at the end of the test would be refused like
    // the one above.
    flyout.setLocked(false);
    EXPECT_TRUE(flyout.setExpanded(true));
    EXPECT_EQ(flyout.state(), State::Expanded);
    EXPECT_FALSE(flyout.hover(21, 121));
    flyout.setExpanded(false);
    EXPECT_EQ(flyout.state(), State::Collapsed);
    EXPECT_TRUE(flyout.hover(21, 121));
}

TEST(StatusBarLayout, ThreeEqualFixedFieldsAndTheGapOfTheResolution)
{
    // wxWidgets reads a negative width as a share of the remaining space, so the first field
    // stretches. The other three are the given 112 plus 6.
    EXPECT_EQ(statusbar::fieldWidths(112), (std::array<int, 4>{-1, 118, 118, 118}));
    struct Case
    {
        int dpi;
        int gap;
    };
    // The gap is 5 pixels at 96 dpi, scaled and cut to whole pixels: 120 dpi gives 6.25 and so 6,
    // 144 gives 7.5 and so 7, 72 gives 3.75 and so 3.
    for (const Case c : {Case{96, 5}, Case{120, 6}, Case{144, 7}, Case{192, 10}, Case{72, 3}})
        EXPECT_EQ(statusbar::childGap(c.dpi), c.gap) << c.dpi;
}

TEST(StatusBarLayout, ChildrenSitInsideTheirFields)
{
    const std::array<wxRect, 4> fields{wxRect(2, 2, 400, 20), wxRect(404, 2, 118, 20), wxRect(524, 2, 118, 20),
                                       wxRect(644, 2, 118, 20)};
    // The gap of 7 moves the label from 2 to 9 and the attached text from 524 to 531, both at
    // unchanged width. The gauge and the check ignore it and sit 3 pixels in and 1 down. The check
    // also gives up both margins: 118 - 6 = 112 wide and 20 - 2 = 18 high.
    const statusbar::ChildPlaces places = statusbar::childPlaces(fields, 7);
    EXPECT_EQ(places.label, wxRect(9, 2, 400, 20));
    EXPECT_EQ(places.gauge, wxPoint(407, 3));
    EXPECT_EQ(places.attached, wxRect(531, 2, 118, 20));
    EXPECT_EQ(places.setupCheck, wxRect(647, 3, 112, 18));
}

TEST(FileInfoRules, ExtractNeedsTheHandlerAndTheEmbeddedSource)
{
    configure::FileInfoValues values;
    EXPECT_FALSE(values.canExplore());
    values.fileName = L"/setups/dash.ksm";
    EXPECT_TRUE(values.canExplore());
    for (const bool handler : {false, true}) {
        for (const bool embedded : {false, true}) {
            values.hasEmbeddedSource = embedded;
            // The file name stays set through all four turns, so the answer depends on the two
            // flags alone.
            EXPECT_EQ(canExtractSetup(handler, values), handler && embedded) << handler << embedded;
        }
    }
}

} // namespace
