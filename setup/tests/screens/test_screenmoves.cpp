#include "screens/test_screenfixture.h"

#include "testsupport_eventloop.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using screentest::ScreenFixture;

const std::vector<std::uint16_t> OneToSix{1, 2, 3, 4, 5, 6};

std::vector<std::string> names(const std::vector<int>& numbers)
{
    std::vector<std::string> out;
    for (const int number : numbers)
        out.push_back("p" + std::to_string(number));
    return out;
}

// ---- moving a selection that holds its own target ----

TEST_F(ScreenFixture, ASelectionDroppedOnItsOwnPageKeepsItsOrder)
{
    struct Case
    {
        std::uint16_t target;
        std::vector<std::uint16_t> selection;
        std::vector<int> order;
        std::vector<std::uint16_t> result;
    };
    const Case cases[] = {
        // Dropped before its own first page: nothing moves.
        {2, {2, 3}, {1, 2, 3, 4, 5, 6}, {2, 3}},
        // Dropped after its own first page (the target is the next one, also selected).
        {3, {2, 3}, {1, 2, 3, 4, 5, 6}, {2, 3}},
        // The selection keeps its relative order wherever the target sits in it.
        {1, {1, 6}, {1, 6, 2, 3, 4, 5}, {1, 2}},
        {4, {2, 4, 6}, {1, 3, 2, 4, 6, 5}, {3, 4, 5}},
        {4, {1, 4}, {2, 3, 1, 4, 5, 6}, {3, 4}},
        {6, {5, 6}, {1, 2, 3, 4, 5, 6}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        build({1, 2, 3, 4, 5, 6});
        EXPECT_EQ(m_screen->movePages(c.target, c.selection), c.result);
        EXPECT_EQ(namesAt(OneToSix), names(c.order));
    }
}

TEST_F(ScreenFixture, ASelectionMovesOverGapsAndPastSpecialPages)
{
    // Only ordinary pages take part: 0, 20 (above the screen count) and 253 keep their places,
    // and the gap at 3 stays a gap.
    build({0, 1, 2, 4, 5, 20, 253});
    EXPECT_EQ(m_screen->movePages(1, {5, 4}), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(namesAt({0, 1, 2, 3, 4, 5, 20, 253}),
              (std::vector<std::string>{"p0", "p4", "p5", "-", "p1", "p2", "p20", "p253"}));
}

// ---- the screen count bounds the ordinary pages ----

TEST_F(ScreenFixture, ThePageAtTheScreenCountMovesAndTheOneAboveDoesNot)
{
    build({1, 16, 17});
    ASSERT_EQ(m_model->displayDefinition().nScreens, 16);
    m_screen->movePage(1, 16);
    EXPECT_EQ(namesAt({1, 16, 17}), (std::vector<std::string>{"-", "p1", "p17"}));
    try {
        m_screen->movePage(16, 17);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(kelm::String(error.what()).toUtf8(), "Move Page: Cannot move screen type.");
    }
    EXPECT_EQ(nameAt(17), "p17");
}

// ---- undo and redo of several moves ----

TEST_F(ScreenFixture, SeveralMovesUndoneAndRedoneInOneBatchComeBackWhole)
{
    build({1, 2, 3, 4, 5, 6});
    m_screen->movePage(1, 4);
    m_screen->movePages(2, {5, 6});
    m_screen->movePage(6, 3);
    testsupport::runPendingEvents();
    const std::vector<std::string> moved = namesAt(OneToSix);
    ASSERT_NE(moved, names({1, 2, 3, 4, 5, 6}));

    // Three undos before the synchronisation runs: one batch, one synchronisation.
    m_history->undo();
    m_history->undo();
    m_history->undo();
    EXPECT_TRUE(m_screen->syncPending());
    const int before = pagesChangedCount;
    testsupport::runPendingEvents();
    EXPECT_EQ(namesAt(OneToSix), names({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pagesChangedCount, before + 1);

    m_history->redo();
    testsupport::runPendingEvents();
    m_history->redo();
    m_history->redo();
    testsupport::runPendingEvents();
    EXPECT_EQ(namesAt(OneToSix), moved);
}

TEST_F(ScreenFixture, AMoveWhileASynchronisationIsPendingStartsFromTheStoredNumbers)
{
    build({1, 2, 3, 4});
    m_screen->movePage(1, 4);
    m_history->undo();
    ASSERT_TRUE(m_screen->syncPending());
    // The storage is back at 1, 2, 3, 4 while the posted call has not run yet.
    m_screen->movePage(1, 2);
    testsupport::runPendingEvents();
    EXPECT_EQ(namesAt({1, 2, 3, 4}), names({2, 1, 3, 4}));
}

// ---- creating pages ----

TEST_F(ScreenFixture, CreatingAPageRefusesNumbersOutsideSixteenBits)
{
    for (const int number : {-1, 65536, 65536 + 2}) {
        SCOPED_TRACE(number);
        build({0, 2});
        const std::vector<std::uint8_t> stored = setuptest::memorySave(m_model->session().handle());
        EXPECT_THROW(m_screen->createPage(*m_model, number), kelm::InternalException);
        // The companion's own form, which a setup without the screens model uses, refuses them too.
        EXPECT_THROW(m_screen->SetupScreen::createPage(*m_model, number), kelm::InternalException);
        EXPECT_EQ(setuptest::memorySave(m_model->session().handle()), stored);
        EXPECT_EQ(namesAt({0, 2}), (std::vector<std::string>{"p0", "p2"}));
        EXPECT_EQ(m_screen->screenPage(65535), nullptr);
    }
}

TEST_F(ScreenFixture, APageWhoseCreationIsUndoneIsGoneAndComesBackWithTheRedo)
{
    build({0, 1});
    m_screen->createPage(*m_model, 7);
    m_history->undo();
    testsupport::runPendingEvents();
    EXPECT_EQ(m_screen->page(7), nullptr);
    EXPECT_EQ(m_model->page(7), nullptr);

    m_history->redo();
    testsupport::runPendingEvents();
    const kelm::RCPtr<SetupItemImpl> redone = m_screen->page(7);
    ASSERT_TRUE(redone);
    EXPECT_TRUE(redone->isAttached());
    EXPECT_EQ(m_screen->screenPage(7)->number(), 7);
    EXPECT_EQ(m_screen->screenPage(7)->pageItem(), redone);
    // Taking the page up records nothing: the redo chain stays whole.
    EXPECT_EQ(m_history->undoPosition(), 1U);

    // Undone once more, the number is free for a new page.
    m_history->undo();
    testsupport::runPendingEvents();
    EXPECT_FALSE(redone->isAttached());
    EXPECT_EQ(m_screen->page(7), nullptr);
    const kelm::RCPtr<SetupItemImpl> again = m_screen->createPage(*m_model, 7);
    ASSERT_TRUE(again);
    EXPECT_EQ(m_screen->page(7), again);
    EXPECT_THROW(m_screen->createPage(*m_model, 7), kelm::InternalException);
}

TEST_F(ScreenFixture, APageWhoseCreationIsUndoneIsNotListed)
{
    build({1, 2});
    m_screen->createPage(*m_model, 7);
    m_screen->movePage(1, 2);
    m_history->undo();
    m_history->undo();
    testsupport::runPendingEvents();
    EXPECT_EQ(m_screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(namesAt({1, 2}), (std::vector<std::string>{"p1", "p2"}));
    // Moves over the listed pages still work.
    EXPECT_EQ(m_screen->movePages(1, {2}), (std::vector<std::uint16_t>{1}));
}

} // namespace
