/*
 * Checks four selector rules with plain numbers, flags and pointers, so no window or setup is
 * needed. The width test and the idle test walk a table of cases and print the row's text when an
 * expectation fails. The other two call their rule directly, one of them for each handler in turn.
 * Each test works on its own locals, so their order does not matter.
 */
#include "rules/images_selectorrules.h"

#include <gtest/gtest.h>

#include <vector>

namespace images {
namespace {

TEST(SelectorRules, GraphicColumnsTakeTheWidthLeftButNeverLessThanEightCharacters)
{
    const std::vector<int> sixOfSixty(6, 60);
    struct Case
    {
        const char* what;
        int visible;
        std::vector<int> others;
        bool alt;
        int averageChar;
        GraphicColumnWidths expected;
    };
    // The 1 passed as second argument counts once for each column: 800 - 6 * 60 - 7 * 1 = 433. In
    // the 300 wide grid the others already need 360, so the least width of 8 * 7 = 56 applies.
    const Case cases[] = {
        {"one graphic column takes it all", 800, sixOfSixty, false, 7, {433, 0}},
        {"two share it, odd width rounded down", 800, sixOfSixty, true, 7, {216, 216}},
        {"narrow grid, one column", 300, sixOfSixty, false, 7, {56, 0}},
        {"narrow grid, two columns", 300, sixOfSixty, true, 7, {56, 56}},
        {"just above the least", 800, {700}, false, 10, {98, 0}},
        {"no other columns", 100, {}, false, 1, {99, 0}},
    };
    for (const Case& c : cases) {
        const GraphicColumnWidths widths = graphicColumnWidths(c.visible, 1, c.others, c.alt, c.averageChar);
        EXPECT_EQ(widths.graphic, c.expected.graphic) << c.what;
        EXPECT_EQ(widths.altGraphic, c.expected.altGraphic) << c.what;
    }
}

TEST(SelectorRules, IdlePassRefreshesOnANewRevisionAndClosesAStaleEditor)
{
    struct Case
    {
        const char* what;
        bool updating;
        long long last;
        long long now;
        bool modelChanged;
        bool editorOpen;
        bool keep;
        bool close;
    };
    // The two results are independent: the revision decides keepRevision, while closeEditor needs
    // both a model change and an open editor.
    const Case cases[] = {
        {"same revision, nothing", false, 4, 4, false, false, false, false},
        {"new revision refreshes", false, 4, 5, false, false, true, false},
        {"updating defers the revision", true, 4, 5, false, false, false, false},
        {"model change with an editor closes it", false, 4, 4, true, true, false, true},
        {"model change without an editor closes nothing", false, 4, 4, true, false, false, false},
        {"editor open but model unchanged stays", false, 4, 4, false, true, false, false},
        {"both at once", false, 4, 9, true, true, true, true},
    };
    for (const Case& c : cases) {
        const SelectorIdleAction action = selectorIdleAction(c.updating, c.last, c.now, c.modelChanged, c.editorOpen);
        EXPECT_EQ(action.keepRevision, c.keep) << c.what;
        EXPECT_EQ(action.closeEditor, c.close) << c.what;
    }
}

TEST(SelectorRules, HandlersNeedAChannelAndTheSelectorEditsASelector)
{
    const SelectorHandler all[] = {SelectorHandler::Name, SelectorHandler::Input, SelectorHandler::SelfTestDelay,
                                   SelectorHandler::SelfTestIcon, SelectorHandler::Count};
    for (const SelectorHandler handler : all) {
        const bool needsSelector = handler != SelectorHandler::Name && handler != SelectorHandler::Input;
        // The first flag blocks every handler, and without the second none runs. The third matters
        // only to handlers other than Name and Input.
        EXPECT_FALSE(selectorHandlerRuns(handler, true, true, true));
        EXPECT_FALSE(selectorHandlerRuns(handler, false, false, true));
        EXPECT_TRUE(selectorHandlerRuns(handler, false, true, true));
        EXPECT_EQ(selectorHandlerRuns(handler, false, true, false), !needsSelector);
    }
}

TEST(SelectorRules, TheModelTakesTheSelectorAgainOnlyWhenItsItemChanged)
{
    // Both hold 0, so only their addresses can tell them apart.
    int shown = 0;
    int copy = 0;
    EXPECT_FALSE(selectorTakenAgain(&shown, &shown));
    EXPECT_TRUE(selectorTakenAgain(&shown, &copy));
    EXPECT_TRUE(selectorTakenAgain(nullptr, &copy));
    EXPECT_FALSE(selectorTakenAgain(&shown, nullptr));
}

} // namespace
} // namespace images
