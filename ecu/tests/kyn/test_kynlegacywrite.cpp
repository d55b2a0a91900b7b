// The writers of KYN files V3.06 and V3.09 to V3.12: the preface bytes, the limits of the
// legacy fields, the refusals that leave a file as it was, and documents read back by the
// readers of the same version.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/test_kynlegacybytes.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_functiontable.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"
#include "support/test_kyndocuments.h"
#include "testsupport.h"

#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using kelmcom::DataRef;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using namespace kelmcom::legacytest;
using namespace kelmcom::testing;

namespace {

namespace fs = std::filesystem;

// Most loops below run over these versions. V3.06 is the odd one: it stores no enumerations,
// security characters or log maps, so many expectations branch on it. V3.13 is left out and
// appears in just one test.
constexpr int Writable[] = {V306, V309, V310, V311, V312};
// The version header fills the first 64 bytes. The ECU name follows in 8 bytes and the ECU version
// in 5, which are the 13 bytes added in the next constant.
constexpr std::size_t NameOffset = 64;
// After the names, four references, the log buffer length, four references and a length.
constexpr std::size_t ProtocolOffset = 64 + 13 + 40 + 2 + 40 + 2;

// A file that cannot be opened gives an empty result instead of an error, so a caller that
// compares two reads has to check first that the earlier one held the bytes it expects.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each call makes a table of its own, so objects filled from it share no state. rebuild() comes
// after both entries are in place, because they are pushed straight into the vector.
kelm::RCPtr<kelmcom::FunctionTable> twoEntryTable()
{
    kelm::RCPtr<kelmcom::FunctionTable> table(new kelmcom::FunctionTable);
    table->entries.push_back({kelm::NumberValue::fromDouble(0.0), kelm::NumberValue::fromDouble(10.0)});
    table->entries.push_back({kelm::NumberValue::fromDouble(255.0), kelm::NumberValue::fromDouble(90.0)});
    table->rebuild();
    return table;
}

// Fills the caller's document and returns that same reference, so the caller owns the result. The
// written bytes are needed just during the call, and a temporary from writeKyn() may be passed.
Kyn& readBack(Kyn& into, const WrittenKyn& written)
{
    readKyn(into, written.bytes);
    return into;
}

} // namespace

TEST(KynLegacyWrite, EmptyDocumentsHaveThePrefaceOfTheirVersion)
{
    // The sizes can be added up from the layout. 161 bytes come before the counts. V3.06 adds
    // seven counts of two bytes and two flag bytes: 161 + 14 + 2 = 177. V3.09 adds an eighth
    // count, the security flag and the one-byte log map count: 181. V3.10 puts the protocol byte
    // before the counts: 182.
    const struct
    {
        int version;
        std::size_t size;
    } cases[] = {{V306, 177}, {V309, 181}, {V310, 182}, {V311, 182}, {V312, 182}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Kyn kyn;
        const WrittenKyn written = writeKyn(kyn, c.version);
        EXPECT_EQ(written.bytes.size(), c.size);
        // The version is parsed from the header alone, so a wrong version is reported apart from a
        // body the reader cannot follow.
        EXPECT_EQ(kelmcom::parseKynVersionHeader(written.bytes), c.version);
        EXPECT_TRUE(written.warnings.empty());
        Kyn read;
        EXPECT_NO_THROW(readKyn(read, written.bytes));
    }
}

TEST(KynLegacyWrite, EcuNamesAreCutOrPaddedWithZeros)
{
    // The long name fills all eight bytes and leaves no room for a closing zero: "ABCDEFGHIJ"
    // becomes A to H. The short one is filled up with five zeros.
    const struct
    {
        const wchar_t* name;
        Bytes field;
    } cases[] = {
        {L"ABC", {'A', 'B', 'C', 0, 0, 0, 0, 0}},
        {L"ABCDEFGHIJ", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
    };
    for (int version : Writable)
        for (const auto& c : cases) {
            SCOPED_TRACE(version);
            Kyn kyn;
            kyn.ecuName = c.name;
            kyn.ecuVersion = L"1.2";
            const Bytes bytes = writeKyn(kyn, version).bytes;
            EXPECT_EQ(Bytes(bytes.begin() + NameOffset, bytes.begin() + NameOffset + 8), c.field);
            // The version field starts at byte 72, right behind the eight bytes of the name, so a
            // name that ran over its field would show here too. The parentheses around the
            // expected Bytes keep the macro from splitting its braces at the commas.
            EXPECT_EQ(Bytes(bytes.begin() + NameOffset + 8, bytes.begin() + NameOffset + 13),
                      (Bytes{'1', '.', '2', 0, 0}));
        }
}

TEST(KynLegacyWrite, ProtocolByteSaysWhetherTwoBytesAreWritten)
{
    // Earlier versions have no protocol byte, and offset 161 already holds the first count there,
    // so the loop starts at V3.10.
    for (int version : {V310, V311, V312})
        for (std::uint32_t size : {1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << version << " " << size);
            Kyn kyn;
            kyn.protocol.maxWriteSize = size;
            const Bytes bytes = writeKyn(kyn, version).bytes;
            // One byte can only tell "one" from "two or more". A size of 4 is therefore stored as
            // 1 and comes back as 2, while sizes 1 and 2 survive unchanged.
            EXPECT_EQ(bytes.at(ProtocolOffset), size >= 2 ? 1 : 0);
            Kyn read;
            readKyn(read, bytes);
            EXPECT_EQ(read.protocol.maxWriteSize, size >= 2 ? 2u : 1u);
        }
}

TEST(KynLegacyWrite, SecurityCharactersDropTheirExtension)
{
    // Holds the body written in the previous pass. When V3.12 is reached it is the one of V3.11,
    // so the versions have to run in ascending order for the comparison to have something to
    // compare with.
    Bytes v312Bytes;
    for (int version : {V309, V310, V311, V312}) {
        SCOPED_TRACE(version);
        Kyn kyn;
        kyn.security.setEnabled(true);
        // The reference is address 0x1234, size 2, extension 7. Address and size fit the legacy
        // form and must survive; the extension is the one part that gets lost.
        kyn.security.at(2)->setRef({0x1234, 2, 7});
        const WrittenKyn written = writeKyn(kyn, version);
        const std::string warning = "Address extension can't be stored in KYN versions prior to 3.32";
        // The warning is expected from V3.09 to V3.11. At V3.12 the list is empty, although the
        // extension reads back as 0 there as well.
        EXPECT_EQ(written.warnings, version == V312 ? std::vector<std::string>{} : std::vector<std::string>{warning});
        // Writing must not alter the document: the extension is dropped from the bytes, while the
        // object in memory keeps its 7.
        EXPECT_EQ(kyn.security.at(2)->ref().extension, 7);
        Kyn read;
        readBack(read, written);
        EXPECT_TRUE(read.security.enabled());
        EXPECT_EQ(read.security.at(2)->ref(), (DataRef{0x1234, 2, 0}));
        // Past the version's own header the bytes are the same in each version from V3.10.
        if (version >= V310) {
            // The first 64 bytes name the version and so differ between versions; they are cut off
            // before the comparison.
            const Bytes body(written.bytes.begin() + 64, written.bytes.end());
            if (version == V312)
                EXPECT_EQ(body, v312Bytes);
            else
                v312Bytes = body;
        }
    }
}

TEST(KynLegacyWrite, WideDataReferencesStopTheWriteAndKeepTheFile)
{
    testsupport::TempDir dir;
    const fs::path target = dir / "old.kyn";
    {
        // The inner scope ends the writer before the file is read back, so the bytes taken below
        // are those of a finished file.
        Kyn small;
        KynArchive writer(kelm::String::fromUtf8(target.string()), KynArchive::Writing);
        writer.setVersion(V309);
        small.transfer(writer);
    }
    const Bytes before = readFile(target);
    // Guards the comparisons further down: if this first write had produced nothing, an empty file
    // would equal an empty file and every case would seem to keep it.
    ASSERT_EQ(before.size(), 181u);

    using Place = void (*)(Kyn&);
    // Each function sets one reference of four bytes in an otherwise default document, so a
    // refusal points to that one place. The index appears in the trace: place 2 is a security
    // character, place 5 a region's third reference, place 10 the data stream.
    const Place places[] = {
        [](Kyn& kyn) { kyn.registers[1].setRef({0x10, 4, 0}); },
        [](Kyn& kyn) { appendItem<kelmcom::Parameter>(kyn.parameters, L"P").setRef({0x20, 4, 0}); },
        [](Kyn& kyn) {
            // The references are stored only when security is enabled. Without this line the wide
            // reference would never reach the writer and nothing would be refused.
            kyn.security.setEnabled(true);
            kyn.security.at(0)->setRef({0x30, 4, 0});
        },
        [](Kyn& kyn) { kyn.logBuffer.setRef({0x40, 4, 0}); },
        [](Kyn& kyn) { kyn.fixedTexts[3].setRef({0x50, 4, 0}); },
        [](Kyn& kyn) { appendItem<kelmcom::Region>(kyn.regions, L"R").third = {0x60, 4, 0}; },
        [](Kyn& kyn) { appendItem<kelmcom::EcuString>(kyn.ecuStrings, L"S").setRef({0x70, 4, 0}); },
        [](Kyn& kyn) { appendItem<kelmcom::Option>(kyn.options, L"O").setRef({0x80, 4, 0}); },
        [](Kyn& kyn) { appendItem<kelmcom::Table>(kyn.tables, L"T").setRef({0x90, 4, 0}); },
        [](Kyn& kyn) { appendItem<kelmcom::Map>(kyn.maps, L"M").setRef({0xA0, 4, 0}); },
        [](Kyn& kyn) {
            auto stream = std::make_unique<kelmcom::DataStream>();
            stream->setRef({0xB0, 4, 0});
            kyn.setDataStream(std::move(stream));
            // The stream is skipped while this flag is 0, whatever object is set, so the flag is
            // needed for the writer to meet the wide reference.
            kyn.hasDataStream = 1;
        },
    };
    for (int version : Writable)
        for (std::size_t i = 0; i < std::size(places); ++i) {
            const Place place = places[i];
            SCOPED_TRACE(testing::Message() << version << " place " << i);
            // Each case starts from the same file, whatever an earlier one left.
            std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(before.data()),
                                                          static_cast<std::streamsize>(before.size()));
            Kyn wide;
            place(wide);
            // Place 2 is the only one that enables security, so this skips exactly one case, in
            // which V3.06 has no wide reference to refuse.
            if (version == V306 && wide.security.enabled())
                continue;   // V3.06 stores no security characters
            std::string message;
            // The writer lives inside the try block and is destroyed before the handler runs, so
            // the file is compared after the archive has let go of it. If nothing is thrown, the
            // message stays empty and the first expectation fails.
            try {
                KynArchive writer(kelm::String::fromUtf8(target.string()), KynArchive::Writing);
                writer.setVersion(version);
                wide.transfer(writer);
            } catch (const kelm::ArchiveException& e) {
                message = e.message().toUtf8();
            }
            EXPECT_EQ(message, "Cannot write old style com code for data references that are larger than 2 bytes");
            // The whole file is compared, header included. The old file is V3.09, so even a
            // rewritten version header would show in the runs for other versions.
            EXPECT_EQ(readFile(target), before);
        }
}

TEST(KynLegacyWrite, ListsBeyondTheLegacyCountsAreRefusedBeforeAnyByte)
{
    Kyn options;
    // The list count is a 16-bit field whose limit is 32767, so 32768 is the smallest length that
    // must be refused.
    for (int i = 0; i < 32768; ++i)
        options.options.append(std::make_unique<kelmcom::Option>());
    KynArchive memory;
    memory.setVersion(V309);
    std::string message;
    try {
        options.transfer(memory);
    } catch (const kelm::ArchiveWriteFailException& e) {
        message = e.message().toUtf8();
    }
    EXPECT_EQ(message, "Too many options for a KYN file (32768, at most 32767)");
    // Zero bytes means the lengths are checked before the version header goes out, not when the
    // writer reaches the list.
    EXPECT_EQ(memory.data().size(), 0u);

    Kyn logged;
    // Log maps have a count of a single byte with a lower limit, so 128 of them are already
    // refused where 128 options would pass.
    for (int i = 0; i < 128; ++i)
        logged.logMaps.append(std::make_unique<kelmcom::LogMap>());
    KynArchive logMemory;
    logMemory.setVersion(V312);
    EXPECT_THROW(logged.transfer(logMemory), kelm::ArchiveWriteFailException);
    EXPECT_EQ(logMemory.data().size(), 0u);
    // V3.06 stores no log maps: nothing there to refuse.
    EXPECT_NO_THROW(writeKyn(logged, V306));
}

TEST(KynLegacyWrite, DataStreamFollowsTheFlag)
{
    for (int version : Writable) {
        SCOPED_TRACE(version);
        Kyn kyn;
        kyn.setDataStream(std::make_unique<kelmcom::DataStream>());
        kyn.dataStream()->setRef({0x80, 2, 0});
        kyn.dataStream()->streamAxis().count = 16;
        // With the flag at 0 the configured stream must leave no trace: the bytes equal those of a
        // default document, without even a placeholder record.
        kyn.hasDataStream = 0;
        Kyn empty;
        EXPECT_EQ(writeKyn(kyn, version).bytes, writeKyn(empty, version).bytes);

        kyn.hasDataStream = 1;
        Kyn read;
        readBack(read, writeKyn(kyn, version));
        // Asserted, not just expected, because the next lines go through the pointer.
        ASSERT_NE(read.dataStream(), nullptr);
        EXPECT_EQ(read.dataStream()->ref(), (DataRef{0x80, 2, 0}));
        EXPECT_EQ(read.dataStream()->streamAxis().count, 16u);
    }
}

TEST(KynLegacyWrite, StreamFunctionTableIsLeftOutWithOneWarning)
{
    for (int version : Writable) {
        SCOPED_TRACE(version);
        Kyn kyn;
        kyn.hasDataStream = 1;
        kyn.setDataStream(std::make_unique<kelmcom::DataStream>());
        kyn.dataStream()->table = twoEntryTable();
        kyn.dataStream()->hasFunctionTable = true;
        // The log maps come after the stream in the file. If the writer dropped the table but left
        // some of its bytes or a set flag behind, the reader would be out of step and "After" with
        // its base 3 would not come back. V3.06 has no log maps to serve as this marker.
        if (version >= V309)
            appendItem<kelmcom::LogMap>(kyn.logMaps, L"After").setMapBase(3);
        const WrittenKyn written = writeKyn(kyn, version);
        const std::string warning = "Data stream function tables cannot be saved in kyn files before version 3.15";
        EXPECT_EQ(written.warnings, std::vector<std::string>{warning});
        // The table is left out of the file only; the flag in the source document stays set, so a
        // later write in a newer format can still carry it.
        EXPECT_TRUE(kyn.dataStream()->hasFunctionTable);
        Kyn read;
        readBack(read, written);
        ASSERT_NE(read.dataStream(), nullptr);
        EXPECT_FALSE(read.dataStream()->hasFunctionTable);
        if (version >= V309) {
            ASSERT_EQ(read.logMaps.size(), 1);
            EXPECT_EQ(read.logMapAt(0)->name(), kelm::String(L"After"));
            EXPECT_EQ(read.logMapAt(0)->mapBaseIndex(), 3);
        }
    }
}

TEST(KynLegacyWrite, V306RecordsReadBack)
{
    Kyn kyn;
    kyn.trimsEnabled = 1;
    appendItem<kelmcom::UserScalar>(kyn.userScalars, L"Scale").setGain(kelm::NumberValue::fromDouble(0.25));
    auto& serial = appendItem<kelmcom::EcuString>(kyn.ecuStrings, L"Serial");
    serial.setRef({0x0400, 1, 0});
    serial.setLength(12);
    serial.setFlags(kelmcom::EcuObject::FlagReadOnly);
    auto& boost = appendItem<kelmcom::Parameter>(kyn.parameters, L"Boost");
    boost.setRef({0x0100, 2, 0});
    boost.setBitMask(0x0FF0);
    // -3.5, 250 and the gain of 0.25 have exact binary forms even in a narrow floating-point type,
    // so the checks below can compare for equality without a tolerance.
    boost.lowerLimit = -3.5;
    boost.upperLimit = 250.0;
    // Map references count from 1, while user scalar references count from 0: 1 here is the first
    // map, "Fuel", and the 0 on the next line is the first scalar, "Scale".
    boost.mapRef = 1;
    boost.setUserScalarRef(0);
    auto& curve = appendItem<kelmcom::Table>(kyn.tables, L"Curve");
    curve.setRef({0x0200, 1, 0});
    curve.tableAxis().count = 4;
    curve.table = twoEntryTable();
    curve.hasFunctionTable = true;
    appendItem<kelmcom::Map>(kyn.maps, L"Fuel").setRef({0x0300, 1, 0});
    const WrittenKyn written = writeKyn(kyn, V306);
    EXPECT_TRUE(written.warnings.empty());

    Kyn read;
    readBack(read, written);
    ASSERT_EQ(read.parameters.size(), 1);
    const kelmcom::Parameter& parameter = *read.parameterAt(0);
    EXPECT_EQ(parameter.bitMask(), 0x0FF0u);
    EXPECT_EQ(parameter.lowerLimit, -3.5);
    EXPECT_EQ(parameter.upperLimit, 250.0);
    EXPECT_EQ(parameter.mapRef, 1);
    EXPECT_EQ(parameter.userScalarRef(), 0);
    EXPECT_EQ(parameter.ref(), (DataRef{0x0100, 2, 0}));
    EXPECT_EQ(parameter.trimKind, 1);   // derived from the map named "Fuel"
    ASSERT_EQ(read.ecuStrings.size(), 1);
    EXPECT_EQ(read.ecuStringAt(0)->name(), kelm::String(L"Serial"));
    EXPECT_EQ(read.ecuStringAt(0)->length(), 12);
    EXPECT_EQ(read.ecuStringAt(0)->flags(), kelmcom::EcuObject::FlagReadOnly);
    ASSERT_EQ(read.tables.size(), 1);
    // The table pointer is followed on the next line, so the flag has to hold before the test goes
    // on.
    ASSERT_TRUE(read.tableAt(0)->hasFunctionTable);
    EXPECT_EQ(read.tableAt(0)->table->entries.size(), 2u);
    EXPECT_EQ(read.tableAt(0)->tableAxis().count, 4u);
    ASSERT_EQ(read.maps.size(), 1);
    EXPECT_EQ(read.mapAt(0)->name(), kelm::String(L"Fuel"));
    EXPECT_EQ(read.userScalarAt(0)->gain().toDouble(), 0.25);
}

TEST(KynLegacyWrite, SampleDocumentsReadBackAtEveryVersion)
{
    // V3.13 is written by the current writer and read by its legacy reader.
    for (int version : {V306, V309, V310, V311, V312, V313}) {
        SCOPED_TRACE(version);
        Kyn original;
        fillSampleDocument(original, version);
        const WrittenKyn written = writeKyn(original, version);
        Kyn first;
        readBack(first, written);
        EXPECT_EQ(first.regions.size(), 2);
        EXPECT_EQ(first.parameters.size(), 2);
        EXPECT_EQ(first.tables.size(), 1);
        EXPECT_EQ(first.maps.size(), 1);
        EXPECT_EQ(first.ecuStrings.size(), 1);
        // Enumerations, log maps and security start with V3.09 and parameter tables with V3.13.
        // Older files must read back with empty lists, not with leftovers or an error.
        EXPECT_EQ(first.enumerations.size(), version >= V309 ? 1 : 0);
        EXPECT_EQ(first.logMaps.size(), version >= V309 ? 1 : 0);
        EXPECT_EQ(first.security.enabled(), version >= V309);
        EXPECT_EQ(first.parameterAt(0)->multiplier, 0.5);
        EXPECT_EQ(first.ecuStringAt(0)->length(), 12);
        EXPECT_EQ(first.parameterTables.size(), version == V313 ? 1 : 0);
        // What was read writes the same file again.
        Kyn second;
        readBack(second, writeKyn(first, version));
        // Both sides have been through a file, so whatever the first write dropped is missing from
        // both and does not count as a difference. The link to the original lies in the field
        // checks above; this one shows that a second pass loses nothing more.
        EXPECT_EQ(documentDifference(first, second, version), "");
    }
}

TEST(KynLegacyWrite, CountsAndRecordsTakeTheSizesOfTheirVersion)
{
    // Lists of different lengths show the order of the counts; the file's size is the sum of
    // the records in the forms the readers of the version take.
    Kyn kyn;
    kyn.trimsEnabled = 1;
    auto& region = appendItem<kelmcom::Region>(kyn.regions, L"Calibration");
    region.size = 0x0800;
    region.start = {0x1234, 1, 0};
    region.end = {0x1A33, 1, 0};
    region.third = {0x0042, 2, 0};
    region.regionKind = 6;
    // Takes the matching appendItem instantiation as a function, so one loop fills lists of
    // different types. The name built for each item is a temporary that lives until the call
    // returns.
    auto append = [](kelmcom::KynItemList& list, int count, auto make) {
        for (int i = 0; i < count; ++i)
            make(list, (L"Item " + std::to_wstring(i)).c_str());
    };
    // The lengths follow the file's order of the counts: one region, two parameters, three options
    // and so on up to eight enumerations. Count i must then be i + 1, and two swapped lists show
    // at once.
    append(kyn.parameters, 2, appendItem<kelmcom::Parameter>);
    append(kyn.options, 3, appendItem<kelmcom::Option>);
    append(kyn.tables, 4, appendItem<kelmcom::Table>);
    append(kyn.maps, 5, appendItem<kelmcom::Map>);
    append(kyn.userScalars, 6, appendItem<kelmcom::UserScalar>);
    append(kyn.ecuStrings, 7, appendItem<kelmcom::EcuString>);
    append(kyn.enumerations, 8, appendItem<kelmcom::Enumeration>);
    append(kyn.logMaps, 2, appendItem<kelmcom::LogMap>);
    kyn.hasDataStream = 1;
    kyn.setDataStream(std::make_unique<kelmcom::DataStream>());
    kyn.security.setEnabled(true);

    const struct
    {
        int version;
        std::size_t size;
    } cases[] = {
        // 177 + region 43 + scalars 6 × 37 + texts 7 × 80 + parameters 2 × 84 + options 3 × 82
        // + tables 4 × 100 + maps 5 × 139 + stream 80.
        {V306, 2591},
        // 181 + 43 + 6 × 207 + enumerations 8 × 2 + 7 × 124 + 2 × 126 + 3 × 124 + 4 × 140
        // + 5 × 177 + stream 126 + security 60 + log maps 2 × 227.
        {V309, 5059},
        {V310, 5060},
        {V311, 5060},
        {V312, 5062},   // parameters of 127 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const WrittenKyn written = writeKyn(kyn, c.version);
        const Bytes& bytes = written.bytes;
        ASSERT_EQ(bytes.size(), c.size);
        // The low byte comes first, and the shift binds tighter than the OR: bytes 00 08 give
        // 0x0800.
        auto u16At = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
        std::size_t at = ProtocolOffset + (c.version >= V310 ? 1 : 0);
        const std::uint16_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8};
        // V3.06 lacks the eighth count, the one of the enumerations. The offset moves on with the
        // loop, so it ends right behind the last count of the version: 175 for V3.06, 177 for
        // V3.09, 178 from V3.10.
        const std::size_t countCount = c.version == V306 ? 7 : 8;
        for (std::size_t i = 0; i < countCount; ++i, at += 2)
            EXPECT_EQ(u16At(at), counts[i]) << "count " << i;
        EXPECT_EQ(bytes[at], 1);       // trimsEnabled
        EXPECT_EQ(bytes[at + 1], 1);   // hasDataStream
        at += 2;
        // The region record: size, name, start, third reference, kind.
        EXPECT_EQ(u16At(at), 0x0800);
        // Eleven letters and the closing zero. The expected string needs its explicit length of
        // 12, because built from the literal alone it would end before the zero.
        EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + 14)),
                  std::string("Calibration\0", 12));
        // A one- or two-byte address is split over two words, high byte first: 0x1234 is stored as
        // 0x0012 and 0x0034. The word after them holds the size less one, so 0 for the start of
        // one byte and 1 for the third reference of two.
        EXPECT_EQ(u16At(at + 22), 0x12);
        EXPECT_EQ(u16At(at + 24), 0x34);
        EXPECT_EQ(u16At(at + 26), 0);
        EXPECT_EQ(u16At(at + 32), 0x00);
        EXPECT_EQ(u16At(at + 34), 0x42);
        EXPECT_EQ(u16At(at + 36), 1);
        // The kind is the last byte of the record: 2 for the size, 20 for the name, twice 10 for
        // the references and 1 for the kind make 43.
        EXPECT_EQ(bytes[at + 42], 6);
        if (c.version >= V309) {
            // The log map count, and the security flag before the six references.
            EXPECT_EQ(bytes[c.size - 2 * 227 - 1], 2);
            // Both positions are counted from the end, past two log maps of 227 bytes, their count
            // byte and six references of 10 bytes. In the V3.09 file of 5059 bytes the count is at
            // 4604 and this flag at 4543.
            EXPECT_EQ(bytes[c.size - 2 * 227 - 1 - 60 - 1], 1);
        }
        Kyn read;
        ASSERT_NO_THROW(readBack(read, written));
        // The record has no field for the end, so the reader works it out from start and size:
        // 0x1234 + 0x0800 - 1 = 0x1A33.
        EXPECT_EQ(read.regionAt(0)->end, (DataRef{0x1A33, 1, 0}));
        EXPECT_EQ(read.ecuStrings.size(), 7);
        EXPECT_EQ(read.enumerations.size(), c.version >= V309 ? 8 : 0);
    }
}

TEST(KynLegacyWrite, FunctionTablesSourcesAndStreamReadBackAtEveryWrittenVersion)
{
    for (int version : Writable) {
        SCOPED_TRACE(version);
        Kyn kyn;
        auto& boost = appendItem<kelmcom::Parameter>(kyn.parameters, L"Boost");
        boost.table = twoEntryTable();
        boost.hasFunctionTable = true;
        auto& mode = appendItem<kelmcom::Option>(kyn.options, L"Mode");
        mode.table = twoEntryTable();
        mode.hasFunctionTable = true;
        auto& spark = appendItem<kelmcom::Map>(kyn.maps, L"Spark");
        spark.table = twoEntryTable();
        spark.hasFunctionTable = true;
        spark.xAxis().count = 3;
        spark.yAxis().count = 2;
        appendItem<kelmcom::UserScalar>(kyn.userScalars, L"Base");
        auto& scalar = appendItem<kelmcom::UserScalar>(kyn.userScalars, L"Scale");
        scalar.setLegacy(L"Scale", L"kPa", 0.5, -1.0, true, true);
        scalar.setFunctionTable(twoEntryTable());
        // V3.06 has no fields for the option, scale and parent sources. They are not set for it,
        // and the reader must give the neutral values: no option (-1), scale 1 and an added offset
        // of 0.
        const bool sources = version >= V309;
        if (sources) {
            scalar.setGainOption(0);
            scalar.setGainScale(kelm::NumberValue::fromDouble(2.0));
            scalar.setGainMultiplies(true);
            scalar.setOffsetOption(0);
            scalar.setOffsetAdd(kelm::NumberValue::fromDouble(4.0));
            // Index 0 is "Base", which is appended first so that "Scale" at index 1 has a parent
            // to point to.
            scalar.setParent(0);
        }
        kyn.hasDataStream = 1;
        auto stream = std::make_unique<kelmcom::DataStream>();
        stream->setName(L"Stream");
        stream->unitDescriptor.unit = L"rpm";
        stream->setRef({0x0600, 2, 0});
        stream->setFlags(kelmcom::EcuObject::FlagReadOnly);
        stream->streamAxis().count = 24;
        // The stream is set up completely before this line, since the move leaves the local
        // pointer empty.
        kyn.setDataStream(std::move(stream));

        const WrittenKyn written = writeKyn(kyn, version);
        Kyn read;
        ASSERT_NO_THROW(readBack(read, written));
        // The casts give the three pointers one common type, without which the braced list could
        // not be looped over, and one check through the base class serves all three.
        for (const kelmcom::ComType* object : {static_cast<const kelmcom::ComType*>(read.parameterAt(0)),
                                               static_cast<const kelmcom::ComType*>(read.optionAt(0)),
                                               static_cast<const kelmcom::ComType*>(read.mapAt(0))}) {
            SCOPED_TRACE(object->name().toUtf8());
            ASSERT_NE(object->functionTable(), nullptr);
            EXPECT_EQ(object->functionTable()->entries.size(), 2u);
        }
        EXPECT_EQ(read.mapAt(0)->xAxis().count, 3u);
        EXPECT_EQ(read.mapAt(0)->yAxis().count, 2u);
        ASSERT_EQ(read.userScalars.size(), 2);
        const kelmcom::UserScalar& readScalar = *read.userScalarAt(1);
        // With its parent read, the units are the chain's.
        EXPECT_EQ(readScalar.units(), version >= V311 ? scalar.units() : kelm::String(L"kPa"));
        EXPECT_EQ(readScalar.gain().toDouble(), 0.5);
        EXPECT_EQ(readScalar.offset().toDouble(), -1.0);
        ASSERT_NE(readScalar.functionTable(), nullptr);
        EXPECT_EQ(readScalar.functionTable()->entries.size(), 2u);
        EXPECT_EQ(readScalar.gainOption(), sources ? 0 : -1);
        EXPECT_EQ(readScalar.gainScale().toDouble(), sources ? 2.0 : 1.0);
        EXPECT_EQ(readScalar.gainMultiplies(), sources);
        EXPECT_EQ(readScalar.offsetOption(), sources ? 0 : -1);
        EXPECT_EQ(readScalar.offsetAdd().toDouble(), sources ? 4.0 : 0.0);
        // The parent is read from V3.11 on.
        EXPECT_EQ(readScalar.parentIndex(), version >= V311 ? 0 : -1);
        ASSERT_NE(read.dataStream(), nullptr);
        EXPECT_EQ(read.dataStream()->name(), kelm::String(L"Stream"));
        EXPECT_EQ(read.dataStream()->unitDescriptor.unit, kelm::String(L"rpm"));
        EXPECT_EQ(read.dataStream()->ref(), (DataRef{0x0600, 2, 0}));
        // Only the read-only bit is compared, so other flags the reader may set do not matter.
        EXPECT_EQ(read.dataStream()->flags() & kelmcom::EcuObject::FlagReadOnly, kelmcom::EcuObject::FlagReadOnly);
        EXPECT_EQ(read.dataStream()->streamAxis().count, 24u);
        Kyn again;
        readBack(again, writeKyn(read, version));
        EXPECT_EQ(documentDifference(read, again, version), "");
    }
}

TEST(KynLegacyWrite, TrimKindsAndParameterLinksByVersion)
{
    // The stored trim kinds are the opposite of what the map names derive: V3.12 carries the
    // stored ones, the older versions derive them on reading.
    Kyn kyn;
    kyn.trimsEnabled = 1;
    appendItem<kelmcom::Map>(kyn.maps, L"Fuel throttle");
    appendItem<kelmcom::Map>(kyn.maps, L"Idle");
    auto& throttle = appendItem<kelmcom::Parameter>(kyn.parameters, L"Throttle trim");
    // References count from 1, so this parameter uses "Fuel throttle", which derives kind 1, and
    // the other uses "Idle", which derives kind 2. Storing 2 and 1 makes a carried value differ
    // from a derived one in both parameters.
    throttle.mapRef = 1;
    throttle.trimKind = 2;
    auto& idle = appendItem<kelmcom::Parameter>(kyn.parameters, L"Idle trim");
    idle.mapRef = 2;
    idle.trimKind = 1;
    idle.parameterLinked = true;
    appendItem<kelmcom::Option>(kyn.options, L"Linked").parameterLinked = true;
    for (int version : Writable) {
        SCOPED_TRACE(version);
        Kyn read;
        readBack(read, writeKyn(kyn, version));
        // Of the versions in this loop only V3.12 keeps the stored kinds; the others must give 1
        // and 2 from the map names.
        const bool carried = version == V312;
        EXPECT_EQ(read.parameterAt(0)->trimKind, carried ? 2 : 1);
        EXPECT_EQ(read.parameterAt(1)->trimKind, carried ? 1 : 2);
        // The option's flag is kept from V3.12, a parameter's only from V3.13.
        EXPECT_EQ(read.optionAt(0)->parameterLinked, carried);
        EXPECT_FALSE(read.parameterAt(1)->parameterLinked);
    }
}

TEST(KynLegacyWrite, UserScalarAndEnumerationReferencesReadBack)
{
    Kyn kyn;
    appendItem<kelmcom::UserScalar>(kyn.userScalars, L"First");
    appendItem<kelmcom::UserScalar>(kyn.userScalars, L"Second");
    appendItem<kelmcom::Enumeration>(kyn.enumerations, L"States")
        .entries.push_back({kelm::NumberValue(1, kelm::NumberValue::Int32), L"On"});
    auto& option = appendItem<kelmcom::Option>(kyn.options, L"Mode");
    // The references mix 0 and 1, so a value, an x axis and a y axis whose fields were exchanged
    // would mostly give a wrong index. The enumeration sits on a second option, apart from the
    // scalar reference.
    option.setUserScalarRef(1);
    auto& listed = appendItem<kelmcom::Option>(kyn.options, L"State");
    listed.setEnumerationRef(0);
    auto& curve = appendItem<kelmcom::Table>(kyn.tables, L"Curve");
    curve.setUserScalarRef(1);
    curve.tableAxis().userScalarRef = 0;
    auto& spark = appendItem<kelmcom::Map>(kyn.maps, L"Spark");
    spark.setUserScalarRef(0);
    spark.xAxis().userScalarRef = 1;
    spark.yAxis().userScalarRef = 0;
    for (int version : Writable) {
        SCOPED_TRACE(version);
        Kyn read;
        readBack(read, writeKyn(kyn, version));
        EXPECT_EQ(read.optionAt(0)->userScalarRef(), 1);
        // V3.06 stores no enumerations.
        EXPECT_EQ(read.optionAt(1)->enumerationRef(), version == V306 ? -1 : 0);
        EXPECT_EQ(read.tableAt(0)->userScalarRef(), 1);
        EXPECT_EQ(read.tableAt(0)->tableAxis().userScalarRef, 0);
        EXPECT_EQ(read.mapAt(0)->userScalarRef(), 0);
        EXPECT_EQ(read.mapAt(0)->xAxis().userScalarRef, 1);
        EXPECT_EQ(read.mapAt(0)->yAxis().userScalarRef, 0);
    }
}
