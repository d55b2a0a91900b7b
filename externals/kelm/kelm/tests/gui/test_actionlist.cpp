#include "gui/commands/kelm_gui_actionlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

using kelm::gui::wx::SortedActionList;

namespace {

struct Entry
{
    int id;
    char name;
};

TEST(SortedActionList, FindsTheEntryRegisteredLastOfEqualIds)
{
    std::array<Entry, 6> entries{{{5, 'a'}, {3, 'b'}, {5, 'c'}, {7, 'd'}, {5, 'e'}, {3, 'f'}}};
    const auto at = [&entries](char name) { return &entries[static_cast<std::size_t>(name - 'a')]; };
    enum class Op
    {
        Add,
        Remove,
    };
    // After each step, the entry found for ids 2 to 8 ('-' for none).
    const struct
    {
        Op op;
        char name;
        const char* found;   // for ids 2, 3, 4, 5, 6, 7, 8
    } steps[] = {
        {Op::Add, 'a', "---a---"},
        {Op::Add, 'b', "-b-a---"},
        {Op::Add, 'c', "-b-c---"},
        {Op::Add, 'd', "-b-c-d-"},
        {Op::Add, 'e', "-b-e-d-"},
        {Op::Add, 'f', "-f-e-d-"},
        // The newest of equal ids goes; the one registered before it is found again.
        {Op::Remove, 'e', "-f-c-d-"},
        // An older one goes; the newest stays.
        {Op::Remove, 'a', "-f-c-d-"},
        // Registered again: the newest once more, and held once.
        {Op::Add, 'b', "-b-c-d-"},
        {Op::Remove, 'c', "-b---d-"},
        // Removing what is not held changes nothing.
        {Op::Remove, 'c', "-b---d-"},
        {Op::Remove, 'd', "-b-----"},
        {Op::Remove, 'b', "-f-----"},
        {Op::Remove, 'f', "-------"},
    };
    SortedActionList<Entry> list;
    for (const auto& step : steps) {
        if (step.op == Op::Add)
            list.add(at(step.name));
        else
            list.remove(at(step.name));
        const int row = static_cast<int>(&step - steps);
        for (int id = 2; id <= 8; ++id) {
            const Entry* const found = list.find(id);
            EXPECT_EQ(found != nullptr ? found->name : '-', step.found[id - 2]) << "row " << row << ", id " << id;
        }
        const auto& items = list.items();
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const Entry* l, const Entry* r) { return l->id < r->id; }))
            << "row " << row;
        EXPECT_EQ(std::set<const Entry*>(items.begin(), items.end()).size(), items.size()) << "row " << row;
    }
}

TEST(SortedActionList, AnEntryRegisteredAgainUnderANewIdIsFoundByIt)
{
    Entry low{1, 'l'};
    Entry moved{2, 'm'};
    Entry high{3, 'h'};
    SortedActionList<Entry> list;
    for (Entry* entry : {&low, &moved, &high})
        list.add(entry);
    moved.id = 9;
    list.add(&moved);
    EXPECT_EQ(list.find(9), &moved);
    EXPECT_EQ(list.find(2), nullptr);
    EXPECT_EQ(list.find(3), &high);
    EXPECT_EQ(list.items(), (std::vector<Entry*>{&low, &high, &moved}));
}

} // namespace
