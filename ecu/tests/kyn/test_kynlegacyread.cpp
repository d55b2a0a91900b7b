// The readers of KYN files V2.00 to V3.13 on files built byte by byte: where each preface ends,
// identity-only reads, the preface bytes of the later versions, the record forms and what the
// readers do with their fields, and the refusal of input that cannot be read.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/test_kynlegacybytes.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"
#include "support/test_kyndocuments.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using kelmcom::DataRef;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using namespace kelmcom::legacytest;
using kelmcom::testing::readKyn;

namespace {

// A value-object record of the version's core with a name and a data reference at 0x0123.
RecordBytes valueRecord(std::size_t size, const std::string& name = "Value")
{
    // The record has exactly the length asked for, and offsets follow the core layout: name at 0,
    // data reference at 26, multiplier as a 32-bit float at 36. Tests add the fields of their own
    // version on top, so the size passed in must be the record size of that version and kind.
    RecordBytes record(size);
    record.text(0, name).ref(26, 0x0123).f32(36, 1.0f);
    return record;
}

// The end of a V3.13 file (security flag and log map count 0), then one parameter table
// record with its entry count and that many entries.
Bytes parameterTable(std::int16_t count, std::size_t entries)
{
    // The fixed part takes 84 bytes and an entry two, so two entries make 88 bytes. The count
    // written at 80 is independent of the entries really present, which lets a caller announce
    // 0x7FFF entries and supply none.
    RecordBytes record(84 + 2 * entries);
    // The cast keeps the bit pattern, so -1 is written as 0xFFFF and the reader meets a negative
    // count.
    record.text(0, "Group").u16(80, static_cast<std::uint16_t>(count));
    Bytes tail = {0, 0};
    tail.insert(tail.end(), record.bytes.begin(), record.bytes.end());
    return tail;
}

// Turns the outcome of a read into a string that a table of cases can compare: "read failure" when
// the data ran out or was refused as unreadable, the message text for another kelm exception, and
// an empty string on success. Exceptions of other types pass through and fail the test.
std::string failureOf(const Bytes& bytes)
{
    // A new document for each call, so nothing left by a failed read reaches the next case.
    Kyn kyn;
    try {
        readKyn(kyn, bytes);
    } catch (const kelm::ArchiveReadFailException&) {
        return "read failure";
    } catch (const kelm::Exception& e) {
        return e.message().toUtf8();
    }
    return "";
}

} // namespace

TEST(KynLegacyRead, EmptyFilesEndWhereTheirPrefaceEnds)
{
    // The size is that of the whole file, header included, when its lists are empty. A change to a
    // preface layout has to change these numbers along with the reader and the byte builder.
    const struct
    {
        int version;
        std::size_t size;
    } cases[] = {{V300, 139}, {V309, 181}, {V310, 182}, {V311, 182}, {V313, 185}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        FileBytes file = prefaceFile(c.version);
        endLists(file, c.version);
        // Checks the builder before the reader is judged by it. Together with the shortened read
        // below this pins the end exactly: at V3.09, 181 bytes are enough and 180 are not.
        ASSERT_EQ(file.bytes.size(), c.size);
        Kyn kyn;
        ASSERT_NO_THROW(readKyn(kyn, file.bytes));
        EXPECT_EQ(kyn.ecuName, kelm::String(L"ECU00001"));
        EXPECT_EQ(kyn.fixedTexts[0].ref().address, 0x0100u);
        // One byte less and the last element is missing.
        file.bytes.pop_back();
        EXPECT_EQ(failureOf(file.bytes), "read failure");
    }
}

TEST(KynLegacyRead, V300HasOnlyTheFirstFixedText)
{
    Bytes bytes = prefaceFile(V300).bytes;
    Kyn kyn;
    // A length set beforehand shows that reading overwrites texts the file doesn't hold: the 5 has
    // to be back at 0 afterwards, not left over from the earlier state of the document.
    kyn.fixedTexts[1].setLength(5);
    readKyn(kyn, bytes);
    EXPECT_EQ(kyn.fixedTexts[0].ref().address, 0x0100u);
    EXPECT_EQ(kyn.fixedTexts[1].length(), 0);
    EXPECT_EQ(kyn.fixedTexts[2].ref(), DataRef{});
    EXPECT_EQ(kyn.fixedTexts[3].ref(), DataRef{});
}

TEST(KynLegacyRead, IdentityOnlyReadsStopAfterTheIdentity)
{
    // The loop counts through the version constants, so it relies on their being consecutive
    // integers.
    for (int version = V300; version <= V313; ++version) {
        SCOPED_TRACE(version);
        Preface counts;
        // These counts promise records that are never added, so a reader that went on past the
        // identity could not succeed.
        counts.regions = 3;
        counts.parameters = 2;
        // The identity alone: nothing after it is needed.
        Bytes bytes = prefaceFile(version, counts).bytes;
        // 77 is the 64-byte header plus 13 bytes of identity. The references and list counts of
        // the preface come after that and are cut away here.
        bytes.resize(77);
        Kyn kyn;
        ASSERT_NO_THROW(readKyn(kyn, bytes, KynArchive::Reading | KynArchive::IdentityOnly));
        EXPECT_EQ(kyn.ecuName, kelm::String(L"ECU00001"));
        EXPECT_EQ(kyn.ecuVersion, kelm::String(L"1.0.0"));
        EXPECT_EQ(kyn.regions.size(), 0);
        EXPECT_EQ(kyn.parameters.size(), 0);
    }
    // V2.00 has its identity in the same 77 bytes, although its remaining preface starts 20 bytes
    // after the header and not 13. An identity-only read must therefore not ask for the 7 bytes
    // between.
    Bytes v200 = FileBytes(V200, "OLDECU01", "2.0.0").bytes;
    v200.resize(64 + 13);
    Kyn kyn;
    ASSERT_NO_THROW(readKyn(kyn, v200, KynArchive::Reading | KynArchive::IdentityOnly));
    EXPECT_EQ(kyn.ecuName, kelm::String(L"OLDECU01"));
    EXPECT_EQ(kyn.regions.size(), 0);
}

TEST(KynLegacyRead, ProtocolAndByteOrderBytes)
{
    // A protocol byte of 0 gives write size 1, while 1 and 7 both give 2, so the byte is tested
    // for nonzero and not for a particular value. Byte order works alike in V3.13: 0 gives mode 1
    // and 5 gives mode 2. It is varied in the V3.13 rows alone; the earlier versions are expected
    // to end with mode 2.
    const struct
    {
        int version;
        std::uint8_t protocol;
        std::uint8_t byteOrder;
        std::uint32_t writeSize;
        std::int32_t endianMode;
    } cases[] = {
        {V310, 1, 1, 2, 2}, {V310, 0, 1, 1, 2}, {V312, 7, 1, 2, 2}, {V313, 0, 0, 1, 1}, {V313, 1, 5, 2, 2},
    };
    for (const auto& c : cases) {
        // The casts to int make the trace show numbers; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << c.version << " " << int(c.protocol) << " " << int(c.byteOrder));
        Preface preface;
        preface.protocol = c.protocol;
        preface.byteOrder = c.byteOrder;
        FileBytes file = prefaceFile(c.version, preface);
        endLists(file, c.version);
        Kyn kyn;
        // The expected write sizes are those of this protocol's settings, so the test first makes
        // sure that a new document starts with it.
        ASSERT_EQ(kyn.protocol.id(), kelmcom::ProtocolSettings::Kelm13bitId);
        readKyn(kyn, file.bytes);
        EXPECT_EQ(kyn.protocol.maxWriteSize, c.writeSize);
        EXPECT_EQ(kyn.endianMode, c.endianMode);
    }
}

TEST(KynLegacyRead, V200BodyHasItsOwnPositionsAndOneRegion)
{
    FileBytes file(V200, "OLD", "2.0");
    RecordBytes preface(58);   // positions 20 to 77 after the header
    // Lets the offsets below be written as positions after the header, as the V2.00 layout counts
    // them: position 20 is byte 0 of this block and position 71 is byte 51.
    auto at = [](std::size_t position) { return position - 20; };
    // V2.00 packs a reference into two bytes. The low bits of the first byte are the high part of
    // the address and its bit 0x20 means two bytes of data: 0x80 0x10 is one byte at 0x0010, 0xA0
    // 0x40 two bytes at 0x0040, 0x81 0x00 address 0x0100 and 0x90 0x00 address 0x1000.
    preface.u8(at(20), 0x80).u8(at(21), 0x10);   // PCTL at 0x10
    preface.u8(at(26), 0xA0).u8(at(27), 0x40);   // log buffer, two bytes at 0x40
    preface.u8(at(28), 0x81).u8(at(29), 0x00);   // the region's third reference
    preface.u8(at(36), 0x80).u8(at(37), 0x50);   // fixed text 2
    preface.u8(at(38), 0x90).u8(at(39), 0x00);   // the region's start 0x1000
    preface.u8(at(60), 0x80).u8(at(61), 0x60);   // fixed text 1
    // Holds the counts for the records added below, two parameters, one map and one table, and the
    // size 0x200 of the region at position 68. The counts must match the records, because a body
    // has no other mark of where a list ends.
    preface.u8(at(62), 1).u8(at(63), 1).u16(at(64), 2).u16(at(66), 0).u16(at(68), 0x200).u8(at(71), 0x02);
    file.add(preface);

    RecordBytes fuel(38);   // parameter: multiplier 0x0200, map 1
    fuel.text(0, "Fuel trim").u8(20, 0xA0).u8(21, 0x20).u16(27, 0x0200).u16(29, 0xFFFE).u8(31, 1);
    fuel.u8(32, 0x1F).u8(33, 0x0F).u8(34, 1);
    RecordBytes negative(38);
    negative.text(0, "Negative").u16(27, 0xFF00);
    RecordBytes map(111);
    map.text(0, "Fuel").u8(20, 0x90).u8(21, 0x00).u16(27, 0x0100);
    // Axis numbers are whole 16-bit values here, not floats: a start of 0xFFFF is -1 and an offset
    // of 10 is 10.0. The map code is the byte at 102, followed by the first two map settings.
    map.u8(38, 8).u16(39, 0xFFFF).u16(41, 10).u8(70, 4).u8(102, 7).u8(103, 1).u8(104, 2).u8(105, 0x02);
    RecordBytes table(76);
    table.text(0, "Curve").u16(27, 0x0100).u8(38, 16).u16(39, 5).u16(41, 2).u16(68, 3);
    // In V2.00 the maps come before the tables; the later versions have the tables first.
    file.add(fuel).add(negative).add(map).add(table);

    Kyn kyn;
    readKyn(kyn, file.bytes);
    ASSERT_EQ(kyn.regions.size(), 1);
    const kelmcom::Region& region = *kyn.regionAt(0);
    EXPECT_EQ(region.name(), kelm::String(L"Region 1"));
    EXPECT_EQ(region.size, 0x200u);
    EXPECT_EQ(region.start, (DataRef{0x1000, 1, 0}));
    // The file gives a start and a size, and the end is worked out as the last byte inside the
    // region: 0x1000 + 0x200 - 1 = 0x11FF.
    EXPECT_EQ(region.end, (DataRef{0x11FF, 1, 0}));
    EXPECT_EQ(region.third.address, 0x0100u);
    EXPECT_EQ(kyn.registers[0].ref(), (DataRef{0x10, 1, 0}));
    EXPECT_EQ(kyn.logBuffer.ref(), (DataRef{0x40, 2, 0}));
    // No length is written in the preface above. The reader supplies the 8 itself, here and for
    // the fixed texts.
    EXPECT_EQ(kyn.logBuffer.length(), 8);
    EXPECT_EQ(kyn.fixedTexts[1].ref().address, 0x50u);
    EXPECT_EQ(kyn.fixedTexts[1].length(), 8);
    EXPECT_EQ(kyn.fixedTexts[0].ref().address, 0x60u);
    EXPECT_EQ(kyn.trimsEnabled, 1);

    ASSERT_EQ(kyn.parameters.size(), 2);
    const kelmcom::Parameter& trim = *kyn.parameterAt(0);
    // The multiplier is a signed 16-bit number in units of 1/256, so 0x0200 is 512 / 256 = 2.0.
    // The offset is a plain signed integer, so 0xFFFE is -2.
    EXPECT_EQ(trim.multiplier, 2.0);
    EXPECT_EQ(trim.offset, -2.0);
    EXPECT_EQ(trim.ref(), (DataRef{0x20, 2, 0}));
    EXPECT_EQ(trim.flags(), kelmcom::EcuObject::FlagReadOnly | kelmcom::EcuObject::FlagSigned);
    EXPECT_EQ(trim.bitMask(), 0x0Fu);
    EXPECT_TRUE(trim.noRounding);
    EXPECT_EQ(trim.roundingMode, 3);
    EXPECT_EQ(trim.mapRef, 1);
    EXPECT_EQ(trim.trimKind, 0);   // V2.00 derives no trim kinds
    // The record carries no display limits, so the parameter gets the full range of a signed
    // 32-bit integer.
    EXPECT_EQ(trim.lowerLimit, -2147483648.0);
    EXPECT_EQ(trim.upperLimit, 2147483647.0);
    // 0xFF00 is -256 as a signed word, and -256 / 256 = -1.0. Read as unsigned it would come out
    // as 255.
    EXPECT_EQ(kyn.parameterAt(1)->multiplier, -1.0);

    ASSERT_EQ(kyn.maps.size(), 1);
    const kelmcom::Map& fuelMap = *kyn.mapAt(0);
    EXPECT_EQ(fuelMap.xAxis().count, 8u);
    EXPECT_EQ(fuelMap.xAxis().start, -1.0);
    EXPECT_EQ(fuelMap.xAxis().offset, 10.0);
    EXPECT_EQ(fuelMap.xAxis().flags, 0u);
    EXPECT_EQ(fuelMap.yAxis().flags, 2u);
    EXPECT_EQ(fuelMap.mapCode(), 7);
    EXPECT_EQ(fuelMap.mapSettings(), (std::array<std::int32_t, 3>{1, 2, 0}));
    ASSERT_EQ(kyn.tables.size(), 1);
    EXPECT_EQ(kyn.tableAt(0)->tableAxis().count, 16u);
    EXPECT_EQ(kyn.tableAt(0)->tableAxis().breakpointIndex, 3);
    EXPECT_EQ(kyn.tableAt(0)->tableAxis().userScalarRef, -1);
}

TEST(KynLegacyRead, V200FileWithoutRecordsStillHasItsRegion)
{
    FileBytes file(V200);
    // The 58 zero bytes fill positions 20 to 77, so the preface is complete and its counts are 0.
    // The region must still appear, because V2.00 describes it in the preface and not in a list of
    // its own.
    file.zeros(58);
    Kyn kyn;
    readKyn(kyn, file.bytes);
    ASSERT_EQ(kyn.regions.size(), 1);
    EXPECT_EQ(kyn.regionAt(0)->name(), kelm::String(L"Region 1"));
    EXPECT_EQ(kyn.regionAt(0)->regionKind, 0);
}

TEST(KynLegacyRead, ReferenceFieldsWithBit15MeanNone)
{
    // 0x7FFF is the largest index that survives, and from 0x8000 on the result is -1. Index 0 is a
    // real reference and not "none": in the last row enumeration 0 is taken and user scalar 2
    // dropped, since an object keeps one of the two.
    const struct
    {
        std::uint16_t userScalar;
        std::uint16_t enumeration;
        std::int16_t expectedScalar;
        std::int32_t expectedEnumeration;
    } cases[] = {
        {0x0001, 0xFFFF, 1, -1}, {0x7FFF, 0x8000, 0x7FFF, -1}, {0x8000, 0xFFFF, -1, -1},
        {0xFFFF, 0xFFFF, -1, -1}, {0x0002, 0x0000, -1, 0},   // the enumeration wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.userScalar << " " << c.enumeration);
        Preface preface;
        preface.options = 1;
        FileBytes file = prefaceFile(V309, preface);
        // The file has neither user scalars nor enumerations, yet indices such as 0x7FFF are
        // expected unchanged: reading doesn't check them against the lists.
        file.add(valueRecord(124).u16(75, c.userScalar).u16(78, c.enumeration));
        endLists(file, V309);
        Kyn kyn;
        readKyn(kyn, file.bytes);
        ASSERT_EQ(kyn.options.size(), 1);
        EXPECT_EQ(kyn.optionAt(0)->userScalarRef(), c.expectedScalar);
        EXPECT_EQ(kyn.optionAt(0)->enumerationRef(), c.expectedEnumeration);
    }
}

TEST(KynLegacyRead, FieldsPresentOnlyFromTheirVersion)
{
    // Display limits from V3.04; the same bytes of a V3.03 option are not looked at.
    for (int version : {V303, V304}) {
        SCOPED_TRACE(version);
        Preface preface;
        preface.options = 1;
        FileBytes file = prefaceFile(version, preface);
        // Both versions get identical bytes in a record of the same length, so a difference in the
        // result can come from the version alone. Byte 58 stays 0 because a nonzero value there
        // announces a function table after the record.
        file.add(valueRecord(78).f64(59, -5.5).f64(67, 99.25).u8(58, 0));
        Kyn kyn;
        readKyn(kyn, file.bytes);
        const bool present = version >= V304;
        EXPECT_EQ(kyn.optionAt(0)->lowerLimit, present ? -5.5 : -2147483648.0);
        EXPECT_EQ(kyn.optionAt(0)->upperLimit, present ? 99.25 : 2147483647.0);
    }
    // Bytes 54 to 77 of a V3.00 parameter are not read at all.
    Preface one;
    one.parameters = 1;
    FileBytes clean = prefaceFile(V300, one);
    clean.add(valueRecord(80).u16(78, 2));
    FileBytes noisy = prefaceFile(V300, one);
    RecordBytes record = valueRecord(80).u16(78, 2);
    // Stops before 78, where the map reference starts, so that both records still name map 2. The
    // pattern gives a nonzero value at every offset in the range, including the function table
    // flag at 58.
    for (std::size_t i = 54; i < 78; ++i)
        record.u8(i, static_cast<std::uint8_t>(0xA5 ^ i));
    noisy.add(record);
    Kyn first;
    Kyn second;
    readKyn(first, clean.bytes);
    readKyn(second, noisy.bytes);
    EXPECT_EQ(second.parameterAt(0)->mapRef, 2);
    // A reader that took byte 58 for the flag, as later versions do, would look for a function
    // table that isn't in the file.
    EXPECT_FALSE(second.parameterAt(0)->hasFunctionTable);
    EXPECT_EQ(kelmcom::testing::documentDifference(first, second, V312), "");
}

TEST(KynLegacyRead, AxisModesMapCodesAndStreams)
{
    Preface preface;
    preface.tables = 1;
    preface.maps = 2;
    preface.stream = 1;
    FileBytes file = prefaceFile(V309, preface);
    RecordBytes table = valueRecord(140, "Curve");
    // The mode word 0x0102 passes its low 8 bits, giving flags 0x02. The user scalar word 0xFFFE
    // has bit 15 set and so means none.
    table.u16(124, 12).u16(126, 0x0102).f32(128, 1.5f).f32(132, 0.25f).u16(136, 4).u16(138, 0xFFFE);
    RecordBytes ignoredCode = valueRecord(177, "Ignored");
    // A map axis has a 32-bit count and mode: 0x00010008 passes its low 16 bits as 8, and 0x0301
    // its low 8 bits as 0x01. The code 200 is above 127 and is not taken over.
    ignoredCode.u32(124, 0x00010008).u32(128, 0x0301).u8(172, 200).u16(173, 1).u16(175, 0x8001);
    RecordBytes takenCode = valueRecord(177, "Taken");
    // 127 is the highest code that is accepted. The three map settings are signed 32-bit values
    // from 160 on, so 0xFFFFFFFF becomes -1.
    takenCode.u8(172, 127).u32(160, 0xFFFFFFFF).u32(168, 9);
    RecordBytes stream = valueRecord(126, "Stream");
    stream.u8(44, 1).u16(124, 40);
    file.add(table).add(ignoredCode).add(takenCode).add(stream);
    endLists(file, V309);

    Kyn kyn;
    readKyn(kyn, file.bytes);
    const kelmcom::Axis& axis = kyn.tableAt(0)->tableAxis();
    EXPECT_EQ(axis.count, 12u);
    EXPECT_EQ(axis.flags, 0x02u);
    EXPECT_EQ(axis.start, 1.5);
    EXPECT_EQ(axis.offset, 0.25);
    EXPECT_EQ(axis.breakpointIndex, 4);
    EXPECT_EQ(axis.userScalarRef, -1);   // negative 16-bit reference
    const kelmcom::Map& ignored = *kyn.mapAt(0);
    // Compared with a new map rather than a number: a code that isn't accepted leaves the default
    // in place and doesn't fail the read.
    EXPECT_EQ(ignored.mapCode(), kelmcom::Map().mapCode());
    EXPECT_EQ(ignored.xAxis().count, 8u);   // the low 16 bits of the count
    EXPECT_EQ(ignored.xAxis().flags, 0x01u);
    EXPECT_EQ(ignored.xAxis().userScalarRef, 1);
    EXPECT_EQ(ignored.yAxis().userScalarRef, -1);
    EXPECT_EQ(kyn.mapAt(1)->mapCode(), 127);
    EXPECT_EQ(kyn.mapAt(1)->mapSettings(), (std::array<std::int32_t, 3>{-1, 0, 9}));
    ASSERT_NE(kyn.dataStream(), nullptr);
    EXPECT_EQ(kyn.dataStream()->name(), kelm::String(L"Stream"));
    EXPECT_EQ(kyn.dataStream()->ref(), (DataRef{0x0123, 2, 0}));
    EXPECT_EQ(kyn.dataStream()->flags(), kelmcom::EcuObject::FlagReadOnly);
    EXPECT_EQ(kyn.dataStream()->streamAxis().count, 40u);
}

TEST(KynLegacyRead, EnumerationsTextsAndLogMaps)
{
    Preface preface;
    preface.enumerations = 2;
    preface.texts = 1;
    FileBytes file = prefaceFile(V309, preface);
    file.u16(0);   // an empty enumeration is its count alone
    // An enumeration is a 16-bit count and then, for each entry, a value, a text length and the
    // text without a terminator: here one entry, value 7, two characters.
    file.u16(1).u16(7).u16(2).add(RecordBytes(2).text(0, "On"));
    // In a text record the word at 78 is the length, at the offset where an option has its
    // enumeration reference.
    file.add(valueRecord(124, "Serial").u8(44, 1).u16(78, 12));
    // A set security flag is followed by six references, and the log map count comes after them.
    // The sixth is made two bytes wide so that the check of index 5 also shows that the last one
    // was read in full.
    file.u8(1).ref(0x0A).ref(0x0B).ref(0x0C).ref(0x0D).ref(0x0E).ref(0x0F, true);
    file.u8(1);
    RecordBytes learn(kelmcom::LogMap::LegacyRecordSize);
    // Read as signed, the words at 28 and 36 are -10 and -1. The values 150 and 101 further on lie
    // above the limit of 100 that the checks below expect.
    learn.text(0, "Learn").u32(20, 2).u32(24, 1).u32(28, 0xFFFFFFF6).u32(32, 50).u32(36, 0xFFFFFFFF);
    learn.u16(56, 150).u16(58, 20).u32(60, 4).u16(64, 101).u8(66, 1).f64(67, 1.0);
    file.add(learn);

    Kyn kyn;
    readKyn(kyn, file.bytes);
    ASSERT_EQ(kyn.enumerations.size(), 2);
    EXPECT_TRUE(kyn.enumerationAt(0)->entries.empty());
    ASSERT_EQ(kyn.enumerationAt(1)->entries.size(), 1u);
    EXPECT_EQ(kyn.enumerationAt(1)->textOf(kelm::NumberValue::fromInt64(7, kelm::NumberValue::Int32)),
              kelm::String(L"On"));
    ASSERT_EQ(kyn.ecuStrings.size(), 1);
    EXPECT_EQ(kyn.ecuStringAt(0)->length(), 12);
    EXPECT_EQ(kyn.ecuStringAt(0)->flags(), kelmcom::EcuObject::FlagReadOnly);
    EXPECT_TRUE(kyn.security.enabled());
    EXPECT_EQ(kyn.security.at(5)->ref(), (DataRef{0x0F, 2, 0}));
    ASSERT_EQ(kyn.logMaps.size(), 1);
    const kelmcom::LogMap& map = *kyn.logMapAt(0);
    EXPECT_EQ(map.mapBaseIndex(), 2);
    EXPECT_EQ(map.removeTime(), 0);
    EXPECT_FALSE(map.hasSecondary());
    // The record holds 150 and 101 but nowhere 100, so the 100 here and in the filter limit is the
    // result of limiting a value that is too large. Such values don't fail the read.
    EXPECT_EQ(map.siteAccuracy(), 100);
    EXPECT_EQ(map.filterType(), 1);
    EXPECT_EQ(map.filterLimit(), 100);
    EXPECT_TRUE(map.useModMap());
}

TEST(KynLegacyRead, UserScalarSourcesAndParent)
{
    // The last column counts the changes a read makes to the document's revision: three for each
    // source that is present and one for a parent. V3.11 with one source gives 3 + 1 = 4, V3.10
    // with two gives 6 because it has no parent, and V3.13 gives 3 + 3 + 1 = 7. Without a source
    // nothing is applied, so parent 3 does no harm in a list of two scalars.
    const struct
    {
        int version;
        std::int32_t gainOption;
        std::int32_t offsetOption;
        std::int32_t parent;
        std::int32_t expectedParent;
        std::int32_t revisionSteps;
    } cases[] = {
        {V311, -1, -1, 3, -1, 0},   // no source: no parent
        {V311, 2, -1, 0, 0, 4},     // three fields of the source and the parent
        {V311, -1, 1, 0, 0, 4},
        {V310, 2, 1, 0, -1, 6},     // the parent is read from V3.11 on
        {V313, 2, 1, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.gainOption << " " << c.offsetOption);
        Preface preface;
        preface.userScalars = 2;
        FileBytes file = prefaceFile(c.version, preface);
        // The base scalar must say "none" explicitly in all three fields. A zero would name option
        // 0 as a source and scalar 0, itself, as the parent, and would add to the revision.
        file.add(RecordBytes(207).text(0, "Base").u32(54, 0xFFFFFFFF).u32(75, 0xFFFFFFFF).u32(79, 0xFFFFFFFF));
        RecordBytes scalar(207);
        scalar.text(0, "Boost").text(20, "kPa").f32(26, 0.5f).f32(30, -10.0f).u8(35, 1);
        // The gain source takes 37 to 57 (two doubles, a flag, the option index), the offset
        // source takes 58 to 78 in the same form, and the parent follows at 79. Values are filled
        // in for both sources in every case, so only the option index decides whether they count.
        scalar.f64(37, 2.0).f64(45, 3.0).u8(53, 1).u32(54, static_cast<std::uint32_t>(c.gainOption));
        scalar.f64(58, 4.0).f64(66, 5.0).u8(74, 1).u32(75, static_cast<std::uint32_t>(c.offsetOption));
        scalar.u32(79, static_cast<std::uint32_t>(c.parent));
        file.add(scalar);
        endLists(file, c.version);
        Kyn kyn;
        KynArchive archive(file.bytes);
        // The header has to be read first: it moves the archive to the start of the body and tells
        // transferBody which version's layout to use.
        archive.readHeader();
        ASSERT_TRUE(kyn.transferBody(archive));
        const kelmcom::UserScalar& read = *kyn.userScalarAt(1);
        EXPECT_EQ(read.name(), kelm::String(L"Boost"));
        EXPECT_EQ(read.gain().toDouble(), 0.5);
        EXPECT_EQ(read.offset().toDouble(), -10.0);
        EXPECT_TRUE(read.isEnabled());
        EXPECT_TRUE(read.floatingInput());
        EXPECT_EQ(read.gainOption(), c.gainOption);
        // With option -1 the 2.0 in the record is ignored and the scale stays at its neutral 1.0;
        // the offset source likewise leaves 0.0 and not the 5.0 from the record.
        EXPECT_EQ(read.gainScale().toDouble(), c.gainOption != -1 ? 2.0 : 1.0);
        EXPECT_EQ(read.gainMultiplies(), c.gainOption != -1);
        EXPECT_EQ(read.offsetOption(), c.offsetOption);
        EXPECT_EQ(read.offsetAdd().toDouble(), c.offsetOption != -1 ? 5.0 : 0.0);
        EXPECT_EQ(read.parentIndex(), c.expectedParent);
        // A new document starts at revision 1, so the V3.13 case ends at 1 + 7 = 8.
        EXPECT_EQ(kyn.revision, 1 + c.revisionSteps);
    }
}

TEST(KynLegacyRead, TrimKindsDerivedOnlyBeforeV312)
{
    for (int version : {V306, V311, V312}) {
        SCOPED_TRACE(version);
        Preface preface;
        preface.parameters = 2;
        preface.maps = 1;
        preface.trims = 1;
        preface.userScalars = 0;
        FileBytes file = prefaceFile(version, preface);
        const bool wide = version >= V309;
        // V3.09 lengthened the core record, which moves a parameter's map reference from 78 to
        // 124.
        const std::size_t mapAt = wide ? 124 : 78;
        RecordBytes fuel = valueRecord(version == V306 ? 84 : version == V312 ? 127 : 126, "Fuel trim");
        // Map references count from 1: this names the first map, and 0 means that no map is
        // linked.
        fuel.u16(mapAt, 1);
        RecordBytes unlinked = valueRecord(version == V306 ? 84 : version == V312 ? 127 : 126, "Idle");
        if (version == V312)
            unlinked.u8(126, 2);
        // The map follows the parameters in the file, so a kind that depends on the map's name
        // can't be settled while the parameter itself is being read.
        file.add(fuel).add(unlinked).add(valueRecord(wide ? 177 : 139, "Fuel"));
        endLists(file, version);
        Kyn kyn;
        readKyn(kyn, file.bytes);
        // V3.12 carries the trim kinds in its records and derives none.
        EXPECT_EQ(kyn.parameterAt(0)->trimKind, version == V312 ? 0 : 1);
        EXPECT_EQ(kyn.parameterAt(1)->trimKind, version == V312 ? 2 : 0);
    }
}

TEST(KynLegacyRead, BadInputEndsInTheReadersExceptions)
{
    // Appends the tail as it stands, without the closing bytes of endLists, so that a case
    // controls exactly where its data stops.
    auto withLists = [](int version, const Preface& preface, const Bytes& tail) {
        Bytes bytes = prefaceFile(version, preface).bytes;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    Preface oneEnumeration;
    oneEnumeration.enumerations = 1;
    Preface negativeCount;
    // Read as a signed 16-bit count this is -32768.
    negativeCount.parameters = 0x8000;
    Preface oneTable;
    oneTable.tables = 1;
    Preface oneParameterTable;
    oneParameterTable.parameterTables = 1;
    Preface twoScalars;
    twoScalars.userScalars = 2;
    // Scalar 0 takes scalar 1 as its parent, and scalar 1 scalar 0.
    Bytes loop;
    for (std::uint32_t parent : {1u, 0u}) {
        RecordBytes scalar(207);
        // Source option 0 is essential: a scalar without a source takes no parent, and then the
        // loop would never be formed.
        scalar.u32(54, 0).u32(75, 0xFFFFFFFF).u32(79, parent);
        loop.insert(loop.end(), scalar.bytes.begin(), scalar.bytes.end());
    }

    // Two cases end in a message of their own, the rest as read failures. The bytes 1, 0, 7, 0,
    // 0xFF, 0xFF are one entry with value 7 and text length -1. In the next case 0x7FFF entries
    // are announced, the four bytes left hold one empty entry, and the second finds no data. The
    // table of 139 bytes is one short of its 140.
    const struct
    {
        const char* what;
        Bytes bytes;
        std::string failure;
    } cases[] = {
        {"log map count 0x80", withLists(V308, {}, {0, 0x80}), "read failure"},
        {"negative enumeration text length", withLists(V309, oneEnumeration, {1, 0, 7, 0, 0xFF, 0xFF}),
         "Enumeration: Invalid length value"},
        {"enumeration count beyond the data", withLists(V309, oneEnumeration, {0xFF, 0x7F, 0, 0, 0, 0}),
         "read failure"},
        {"negative list count", withLists(V312, negativeCount, {}), "read failure"},
        {"record cut short", withLists(V309, oneTable, Bytes(139, 0)), "read failure"},
        {"function table cut short",
         withLists(V309, oneTable, [] {
             RecordBytes table(140);
             // The table record itself is complete; its flag announces a function table, and the
             // file ends before it.
             table.u8(58, 1);
             return table.bytes;
         }()),
         "read failure"},
        {"negative parameter table count", withLists(V313, oneParameterTable, parameterTable(-1, 1)), "read failure"},
        {"parameter table entries beyond the data", withLists(V313, oneParameterTable, parameterTable(0x7FFF, 0)),
         "read failure"},
        {"user scalars each other's parent", withLists(V311, twoScalars, loop),
         "Cannot set a circular user scalar reference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.bytes), c.failure);
    }
}

TEST(KynLegacyRead, V313ParameterTables)
{
    Preface preface;
    preface.parameterTables = 1;
    FileBytes file = prefaceFile(V313, preface);
    RecordBytes record(84 + 4);
    // The axis start and offset are doubles at 64 and 72, the entry count is at 80, the breakpoint
    // index at 82 and the parameter indices start at 84. A breakpoint index of 0xFFFF reads as -1.
    record.text(0, "Injectors").f64(64, 2.5).f64(72, 0.5).u16(80, 2).u16(82, 0xFFFF).u16(84, 1).u16(86, 0);
    // The security flag and the log map count come before the parameter tables, so both zeros are
    // needed even when there is neither.
    file.u8(0).u8(0).add(record);
    Kyn kyn;
    readKyn(kyn, file.bytes);
    ASSERT_EQ(kyn.parameterTables.size(), 1);
    const kelmcom::ParameterTable& table = *kyn.parameterTableAt(0);
    EXPECT_EQ(table.name(), kelm::String(L"Injectors"));
    EXPECT_EQ(table.axis().start, 2.5);
    EXPECT_EQ(table.axis().offset, 0.5);
    EXPECT_EQ(table.axis().breakpointIndex, -1);
    // The order of the file is kept. The file has no parameters, so the indices are stored without
    // being looked up.
    EXPECT_EQ(table.parameterIndices(), (std::vector<std::int16_t>{1, 0}));
}

TEST(KynLegacyRead, EveryVersionReadsItsListsInOrder)
{
    for (int version = V200; version <= V313; ++version) {
        SCOPED_TRACE(version);
        Kyn kyn;
        ASSERT_NO_THROW(readKyn(kyn, sampleLegacyFile(version)));
        EXPECT_EQ(kyn.ecuName, kelm::String(L"ECU00001"));
        // The list sizes are asserted because element 0 is used below. A failed assertion leaves
        // the whole test, so later versions are then not tried.
        ASSERT_EQ(kyn.regions.size(), 1);
        ASSERT_EQ(kyn.parameters.size(), 1);
        ASSERT_EQ(kyn.options.size(), 1);
        ASSERT_EQ(kyn.tables.size(), 1);
        ASSERT_EQ(kyn.maps.size(), 1);
        EXPECT_EQ(kyn.parameterAt(0)->name(), kelm::String(L"Boost"));
        EXPECT_EQ(kyn.parameterAt(0)->ref().address, 0x0110u);
        EXPECT_EQ(kyn.parameterAt(0)->mapRef, 1);
        EXPECT_EQ(kyn.optionAt(0)->ref().address, 0x0120u);
        EXPECT_EQ(kyn.tableAt(0)->tableAxis().count, 8u);
        EXPECT_EQ(kyn.mapAt(0)->name(), kelm::String(L"Fuel"));
        EXPECT_EQ(kyn.mapAt(0)->yAxis().count, 4u);
        // Derived from the map's name by the readers of V3.06 to V3.11 only.
        EXPECT_EQ(kyn.parameterAt(0)->trimKind, version >= V306 && version <= V311 ? 1 : 0);
        // 6 is the constant of V3.05, the first version with user scalars.
        EXPECT_EQ(kyn.userScalars.size(), version >= 6 ? 1 : 0);
        EXPECT_EQ(kyn.ecuStrings.size(), version >= V306 ? 1 : 0);
        EXPECT_EQ(kyn.enumerations.size(), version >= V309 ? 1 : 0);
        EXPECT_EQ(kyn.dataStream() != nullptr, version >= V303);
        EXPECT_EQ(kyn.security.enabled(), version >= V308);
        EXPECT_EQ(kyn.logMaps.size(), version >= V308 ? 1 : 0);
        EXPECT_EQ(kyn.parameterTables.size(), version == V313 ? 1 : 0);
        // Older versions have no security references to compare, and the texts below are likewise
        // looked up only where the list has an element.
        if (version >= V308) {
            EXPECT_EQ(kyn.security.at(5)->ref().address, 0x15u);
        }
        if (version >= V306) {
            EXPECT_EQ(kyn.ecuStringAt(0)->length(), 8);
        }
    }
}
