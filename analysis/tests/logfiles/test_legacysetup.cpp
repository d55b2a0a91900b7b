/*
 * Checks how lists of channels to be logged become one flat table of 16-bit words, along with a
 * few helpers for legacy setups. Tests fill a LogScheduleLists through add(), which takes lists 0
 * to 6, and buildTable() writes ten rows, each closed by an end word, then a table end word. List
 * 3 appears in every row, while lists 4, 5 and 6 are split into 2, 5 and 10 groups, row r taking
 * group r modulo that count. tableRows() cuts the table back into rows for comparison. The other
 * tests cover rate codes kept by name, two sort orders and a shared session holder.
 */
#include "logfiles/vlx_legacysetup.h"

#include "storage_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace vlx;

namespace {

using Words = std::vector<std::uint16_t>;

// Each word is the pair of bytes given to add(), first byte high: 0x0A and 0x01 make 0x0A01.
constexpr std::uint16_t A = 0x0A01, B = 0x0B02, C = 0x0C03, D = 0x0D04, E = 0x0E05;

// The rows of a table, without their end words and without the table end.
std::vector<Words> tableRows(const Words& table)
{
    // Every end word opens the next row, so one row has to exist before the first word. {7, 0xFF,
    // 0xFF, 0xFFFF} gives the rows {7} and {}. No channel word may equal RowEnd, or it would split
    // a row.
    std::vector<Words> rows(1);
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        if (table[i] == LogScheduleLists::RowEnd)
            rows.emplace_back();
        else
            rows.back().push_back(table[i]);
    }
    // The tenth end word opened a row that nothing follows.
    rows.pop_back();
    return rows;
}

} // namespace

TEST(LegacySetup, ScheduleTableOfTheFourLists)
{
    LogScheduleLists lists;
    ASSERT_TRUE(lists.add(3, L"A", 0x0A, 0x01));
    ASSERT_TRUE(lists.add(4, L"B", 0x0B, 0x02));
    ASSERT_TRUE(lists.add(4, L"C", 0x0C, 0x03));
    ASSERT_TRUE(lists.add(4, L"D", 0x0D, 0x04));
    ASSERT_TRUE(lists.add(6, L"E", 0x0E, 0x05));
    ASSERT_TRUE(lists.add(1, L"not scheduled", 1, 1));
    // The words already in the buffer must not survive. The size expected below is 10 for A, 5
    // each for B, C and D, 1 for E, and 11 end words: 37.
    Words table{1, 2, 3};
    lists.buildTable(table);
    ASSERT_EQ(table.size(), 37U);
    EXPECT_EQ(table.back(), 0xFFFF);
    const std::vector<Words> rows = tableRows(table);
    ASSERT_EQ(rows.size(), 10U);
    // Three entries in two groups split 2 and 1, so B and C go to the even rows and D to the odd
    // ones. The single entry of list 6 lands in the first of ten groups only.
    EXPECT_EQ(rows[0], (Words{A, B, C, E}));
    EXPECT_EQ(rows[1], (Words{A, D}));
    for (std::size_t row = 2; row < 10; ++row)
        EXPECT_EQ(rows[row], row % 2 ? (Words{A, D}) : (Words{A, B, C})) << row;
}

TEST(LegacySetup, ScheduleGroupsSplitAsEvenlyAsPossible)
{
    LogScheduleLists one;
    one.add(4, L"only", 0, 7);
    Words table;
    one.buildTable(table);
    // The entry is in five of the ten rows: 5 + 11 = 16 words.
    ASSERT_EQ(table.size(), 16U);
    const std::vector<Words> rows = tableRows(table);
    for (std::size_t row = 0; row < 10; ++row)
        EXPECT_EQ(rows[row], row % 2 ? Words{} : Words{7}) << row;

    // Seven entries in list 5: groups of 2, 2, 1, 1, 1, each written twice.
    LogScheduleLists lists;
    for (std::uint8_t i = 0; i < 7; ++i)
        lists.add(5, kelm::String::number(static_cast<int>(i)), 0, i);
    for (std::uint8_t i = 0; i < 23; ++i)
        lists.add(6, L"t" + kelm::String::number(static_cast<int>(i)), 1, i);
    lists.buildTable(table);
    EXPECT_EQ(table.size(), 2U * 7 + 23 + 11);
    const std::vector<Words> split = tableRows(table);
    const Words fifths[] = {{0, 1}, {2, 3}, {4}, {5}, {6}};
    std::size_t tenth = 0;
    for (std::size_t row = 0; row < 10; ++row) {
        // Rows 0 and 5 share a group of list 5, while tenth runs on through all rows because each
        // entry of list 6 is written once.
        Words expected = fifths[row % 5];
        const std::size_t count = row < 3 ? 3 : 2;   // 23 = 3 × 3 + 7 × 2
        for (std::size_t i = 0; i < count; ++i)
            expected.push_back(static_cast<std::uint16_t>(0x100 + tenth++));
        EXPECT_EQ(split[row], expected) << row;
    }

    LogScheduleLists empty;
    empty.buildTable(table);
    EXPECT_EQ(table, (Words{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF}));
}

TEST(LegacySetup, AddKeepsOneEntryPerNameAndList)
{
    LogScheduleLists lists;
    EXPECT_TRUE(lists.add(3, L"Speed", 1, 2));
    // A repeated name is accepted but changes nothing: the word checked below is still 0x0102 from
    // the first add.
    EXPECT_TRUE(lists.add(3, L"Speed", 3, 4));
    EXPECT_TRUE(lists.add(3, L"speed", 5, 6));   // names compare exactly
    EXPECT_TRUE(lists.add(4, L"Speed", 1, 2));
    EXPECT_FALSE(lists.add(7, L"Speed", 1, 2));
    ASSERT_EQ(lists.list(3).size(), 2U);
    EXPECT_EQ(lists.list(3)[0].word(), 0x0102);
    EXPECT_EQ(lists.list(4).size(), 1U);
}

TEST(LegacySetup, RateCodeRegistry)
{
    // The codes are shared by the whole process, so the first check holds only while nothing has
    // set one for this name.
    const kelm::String name = L"LegacySetup.RateCodeRegistry channel";
    EXPECT_EQ(rateCode(name), 0);
    setRateCode(name, 5);
    EXPECT_EQ(rateCode(name), 5);
    EXPECT_EQ(rateCode(L"legacysetup.ratecoderegistry channel"), 0);
    setRateCode(name, 6);
    EXPECT_EQ(rateCode(name), 6);
}

TEST(LegacySetup, Orderings)
{
    std::vector<kelm::RCPtr<LogSensorInfo>> sensors;
    for (const wchar_t* name : {L"beta", L"Alpha", L"GAMMA"}) {
        sensors.push_back(kelm::makeRC<LogSensorInfo>());
        sensors.back()->name = name;
    }
    std::sort(sensors.begin(), sensors.end(), [](const auto& a, const auto& b) { return sensorNameLess(*a, *b); });
    // Case is ignored; an exact comparison would put GAMMA before beta.
    EXPECT_EQ(sensors[0]->name, L"Alpha");
    EXPECT_EQ(sensors[1]->name, L"beta");
    EXPECT_EQ(sensors[2]->name, L"GAMMA");

    // The second values compare as unsigned. Taken as signed, 0x80000000 and 0xFFFFFFFF would be
    // negative and sort before 3.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs{{1, 0xFFFFFFFF}, {2, 3}, {3, 0x80000000}};
    std::sort(pairs.begin(), pairs.end(), secondValueLess);
    EXPECT_EQ(pairs[0].first, 2U);
    EXPECT_EQ(pairs[1].first, 3U);
    EXPECT_EQ(pairs[2].first, 1U);
}

TEST(LegacySetup, HolderSharesOneSession)
{
    LegacySessionHolder first = std::make_shared<Obsidia5::LegacySession>();
    LegacySessionHolder second = first;
    EXPECT_EQ(first.use_count(), 2);
    // Giving first a new session releases its share of the old one, which second then owns alone.
    first = std::make_shared<Obsidia5::LegacySession>();
    EXPECT_EQ(second.use_count(), 1);
    first.reset();
    EXPECT_FALSE(first);
}

TEST(LegacySetup, ScheduleGroupsOfUnevenLists)
{
    // list 3: a0 a1; list 4: b0..b3; list 5: c0..c6; list 6: d0..d11; lists 0 to 2 take no part.
    LogScheduleLists lists;
    const auto word = [](int list, int i) { return static_cast<std::uint16_t>(list * 256 + i); };
    const int sizes[] = {0, 0, 0, 2, 4, 7, 12};
    for (int list = 0; list < 7; ++list) {
        // Lists 0 to 2 get three entries each, so the table also proves that filled lists can stay
        // out of it.
        for (int i = 0; i < (list < 3 ? 3 : sizes[list]); ++i)
            ASSERT_TRUE(lists.add(static_cast<std::size_t>(list), kelm::String::number(list * 100 + i),
                                  static_cast<std::uint8_t>(list), static_cast<std::uint8_t>(i)));
    }
    const auto a = [&](int i) { return word(3, i); };
    const auto b = [&](int i) { return word(4, i); };
    const auto c = [&](int i) { return word(5, i); };
    const auto d = [&](int i) { return word(6, i); };
    // Twelve entries over ten rows give two each to rows 0 and 1 and one to each of the rest.
    const std::vector<Words> expected = {
        {a(0), a(1), b(0), b(1), b(2), c(0), c(1), d(0), d(1)},
        {a(0), a(1), b(3), c(2), c(3), d(2), d(3)},
        {a(0), a(1), b(0), b(1), b(2), c(4), d(4)},
        {a(0), a(1), b(3), c(5), d(5)},
        {a(0), a(1), b(0), b(1), b(2), c(6), d(6)},
        {a(0), a(1), b(3), c(0), c(1), d(7)},
        {a(0), a(1), b(0), b(1), b(2), c(2), c(3), d(8)},
        {a(0), a(1), b(3), c(4), d(9)},
        {a(0), a(1), b(0), b(1), b(2), c(5), d(10)},
        {a(0), a(1), b(3), c(6), d(11)},
    };
    Words table(500, 0x1234);   // a larger buffer is cut to the table's size
    lists.buildTable(table);
    ASSERT_EQ(table.size(), 10U * 2 + 5U * 4 + 2U * 7 + 12U + 11U);
    EXPECT_EQ(table.back(), LogScheduleLists::TableEnd);
    EXPECT_EQ(std::count(table.begin(), table.end(), LogScheduleLists::RowEnd), 10);
    EXPECT_EQ(tableRows(table), expected);

    // Empty lists: ten row ends and the table end.
    LogScheduleLists none;
    EXPECT_FALSE(none.add(7, L"x", 1, 2));
    // The cast makes the largest size_t, which is refused as a list number like 7.
    EXPECT_FALSE(none.add(static_cast<std::size_t>(-1), L"x", 1, 2));
    none.buildTable(table);
    Words empty(10, LogScheduleLists::RowEnd);
    empty.push_back(LogScheduleLists::TableEnd);
    EXPECT_EQ(table, empty);
}
