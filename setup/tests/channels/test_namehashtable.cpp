// The open-addressed table of entries by name hash against a plain map: hashes chosen to share
// their home slot, to run past the table's end and to grow it, added and removed in any order.
#include "channels/setup_namehashtable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Table = NameHashTable<int>;

// What the table holds for the hash, as a plain list; empty for none.
std::vector<int> entriesOf(const Table& table, std::size_t hash)
{
    const Table::Entries* found = table.find(hash);
    if (!found)
        return {};
    EXPECT_FALSE(found->empty()) << "a hash listed with no entries: " << hash;
    return {found->begin(), found->end()};
}

TEST(NameHashTable, AnswersAsAMapThroughRandomAddsAndRemovals)
{
    // Small tables have 16 slots: these share homes (0, 16, 32 ...) and, once grown, part
    // again; those with their low bits set share the last slots of a table of any size, so
    // their runs wrap past its end; the large ones spread.
    std::vector<std::size_t> hashes;
    for (std::size_t home : {0u, 1u, 14u, 15u}) {
        for (std::size_t lap = 0; lap < 6; ++lap)
            hashes.push_back(home + lap * 16);
    }
    for (std::size_t high = 0; high < 6; ++high) {
        hashes.push_back(~std::size_t{0} - (high << 40));
        hashes.push_back(~std::size_t{0} - 1 - (high << 40));
    }
    for (std::size_t spread = 1; spread <= 20; ++spread)
        hashes.push_back(spread * 0x9e3779b97f4a7c15ULL);

    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        Table table;
        std::map<std::size_t, std::vector<int>> expected;
        int next = 0;
        for (int step = 0; step < 3000; ++step) {
            const std::size_t hash = hashes[pick(hashes.size())];
            switch (pick(5)) {
            case 0:
            case 1:
                table.add(hash, next);
                expected[hash].push_back(next++);
                break;
            case 2: {
                // One entry of the hash, or none when it has none.
                std::vector<int>& listed = expected[hash];
                const int gone = listed.empty() ? -1 : listed[pick(listed.size())];
                table.removeIf(hash, [gone](int entry) { return entry == gone; });
                std::erase(listed, gone);
                break;
            }
            case 3:
                // Every entry of the hash: its slot is freed.
                table.removeIf(hash, [](int) { return true; });
                expected[hash].clear();
                break;
            default:
                if (pick(8) == 0)
                    table.reserve(pick(2 * hashes.size()));
                break;
            }
            std::erase_if(expected, [](const auto& entry) { return entry.second.empty(); });
            ASSERT_EQ(table.size(), expected.size()) << "step " << step;
            for (const std::size_t each : hashes) {
                const auto found = expected.find(each);
                ASSERT_EQ(entriesOf(table, each), found == expected.end() ? std::vector<int>() : found->second)
                    << "step " << step << ", hash " << each;
            }
        }
    }
}

TEST(NameHashTable, AnEmptyTableFindsAndRemovesNothing)
{
    Table table;
    EXPECT_EQ(table.find(7), nullptr);
    table.removeIf(7, [](int) { return true; });
    EXPECT_EQ(table.size(), 0u);
    table.reserve(0);
    EXPECT_EQ(table.find(0), nullptr);
    // A hash of 0 is a hash like any other, not a free slot.
    table.add(0, 5);
    EXPECT_EQ(entriesOf(table, 0), std::vector<int>{5});
    EXPECT_EQ(table.find(16), nullptr);
}

} // namespace
