/*
 * Checks Screen and ScreenPage: how page items are mapped to numbers, how pages are moved,
 * created, enabled and titled, and which signals and undo steps result. The tests work on the
 * fixture's setup, where build() names each page after its number, so p2 can be followed wherever
 * it goes. Moves made through Screen update its map before they return. Edits of the items
 * themselves, including undo and redo, leave a synchronisation pending, which runs with the event
 * loop. Many tests therefore look at the map only after runPendingEvents().
 */
#include "screens/test_screenfixture.h"

#include "document/setup_companions.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using screentest::ScreenFixture;

// Loading goes through the page items in storage order, but the list of numbers comes out
// ascending and without duplicates.
TEST_F(ScreenFixture, LoadingListsTheNumberedPagesAndSkipsItemsWithoutANumber)
{
    // The number -1 makes an item without VID_IDNUM. Number 2 occurs twice so that one item has to
    // give way.
    buildPages({{0, "all"}, {1, "a"}, {-1, "nameless"}, {2, "b"}, {3, "c"}, {252, "n"}, {253, "s"}, {2, "later"}});
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2, 3, 252, 253}));
    EXPECT_EQ(pagesChangedCount, 1);
    // A later item of a number replaces the earlier one.
    EXPECT_EQ(nameAt(2), "later");
    // Page 0 is missing from pageNumbers() but can still be reached by its number.
    EXPECT_EQ(nameAt(0), "all");
    EXPECT_EQ(m_screen->screenPage(4), nullptr);
    EXPECT_EQ(m_screen->page(4), nullptr);
    // The answer is true for 4, which has no page, just as for 0 and 253, which have one. It
    // cannot be used to find out whether a page exists.
    EXPECT_TRUE(m_screen->isSpecialScreen(4));
    EXPECT_TRUE(m_screen->isSpecialScreen(0));
    EXPECT_TRUE(m_screen->isSpecialScreen(253));
    EXPECT_FALSE(m_screen->isSpecialScreen(3));

    // Loading again gives the same list: no second announcement.
    m_screen->loadPages();
    EXPECT_EQ(pagesChangedCount, 1);
}

TEST_F(ScreenFixture, AnItemWithoutANumberIsLoggedAsAnErrorWithItsIndex)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    // The recorder must be in place before the pages are built, because the message appears while
    // they are loaded.
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    buildPages({{1, "a"}, {-1, "nameless"}, {2, "b"}});
    std::vector<std::string> errors;
    for (const std::string& line : log->lines) {
        if (line.find("<Error>") != std::string::npos)
            errors.push_back(line);
    }
    // This must stop the test on failure, as front() on an empty list is undefined.
    ASSERT_EQ(errors.size(), 1U);
    // The index counts page items from 0, so the nameless second item is reported as 1.
    EXPECT_NE(errors.front().find("Screen at index 1 does not have a VID_IDNUM"), std::string::npos) << errors.front();
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(ScreenFixture, TheFileNameGoesToPageZeroOnly)
{
    // Without page 0 the name is stored nowhere. It must not end up on the first page that happens
    // to exist.
    build({1});
    m_screen->setFileName(kelm::String(L"/tmp/none.ksm"));
    EXPECT_FALSE(m_screen->page(1)->hasValue(VID_LOCAL_FILENAME));
    build({0, 1});
    // With page 0 present the call writes to the setup, so it runs inside an edit bracket.
    edit([this] { m_screen->setFileName(kelm::String(L"/tmp/dash.ksm")); });
    EXPECT_EQ(m_screen->page(0)->getString(VID_LOCAL_FILENAME).toUtf8(), "/tmp/dash.ksm");
    EXPECT_FALSE(m_screen->page(1)->hasValue(VID_LOCAL_FILENAME));
}

// A missing colour value is no error: each colour has a default of its own. The components are
// red, green, blue and alpha, with alpha at 0xFF.
TEST_F(ScreenFixture, APageWithoutColourValuesLoadsTheBuiltInColours)
{
    build({1});
    const std::shared_ptr<ScreenPage> page = m_screen->screenPage(1);
    using C = ScreenPage::Colour;
    EXPECT_EQ(page->screenColour(), (C{0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(page->backgroundColour(), (C{0x16, 0x1D, 0x1F, 0xFF}));
    EXPECT_EQ(page->lineColour(), (C{0xC0, 0xC0, 0xC0, 0xFF}));
    EXPECT_EQ(page->fillColour(), (C{0xFD, 0xB8, 0x13, 0xFF}));
    EXPECT_EQ(page->textColour(), (C{0xC0, 0xC0, 0xC0, 0xFF}));
    EXPECT_EQ(page->warningColour(), (C{0xFF, 0x00, 0x00, 0xFF}));
}

TEST_F(ScreenFixture, PagesAreTitledByNameNumberOrSpecialName)
{
    struct Case
    {
        // The display type matters because special names depend on it: number 5 is "Screen 5" on
        // type 0 and "Alarm Screen" on type 8.
        std::uint16_t displayType;
        std::uint16_t number;
        std::string title;
        std::string idText;
    };
    // A name is put behind the number, as in "4: Main". Without one the title is "Screen" and the
    // number, unless the number has a special name. The id text leaves the page's own name out, so
    // page 4 gives just "4".
    const Case cases[] = {
        {0, 3, "Screen 3", "3"},
        {0, 4, "4: Main", "4"},
        {0, 0, "All Screens", "All Screens"},
        {0, 252, "No CAN Rx Screen", "No CAN Rx Screen"},
        {0, 253, "Splash Screen", "Splash Screen"},
        {0, 32767, "", ""},
        {0, 5, "Screen 5", "5"},
        {8, 5, "Alarm Screen", "Alarm Screen"},
        {8, 6, "On Change Screen", "On Change Screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        buildPages({{c.number, c.number == 4 ? "Main" : ""}}, c.displayType);
        // The title must be the same whether it is asked for by number or by item.
        EXPECT_EQ(pageTitleOf(*m_model, c.number).toUtf8(), c.title);
        EXPECT_EQ(pageTitleOfItem(*m_screen->page(c.number)).toUtf8(), c.title);
        EXPECT_EQ(screenIdText(*m_model, c.number).toUtf8(), c.idText);
        // A number without a page gives an empty title, not "Screen 99".
        EXPECT_EQ(pageTitleOf(*m_model, 99).toUtf8(), "");
    }
}

TEST_F(ScreenFixture, DisplayPageItemsAreNumberedOneTo16382)
{
    // The items sit on both sides of each limit: 0 and 1, then 16382 and 16383. The last one has
    // no number at all and must not count as a display page.
    buildPages({{0, ""}, {1, ""}, {16382, ""}, {16383, ""}, {32767, ""}, {-1, ""}});
    std::vector<bool> display;
    for (std::int32_t i = 0; i < 6; ++i)
        display.push_back(isDisplayPageItem(*m_model->setupItem()->implChildAt(TID_SCREEN_PAGES, i)));
    EXPECT_EQ(display, (std::vector<bool>{false, true, true, false, false, false}));
}

// ---- moving one page ----

TEST_F(ScreenFixture, MovingAPageRotatesTheRangeGapsIncludedAndUndoRestoresIt)
{
    // Number 4 is left out so that the moved range contains a gap.
    build({1, 2, 3, 5, 6});
    changedPages.clear();
    const int before = pagesChangedCount;
    m_screen->movePage(2, 5);
    // Moving 2 to 5 shifts everything between down by one: p3 goes to 2, the gap from 4 to 3, p5
    // to 4, and p2 takes 5. Pages 1 and 6 lie outside the range and stay.
    EXPECT_EQ(namesAt({1, 2, 3, 4, 5, 6}), (std::vector<std::string>{"p1", "p3", "-", "p5", "p2", "p6"}));
    EXPECT_EQ(pagesChangedCount, before + 1);
    // The gap moved with the range: the list names the pages where they are now.
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2, 4, 5, 6}));
    // The renumbered pages report themselves too: the numbers told are those of the range.
    EXPECT_EQ(std::set<std::uint16_t>(changedPages.begin(), changedPages.end()), (std::set<std::uint16_t>{2, 3, 4, 5}));
    // undoPosition() is the number of steps done, so the entry before it is the latest one.
    EXPECT_EQ(m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(), "Move screen page 2 to 5");

    // Undo writes the old numbers back to the items behind the screen's back. The map follows once
    // the posted synchronisation has run.
    m_history->undo();
    testsupport::runPendingEvents();
    EXPECT_FALSE(m_screen->syncPending());
    EXPECT_EQ(namesAt({1, 2, 3, 4, 5, 6}), (std::vector<std::string>{"p1", "p2", "p3", "-", "p5", "p6"}));
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2, 3, 5, 6}));

    // Redo moves the pages again through the same synchronisation.
    m_history->redo();
    testsupport::runPendingEvents();
    EXPECT_EQ(namesAt({2, 3, 4, 5}), (std::vector<std::string>{"p3", "-", "p5", "p2"}));

    // Downwards the range rotates the other way.
    m_screen->movePage(5, 2);
    // The page at 5 is p2 after the redo. It returns to 2 and the others move up by one, which
    // restores the order of the start.
    EXPECT_EQ(namesAt({2, 3, 4, 5}), (std::vector<std::string>{"p2", "p3", "-", "p5"}));
}

// An empty undo step would be visible to the user as an undo that does nothing, so no step may be
// recorded and no page announced.
TEST_F(ScreenFixture, MovingAPageOntoItselfRecordsNothing)
{
    build({1, 2, 3});
    const std::uint32_t steps = m_history->undoPosition();
    m_screen->movePage(3, 3);
    EXPECT_EQ(m_history->undoPosition(), steps);
    EXPECT_TRUE(changedPages.empty());
}

TEST_F(ScreenFixture, RefusedMovesLeaveStorageAndMapUntouched)
{
    struct Case
    {
        std::uint16_t from;
        std::uint16_t to;
        std::string message;
    };
    // Pages 0, 20 and 253 exist but cannot be moved. Number 4 has no page to move, and 65535 is
    // refused as a target. Each reason has its own message.
    const Case cases[] = {
        {0, 2, "Move Page: Cannot move screen type."},
        {2, 0, "Move Page: Cannot move screen type."},
        {2, 253, "Move Page: Cannot move screen type."},
        {20, 2, "Move Page: Cannot move screen type."},
        {4, 2, "Move Page: from page 4 does not exist"},
        {2, 65535, "Move Page: to page 65535 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case starts from a new setup, so a change left by one case cannot hide in the next.
        build({0, 1, 2, 3, 20, 253});
        const std::vector<std::uint8_t> stored = setuptest::memorySave(m_model->session().handle());
        const std::uint32_t steps = m_history->undoPosition();
        try {
            m_screen->movePage(c.from, c.to);
            // Without this line a move that went through would pass unnoticed by the catch block.
            ADD_FAILURE() << "no exception";
        } catch (const kelm::InternalException& error) {
            EXPECT_EQ(kelm::String(error.what()).toUtf8(), c.message);
        }
        // The saved bytes cover the storage, the step count covers the history, and the names
        // below cover the map.
        EXPECT_EQ(setuptest::memorySave(m_model->session().handle()), stored);
        EXPECT_EQ(m_history->undoPosition(), steps);
        EXPECT_EQ(namesAt({0, 1, 2, 3, 20, 253}), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p20", "p253"}));
    }
}

TEST_F(ScreenFixture, AFailureInTheMiddleOfARenumberingRollsMapAndStorageBack)
{
    build({1, 2, 3, 4});
    // The page object is kept so that the map can later be compared with it by identity. Its
    // stored item is about to be deleted, so its name can no longer serve.
    const std::shared_ptr<ScreenPage> third = m_screen->screenPage(3);
    // The third page's stored item goes behind the setup's back: the store refuses the write
    // of its number, after the pages before it have been renumbered.
    ASSERT_EQ(OB5_deleteItem(third->pageItem()->storageItem()), OB5_OK);
    const std::uint32_t steps = m_history->undoPosition();
    // Page 2 is renumbered and then restored. Its revision is noted because the number alone will
    // not show that anything happened.
    const int revisionOfSecond = m_screen->screenPage(2)->revision();

    // Both ways of moving renumber several pages, so each has to roll back on its own. The second
    // round also shows that the first left a usable state.
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many);
        if (many)
            EXPECT_THROW(m_screen->movePages(1, {4}), kelm::InternalException);
        else
            EXPECT_THROW(m_screen->movePage(1, 4), kelm::InternalException);
        // The failed move must not leave a step behind, or a later undo would replay half a
        // renumbering.
        EXPECT_EQ(m_history->undoPosition(), steps);
        EXPECT_EQ(nameAt(1), "p1");
        EXPECT_EQ(nameAt(2), "p2");
        EXPECT_EQ(m_screen->screenPage(3), third);
        EXPECT_EQ(nameAt(4), "p4");
        // Number stored in the item, number held by the page and key in the map must agree again.
        // Page 3 is left out because its stored item is gone.
        for (const std::uint16_t number : {1, 2, 4}) {
            EXPECT_EQ(setuptest::number16(*m_screen->page(number), VID_IDNUM), number);
            EXPECT_EQ(m_screen->screenPage(number)->number(), number);
        }
        // The writes and their rollback may have posted events. Running them must not bring the
        // half-finished numbers back into the map.
        testsupport::runPendingEvents();
        EXPECT_EQ(nameAt(2), "p2");
    }
    // The revision only grows. After a rollback it is higher than before, so whoever compares
    // revisions looks at the page again.
    EXPECT_GT(m_screen->screenPage(2)->revision(), revisionOfSecond);
}

// ---- pages removed from the group ----

TEST_F(ScreenFixture, APageWhoseItemLeavesTheGroupIsDroppedOnce)
{
    build({1, 2, 3});
    const int before = pagesChangedCount;
    changedPages.clear();
    // The item is removed directly and not through the screen, which learns of it from the change
    // events.
    edit([this] { m_screen->page(2)->removeFromParent(); });
    testsupport::runPendingEvents();
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_EQ(pagesChangedCount, before + 1);
    // A signal for page 2 itself is allowed. One for 1 or 3 would mean that a removal disturbs its
    // neighbours.
    for (const std::uint16_t number : changedPages)
        EXPECT_EQ(number, 2) << "no other page changed";
    EXPECT_EQ(m_screen->screenPage(2), nullptr);
    EXPECT_EQ(m_screen->page(2), nullptr);
    EXPECT_TRUE(m_screen->isSpecialScreen(2));

    // The number is a gap now: a move shifts across it.
    m_screen->movePage(1, 3);
    // The range 1 to 3 now holds p1, a gap and p3. The gap moves to 1, p3 to 2 and p1 to 3.
    EXPECT_EQ(namesAt({1, 2, 3}), (std::vector<std::string>{"-", "p3", "p1"}));

    // Undoing the move and the removal puts page 2 back, listed and announced once.
    m_history->undo();
    // The first undo reverts the move and this one the removal, as the latest step goes first.
    m_history->undo();
    // The count is taken after both undos, because the list is announced only when the pending
    // events run.
    const int beforeUndo = pagesChangedCount;
    testsupport::runPendingEvents();
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(namesAt({1, 2, 3}), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(pagesChangedCount, beforeUndo + 1);
}

TEST_F(ScreenFixture, RemovalsOfOneBatchAreOneChangeOfTheList)
{
    build({0, 1, 2, 3, 4, 253});
    const int before = pagesChangedCount;
    edit([this] {
        m_screen->page(4)->removeFromParent();
        m_screen->page(1)->removeFromParent();
        m_screen->page(253)->removeFromParent();
    });
    // Up to here the three removals have only posted work. One pass then handles them together,
    // which is why the list is announced once and not three times.
    EXPECT_TRUE(m_screen->syncPending());
    testsupport::runPendingEvents();
    // Page 0 still exists, as the names below show, but it never belongs to this list.
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(pagesChangedCount, before + 1);
    EXPECT_EQ(namesAt({0, 1, 2, 3, 4, 253}), (std::vector<std::string>{"p0", "-", "p2", "p3", "-", "-"}));
}

TEST_F(ScreenFixture, AMoveRightAfterARemovalTreatsTheRemovedPageAsAGap)
{
    struct Case
    {
        bool many;
        std::vector<std::string> names;
        std::vector<std::uint16_t> numbers;
    };
    // One page moves over the range, the gap with it; a selection moves among the pages left.
    const Case cases[] = {
        {false, {"p4", "p1", "p2", "-"}, {1, 2, 3}},
        {true, {"p4", "p1", "-", "p2"}, {1, 2, 4}},
    };
    // Pages 1, 2 and 4 are left when the move starts. A single move from 4 to 1 shifts the gap
    // along from 3 to 4. A selection move deals the new order p4, p1, p2 out to the numbers in
    // use, 1, 2 and 4, so the gap stays at 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.many);
        build({1, 2, 3, 4});
        edit([this] { m_screen->page(3)->removeFromParent(); });
        // The posted synchronisation has not run: the move settles it first.
        ASSERT_TRUE(m_screen->syncPending());
        if (c.many)
            EXPECT_EQ(m_screen->movePages(1, {4}), (std::vector<std::uint16_t>{1}));
        else
            m_screen->movePage(4, 1);
        EXPECT_EQ(namesAt({1, 2, 3, 4}), c.names);
        EXPECT_EQ(m_screen->pageNumbers(), c.numbers);
    }
}

// ---- moving a selection ----

TEST_F(ScreenFixture, MovingASelectionPutsItBeforeTheTargetOrAtTheEnd)
{
    struct Case
    {
        std::uint16_t target;
        std::vector<std::uint16_t> selection;
        std::vector<std::string> order;
        std::vector<std::uint16_t> result;
    };
    // The selected pages keep their page order whatever order they are given in: {6, 4} before 2
    // gives p1, p4, p6, p2. The result lists the numbers they end up with, here 2 and 3.
    const Case cases[] = {
        {4, {1, 2}, {"p3", "p1", "p2", "p4", "p5", "p6"}, {2, 3}},
        {1, {5, 6}, {"p5", "p6", "p1", "p2", "p3", "p4"}, {1, 2}},
        {2, {6, 4}, {"p1", "p4", "p6", "p2", "p3", "p5"}, {2, 3}},
        // Not an ordinary page: the selection goes to the end.
        {253, {2}, {"p1", "p3", "p4", "p5", "p6", "p2"}, {6}},
        {99, {1, 3}, {"p2", "p4", "p5", "p6", "p1", "p3"}, {5, 6}},
        // Numbers that are no ordinary page are ignored.
        {1, {253, 77, 6}, {"p6", "p1", "p2", "p3", "p4", "p5"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        build({0, 1, 2, 3, 4, 5, 6, 253});
        EXPECT_EQ(m_screen->movePages(c.target, c.selection), c.result);
        EXPECT_EQ(namesAt({1, 2, 3, 4, 5, 6}), c.order);
        EXPECT_EQ(nameAt(253), "p253");
        // However many pages change their number, the move is one step, so the single undo below
        // restores them all.
        EXPECT_EQ(m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(), "Move screen pages");

        m_history->undo();
        testsupport::runPendingEvents();
        EXPECT_EQ(namesAt({1, 2, 3, 4, 5, 6}), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6"}));
    }
}

TEST_F(ScreenFixture, MovingASelectionAnnouncesEveryPageWhoseNumberChanged)
{
    build({1, 2, 3, 4, 5, 6});
    changedPages.clear();
    // The order becomes p3, p1, p2 and then p4 to p6 as before, so only the numbers 1, 2 and 3
    // hold a different page.
    m_screen->movePages(4, {1, 2});
    // Every ordinary page is written and reports itself; the screen then tells the changed ones.
    ASSERT_GE(changedPages.size(), 3U);
    EXPECT_EQ(std::vector<std::uint16_t>(changedPages.end() - 3, changedPages.end()), (std::vector<std::uint16_t>{1, 2, 3}));
}

// ---- the number synchronisation ----

TEST_F(ScreenFixture, OutsideRenumberingsAreAppliedOncePerBatch)
{
    build({1, 2, 3});
    const int before = pagesChangedCount;
    // A rotation 1 -> 2 -> 3 -> 1 written straight to the items.
    edit([this] {
        // From here on p1 and p2 both carry the number 2. The next line still reaches p2 through
        // page(2), because the map is not touched until the synchronisation runs.
        m_screen->page(1)->insertValueT(VID_IDNUM, std::uint16_t{2});
        m_screen->page(2)->insertValueT(VID_IDNUM, std::uint16_t{3});
        m_screen->page(3)->insertValueT(VID_IDNUM, std::uint16_t{1});
    });
    EXPECT_TRUE(m_screen->syncPending());
    // The edit has already made the written pages report themselves. Clearing now leaves only the
    // signals of the synchronisation.
    changedPages.clear();
    testsupport::runPendingEvents();
    EXPECT_EQ(namesAt({1, 2, 3}), (std::vector<std::string>{"p3", "p1", "p2"}));
    EXPECT_EQ(pagesChangedCount, before + 1);
    // Old then new number, in ascending order of the old numbers.
    EXPECT_EQ(changedPages, (std::vector<std::uint16_t>{1, 2, 2, 3, 3, 1}));

    // A page given a number nobody had is found under it alone.
    edit([this] { m_screen->page(2)->insertValueT(VID_IDNUM, std::uint16_t{9}); });
    testsupport::runPendingEvents();
    EXPECT_EQ(namesAt({1, 2, 3, 9}), (std::vector<std::string>{"p3", "-", "p2", "p1"}));
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 3, 9}));
}

TEST_F(ScreenFixture, ASynchronisationArrivingAfterTheScreenIsGoneDoesNothing)
{
    build({1, 2});
    edit([this] {
        m_screen->page(1)->insertValueT(VID_IDNUM, std::uint16_t{2});
        m_screen->page(2)->insertValueT(VID_IDNUM, std::uint16_t{1});
    });
    // Without a pending synchronisation the rest of the test would have nothing to show.
    ASSERT_TRUE(m_screen->syncPending());
    // The posted call is still queued when the screen is destroyed. It must notice this and not
    // touch the freed object.
    m_screen.reset();
    testsupport::runPendingEvents();
    // There is nothing left to compare: getting here without a crash is the result.
    SUCCEED();
}

// ---- creating pages ----

TEST_F(ScreenFixture, CreatingAPageAddsItUnderItsNumberOnlyOnce)
{
    build({0, 1});
    const kelm::RCPtr<SetupItemImpl> item = m_screen->createPage(*m_model, 7);
    ASSERT_TRUE(item);
    EXPECT_EQ(setuptest::number16(*item, VID_IDNUM), 7);
    // The new page is in the map at once, without a load or a run of the event loop.
    EXPECT_EQ(m_screen->page(7), item);
    EXPECT_EQ(m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(), "Create Screen 7");
    // The list of numbers is that of the last load.
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1}));

    // The bytes are taken after page 7 was created, so they show whether the refused call leaves
    // half a page behind.
    const std::vector<std::uint8_t> stored = setuptest::memorySave(m_model->session().handle());
    try {
        m_screen->createPage(*m_model, 1);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(kelm::String(error.what()).toUtf8(), "Screen::createPage(1): screen already exists");
    }
    EXPECT_EQ(setuptest::memorySave(m_model->session().handle()), stored);
}

// ---- enabling, clearing, anti-aliasing ----

TEST_F(ScreenFixture, OnlyPagesThatSupportEnablingToggle)
{
    struct Case
    {
        std::uint16_t displayType;
        std::uint16_t number;
        bool supported;
    };
    // On type 0 only page 0 lacks the property. On type 8 it is also missing on 2 and 5, while 3
    // and 4 have it.
    const Case cases[] = {
        {0, 0, false}, {0, 1, true}, {0, 3, true}, {0, 253, true},
        {8, 0, false}, {8, 2, false}, {8, 3, true}, {8, 4, true}, {8, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.displayType) + "/" + std::to_string(c.number));
        buildPages({{c.number, ""}}, c.displayType);
        ScreenPage& page = *m_screen->screenPage(c.number);
        EXPECT_EQ(page.supportsEnable(), c.supported);
        // The step count is also the index of the next entry. The first toggle is therefore found
        // at steps and the second at steps + 1.
        const std::uint32_t steps = m_history->undoPosition();
        page.toggleEnabled();
        // Without support the toggle is silently ignored, whereas setting the value directly
        // throws. The page counts as enabled throughout.
        if (!c.supported) {
            EXPECT_EQ(m_history->undoPosition(), steps);
            EXPECT_TRUE(page.isEnabled());
            try {
                page.setEnabled(false);
                ADD_FAILURE() << "no exception";
            } catch (const kelm::Exception& error) {
                EXPECT_EQ(kelm::String(error.what()).toUtf8(),
                          "Screen " + std::to_string(c.number) + " does not support 'enable' property.");
            }
            continue;
        }
        EXPECT_FALSE(page.isEnabled());
        EXPECT_EQ(m_history->entryCommand(steps)->text().toUtf8(), "Disable " + pageTitleOf(*m_model, c.number).toUtf8());
        page.toggleEnabled();
        EXPECT_TRUE(page.isEnabled());
        EXPECT_EQ(m_history->entryCommand(steps + 1)->text().toUtf8(), "Enable " + pageTitleOf(*m_model, c.number).toUtf8());
    }
}

TEST_F(ScreenFixture, AntiAliasingFollowsPageZeroThenTheDisplay)
{
    using YND = kelm::YesNoDefault;
    struct Case
    {
        YND own;
        YND allScreens;
        bool displayDefault;
        bool effective;
        bool effectiveOfPageZero;
    };
    // The page's own setting wins, then that of page 0, then the display's default. With Default,
    // No and a display default of true the page gets false. Page 0 looks only at itself and the
    // display, so in the fifth row it is true while page 1 is false.
    const Case cases[] = {
        {YND::Default, YND::Yes, false, true, true},
        {YND::Default, YND::No, true, false, false},
        {YND::Default, YND::Default, true, true, true},
        {YND::Default, YND::Default, false, false, false},
        {YND::No, YND::Yes, true, false, true},
        {YND::Yes, YND::No, false, true, false},
    };
    for (const Case& c : cases) {
        build({0, 1});
        definition().defaultAntiAlias = c.displayDefault;
        ScreenPage& page = *m_screen->screenPage(1);
        ScreenPage& allScreens = *m_screen->screenPage(0);
        allScreens.setAntiAlias(c.allScreens);
        page.setAntiAlias(c.own);
        EXPECT_EQ(page.antiAlias(), c.own);
        // Default is stored as the absence of the value, so setting it must leave no value on the
        // item.
        EXPECT_EQ(page.pageItem()->hasValue(VID_ENABLE_AA_SHAPE), c.own != YND::Default);
        EXPECT_EQ(page.effectiveAntiAlias(), c.effective);
        EXPECT_EQ(allScreens.effectiveAntiAlias(), c.effectiveOfPageZero);
        // A new page has no value, so setting Default changes nothing that would have to appear in
        // the history.
        if (c.own != YND::Default) {
            EXPECT_EQ(m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(), "Change Screen AA Setting");
        }
    }

    build({1});
    ScreenPage& page = *m_screen->screenPage(1);
    // Font anti-aliasing is a value of its own, with its own undo text, and does not alter the one
    // for shapes.
    page.setFontAntiAlias(YND::No);
    EXPECT_EQ(page.fontAntiAlias(), YND::No);
    EXPECT_EQ(m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(), "Change Screen Font AA Setting");
    page.setFontAntiAlias(YND::Default);
    EXPECT_FALSE(page.pageItem()->hasValue(VID_ENABLE_AA_FONT));
    // Without page 0 the display decides.
    definition().defaultAntiAlias = true;
    EXPECT_TRUE(page.effectiveAntiAlias());
}

// ---- page events ----

TEST_F(ScreenFixture, EditsInOneBracketGiveOnePageChangedPerTouchedPage)
{
    build({1, 2, 3});
    ScreenPage& first = *m_screen->screenPage(1);
    // Compared further down to show that two edits of one page in one bracket raise the revision
    // by one only.
    const int revision = first.revision();
    changedPages.clear();
    edit([&] {
        // The lowest byte is red: 0x00332211 reads back as 0x11, 0x22, 0x33. Alpha comes out as
        // 0xFF although the top byte is 0.
        first.pageItem()->setColour(VID_SCREEN_RGB, 0x00332211);
        first.pageItem()->setString(VID_NAME, kelm::String(L"renamed"));
        m_screen->page(3)->setColour(VID_FILL_RGB, 0x00010203);
    });
    // Page 1 was written twice and is told once. Page 2 was not touched and is not told at all.
    EXPECT_EQ(changedPages, (std::vector<std::uint16_t>{1, 3}));
    EXPECT_EQ(first.revision(), revision + 1);
    EXPECT_EQ(first.screenColour(), (ScreenPage::Colour{0x11, 0x22, 0x33, 0xFF}));
    EXPECT_EQ(m_screen->screenPage(3)->fillColour(), (ScreenPage::Colour{0x03, 0x02, 0x01, 0xFF}));
    EXPECT_FALSE(first.isModified());
}

TEST_F(ScreenFixture, GaugeChangesReachTheScreenAndMarkThePage)
{
    build({1, 2});
    edit([this] {
        const kelm::RCPtr<SetupItemImpl> gauge = m_screen->page(2)->appendChild(TID_GAUGE);
        gauge->insertValueT(VID_GAUGE, std::uint16_t{7});
    });
    // The pages are loaded again after the gauge was added to the item, and the page object is
    // fetched only then.
    m_screen->loadPages();
    ScreenPage& page = *m_screen->screenPage(2);
    GaugeModel& gauges = *page.gaugeModel();
    ASSERT_EQ(gauges.rowCount(kelm::ModelIndex::invalid()), 1);
    const std::shared_ptr<Gauge> gauge = gauges.sharedGaugeAt(gauges.index(0, 0, kelm::ModelIndex::invalid()));
    ASSERT_TRUE(gauge);
    std::vector<Gauge*> heard;
    m_screen->gaugeChanged.connect([&heard](Gauge* changed) { heard.push_back(changed); });
    const int revision = page.revision();
    changedPages.clear();
    // The change is made on the gauge alone. It has to pass through the page, which raises its
    // revision, to the screen, which emits both signals.
    gauge->setLeft(17);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), gauge.get());
    EXPECT_GT(page.revision(), revision);
    // A set is compared because one change may announce the page more than once. What counts is
    // that page 1 is not among them.
    EXPECT_EQ(std::set<std::uint16_t>(changedPages.begin(), changedPages.end()), (std::set<std::uint16_t>{2}));
}

// ---- the display name of page items ----

TEST(ScreenCompanion, PageItemsAreNamedByTheScreen)
{
    // The factories are global. They are put back as soon as the model exists, so that other tests
    // do not get a screen companion as well.
    const SetupCompanionFactories saved = setupCompanionFactories();
    installScreenCompanion();
    const std::shared_ptr<SetupModel> model = newSetupModel(1);
    setupCompanionFactories() = saved;
    // The companion was made together with the model and stays with it after the factories have
    // been restored.
    ASSERT_NE(screenOf(*model), nullptr);

    SetupItemImpl& setupItem = *model->setupItem();
    model->beginUndoMacro(kelm::String(L"pages"));
    for (const std::uint16_t number : {std::uint16_t{40}, std::uint16_t{41}, std::uint16_t{32767}}) {
        const kelm::RCPtr<SetupItemImpl> page = setupItem.appendChild(TID_SCREEN_PAGES);
        page->insertValueT(VID_IDNUM, number);
        if (number == 40)
            page->setString(VID_NAME, L"Race");
    }
    model->endUndoMacro();
    // The pages were added after the companion was created, so it has to load them before it can
    // name them.
    screenOf(*model)->loadPages();
    const auto itemOf = [&](std::uint16_t number) { return model->page(number); };
    // The item has no title of its own making: its display name matches the page title that the
    // model gives for the number.
    EXPECT_EQ(itemOf(40)->displayName().toUtf8(), "40: Race");
    EXPECT_EQ(model->pageName(40).toUtf8(), "40: Race");
    // Unnamed pages above the screen count have no title: their items are an "Item".
    EXPECT_EQ(model->pageName(41).toUtf8(), "");
    EXPECT_EQ(itemOf(41)->displayName().toUtf8(), "Item");
    EXPECT_EQ(itemOf(32767)->displayName().toUtf8(), "Item");
    // Number 42 has no page, and asking for its name gives an empty text, not an error.
    EXPECT_EQ(model->pageName(42).toUtf8(), "");
}

} // namespace
