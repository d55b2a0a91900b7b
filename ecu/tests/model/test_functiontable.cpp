// FunctionTable: its lookups in both directions, its bounds, its storage in a function
// channel's sensor item and its XML element.
#include "model/kelmcom_functiontable.h"
#include "support/test_functiontablevalues.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using kelm::NumberValue;
using namespace functiontabletest;
using kelmcom::FunctionTable;

namespace {

OB5_Item addChild(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

std::vector<std::string> shownBounds(const FunctionTable& table)
{
    return {shown(table.lowRaw), shown(table.highRaw), shown(table.lowReal), shown(table.highReal)};
}

std::string writeXml(FunctionTable table)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.setNewlines(false);
    archive.beginElement(L"table");
    table.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

void readXml(const std::string& text, FunctionTable& table)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.beginElement(L"table");
    kelm::ArchiveElementScope scope(archive, true);
    table.serialize(archive);
}

} // namespace

TEST(FunctionTable, ForwardLookup)
{
    const std::vector<FunctionTable::Entry> points{{i32(20), d(150.0)}, {i32(0), d(0.0)}, {i32(10), d(100.0)}};
    struct Case
    {
        NumberValue raw;
        bool interpolate;
        double want;
    } cases[] = {
        {i32(-50), true, 0.0},    // below the first raw: the first real
        {i32(0), true, 0.0},      // the first raw itself
        {i32(5), true, 50.0},
        {d(12.5), true, 112.5},
        {i32(20), true, 150.0},
        {i32(99), true, 150.0},   // above the last raw: the last real
        {i32(5), false, 0.0},     // exactly halfway takes the lower entry
        {d(5.5), false, 100.0},
        {d(14.9), false, 100.0},
        {i32(15), false, 100.0},
    };
    for (const Case& c : cases) {
        const FunctionTable table = tableOf(points, c.interpolate);
        EXPECT_EQ(shown(table.realFromRaw(c.raw)), shown(d(c.want))) << shown(c.raw) << " " << c.interpolate;
    }
}

TEST(FunctionTable, InverseLookup)
{
    // Reals rise, stay flat, then fall: the first pair that holds the real answers, flat
    // pairs are passed over, and a real outside every pair is clamped between the first and
    // the last entry.
    const std::vector<FunctionTable::Entry> points{
        {i32(0), d(10.0)}, {i32(10), d(30.0)}, {i32(20), d(30.0)}, {i32(30), d(0.0)}};
    struct Case
    {
        double real;
        bool interpolate;
        NumberValue want;
    } cases[] = {
        {10.0, true, i32(0)},   // the first real gives the first raw itself
        {20.0, true, d(5.0)}, {30.0, true, d(10.0)}, {15.0, true, d(2.5)},
        {5.0, true, d(20.0 + 10.0 * (25.0 / 30.0))},   // only the falling pair holds it
        {40.0, true, d(0.0)},    // past the first real, measured from first (10) to last (0)
        {-5.0, true, d(30.0)},
        {20.0, false, d(0.0)},   // halfway: the lower entry
        {25.0, false, d(10.0)},
    };
    for (const Case& c : cases) {
        const FunctionTable table = tableOf(points, c.interpolate);
        EXPECT_EQ(shown(table.rawFromReal(d(c.real))), shown(c.want)) << c.real << " " << c.interpolate;
    }
}

TEST(FunctionTable, EvaluateAndItsInverseAreTheTwoLookups)
{
    const FunctionTable table = tableOf({{i32(0), d(10.0)}, {i32(10), d(30.0)}, {i32(20), d(30.0)}, {i32(30), d(0.0)}});
    for (const NumberValue& x : {i32(-5), i32(0), d(4.5), i32(15), d(29.5), i64(99)})
        EXPECT_EQ(shown(table.evaluate(x)), shown(table.realFromRaw(x))) << shown(x);
    for (const NumberValue& y : {d(10.0), d(20.0), d(30.0), d(5.0), d(-1.0), d(40.0)})
        EXPECT_EQ(shown(table.evaluateInverse(y)), shown(table.rawFromReal(y))) << shown(y);
}

TEST(FunctionTable, EmptyAndSingleEntryTables)
{
    const FunctionTable empty;
    EXPECT_TRUE(empty.interpolate);
    EXPECT_FALSE(empty.isSigned);
    EXPECT_EQ(shownBounds(empty), (std::vector<std::string>(4, "0:0")));
    for (const NumberValue& value : {i32(-7), d(3.5), i64(1) << 40}) {
        EXPECT_EQ(shown(empty.realFromRaw(value)), "72:0.000000");
        EXPECT_EQ(shown(empty.rawFromReal(value)), "132:0");
    }

    const FunctionTable one = tableOf({{i64(7), d(2.5)}});
    for (const NumberValue& value : {i32(-7), d(3.5), i64(1) << 40}) {
        EXPECT_EQ(shown(one.realFromRaw(value)), shown(d(2.5)));
        EXPECT_EQ(shown(one.rawFromReal(value)), shown(i64(7)));
    }
}

TEST(FunctionTable, WideIntegerRawsStayExact)
{
    // 2^62 + 2 has no double; the inverse lookup interpolates in 64-bit integers.
    constexpr std::int64_t Top = (std::int64_t{1} << 62) + 2;
    const FunctionTable table = tableOf({{i64(0), d(0.0)}, {i64(Top), d(1.0)}});
    EXPECT_EQ(shown(table.rawFromReal(d(0.5))), shown(i64(Top / 2)));
    EXPECT_EQ(shown(table.rawFromReal(d(1.0))), shown(i64(Top)));
    EXPECT_EQ(shown(table.realFromRaw(i64(Top / 2))), shown(d(0.5)));
}

TEST(FunctionTable, BoundsAndTheirQueries)
{
    FunctionTable table;
    table.entries = {{i32(5), d(-1.0)}, {d(-2.5), d(8.0)}, {i64(40), d(3.0)}};
    table.rebuild();
    EXPECT_EQ(shownEntries(table), (std::vector<std::string>{"72:-2.500000 -> 72:8.000000", "132:5 -> 72:-1.000000",
                                                             "136:40 -> 72:3.000000"}));
    EXPECT_EQ(shownBounds(table), (std::vector<std::string>{shown(d(-2.5)), shown(i64(40)), shown(d(-1.0)), shown(d(8.0))}));
    EXPECT_EQ(shown(table.minimumReal()), shown(d(-1.0)));
    EXPECT_EQ(shown(table.maximumReal()), shown(d(8.0)));

    EXPECT_EQ(shown(table.rawAt(1)), shown(i32(5)));
    EXPECT_EQ(shown(table.realAt(2)), shown(d(3.0)));
    EXPECT_EQ(shown(table.rawAt(3)), shown(table.highRaw)) << "past the end: the bound";
    EXPECT_EQ(shown(table.realAt(65535)), shown(table.highReal));

    // Stored bounds that lie outside the entries widen the range; reversed ones still order.
    table.lowReal = d(50.0);
    table.highReal = d(-20.0);
    EXPECT_EQ(shown(table.minimumReal()), shown(d(-20.0)));
    EXPECT_EQ(shown(table.maximumReal()), shown(d(50.0)));

    table.entries.clear();
    table.updateBounds();
    EXPECT_EQ(shownBounds(table), (std::vector<std::string>(4, "0:0")));
}

TEST(FunctionTable, NaNRawsSortLastWhateverTheirPlace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int at = 0; at < 4; ++at) {
        std::vector<FunctionTable::Entry> entries{{i32(3), d(1.0)}, {d(1.5), d(2.0)}, {i64(-4), d(3.0)}};
        entries.insert(entries.begin() + at, {d(nan), d(9.0)});
        const FunctionTable table = tableOf(entries);
        ASSERT_EQ(table.entries.size(), 4u);
        EXPECT_EQ(shown(table.entries[0].raw), shown(i64(-4))) << at;
        EXPECT_EQ(shown(table.entries[2].raw), shown(i32(3))) << at;
        EXPECT_TRUE(std::isnan(table.entries[3].raw.toDouble())) << at;
    }
}

// A sensor item of an engine session of its own, as the table exchanges reach it.
class FunctionTableStorageTest : public ::testing::Test
{
protected:
    FunctionTableStorageTest() : m_sensor(addChild(OB5_getRoot(m_session.handle()), TID_FUNCTION)) {}

    // count bare pair children.
    std::vector<OB5_Item> pairs(int count)
    {
        OB5_appendItems(m_sensor, TID_FT_IOPAIR, count);
        std::vector<OB5_Item> out;
        for (int i = 0; i < count; ++i)
            out.push_back(OB5_getItem(m_sensor, TID_FT_IOPAIR, i));
        return out;
    }

    template <class T>
    static void put(OB5_Item item, std::uint16_t vid, T value)
    {
        OB5_setValue(item, vid, &value, sizeof value);
    }

    Obsidia5::Session m_session;
    OB5_Item m_sensor;
};

TEST_F(FunctionTableStorageTest, ReadingTakesEveryStoredFormOfTheRaw)
{
    const std::vector<OB5_Item> pair = pairs(6);
    put(pair[0], VID_FTI_WORD, std::uint16_t{700});                // the old 16-bit form
    put(pair[0], VID_FTO_DOUBLE, 7.0);
    put(pair[1], VID_FTI_WORD, std::uint16_t{9});                  // the double wins over the word
    put(pair[1], VID_FTI_DOUBLE, 600.5);
    put(pair[1], VID_FTO_DOUBLE, 6.0);
    put(pair[2], VID_FTI_DOUBLE, 1.0);                             // the typed raw wins over both
    put(pair[2], VID_RAW_DATA_TYPE, std::uint8_t{22});             // index 22: signed 64-bit
    put(pair[2], VID_RAW_VALUE_64, std::uint64_t{0x123456789ABCDEF});
    put(pair[2], VID_FTO_DOUBLE, 9.0);
    put(pair[3], VID_RAW_VALUE_64, std::uint64_t{5});              // no type index: not typed
    put(pair[3], VID_FTI_DOUBLE, -3.0);
    put(pair[3], VID_FTO_DOUBLE, -30.0);
    put(pair[4], VID_FTI_WORD, std::uint32_t{1000});               // wrong widths count as absent
    put(pair[4], VID_FTO_DOUBLE, 5.0f);
    // pair[5] holds nothing: raw 0 (16-bit) and real 0.0

    FunctionTable table;
    table.interpolate = false;
    table.isSigned = true;
    table.loadFromStorage(m_sensor);
    EXPECT_TRUE(table.interpolate) << "absent: interpolated";
    EXPECT_FALSE(table.isSigned) << "absent: unsigned";
    EXPECT_EQ(shownEntries(table),
              (std::vector<std::string>{"72:-3.000000 -> 72:-30.000000", "2:0 -> 72:0.000000", "2:0 -> 72:0.000000",
                                        "72:600.500000 -> 72:6.000000", "2:700 -> 72:7.000000",
                                        "136:81985529216486895 -> 72:9.000000"}));
    EXPECT_EQ(shownBounds(table), (std::vector<std::string>{"72:-3.000000", "136:81985529216486895", "72:-30.000000",
                                                            "72:9.000000"}));

    put(m_sensor, VID_INTERPOLATE, std::uint8_t{0});
    put(m_sensor, VID_SIGNED, std::uint8_t{1});
    table.loadFromStorage(m_sensor);
    EXPECT_FALSE(table.interpolate);
    EXPECT_TRUE(table.isSigned);

    table.loadFromStorage(nullptr);
    EXPECT_TRUE(table.entries.empty());
}

TEST(FunctionTableXml, WritesTheStoredLayout)
{
    // Bounds set apart from the entries show which member each attribute holds.
    FunctionTable table;
    table.entries = {{i32(-2), d(0.25)}, {NumberValue(9, NumberValue::UInt16), d(4.0)}};
    table.lowRaw = i32(-3);
    table.highRaw = i64(99);
    table.lowReal = d(-1.5);
    table.highReal = d(8.0);
    table.interpolate = false;
    table.isSigned = true;
    const std::string written = writeXml(table);
    EXPECT_NE(written.find("<table lowreal_t=\"132\" lowreal=\"-3\" highreal_t=\"136\" highreal=\"99\" lowraw_t=\"72\" "
                           "lowraw=\"-1.5"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("interpolate=\"0\" signed=\"1\"><map raw_t=\"132\" raw=\"-2\" real_t=\"72\" real=\"0.25"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("<map raw_t=\"2\" raw=\"9\" real_t=\"72\""), std::string::npos) << written;

    FunctionTable back;
    readXml(written, back);
    EXPECT_EQ(shownEntries(back), shownEntries(table));
    EXPECT_EQ(shownBounds(back), shownBounds(table));
    EXPECT_FALSE(back.interpolate);
    EXPECT_TRUE(back.isSigned);
    EXPECT_EQ(writeXml(back), written) << "\"lowreal\" is read back into \"lowreal\"";
}

TEST(FunctionTableXml, ReadsOlderAndPartialElements)
{
    // No kind attributes: the "...real" bounds and "raw" are 64-bit integers, the "...raw"
    // bounds and "real" doubles. The first map starts from raw 0 (32-bit) and real 0.0; a
    // later one keeps what the one before had. Nothing is sorted, nor are bounds recomputed.
    FunctionTable table;
    readXml("<table lowreal=\"-4\" highreal=\"12\" lowraw=\"2\" highraw=\"3.5\">"
            "<map real=\"1.5\"/><map raw=\"12\"/><map raw=\"-4\" real_t=\"68\" real=\"2.5\"/><other raw=\"1\"/></table>",
            table);
    EXPECT_EQ(shownEntries(table), (std::vector<std::string>{"132:0 -> 72:1.500000", "136:12 -> 72:1.500000",
                                                             "136:18446744073709551612 -> 68:2.500000"}));
    EXPECT_EQ(shownBounds(table), (std::vector<std::string>{shown(i64(-4)), shown(i64(12)), shown(d(2.0)), shown(d(3.5))}));
    EXPECT_TRUE(table.interpolate) << "absent attributes keep the table's flags";
    EXPECT_FALSE(table.isSigned);
}

TEST(FunctionTableXml, AnErrorWhileReadingLeavesTheTableAsItWas)
{
    // The flags come after the bounds: a flag the archive refuses ends the read part-way.
    const FunctionTable before = tableOf({{i32(1), d(10.0)}, {i32(2), d(20.0)}}, false);
    for (const char* text : {"<table lowreal_t=\"132\" lowreal=\"-9\" interpolate=\"yes\"><map raw=\"5\"/></table>",
                             "<table lowraw=\"4\" interpolate=\"1\" signed=\"2\"><map raw=\"5\"/></table>"}) {
        FunctionTable table = before;
        EXPECT_THROW(readXml(text, table), kelm::ArchiveException) << text;
        EXPECT_EQ(shownEntries(table), shownEntries(before)) << text;
        EXPECT_EQ(shownBounds(table), shownBounds(before)) << text;
        EXPECT_FALSE(table.interpolate) << text;
    }
    // A number the archive cannot read, in a bound or in an entry, ends the read as well.
    for (const char* text : {"<table lowraw=\"4,5\"><map raw=\"5\"/></table>",
                             "<table><map raw=\"5\" real=\"2.5\"/><map raw=\"6x\"/></table>",
                             "<table><map raw=\"5\" real=\"2.5x\"/></table>"}) {
        FunctionTable table = before;
        EXPECT_THROW(readXml(text, table), kelm::BadStringConversion) << text;
        EXPECT_EQ(shownEntries(table), shownEntries(before)) << text;
        EXPECT_EQ(shownBounds(table), shownBounds(before)) << text;
    }
    FunctionTable table = before;
    EXPECT_THROW(readXml("<table><map raw=\"1\"></table>", table), kelm::ArchiveCorruptedException);
    EXPECT_EQ(shownEntries(table), shownEntries(before));
}
