// The completion list's rules and type-to-find's prefix and search order, without windows.
#include "gui/choosers/kelm_gui_completionmatch.h"
#include "gui/grid/kelm_gui_kbdfind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm::gui::wx;

namespace {

std::vector<std::wstring> lowered(std::initializer_list<const wchar_t*> texts)
{
    std::vector<std::wstring> out;
    for (const wchar_t* t : texts)
        out.push_back(asciiLower(t));
    return out;
}

TEST(CompletionMatch, FilterKeepsNonEmptyTextsContainingTheQuery)
{
    struct Case { const wchar_t* text; const wchar_t* query; bool keep; } cases[] = {
        {L"Start", L"st", true}, {L"list", L"st", true}, {L"stop", L"st", true},
        {L"speed", L"x", false}, {L"", L"", false}, {L"", L"a", false}, {L"abc", L"", true},
        // Only ASCII letters fold: Ä and ä stay distinct.
        {L"\u00C4pfel", L"\u00E4p", false}, {L"\u00E4pfel", L"\u00E4p", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completionKeeps(asciiLower(c.text), asciiLower(c.query)), c.keep) << c.text << " / " << c.query;
    EXPECT_EQ(asciiLower(L"AZaz@[`{\u00C9"), L"azaz@[`{\u00C9");
}

TEST(CompletionMatch, PrefixModeCandidateRule)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> rows;
        int selected;
        const wchar_t* query;
        int want;
    } cases[] = {
        {"whole query: first row holding it", lowered({L"Start", L"stop", L"list"}), -1, L"st", 0},
        {"selected row keeps its lead", lowered({L"Start", L"stop", L"list"}), 0, L"st", 0},
        {"exact wins over earlier prefix", lowered({L"stopwatch", L"stop", L"stop"}), -1, L"stop", 1},
        {"exact wins over selection", lowered({L"stopwatch", L"stop"}), 0, L"stop", 1},
        {"partial: last longest shared part", lowered({L"sa", L"sb", L"sc"}), -1, L"sx", 2},
        {"longer shared part beats shorter", lowered({L"spa", L"sb", L"x"}), -1, L"spx", 0},
        {"no shared part still takes the last", lowered({L"a", L"b"}), -1, L"x", 1},
        {"empty query keeps no selection", lowered({L"a", L"b"}), 1, L"", -1},
        {"no rows", {}, -1, L"a", -1},
        {"empty selected text is no candidate", lowered({L"", L"zz"}), 0, L"q", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bestPrefixMatch(c.rows, c.selected, asciiLower(c.query)), c.want) << c.name;
}

TEST(CompletionMatch, NearestModeSmallestDistanceEarliestOnTies)
{
    EXPECT_EQ(nearestMatch(lowered({L"speedo", L"speed"}), L"sped"), 1);
    EXPECT_EQ(nearestMatch(lowered({L"cat", L"bat", L"hat"}), L"rat"), 0);
    EXPECT_EQ(nearestMatch({}, L"x"), -1);
    EXPECT_EQ(nearestMatch(lowered({L"", L"x"}), L""), 0);
    // A long query over long texts: two rows of memory, an exact row found.
    const std::wstring long1(2000, L'a');
    std::wstring long2 = long1;
    long2[100] = L'b';
    EXPECT_EQ(nearestMatch({long2, long1}, long1), 1);
}

TEST(CompletionMatch, ListMovesClampAndStartAtAnEnd)
{
    struct Case { int rows, selected, delta, want; } cases[] = {
        {5, -1, 1, 0}, {5, -1, -1, 4}, {5, -1, 10, 0}, {5, -1, -10, 4},
        {5, 2, 1, 3}, {5, 2, -1, 1}, {5, 4, 1, 4}, {5, 0, -1, 0},
        {30, 5, 10, 15}, {30, 25, 10, 29}, {30, 5, -10, 0}, {0, -1, 1, -1}, {0, 3, -1, -1},
        {3, 1, 2147483647, 2}, {3, 1, -2147483647, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completionListMove(c.rows, c.selected, c.delta), c.want)
            << c.rows << " rows from " << c.selected << " by " << c.delta;
}

TEST(CompletionMatch, ListHeightStopsAtMaxRows)
{
    EXPECT_EQ(completionListHeight(25, 12, 20, 1), 12 * 21 + 2);
    EXPECT_EQ(completionListHeight(4, 12, 20, 1), 4 * 21 + 2);
    EXPECT_EQ(completionListHeight(0, 12, 20, 1), 2);
}

TEST(KbdFindPrefix, PrintableInTheCLocaleOnly)
{
    struct Case { long code; bool finds; } cases[] = {
        {31, false}, {32, true}, {'A', true}, {126, true}, {127, false}, {0xE9, false}, {255, false},
        {256, false}, {-1, false}, {314 /* WXK_LEFT */, false}, {340 /* WXK_F1 */, false},
    };
    for (const Case& c : cases) {
        KbdFindPrefix state;
        EXPECT_EQ(state.addKey(c.code, 10), c.finds) << c.code;
        EXPECT_EQ(state.prefix().length(), c.finds ? 1u : 0u) << c.code;
    }
}

TEST(KbdFindPrefix, PauseAfterLastMatchStartsAgain)
{
    KbdFindPrefix state;
    ASSERT_TRUE(state.addKey('B', 10000));
    state.matched(10000);
    ASSERT_TRUE(state.addKey('E', 11500));   // exactly the timeout: the prefix goes on
    EXPECT_EQ(state.prefix(), L"BE");
    ASSERT_TRUE(state.addKey('T', 13001));   // a failed find keeps the old match time
    EXPECT_EQ(state.prefix(), L"T");
    // A stamp from before the last match pulls it back rather than locking the prefix.
    state.matched(20000);
    ASSERT_TRUE(state.addKey('X', 5000));
    EXPECT_EQ(state.lastMatchTime(), 5000);
    EXPECT_EQ(state.prefix(), L"TX");
}

// Rows of a fake grid; selectFrom moves the current row like the grid's find-and-select.
struct FakeRows
{
    std::vector<std::wstring> rows;
    int current = -1;
    std::vector<int> starts;

    bool find(const kelm::String& prefix)
    {
        return kbdFindRows(
            prefix, [this] { return current; },
            [this](const kelm::String& text, int start) {
                starts.push_back(start);
                for (int r = std::max(0, start); r < static_cast<int>(rows.size()); ++r)
                    if (asciiLower(rows[r].substr(0, text.length())) == asciiLower(text.ToStdWstring())) {
                        current = r;
                        return true;
                    }
                return false;
            });
    }
};

TEST(KbdFindRows, SearchOrder)
{
    FakeRows abc{{L"alpha", L"bravo", L"beta"}, -1, {}};
    EXPECT_TRUE(abc.find(L"B"));
    EXPECT_EQ(abc.current, 1);
    EXPECT_TRUE(abc.find(L"BE"));
    EXPECT_EQ(abc.current, 2);
    abc.starts.clear();
    EXPECT_TRUE(abc.find(L"BET"));   // nothing after beta: wraps to it from the top
    EXPECT_EQ(abc.current, 2);
    EXPECT_EQ(abc.starts, (std::vector<int>{3, 0}));

    FakeRows fruit{{L"apple", L"apricot", L"avocado"}, 0, {}};
    EXPECT_TRUE(fruit.find(L"A"));
    EXPECT_EQ(fruit.current, 1);
    EXPECT_TRUE(fruit.find(L"AA"));   // the doubled letter moves on by the single letter
    EXPECT_EQ(fruit.current, 2);
    EXPECT_TRUE(fruit.find(L"AA"));   // and wraps
    EXPECT_EQ(fruit.current, 0);

    FakeRows none{{L"x"}, -1, {}};
    none.starts.clear();
    EXPECT_FALSE(none.find(L"Q"));
    EXPECT_EQ(none.starts, (std::vector<int>{0}));   // from row 0 there is no second pass
}

} // namespace
