// Fixed records of the older KYN versions read from bytes laid out by hand: where each version
// keeps the user scalar references of a kind, the axis fields of the V3.00 table and map
// records, and bodies cut anywhere inside their records.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/test_kynlegacybytes.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"
#include "support/test_kyndocuments.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using kelmcom::Kyn;
using kelmcom::KynArchive;
using namespace kelmcom::legacytest;
using kelmcom::testing::readKyn;

namespace {

constexpr int V305 = 6;
constexpr int V307 = 8;

// A record of the V3.00 to V3.13 core: a name, a data reference and multiplier 1; the user
// scalar and enumeration fields of the core say none.
RecordBytes plainRecord(std::size_t size, const std::string& name)
{
    RecordBytes record(size);
    record.text(0, name).ref(26, 0x0200).f32(36, 1.0f).u16(75, 0xFFFF);
    if (size >= 124)
        record.u16(78, 0xFFFF);
    return record;
}

// A user scalar record of the version without sources or parent.
RecordBytes scalarRecord(int version, const std::string& name)
{
    RecordBytes record(version >= V308 ? 207 : 37);
    record.text(0, name).f32(26, 1.0f);
    if (version >= V308)
        record.u32(54, 0xFFFFFFFF).u32(75, 0xFFFFFFFF).u32(79, 0xFFFFFFFF);
    return record;
}

} // namespace

TEST(KynLegacyRecords, UserScalarReferencesSitWhereTheVersionKeepsThem)
{
    // Each reference names its own user scalar: parameter 1, option 2, table 3 and its axis 4,
    // map 5 and its axes 6 and 7. A slot of 32 bits passes its low 16 bits.
    struct Field
    {
        std::size_t at;
        bool slot;
    };
    const struct
    {
        int version;
        Field parameter, option, table, tableAxis, map, xAxis, yAxis;
    } cases[] = {
        // V3.05 and V3.06 keep them in the kinds' own slots; the core's field at 75 is not read.
        {V305, {80, true}, {78, true}, {92, true}, {96, true}, {127, true}, {131, true}, {135, true}},
        {V306, {80, true}, {78, true}, {92, true}, {96, true}, {127, true}, {131, true}, {135, true}},
        // From V3.07 the object's own reference is the core's, the axes' follow the axis fields.
        {V307, {75, false}, {75, false}, {75, false}, {92, false}, {75, false}, {127, false}, {129, false}},
        {V308, {75, false}, {75, false}, {75, false}, {92, false}, {75, false}, {127, false}, {129, false}},
        {V309, {75, false}, {75, false}, {75, false}, {138, false}, {75, false}, {173, false}, {175, false}},
        {V313, {75, false}, {75, false}, {75, false}, {138, false}, {75, false}, {173, false}, {175, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Preface preface;
        preface.parameters = preface.options = preface.tables = preface.maps = 1;
        preface.userScalars = 8;
        FileBytes file = prefaceFile(c.version, preface);
        for (int i = 0; i < 8; ++i)
            file.add(scalarRecord(c.version, "Scalar " + std::to_string(i)));
        auto put = [&](RecordBytes& record, const Field& field, std::uint16_t value) {
            if (field.slot)
                record.u32(field.at, 0xABCD0000u | value);
            else
                record.u16(field.at, value);
        };
        auto decoy = [&](RecordBytes& record) {
            // What the core holds at 75 before V3.07 must not be taken for a reference.
            if (c.version < V307)
                record.u16(75, 0x0006);
        };
        RecordBytes parameter = plainRecord(parameterRecordSize(c.version), "Boost");
        RecordBytes option = plainRecord(optionRecordSize(c.version), "Mode");
        RecordBytes table = plainRecord(tableRecordSize(c.version), "Curve");
        RecordBytes map = plainRecord(mapRecordSize(c.version), "Spark");
        for (RecordBytes* record : {&parameter, &option, &table, &map})
            decoy(*record);
        put(parameter, c.parameter, 1);
        put(option, c.option, 2);
        put(table, c.table, 3);
        put(table, c.tableAxis, 4);
        put(map, c.map, 5);
        put(map, c.xAxis, 6);
        put(map, c.yAxis, 7);
        file.add(parameter).add(option).add(table).add(map);
        endLists(file, c.version);
        if (c.version == V313)
            file.u8(0).u8(0);   // V3.13: security and log maps; no parameter tables

        Kyn kyn;
        ASSERT_NO_THROW(readKyn(kyn, file.bytes));
        EXPECT_EQ(kyn.parameterAt(0)->userScalarRef(), 1);
        EXPECT_EQ(kyn.optionAt(0)->userScalarRef(), 2);
        EXPECT_EQ(kyn.tableAt(0)->userScalarRef(), 3);
        EXPECT_EQ(kyn.tableAt(0)->tableAxis().userScalarRef, 4);
        EXPECT_EQ(kyn.mapAt(0)->userScalarRef(), 5);
        EXPECT_EQ(kyn.mapAt(0)->xAxis().userScalarRef, 6);
        EXPECT_EQ(kyn.mapAt(0)->yAxis().userScalarRef, 7);
    }
}

TEST(KynLegacyRecords, VersionsBeforeUserScalarsHaveNone)
{
    // V3.04 records are as long as V3.00's; whatever their bytes at 75 hold, no reference.
    Preface preface;
    preface.parameters = preface.options = preface.tables = preface.maps = 1;
    FileBytes file = prefaceFile(V304, preface);
    for (auto [size, name] : {std::pair{std::size_t{80}, "Boost"}, {78, "Mode"}, {92, "Curve"}, {127, "Spark"}})
        file.add(plainRecord(size, name).u16(75, 0x0001).u8(77, 1));
    Kyn kyn;
    ASSERT_NO_THROW(readKyn(kyn, file.bytes));
    EXPECT_EQ(kyn.parameterAt(0)->userScalarRef(), -1);
    EXPECT_EQ(kyn.optionAt(0)->userScalarRef(), -1);
    EXPECT_EQ(kyn.tableAt(0)->userScalarRef(), -1);
    EXPECT_EQ(kyn.tableAt(0)->tableAxis().userScalarRef, -1);
    EXPECT_EQ(kyn.mapAt(0)->xAxis().userScalarRef, -1);
    EXPECT_EQ(kyn.mapAt(0)->yAxis().userScalarRef, -1);
    EXPECT_FALSE(kyn.optionAt(0)->conversionFlag);
}

TEST(KynLegacyRecords, V300AxisFields)
{
    Preface preface;
    preface.tables = 1;
    preface.maps = 1;
    FileBytes file = prefaceFile(V300, preface);
    RecordBytes table = plainRecord(92, "Curve");
    table.u16(78, 12).u16(80, 0x0300).f32(82, 3.0f).f32(86, 2.0f).u16(90, 4);
    RecordBytes map = plainRecord(127, "Spark");
    // 32-bit counts and modes pass their low 16 and 8 bits.
    map.u32(78, 0x00050006).u32(82, 0x00000100).f32(86, -4.0f).f32(90, 2.0f).u16(94, 7);
    map.u32(96, 0x00010005).u32(100, 0x00000200).f32(104, 10.0f).f32(108, 5.0f).u16(112, 9);
    map.u32(114, 0xFFFFFFFD).u32(118, 0x00010000).u32(122, 42).u8(126, 17);
    file.add(table).add(map);

    Kyn kyn;
    ASSERT_NO_THROW(readKyn(kyn, file.bytes));
    const kelmcom::Axis& axis = kyn.tableAt(0)->tableAxis();
    EXPECT_EQ(axis.count, 12u);
    EXPECT_EQ(axis.flags & 0xFFu, 0u);
    EXPECT_EQ(axis.start, 3.0);
    EXPECT_EQ(axis.offset, 2.0);
    EXPECT_EQ(axis.breakpointIndex, 4);
    EXPECT_EQ(axis.userScalarRef, -1);
    const kelmcom::Map& spark = *kyn.mapAt(0);
    EXPECT_EQ(spark.xAxis().count, 6u);
    EXPECT_EQ(spark.xAxis().flags & 0xFFu, 0u);
    EXPECT_EQ(spark.xAxis().start, -4.0);
    EXPECT_EQ(spark.xAxis().offset, 2.0);
    EXPECT_EQ(spark.xAxis().breakpointIndex, 7);
    EXPECT_EQ(spark.yAxis().count, 5u);
    EXPECT_EQ(spark.yAxis().flags & 0xFFu, 0u);
    EXPECT_EQ(spark.yAxis().start, 10.0);
    EXPECT_EQ(spark.yAxis().offset, 5.0);
    EXPECT_EQ(spark.yAxis().breakpointIndex, 9);
    EXPECT_EQ(spark.mapSettings(), (std::array<std::int32_t, 3>{-3, 0x10000, 42}));
    EXPECT_EQ(spark.mapCode(), 17);
}

TEST(KynLegacyRecords, BodiesCutInsideARecordFailAsReads)
{
    // Every version's sample file ends with a record; any shorter body is a read failure, and
    // bytes after the last record are ignored. The documents are copies of one new document,
    // which saves building a unit system for each.
    const Kyn fresh;
    for (int version = V200; version <= V313; ++version) {
        SCOPED_TRACE(version);
        const Bytes whole = sampleLegacyFile(version);
        const std::size_t bodyStart = kelmcom::KynHeaderSize + (version == V200 ? 20 : 13);
        std::vector<std::size_t> cuts;
        for (std::size_t size = bodyStart; size < whole.size(); size += 7)
            cuts.push_back(size);
        cuts.push_back(whole.size() - 1);
        for (std::size_t size : cuts) {
            SCOPED_TRACE(size);
            Kyn kyn(fresh);
            EXPECT_THROW(readKyn(kyn, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))),
                         kelm::ArchiveReadFailException);
        }
        Bytes longer = whole;
        longer.insert(longer.end(), 9, 0xEE);
        Kyn kyn;
        EXPECT_NO_THROW(readKyn(kyn, longer));
    }
}

TEST(KynLegacyRecords, LegacyReferencesTakeTheLowBytesOfTheirWords)
{
    // Words 0x01FF and 0x0234 give address 0xFF34; any nonzero word 4 means two bytes, and
    // words 6 and 8 are not looked at. Both the preface and the records hold such references.
    auto reference = [](std::uint16_t sizeWord) {
        return RecordBytes(10).u16(0, 0x01FF).u16(2, 0x0234).u16(4, sizeWord).u16(6, 0xBEEF).u16(8, 0);
    };
    Preface preface;
    preface.regions = 1;
    FileBytes built = prefaceFile(V309, preface);
    Bytes bytes = built.bytes;
    const RecordBytes narrow = reference(0x0000);
    const RecordBytes wide = reference(0x0100);
    // The first two register references of the preface start after the identity.
    std::copy(narrow.bytes.begin(), narrow.bytes.end(), bytes.begin() + 77);
    std::copy(wide.bytes.begin(), wide.bytes.end(), bytes.begin() + 87);
    RecordBytes region(43);
    region.u16(0, 0x10).text(2, "Main");
    std::copy(wide.bytes.begin(), wide.bytes.end(), region.bytes.begin() + 22);
    std::copy(narrow.bytes.begin(), narrow.bytes.end(), region.bytes.begin() + 32);
    bytes.insert(bytes.end(), region.bytes.begin(), region.bytes.end());
    bytes.insert(bytes.end(), {0, 0});   // no security, no log maps

    Kyn kyn;
    ASSERT_NO_THROW(readKyn(kyn, bytes));
    EXPECT_EQ(kyn.registers[0].ref(), (kelmcom::DataRef{0xFF34, 1, 0}));
    EXPECT_EQ(kyn.registers[1].ref(), (kelmcom::DataRef{0xFF34, 2, 0}));
    ASSERT_EQ(kyn.regions.size(), 1);
    EXPECT_EQ(kyn.regionAt(0)->start, (kelmcom::DataRef{0xFF34, 1, 0}));   // a region starts at one byte
    EXPECT_EQ(kyn.regionAt(0)->end, (kelmcom::DataRef{0xFF43, 1, 0}));
    EXPECT_EQ(kyn.regionAt(0)->third, (kelmcom::DataRef{0xFF34, 1, 0}));
}
