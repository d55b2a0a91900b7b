// FunctionTable's KYN record: the typed numbers keep their kinds, the table is rebuilt on
// reading, and damaged records leave the table as it was.
#include "model/kelmcom_functiontable.h"

#include "archive/kelmcom_kynarchive.h"

#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using kelm::NumberValue;
using kelmcom::FunctionTable;
using kelmcom::KynArchive;

namespace {

FunctionTable tenToHundred()
{
    FunctionTable table;
    table.entries = {{NumberValue(10, NumberValue::UInt8), NumberValue::fromDouble(100)},
                     {NumberValue(0, NumberValue::UInt8), NumberValue::fromDouble(0)}};
    table.rebuild();
    return table;
}

std::vector<std::uint8_t> written(FunctionTable& table)
{
    KynArchive writer;
    table.transferKyn(writer);
    return writer.finish();
}

} // namespace

TEST(FunctionTableKyn, LookupsOfASmallTable)
{
    const FunctionTable table = tenToHundred();
    EXPECT_EQ(table.evaluate(NumberValue(5, NumberValue::UInt8)).toDouble(), 50.0);
    EXPECT_EQ(table.evaluate(NumberValue(20, NumberValue::UInt8)).toDouble(), 100.0);
    EXPECT_EQ(table.evaluateInverse(NumberValue::fromDouble(20)).toDouble(), 2.0);
}

TEST(FunctionTableKyn, RecordKeepsKindsAndRebuilds)
{
    FunctionTable table = tenToHundred();
    table.interpolate = false;
    table.isSigned = true;
    const std::vector<std::uint8_t> bytes = written(table);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);   // interpolate
    EXPECT_EQ(bytes[3], 1);   // signed

    KynArchive reader(bytes);
    FunctionTable back;
    back.transferKyn(reader);
    EXPECT_EQ(reader.position(), bytes.size());
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].raw.type(), NumberValue::UInt8);
    EXPECT_EQ(back.entries[0].real.type(), NumberValue::Double);
    EXPECT_EQ(back.entries[1].raw, NumberValue(10, NumberValue::UInt8));
    EXPECT_FALSE(back.interpolate);
    EXPECT_TRUE(back.isSigned);
    EXPECT_EQ(back.highReal.toDouble(), 100.0);
}

TEST(FunctionTableKyn, DamagedRecordsChangeNothing)
{
    FunctionTable before = tenToHundred();
    {
        KynArchive reader(std::vector<std::uint8_t>{0x01, 0x10, 1, 0});   // 4097 entries
        FunctionTable table = before;
        try {
            table.transferKyn(reader);
            FAIL() << "no exception";
        } catch (const kelm::ArchiveException& e) {
            EXPECT_STREQ(e.what(), "Archive appears to be corrupted");
        }
        EXPECT_EQ(table.entries.size(), 2u);
    }
    {
        // One entry whose raw and real have no kind.
        KynArchive reader(std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0});
        FunctionTable table = before;
        EXPECT_THROW(table.transferKyn(reader), kelm::ArchiveException);
        EXPECT_EQ(table.entries.size(), 2u);
    }
    std::vector<std::uint8_t> bytes = written(before);
    bytes.pop_back();
    KynArchive reader(bytes);
    FunctionTable table;
    EXPECT_THROW(table.transferKyn(reader), kelm::ArchiveReadFailException);
    EXPECT_TRUE(table.entries.empty());

    FunctionTable huge;
    huge.entries.resize(FunctionTable::MaxKynEntries + 1);
    KynArchive writer;
    EXPECT_THROW(huge.transferKyn(writer), kelm::ArchiveWriteFailException);
}

// Raws of mixed kinds past 2^53, where a double detour makes different integers tie with the
// same double: whatever order the entries are stored in, the table sorts them the same way,
// its bounds are the same entries, and a written table reads back unchanged.
TEST(FunctionTableKyn, MixedKindRawsPast2To53SortAndBoundTheSameInAnyOrder)
{
    constexpr std::int64_t Two53 = std::int64_t{1} << 53;
    const std::vector<FunctionTable::Entry> stored = {
        {NumberValue::fromInt64(Two53 + 1), NumberValue::fromDouble(3)},
        {NumberValue::fromDouble(9007199254740992.0), NumberValue::fromDouble(2)},
        {NumberValue::fromInt64(Two53 - 1), NumberValue::fromDouble(1)},
        {NumberValue::fromDouble(9007199254740994.0), NumberValue::fromDouble(4)},
    };
    std::vector<std::size_t> order = {0, 1, 2, 3};
    do {
        FunctionTable table;
        for (const std::size_t k : order)
            table.entries.push_back(stored[k]);
        table.rebuild();
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2] << order[3]);
        ASSERT_EQ(table.entries.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(table.entries[k].real.toDouble(), static_cast<double>(k + 1));
        EXPECT_EQ(table.lowRaw.type(), NumberValue::Int64);
        EXPECT_EQ(table.lowRaw.payload(), static_cast<std::uint64_t>(Two53 - 1));
        EXPECT_EQ(table.highRaw.type(), NumberValue::Double);
        EXPECT_EQ(table.highRaw.toDouble(), 9007199254740994.0);

        KynArchive reader(written(table));
        FunctionTable back;
        back.transferKyn(reader);
        ASSERT_EQ(back.entries.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(back.entries[k].raw.type(), table.entries[k].raw.type());
            EXPECT_EQ(back.entries[k].raw.payload(), table.entries[k].raw.payload());
        }
        EXPECT_EQ(back.lowRaw.payload(), table.lowRaw.payload());
        EXPECT_EQ(back.highRaw.payload(), table.highRaw.payload());
    } while (std::next_permutation(order.begin(), order.end()));
}
