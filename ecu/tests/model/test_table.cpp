// Tables and maps: the inverted-lookup property and its caches, the link from
// "axis_x_param_cc" to the axis input, the setters, the dependency walk over the axes, and the
// KYN records of every form.
#include "model/kelmcom_table.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using kelm::NumberValue;
using kelmcom::Axis;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::Map;
using kelmcom::Table;

namespace {

// Exercises tables and maps inside a small document in which a map can borrow its X breakpoints
// from a table, and on their own where only fields or bytes matter. The document tests set links
// by index or attribute and then ask the objects for what follows from them. The record tests
// write an object at a chosen archive version, read it into a fresh one with the same function,
// and compare the two. Since the version selects the record form, it has to be set on both
// archives before any transfer.
constexpr int V306 = 7;
// The archive counts one above the last two digits of the name: V312 is 13 and V334 is 35.
constexpr int V312 = 13;
constexpr int V322 = 23;
constexpr int V334 = 35;

// The member function is passed in, so one helper covers serialize and serializeKyn for tables and
// maps. The object is not const because the same functions also read into it.
template <class Object>
std::vector<std::uint8_t> written(Object& object, int version, void (Object::*write)(KynArchive&))
{
    KynArchive writer;
    writer.setVersion(version);
    (object.*write)(writer);
    return writer.finish();
}

// This form has its own const writer instead of a function that works in both directions, so it
// needs a separate helper.
template <class Object>
std::vector<std::uint8_t> writtenV306(const Object& object)
{
    KynArchive writer;
    writer.setVersion(V306);
    object.writeV306(writer);
    return writer.finish();
}

// The pairs map 0 to 1.5 and 10 to 7.0. The result is reference counted, so a table and a map can
// hold the same one.
kelm::RCPtr<kelmcom::FunctionTable> twoEntries()
{
    kelm::RCPtr<kelmcom::FunctionTable> held(new kelmcom::FunctionTable);
    held->entries.push_back({NumberValue::fromInt64(0, NumberValue::Int32), NumberValue::fromDouble(1.5)});
    held->entries.push_back({NumberValue::fromInt64(10, NumberValue::Int32), NumberValue::fromDouble(7.0)});
    return held;
}

struct Document
{
    Document()
    {
        // The list takes ownership and hands back a pointer, which is cast to the real type. The
        // pointers kept here are borrowed and valid only while the list keeps the objects.
        table = static_cast<Table*>(kyn->tables.append(std::make_unique<Table>()));
        user = static_cast<Map*>(kyn->maps.append(std::make_unique<Map>()));
        // The order fixes the indices the tests use: "Engine speed" is 0, "Rpm" 1 and "Load" 2.
        for (const wchar_t* name : {L"Engine speed", L"Rpm", L"Load"}) {
            auto option = std::make_unique<kelmcom::Option>();
            option->setName(name);
            kyn->options.append(std::move(option));
        }
    }
    // The map's X axis takes its breakpoints from the table.
    void mapUsesTable() const
    {
        // The index counts as a table only together with the table mode flag; here 0 is the single
        // table of the document.
        user->xAxis().flags = Axis::LegacyTableMode;
        user->xAxis().breakpointIndex = 0;
    }

    kelm::RefCountedGuardedPtr<Kyn> kyn{new Kyn};
    Table* table = nullptr;
    Map* user = nullptr;
};

} // namespace

TEST(Table, InvertedLookupFromTheAttributeOrTheAxesThatUseIt)
{
    struct Case
    {
        const wchar_t* attribute;   // null: none
        bool used;
        bool inverted;
    };
    // The attribute wins over the use by an axis: "no" and "0" give false although the map uses
    // the table, while "maybe" counts as yes although nothing uses it. Without the attribute, the
    // use alone decides.
    for (const Case& c : {Case{L"no", true, false}, Case{L"maybe", false, true}, Case{L"yes", false, true},
                          Case{L"0", true, false}, Case{nullptr, true, true}, Case{nullptr, false, false}}) {
        Document doc;
        if (c.attribute)
            doc.table->setProperty(L"invert_lookup", c.attribute);
        if (c.used)
            doc.mapUsesTable();
        // The link is in place before the first question, because the answer is kept from then on.
        EXPECT_EQ(doc.table->isInvertedLookup(), c.inverted) << (c.attribute ? c.attribute : L"-") << c.used;
    }
}

TEST(Table, InvertedLookupIsKeptWhileTheTableLives)
{
    Document doc;
    EXPECT_FALSE(doc.table->isInvertedLookup());
    doc.mapUsesTable();
    // The first answer was given before the map used the table, and the later link does not change
    // it.
    EXPECT_FALSE(doc.table->isInvertedLookup());
    // A fresh table asks again.
    Document other;
    other.mapUsesTable();
    EXPECT_TRUE(other.table->isInvertedLookup());
}

TEST(Table, AxisInputFromTheOptionNamedExactly)
{
    struct Case
    {
        const wchar_t* text;
        int input;
    };
    // Case matters and a part of a name is not enough: "RPM" and "Loa" find nothing.
    for (const Case& c : {Case{L"Rpm", 1}, Case{L"RPM", -1}, Case{L"rpm", -1}, Case{L"Load", 2}, Case{L"Loa", -1}}) {
        Document doc;
        // Starting from option 0 shows that a name without a match resets the input to -1 and does
        // not just leave it.
        doc.table->tableAxis().inputOption = 0;
        doc.table->setProperty(L"axis_x_param_cc", c.text);
        // The attribute takes effect only here; setting the property is not expected to move the
        // input by itself.
        doc.table->resolveLinks();
        EXPECT_EQ(doc.table->tableAxis().inputOption, c.input) << c.text;
    }
    // Without the attribute the input stays.
    Document doc;
    doc.table->tableAxis().inputOption = 2;
    doc.table->resolveLinks();
    EXPECT_EQ(doc.table->tableAxis().inputOption, 2);
}

TEST(Table, SettersOfTheAxisFields)
{
    Map map;
    map.xAxis().flags = Axis::LegacyIntegerMode;
    map.yAxis().flags = Axis::LegacyIntegerMode;
    map.xAxis().offset = 4;
    // Axis 1 is Y. In integer mode the fraction is cut towards zero, so -3.9 becomes -3, and the X
    // offset must stay 4.
    map.setAxisOffset(1, NumberValue::fromDouble(-3.9));
    EXPECT_EQ(map.yAxis().offset, -3.0);
    EXPECT_EQ(map.xAxis().offset, 4.0);
    map.setAxisStart(1, NumberValue::fromDouble(1e12));
    // 1e12 does not fit 32 bits and is held at the highest value.
    EXPECT_EQ(map.yAxis().start, 2147483647.0);
    map.setAxisStart(0, NumberValue::fromFloat(2.75f));
    EXPECT_EQ(map.xAxis().start, 2.0);

    Table table;
    // This axis is not in integer mode, so the fraction stays.
    table.setAxisStart(NumberValue::fromDouble(2.5));
    EXPECT_EQ(table.tableAxis().start, 2.5);
    table.setAxisOffset(NumberValue::fromInt64(-7, NumberValue::Int16));
    EXPECT_EQ(table.tableAxis().offset, -7.0);
    table.tableAxis().flags = 0x1200;
    table.setAxisMode(0x02);
    // Only the mode part is replaced: 0x1200 keeps its upper bits and gains 0x02.
    EXPECT_EQ(table.tableAxis().flags, 0x1202u);

    struct Case
    {
        std::int32_t argument;
        std::int32_t stored;
    };
    // An index is kept from 0 to 0x7FFF. Negative numbers and those from 0x8000 up are stored as
    // -1, which means no scalar, so 0xFFFF cannot pass for an index.
    for (const Case& c : {Case{7, 7}, Case{0, 0}, Case{-5, -1}, Case{0x7FFF, 0x7FFF}, Case{0x8000, -1}, Case{0xFFFF, -1}}) {
        table.setAxisUserScalar(c.argument);
        EXPECT_EQ(table.tableAxis().userScalarRef, c.stored) << c.argument;
        map.setAxisUserScalar(1, c.argument);
        EXPECT_EQ(map.yAxis().userScalarRef, c.stored) << c.argument;
    }

    map.setMapCode(5);
    // Codes above 127 are refused and the former code, 5, remains.
    EXPECT_FALSE(map.setMapCode(128));
    EXPECT_FALSE(map.setMapCode(255));
    EXPECT_EQ(map.mapCode(), 5);
    EXPECT_TRUE(map.setMapCode(127));
    EXPECT_EQ(map.mapCode(), 127);
}

TEST(Table, DependenciesRunThroughTheXAxisThenTheYAxis)
{
    Document doc;
    doc.user->xAxis().inputOption = 0;
    doc.user->yAxis().inputOption = 1;
    doc.user->yAxis().sourceOption = 2;
    // Three places belong to the object itself and three to an axis: 3 + 2 * 3 = 9 for a map and 3
    // + 3 = 6 for a table.
    ASSERT_EQ(doc.user->dependencyCount(), 9);
    // Index 3 is the input option of the X axis and 4 its source option, which is not set and
    // gives null. The Y axis repeats the pattern from 6 on.
    EXPECT_EQ(doc.user->getDependency(3), doc.kyn->options.at(0));
    EXPECT_EQ(doc.user->getDependency(4), nullptr);
    EXPECT_EQ(doc.user->getDependency(6), doc.kyn->options.at(1));
    EXPECT_EQ(doc.user->getDependency(7), doc.kyn->options.at(2));
    // A negative index gives null, while an index at or past the count throws, so a caller's loop
    // has to stop at dependencyCount().
    EXPECT_EQ(doc.user->getDependency(-1), nullptr);
    EXPECT_THROW(doc.user->getDependency(9), std::out_of_range);

    doc.table->tableAxis().sourceOption = 1;
    ASSERT_EQ(doc.table->dependencyCount(), 6);
    // The table's single axis starts at 3 as well, which puts its source option at 4.
    EXPECT_EQ(doc.table->getDependency(4), doc.kyn->options.at(1));
    EXPECT_THROW(doc.table->getDependency(6), std::out_of_range);
}

TEST(Table, KindsCastsAndLookups)
{
    Document doc;
    doc.table->setName(L"Fuel");
    doc.user->setName(L"Spark");
    EXPECT_EQ(doc.kyn->tableAt(0), doc.table);
    EXPECT_EQ(doc.kyn->mapAt(0), doc.user);
    // An index past the list gives null and does not throw.
    EXPECT_EQ(doc.kyn->tableAt(1), nullptr);
    // The search by name ignores case, unlike the lookup for the axis input.
    EXPECT_EQ(doc.kyn->findItem(kelmcom::KindTable, L"fuel"), doc.table);
    EXPECT_EQ(doc.kyn->findItem(kelmcom::KindMap, L"Spark"), doc.user);
    EXPECT_EQ(doc.table->asTable(), doc.table);
    EXPECT_EQ(doc.user->asMap(), doc.user);
    EXPECT_EQ(doc.user->asTable(), nullptr);
    EXPECT_EQ(doc.user->childAt(1), &doc.user->yAxis());
    // A map has two children, X at 0 and Y at 1.
    EXPECT_EQ(doc.user->childAt(2), nullptr);
    // The axes must know the document of their map, since their options and tables are looked up
    // there by index.
    EXPECT_EQ(doc.user->xAxis().document(), doc.kyn.get());
    // A copy owns its own axes.
    auto copy = doc.user->clone();
    EXPECT_NE(copy->childAt(0), doc.user->childAt(0));
}

TEST(TableRecords, UserScalarBytesFFFFReadAsNone)
{
    Map map;
    map.xAxis().userScalarRef = 0xFFFF;
    map.yAxis().userScalarRef = 3;
    const auto bytes = written(map, V334, &Map::serialize);
    ASSERT_GE(bytes.size(), 4u);
    // The X reference begins four bytes before the end of the record and takes two bytes, so
    // 0xFFFF fills both.
    EXPECT_EQ(bytes[bytes.size() - 4], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 3], 0xFF);
    KynArchive reader(bytes);
    reader.setVersion(V334);
    Map back;
    back.serialize(reader);
    // In 16 bits 0xFFFF is the same pattern as -1, and it is read as no scalar; the small index of
    // the Y axis comes back unchanged.
    EXPECT_EQ(back.xAxis().userScalarRef, -1);
    EXPECT_EQ(back.yAxis().userScalarRef, 3);
}

TEST(TableRecords, V306RecordsThenTheFunctionTableWhenHeld)
{
    Table table;
    table.tableAxis().count = 16;
    table.tableAxis().start = 2.5;
    table.setUserScalarRef(-1);
    table.tableAxis().userScalarRef = 4;
    auto bytes = writtenV306(table);
    ASSERT_EQ(bytes.size(), Table::V306RecordSize);
    EXPECT_EQ(bytes[78], 16);
    float start = 0;
    // The start is a double in memory but a four-byte float in this record; 2.5 is exact in both.
    // Copying the bytes out avoids reading a float through a pointer to bytes.
    std::memcpy(&start, &bytes[82], 4);
    EXPECT_EQ(start, 2.5f);
    // Bytes 92 and 95 are the two ends of the object's own reference, -1 in four bytes. The
    // reference of the axis follows at 96.
    EXPECT_EQ(bytes[92], 0xFF);
    EXPECT_EQ(bytes[95], 0xFF);
    EXPECT_EQ(bytes[96], 4);

    Map map;
    map.setMapCode(9);
    map.setMapSettings(1, 2, 3);
    ASSERT_EQ(writtenV306(map).size(), Map::V306RecordSize);
    EXPECT_EQ(writtenV306(map)[126], 9);

    // The function table is written alone at the same version, to give the bytes expected behind
    // the fixed record.
    KynArchive tableOnly;
    tableOnly.setVersion(V306);
    auto held = twoEntries();
    held->transferKyn(tableOnly);
    const auto tableBytes = tableOnly.finish();
    for (auto* object : std::initializer_list<kelmcom::ComType*>{&table, &map}) {
        // Both the pointer and the flag are set, as the record has to announce the table that
        // follows it.
        object->table = held;
        object->hasFunctionTable = true;
    }
    bytes = writtenV306(table);
    ASSERT_EQ(bytes.size(), Table::V306RecordSize + tableBytes.size());
    // The fixed record keeps its size and the function table follows it directly, byte for byte as
    // it was written alone.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + Table::V306RecordSize, bytes.end()), tableBytes);
    EXPECT_EQ(bytes[74 - 16], 1);   // the core announces the table
    bytes = writtenV306(map);
    ASSERT_EQ(bytes.size(), Map::V306RecordSize + tableBytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + Map::V306RecordSize, bytes.end()), tableBytes);
}

TEST(TableRecords, RoundTripsInEveryFormAndShortDataFails)
{
    Map map;
    map.setName(L"Spark");
    map.setRef(kelmcom::DataRef{0x4000, 1, 0});
    map.setMapCode(12);
    // The settings cover a negative number and one that needs more than 16 bits.
    map.setMapSettings(-1, 7, 0x10000);
    map.xAxis().count = 8;
    // X runs in integer mode and Y does not, so one map takes both kinds of axis through the
    // records.
    map.xAxis().flags = Axis::LegacyIntegerMode;
    map.xAxis().start = 2;
    map.xAxis().offset = 1;
    map.yAxis().count = 12;
    map.yAxis().start = 500;
    map.yAxis().offset = 250;
    map.yAxis().userScalarRef = 2;
    map.table = twoEntries();
    map.hasFunctionTable = true;
    Table table;
    table.setName(L"Fuel");
    table.tableAxis().count = 12;
    table.tableAxis().offset = 250;
    table.tableAxis().userScalarRef = 2;
    table.table = map.table;
    table.hasFunctionTable = true;

    // Takes the object, the member function, the version and a comparison. The same function
    // writes and then reads, with the archive setting the direction. A failed ASSERT leaves only
    // this lambda, so the remaining forms are still checked.
    auto check = [](auto& object, auto write, int version, auto same) {
        using Object = std::decay_t<decltype(object)>;
        const auto bytes = written(object, version, write);
        KynArchive reader(bytes);
        reader.setVersion(version);
        Object back;
        (back.*write)(reader);
        // The reader must end at the last byte, or the two directions disagree about the layout.
        EXPECT_EQ(reader.position(), bytes.size()) << version;
        same(object, back, version);
        ASSERT_NE(back.functionTable(), nullptr) << version;
        EXPECT_EQ(back.functionTable()->entries.size(), 2u);
        // With one byte missing the read has to throw and not return a half-filled object as if it
        // were whole.
        const std::vector<std::uint8_t> cutShort(bytes.begin(), bytes.end() - 1);
        KynArchive shortReader(cutShort);
        shortReader.setVersion(version);
        Object partial;
        EXPECT_THROW((partial.*write)(shortReader), kelm::ArchiveException) << version;
    };
    // The comparison takes fields from both axes, which would show a swapped order of X and Y.
    auto sameMap = [](const Map& a, const Map& b, int version) {
        EXPECT_EQ(a.name(), b.name()) << version;
        EXPECT_EQ(a.mapCode(), b.mapCode()) << version;
        EXPECT_EQ(a.mapSettings(), b.mapSettings()) << version;
        EXPECT_EQ(a.xAxis().count, b.xAxis().count) << version;
        EXPECT_EQ(a.xAxis().start, b.xAxis().start) << version;
        EXPECT_EQ(a.yAxis().offset, b.yAxis().offset) << version;
        EXPECT_EQ(a.yAxis().userScalarRef, b.yAxis().userScalarRef) << version;
    };
    auto sameTable = [](const Table& a, const Table& b, int version) {
        EXPECT_EQ(a.name(), b.name()) << version;
        EXPECT_EQ(a.tableAxis().count, b.tableAxis().count) << version;
        EXPECT_EQ(a.tableAxis().offset, b.tableAxis().offset) << version;
        EXPECT_EQ(a.tableAxis().userScalarRef, b.tableAxis().userScalarRef) << version;
    };
    // Both functions are run at the same versions, so either path that falls out of step with the
    // record form is noticed.
    for (int version : {V312, V322, V334}) {
        check(map, &Map::serialize, version, sameMap);
        check(map, &Map::serializeKyn, version, sameMap);
        check(table, &Table::serialize, version, sameTable);
        check(table, &Table::serializeKyn, version, sameTable);
    }
}

// Start and offset texts come from editors and files: any number lands in an integer-mode
// axis truncated and held to the 32-bit range, never through an undefined conversion.
TEST(Table, IntegerModeSettersTakeAnyNumber)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        NumberValue value;
        double stored;
    };
    // -0.99 is cut to 0 and not rounded to -1. The highest unsigned number must be held at the
    // upper limit, where a plain cast to a signed type would make it -1.
    const Case cases[] = {
        {NumberValue::fromDouble(1e300), 2147483647.0},
        {NumberValue::fromDouble(-1e300), -2147483648.0},
        {NumberValue::fromDouble(inf), 2147483647.0},
        {NumberValue::fromDouble(-inf), -2147483648.0},
        {NumberValue::fromDouble(-0.99), 0.0},
        {NumberValue(~std::uint64_t{0}, NumberValue::UInt64), 2147483647.0},
        {NumberValue::fromInt64(std::numeric_limits<std::int64_t>::min()), -2147483648.0},
    };
    for (const Case& c : cases) {
        Map map;
        map.xAxis().flags = Axis::LegacyIntegerMode;
        map.yAxis().flags = Axis::LegacyIntegerMode;
        // Start goes to X and offset to Y, so the two fields left alone must still be 0 and would
        // show a setter that writes to the wrong axis or field.
        map.setAxisStart(0, c.value);
        map.setAxisOffset(1, c.value);
        EXPECT_EQ(map.xAxis().start, c.stored) << c.value.toDouble();
        EXPECT_EQ(map.yAxis().offset, c.stored) << c.value.toDouble();
        EXPECT_EQ(map.yAxis().start, 0.0);
        EXPECT_EQ(map.xAxis().offset, 0.0);
    }
    // A NaN has no integer to truncate to; it must not reach the integer conversion.
    Map map;
    map.xAxis().flags = Axis::LegacyIntegerMode;
    map.setAxisStart(0, NumberValue::fromDouble(std::nan("")));
    map.setAxisOffset(0, NumberValue::fromDouble(std::nan("")));
    // The number stored for a NaN is left open; it only must not be infinite.
    EXPECT_FALSE(std::isinf(map.xAxis().start));
}
