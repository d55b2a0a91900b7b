/*
 * Checks how AcceleratorLists gathers accelerator entries per window in passes. A pass opens with
 * begin(), takes entries through add() and closes with finish(), which calls back once for each
 * window that got entries and returns the number of calls. The lists come out in ascending order
 * of command, and list() reads them afterwards. An empty struct stands in for the window type, so
 * no GUI window is created.
 */
#include "gui/commands/kelm_gui_acceleratorlists.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using kelm::gui::wx::AcceleratorLists;

namespace {

// Only a key to the lists.
struct Window
{
};

using Applied = std::map<const Window*, std::vector<int>>;   // the commands of each call

// Keeps order and duplicates, so comparing the result also checks the sorting.
std::vector<int> commandsOf(const std::vector<wxAcceleratorEntry>& entries)
{
    std::vector<int> commands;
    for (const wxAcceleratorEntry& entry : entries)
        commands.push_back(entry.GetCommand());
    return commands;
}

// One lists object runs through all the rows, so a row also shows that nothing is left from the
// one before: the first window has three entries in row 0 and none in row 1.
TEST(AcceleratorLists, EachPassSetsTheTablesOfWindowsWithEntriesOnly)
{
    Window first;
    Window second;
    const struct
    {
        std::vector<std::pair<Window*, int>> added;   // window and command, in the order added
        Applied applied;
        std::vector<int> firstList;
        std::vector<int> secondList;
    } passes[] = {
        // Ascending commands; equal keys and equal commands are all kept.
        {{{&first, 7102}, {&second, 7200}, {&first, 7101}, {&first, 7101}},
         {{&first, {7101, 7101, 7102}}, {&second, {7200}}},
         {7101, 7101, 7102},
         {7200}},
        // The first window's last accelerator went: it gets no call, so it keeps its table.
        {{{&second, 7201}}, {{&second, {7201}}}, {}, {7201}},
        {{}, {}, {}, {}},
        {{{&first, 7300}}, {{&first, {7300}}}, {7300}, {}},
    };
    AcceleratorLists<Window> lists;
    for (const auto& pass : passes) {
        // Works only while pass is a reference into the array; a copy would have an unrelated
        // address.
        const int row = static_cast<int>(&pass - passes);
        lists.begin();
        for (const auto& [window, command] : pass.added)
            lists.add(window, wxAcceleratorEntry(wxACCEL_CTRL, 'S', command));
        Applied applied;
        const int calls = lists.finish([&applied](Window* window, const std::vector<wxAcceleratorEntry>& entries) {
            // A second call for the same window would overwrite its map entry unnoticed without
            // this check.
            EXPECT_FALSE(applied.contains(window));
            applied[window] = commandsOf(entries);
        });
        EXPECT_EQ(calls, static_cast<int>(pass.applied.size())) << "row " << row;
        EXPECT_EQ(applied, pass.applied) << "row " << row;
        EXPECT_EQ(commandsOf(lists.list(&first)), pass.firstList) << "row " << row;
        EXPECT_EQ(commandsOf(lists.list(&second)), pass.secondList) << "row " << row;
    }
}

// Commands 9, 5, 5 must come out as 5, 5, 9, with Ctrl+S still ahead of Alt+S. The flags tell the
// two equal commands apart.
TEST(AcceleratorLists, EqualCommandsKeepTheOrderAddedAndAForgottenWindowHasNoList)
{
    Window window;
    AcceleratorLists<Window> lists;
    lists.begin();
    lists.add(&window, wxAcceleratorEntry(wxACCEL_CTRL, 'T', 9));
    lists.add(&window, wxAcceleratorEntry(wxACCEL_CTRL, 'S', 5));
    lists.add(&window, wxAcceleratorEntry(wxACCEL_ALT, 'S', 5));
    lists.finish([](Window*, const std::vector<wxAcceleratorEntry>&) {});
    // A copy, so it does not depend on what forget() does to the stored list.
    const std::vector<wxAcceleratorEntry> list = lists.list(&window);
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[0].GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(list[0].GetKeyCode(), 'S');
    EXPECT_EQ(list[1].GetFlags(), wxACCEL_ALT);
    EXPECT_EQ(list[2].GetKeyCode(), 'T');

    lists.forget(&window);
    EXPECT_TRUE(lists.list(&window).empty());
    // Forgotten, it is not called at the next pass either.
    lists.begin();
    EXPECT_EQ(lists.finish([](Window*, const std::vector<wxAcceleratorEntry>&) { ADD_FAILURE(); }), 0);
}

} // namespace
