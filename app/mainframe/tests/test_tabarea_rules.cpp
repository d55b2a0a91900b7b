// The tab area's rules without a window: which pages a setup offers, the sidebar's flyout as a
// state machine, the status bar's fields and the file info read from small stores.

#include "statusbar/mainframe_statusbarlayout.h"
#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_fileinfo.h"
#include "tab/mainframe_fileinfotab.h"
#include "tab/mainframe_sidebarflyout.h"

#include "catalogue/setup_displaydefinition.h"
#include "export/setup_lockedsetup.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <gtest/gtest.h>

#include <obsidia5/obsidia5.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using configure::SidebarFlyout;

// ---- Page offering

TEST(TabRulesOffering, DefinitionFlagsFollowTheSupportedTypes)
{
    // One row per supported type, so a failing mapping is named by its text. Logger and events
    // come from the two booleans, while the other four flags come from the type ids.
    struct Case
    {
        const char* what;
        std::vector<std::uint16_t> types;
        bool logging;
        bool events;
        configure::PageOffering expected;
    };
    // Fields of the expectation: logger, events, timers, image selectors, logic, notifications.
    const std::vector<Case> cases = {
        {"nothing supported", {}, false, false, {false, false, false, false, false, false}},
        {"logging and events", {}, true, true, {true, true, false, false, false, false}},
        {"px timer", {TID_PX_TIMER_SSR}, false, true, {false, true, true, false, false, false}},
        {"stopwatch", {TID_STOPWATCH}, false, true, {false, true, true, false, false, false}},
        {"performance timer", {TID_PERFORMANCE_TIMER}, false, true, {false, true, true, false, false, false}},
        {"image selector", {TID_BITMAP_SEL}, false, true, {false, true, false, true, false, false}},
        {"alarm", {TID_ALARM}, false, true, {false, true, false, false, true, false}},
        {"error string", {TID_ERROR_STRING}, false, true, {false, true, false, false, false, true}},
        {"everything", {TID_STOPWATCH, TID_BITMAP_SEL, TID_ALARM, TID_ERROR_STRING}, true, true,
         {true, true, true, true, true, true}},
    };
    // Every case starts from a fresh definition, so no type carries over. In the stopwatch row one
    // timer type is enough to turn on the timers flag, and the last row therefore needs just four
    // types to reach all six flags.
    for (const Case& c : cases) {
        DisplayDefinition definition;
        definition.supportedTypeIds = {c.types.begin(), c.types.end()};
        definition.hasLogging = c.logging;
        definition.hasConfigurableEvents = c.events;
        const configure::PageOffering got = configure::pageOfferingFor(definition);
        // The flags are compared one by one rather than as a whole, so a failure tells which page
        // is affected as well as which case.
        EXPECT_EQ(got.logger, c.expected.logger) << c.what;
        EXPECT_EQ(got.events, c.expected.events) << c.what;
        EXPECT_EQ(got.timers, c.expected.timers) << c.what;
        EXPECT_EQ(got.imageSelectors, c.expected.imageSelectors) << c.what;
        EXPECT_EQ(got.logic, c.expected.logic) << c.what;
        EXPECT_EQ(got.notifications, c.expected.notifications) << c.what;
    }
}

TEST(TabRulesOffering, LockedSetupOffersScreensAndFileInfoOnly)
{
    // A default-constructed offering has its flags on. The locked rule is thus tested against the
    // most generous setup, and a page that stays hidden is hidden by the lock alone.
    const configure::PageOffering all;
    // The range runs past both ends of the page ids, with -1 and 0 below and one id above. With a
    // locked setup these unknown ids are refused like the ordinary pages.
    for (std::int32_t id = -1; id <= configure::PageCount + 1; ++id) {
        const bool expected = id == configure::ScreensPage || id == configure::FileInfoPage;
        EXPECT_EQ(configure::isPageOffered(id, all, true), expected) << id;
    }
}

TEST(TabRulesOffering, OrdinarySetupHidesFileInfoAndEachFlagItsOwnPage)
{
    const configure::PageOffering all;
    // With an ordinary setup the rule only refuses: ids that belong to no page, such as -1, 0 and
    // PageCount + 1, count as offered too. A caller cannot use the result as a check that the id
    // exists.
    for (std::int32_t id = -1; id <= configure::PageCount + 1; ++id)
        EXPECT_EQ(configure::isPageOffered(id, all, false), id != configure::FileInfoPage) << id;

    struct Case
    {
        // A pointer to member lets the loop below switch off one chosen flag per case without a
        // branch for each page.
        bool configure::PageOffering::*flag;
        std::int32_t page;
    };
    const Case cases[] = {
        {&configure::PageOffering::logger, configure::LoggerPage},
        {&configure::PageOffering::events, configure::EventsPage},
        {&configure::PageOffering::timers, configure::TimersPage},
        {&configure::PageOffering::imageSelectors, configure::ImageSelectorsPage},
        {&configure::PageOffering::logic, configure::LogicPage},
        {&configure::PageOffering::notifications, configure::NotificationsPage},
    };
    // Exactly one flag is off per round. The page of that flag must vanish and its neighbours must
    // stay, which catches two flags wired to each other's pages. File info stays hidden
    // throughout, because no flag governs it.
    for (const Case& c : cases) {
        configure::PageOffering offering;
        offering.*(c.flag) = false;
        for (std::int32_t id = 1; id <= configure::PageCount; ++id) {
            const bool expected = id != c.page && id != configure::FileInfoPage;
            EXPECT_EQ(configure::isPageOffered(id, offering, false), expected) << "flag of " << c.page << ", id " << id;
        }
    }
}

TEST(TabRulesOffering, PageTableKeepsTheSidebarOrder)
{
    // The position in this list is the contract: the entry at index i has page id i + 1, so
    // "screens" is 1 and "file_info" is 14. Inserting a page in the middle shifts the ids of those
    // after it.
    const std::vector<std::wstring> names = {L"screens", L"design", L"simulator", L"channels", L"logic",
                                             L"notifications", L"timers", L"can", L"logger", L"images",
                                             L"image_selectors", L"setup", L"events", L"file_info"};
    const auto& table = configure::pageTable();
    // Fatal on purpose: the loop indexes both lists with the same i, and a longer table would read
    // past the end of the names.
    ASSERT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].id, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(std::wstring(table[i].name), names[i]);
        // Just the screens and logger pages are marked as built together with the tab; the flag
        // must be false for the rest.
        EXPECT_EQ(table[i].builtWithTab, table[i].id == configure::ScreensPage || table[i].id == configure::LoggerPage)
            << table[i].id;
        // The lookup by id must lead back to the same entry. It is asserted because the next line
        // dereferences the result.
        ASSERT_NE(configure::pageEntry(table[i].id), nullptr);
        EXPECT_EQ(configure::pageEntry(table[i].id)->name, table[i].name);
    }
    // Ids are one-based, so 0 is as invalid as a negative id or one past the last. The lookup
    // answers these with null, and callers have to check for it.
    EXPECT_EQ(configure::pageEntry(0), nullptr);
    EXPECT_EQ(configure::pageEntry(configure::PageCount + 1), nullptr);
    EXPECT_EQ(configure::pageEntry(-3), nullptr);
}

TEST(TabRulesOffering, OnlyScreensAndGaugesTryTheDesignPageFirst)
{
    EXPECT_TRUE(configure::showsOnDesignPageFirst(TID_SCREEN_PAGES));
    EXPECT_TRUE(configure::showsOnDesignPageFirst(TID_GAUGE));
    // The id 0 stands in the list beside real types, so an item without a known type must not try
    // the design page either.
    for (std::uint16_t other : {std::uint16_t{0}, TID_CHANNEL, TID_SETUP, TID_ALARM, TID_EXPORT_TEMPLATE})
        EXPECT_FALSE(configure::showsOnDesignPageFirst(other)) << other;
}

// ---- Sidebar flyout

TEST(TabRulesFlyout, ExpandedWidthIsWidestTitleAndOneAndAHalfRows)
{
    // The widest title stands in the middle, so neither the first nor the last one would do. A row
    // height of 20 adds 20 × 3 / 2 = 30, giving 80.
    EXPECT_EQ(configure::sidebarExpandedWidth({10, 50, 30}, 20), 50 + 30);
    // Integer arithmetic: 21 × 3 / 2 = 31.
    EXPECT_EQ(configure::sidebarExpandedWidth({40, 7}, 21), 40 + 31);
    // Without titles the widest counts as 0 and the row part alone remains, so an empty list needs
    // no special handling by the caller.
    EXPECT_EQ(configure::sidebarExpandedWidth({}, 20), 30);
}

TEST(TabRulesFlyout, WidthStaysThroughTheDelayThenGrowsWithTheSquare)
{
    // Progress is linear over 150 ms, so 75 ms is exactly one half. It is capped at 1.0, which
    // keeps a late timer tick from pushing the width beyond its end.
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(0ms), 0.0);
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(75ms), 0.5);
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(150ms), 1.0);
    EXPECT_DOUBLE_EQ(SidebarFlyout::progressAt(400ms), 1.0);

    EXPECT_EQ(SidebarFlyout::widthAt(25, 205, 0.0), 25);
    // 99 ms is a progress of 0.66, just below the two thirds at which growth begins, so the start
    // width still holds.
    EXPECT_EQ(SidebarFlyout::widthAt(25, 205, SidebarFlyout::progressAt(99ms)), 25);
    // Half of the remaining third: p = 0.5, p² = 0.25 of the way.
    EXPECT_EQ(SidebarFlyout::widthAt(25, 205, 5.0 / 6.0), 25 + 45);
    EXPECT_EQ(SidebarFlyout::widthAt(25, 205, 1.0), 205);
}

TEST(TabRulesFlyout, LeavingWithinTheDelayNeverPopsOut)
{
    // The times cover the delay from its first moment to its last millisecond; at 100 ms the width
    // phase would begin.
    for (auto left : {0ms, 50ms, 99ms}) {
        SidebarFlyout flyout(false, false);
        // The result says whether an animation has to be started. It is asserted because the later
        // checks mean nothing unless the flyout is waiting.
        ASSERT_TRUE(flyout.hover(25, 205));
        EXPECT_EQ(flyout.state(), SidebarFlyout::State::Waiting);
        // The second argument tells whether the pointer is still over the sidebar. With false
        // during the delay the step ends the wait and asks for a collapse.
        const SidebarFlyout::Step step = flyout.step(SidebarFlyout::progressAt(left), false);
        EXPECT_EQ(step.kind, SidebarFlyout::Step::Collapse) << left.count();
        EXPECT_EQ(flyout.state(), SidebarFlyout::State::Collapsed);
        EXPECT_FALSE(flyout.isPoppedOut());
        // A later step of the stopped animation does nothing.
        EXPECT_EQ(flyout.step(1.0, true).kind, SidebarFlyout::Step::Nothing);
        EXPECT_FALSE(flyout.isPoppedOut());
    }
}

TEST(TabRulesFlyout, HoveringThroughTheAnimationPopsOutAtTheEndWidth)
{
    SidebarFlyout flyout(false, false);
    ASSERT_TRUE(flyout.hover(25, 205));
    // Motion while the animation runs does not restart it.
    EXPECT_FALSE(flyout.hover(25, 205));
    // 60 ms is a progress of 0.4 and still inside the delay, so there is nothing to place yet and
    // the state stays at waiting.
    EXPECT_EQ(flyout.step(SidebarFlyout::progressAt(60ms), true).kind, SidebarFlyout::Step::Nothing);
    EXPECT_EQ(flyout.state(), SidebarFlyout::State::Waiting);
    // The final step delivers the end width that was passed to hover, so the caller places the
    // sidebar from the step's own width. The same step moves the state on to popped out.
    const SidebarFlyout::Step last = flyout.step(SidebarFlyout::progressAt(150ms), true);
    EXPECT_EQ(last.kind, SidebarFlyout::Step::Place);
    EXPECT_EQ(last.width, 205);
    EXPECT_EQ(flyout.state(), SidebarFlyout::State::PoppedOut);
    // Out already: more motion starts nothing.
    EXPECT_FALSE(flyout.hover(25, 205));
    // The result reports whether anything was out to be collapsed. The second call below finds
    // nothing and answers false, so repeated calls are harmless.
    EXPECT_TRUE(flyout.collapse());
    EXPECT_EQ(flyout.state(), SidebarFlyout::State::Collapsed);
    EXPECT_FALSE(flyout.collapse());
}

TEST(TabRulesFlyout, LockedOrExpandedNeverFliesOut)
{
    // The constructor takes the expanded flag first and the locked flag second. Both are plain
    // booleans, so swapped arguments would compile without a warning.
    SidebarFlyout locked(false, true);
    EXPECT_FALSE(locked.hover(25, 205));
    // A step at full progress does nothing when no hover was accepted before it, so a stray tick
    // cannot open a locked sidebar.
    EXPECT_EQ(locked.step(1.0, true).kind, SidebarFlyout::Step::Nothing);
    EXPECT_EQ(locked.state(), SidebarFlyout::State::Collapsed);

    SidebarFlyout expanded(true, false);
    EXPECT_FALSE(expanded.hover(25, 205));
    EXPECT_EQ(expanded.state(), SidebarFlyout::State::Expanded);
    EXPECT_FALSE(expanded.isPoppedOut());
}

TEST(TabRulesFlyout, SwitchingAFlagOnCollapsesTheFlyout)
{
    struct Case
    {
        const char* what;
        // Both setters share this signature, which lets one loop run the same sequence for each
        // flag.
        bool (SidebarFlyout::*set)(bool);
        SidebarFlyout::State after;
    };
    const Case cases[] = {
        {"locked", &SidebarFlyout::setLocked, SidebarFlyout::State::Collapsed},
        {"expanded", &SidebarFlyout::setExpanded, SidebarFlyout::State::Expanded},
    };
    for (const Case& c : cases) {
        SidebarFlyout flyout(false, false);
        ASSERT_TRUE(flyout.hover(25, 205));
        ASSERT_EQ(flyout.step(1.0, true).kind, SidebarFlyout::Step::Place);
        // The setter returns whether the flag changed: true for switching on, false for setting it
        // again, true for switching off. A change while popped out must also end the flyout.
        EXPECT_TRUE((flyout.*c.set)(true)) << c.what;
        EXPECT_FALSE(flyout.isPoppedOut()) << c.what;
        EXPECT_FALSE(flyout.isAnimating()) << c.what;
        EXPECT_EQ(flyout.state(), c.after) << c.what;
        EXPECT_FALSE((flyout.*c.set)(true)) << c.what;
        EXPECT_TRUE((flyout.*c.set)(false)) << c.what;
        // Clearing the flag leads back to collapsed, not to the earlier popped-out state; a new
        // hover is needed to open it again.
        EXPECT_EQ(flyout.state(), SidebarFlyout::State::Collapsed) << c.what;
    }
}

// ---- Status bar fields

TEST(TabRulesStatusFields, FixedFieldsAreSixWiderThanTheSample)
{
    for (int sample : {0, 97, 140}) {
        const auto widths = statusbar::fieldWidths(sample);
        // wxWidgets reads a negative status width as a variable one, so the first field takes the
        // space the fixed fields leave over.
        EXPECT_EQ(widths[0], -1);
        for (int field = 1; field < statusbar::FieldCount; ++field)
            EXPECT_EQ(widths[field], sample + 6) << sample << " field " << field;
    }
}

TEST(TabRulesStatusFields, GapFollowsTheScreenResolutionInIntegerSteps)
{
    // The gaps match 5 pixels at 96 dpi, scaled and cut off: 144 × 5 / 96 is 7.5 and gives 7, 72 ×
    // 5 / 96 is 3.75 and gives 3. Rounding to nearest would fail both.
    const std::pair<int, int> cases[] = {{96, 5}, {120, 6}, {144, 7}, {192, 10}, {72, 3}};
    for (const auto& [dpi, gap] : cases)
        EXPECT_EQ(statusbar::childGap(dpi), gap) << dpi;
}

TEST(TabRulesStatusFields, ChildrenSitInTheirFields)
{
    const std::array<wxRect, statusbar::FieldCount> fields = {
        wxRect(0, 2, 400, 20), wxRect(402, 2, 110, 20), wxRect(514, 2, 110, 20), wxRect(626, 2, 110, 20)};
    // The gap of 7 shifts the label and the attached text only, from 0 to 7 and from 514 to 521,
    // with their sizes kept. The gauge and the check box use a fixed inset of 3 across and 1 down.
    // The box also loses that inset on both sides: 110 - 6 = 104 and 20 - 2 = 18.
    const statusbar::ChildPlaces places = statusbar::childPlaces(fields, 7);
    EXPECT_EQ(places.label, wxRect(7, 2, 400, 20));
    EXPECT_EQ(places.gauge, wxPoint(405, 3));
    EXPECT_EQ(places.attached, wxRect(521, 2, 110, 20));
    EXPECT_EQ(places.setupCheck, wxRect(629, 3, 104, 18));
}

// At the frame's smallest the toolkit reports fields narrower than nothing: no child is sized
// below zero (GTK refused the size with a critical message).
TEST(TabRulesStatusFields, FieldsWithoutRoomGiveNoNegativeSizes)
{
    // Two kinds of shortage are covered: fields that already arrive with a negative size, and a
    // last field of 4 × 1 that turns negative only through the inset, to -2 × -1.
    const std::array<wxRect, statusbar::FieldCount> fields = {
        wxRect(0, 2, -4, 20), wxRect(-2, 2, 110, 20), wxRect(110, 2, -1, -3), wxRect(112, 2, 4, 1)};
    const statusbar::ChildPlaces places = statusbar::childPlaces(fields, 7);
    for (const wxRect& rect : {places.label, places.attached, places.setupCheck}) {
        EXPECT_GE(rect.width, 0);
        EXPECT_GE(rect.height, 0);
    }
    // Each dimension is limited on its own: the width of -4 becomes 0 while the height of 20
    // survives. Positions are still shifted as usual.
    EXPECT_EQ(places.label, wxRect(7, 2, 0, 20));
    EXPECT_EQ(places.setupCheck, wxRect(115, 3, 0, 0));
}

// ---- File info over small stores

// A locked setup's store built value by value, the digests as the export writes them.
struct LockedStore
{
    // The store is created before any helper runs, since root() and the digest setters write to
    // its item.
    LockedStore() { locked.create(); }

    OB5_Item root() const { return locked.item(); }
    // A fatal assertion leaves only this helper, not the calling test, so a failed write is
    // recorded and the test goes on.
    void setText(OB5_Item item, std::uint16_t vid, const char* text) { ASSERT_EQ(OB5_setUtf8(item, vid, text), 0); }
    void setBinaryDigests()
    {
        setText(root(), VID_RAW_MD5, "0123456789ABCDEF0123456789ABCDEF");
        // The same value id holds the SHA text on the root and on the source part. The two digests
        // differ so that a reader looking at the wrong item is noticed.
        setText(root(), VID_SHA_DIGEST, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    }
    // The source part with its file name and digests.
    OB5_Item addSource()
    {
        // The name belongs to the source part: once the part is deleted, the file name reads as
        // empty too.
        locked.setFileName(L"/home/user/setups/car.px76.ksm");
        OB5_Item part = locked.templateItem();
        // GoogleTest's fatal assertions need a function returning void, so this one records the
        // failure and goes on. The null check below then keeps the writes off a missing part, and
        // callers assert the returned item themselves.
        EXPECT_NE(part, nullptr);
        if (part != nullptr) {
            setText(part, VID_FILE_MD5, "FEDCBA9876543210FEDCBA9876543210");
            setText(part, VID_SHA_DIGEST, "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
        }
        return part;
    }

    LockedSetup locked;
};

TEST(TabRulesFileInfo, LockedSetupWithoutSourceShowsTheBinaryOnly)
{
    LockedStore store;
    store.locked.setSetupName("Race car");
    store.setBinaryDigests();
    const configure::FileInfoValues values = configure::readFileInfoValues(store.locked.session());
    EXPECT_EQ(values.binaryChecksum, kelm::String(L"0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(values.binarySha, kelm::String(L"da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(values.setupName, kelm::String(L"Race car"));
    EXPECT_TRUE(values.fileName.empty());
    EXPECT_TRUE(values.sourceMd5.empty());
    EXPECT_TRUE(values.sourceSha.empty());
    // Exploring depends on the source part; the binary's own digests and setup name are not
    // enough.
    EXPECT_FALSE(values.canExplore());
    EXPECT_FALSE(values.hasEmbeddedSource);
}

TEST(TabRulesFileInfo, SourcePartGivesItsNameAndDigestsAndEnablesExplore)
{
    LockedStore store;
    store.setBinaryDigests();
    OB5_Item part = store.addSource();
    ASSERT_NE(part, nullptr);
    configure::FileInfoValues values = configure::readFileInfoValues(store.locked.session());
    EXPECT_EQ(values.fileName, kelm::String(L"/home/user/setups/car.px76.ksm"));
    EXPECT_EQ(values.sourceMd5, kelm::String(L"FEDCBA9876543210FEDCBA9876543210"));
    EXPECT_EQ(values.sourceSha, kelm::String(L"2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"));
    // The part's own SHA-1 is not taken for the binary's, nor the binary's for the part's.
    EXPECT_EQ(values.binarySha, kelm::String(L"da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_TRUE(values.canExplore());
    // A name and digests only describe the source. It counts as embedded once the part carries
    // data, as the next step shows.
    EXPECT_FALSE(values.hasEmbeddedSource);

    // The four bytes are arbitrary: the flag shows that data is present and does not require a
    // readable setup.
    const std::uint8_t sealed[] = {1, 2, 3, 4};
    ASSERT_EQ(OB5_setValue(part, VID_DATA, sealed, sizeof sealed), 0);
    // The store has changed since the first read, so the values are read again instead of reusing
    // the earlier result.
    values = configure::readFileInfoValues(store.locked.session());
    EXPECT_TRUE(values.hasEmbeddedSource);
}

TEST(TabRulesFileInfo, RemovedSourcePartGivesEmptySourceTexts)
{
    LockedStore store;
    store.setBinaryDigests();
    OB5_Item part = store.addSource();
    ASSERT_NE(part, nullptr);
    // The part is written in full and then deleted, so this covers a source that was once there,
    // not one never added. The item must not be used after this call.
    ASSERT_EQ(OB5_deleteItem(part), 0);
    const configure::FileInfoValues values = configure::readFileInfoValues(store.locked.session());
    EXPECT_TRUE(values.fileName.empty());
    EXPECT_TRUE(values.sourceMd5.empty());
    EXPECT_TRUE(values.sourceSha.empty());
    EXPECT_FALSE(values.canExplore());
    EXPECT_FALSE(values.hasEmbeddedSource);
    // Removing the source leaves the root item's digests alone.
    EXPECT_FALSE(values.binaryChecksum.empty());
}

TEST(TabRulesFileInfo, StoreWithoutLockedSetupItemGivesEmptyTexts)
{
    // A session without a locked setup item is valid input: the reader returns empty texts and
    // false flags rather than failing.
    const Obsidia5::Session empty;
    const configure::FileInfoValues values = configure::readFileInfoValues(empty);
    EXPECT_TRUE(values.setupName.empty());
    EXPECT_TRUE(values.binaryChecksum.empty());
    EXPECT_TRUE(values.binarySha.empty());
    EXPECT_TRUE(values.fileName.empty());
    EXPECT_FALSE(values.canExplore());
    EXPECT_FALSE(values.hasEmbeddedSource);
}

TEST(TabRulesFileInfo, ExtractNeedsBothTheHandlerAndTheEmbeddedSource)
{
    for (bool handler : {false, true}) {
        // All four combinations run, and only true with true allows extraction. The file name is
        // set each time, so a known name alone must not be enough.
        for (bool embedded : {false, true}) {
            configure::FileInfoValues values;
            values.hasEmbeddedSource = embedded;
            values.fileName = L"/x/y.ksm";
            EXPECT_EQ(canExtractSetup(handler, values), handler && embedded) << handler << embedded;
        }
    }
}

} // namespace
