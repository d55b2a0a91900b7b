// The KYN body of the current versions: whole documents through every form, the elements a
// version leaves out with their warnings, the connection list of V3.23, the frame offsets,
// and the refusals of counts that do not fit and of counts that read negative.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "support/test_kyndocuments.h"
#include "testsupport.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using kelmcom::Connection;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using namespace kelmcom::testing;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Where element 13 (the endian byte) lies in a V3.16..V3.25 file: header, names, four 8-byte
// references, the log buffer length, the fixed text references with one length, element 12.
constexpr std::size_t EndianOffsetV320 = 64 + 13 + 4 * 8 + 2 + 4 * 8 + 2 + 1;
// Comes to 64 + 13 + 32 + 2 + 32 + 2 + 1 + 1 = 147. The eight 16-bit counts fill bytes 147 to 162,
// two flag bytes follow, and the parameter tables' count sits at 165. It holds only where
// references are 8 bytes wide and no signature stands before the names.
constexpr std::size_t CountsOffsetV320 = EndianOffsetV320 + 1;

// A file that cannot be opened gives an empty vector and no error, so a caller that compares
// contents has to check for emptiness first.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

kelm::String pathText(const fs::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

} // namespace

TEST(KynCurrentBody, DocumentsReadBackAtEveryForm)
{
    // The list mixes named versions with bare indexes. An index is the minor version plus one, so
    // 17 is V3.16, 20 is V3.19 and 33 is V3.32. Together they cover both reference widths, the
    // unsigned and signed layouts and the points where elements join.
    for (int version : {KynV315, 17, 20, KynV320, KynV322, KynV323, KynV324, KynV326, KynV331, 33, KynV334}) {
        SCOPED_TRACE(version);
        Kyn original;
        fillSampleDocument(original, version);
        const WrittenKyn written = writeKyn(original, version);
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(written.warnings.empty()) << written.warnings.front();
        Kyn first;
        readKyn(first, written.bytes);
        EXPECT_EQ(first.parameters.size(), 2);
        EXPECT_EQ(first.regions.size(), 2);
        ASSERT_NE(first.dataStream(), nullptr);
        EXPECT_EQ(first.endianMode, 1);
        EXPECT_EQ(first.logBuffer.length(), 64);
        EXPECT_EQ(first.fixedTexts[1].length(), 16);
        EXPECT_EQ(first.ecuStringAt(0)->length(), 12);
        EXPECT_TRUE(first.security.enabled());
        // Completed, the document written equals the one read.
        original.completeLoad();
        EXPECT_EQ(documentDifference(original, first, version), "");
        Kyn second;
        // The second trip starts from a document that was itself read, so both sides have been
        // through a load and completeLoad is not needed before comparing. It catches values that
        // survive one trip but drift on the next.
        readKyn(second, writeKyn(first, version).bytes);
        EXPECT_EQ(documentDifference(first, second, version), "");
    }
}

// Uses the newest layout, where the members that older versions drop with a warning all have a
// place: the sixth register reference, the last fixed texts, the logging size, categories and the
// protocol of each connection.
TEST(KynCurrentBody, LaterMembersSurviveTheirVersions)
{
    Kyn original;
    fillSampleDocument(original, KynV334);
    Kyn read;
    readKyn(read, writeKyn(original, KynV334).bytes);
    EXPECT_EQ(read.registers[5].ref(), (kelmcom::DataRef{0x20, 2, 0}));
    EXPECT_EQ(read.fixedTexts[4].length(), 4);
    EXPECT_EQ(read.loggingSize, 4096u);
    EXPECT_EQ(read.auxText, L"aux");
    EXPECT_EQ(read.auxText2, L"aux2");
    EXPECT_EQ(read.auxValues[1], 9u);
    EXPECT_EQ(read.protocol.id(), kelmcom::ProtocolSettings::KelmExtendedId);
    EXPECT_EQ(read.protocol.maxWriteSize, 8);
    ASSERT_EQ(read.profiles.size(), 1);
    EXPECT_EQ(read.profiles.at(0)->name(), L"Road");
    ASSERT_EQ(read.categories.size(), 1);
    EXPECT_EQ(read.categories.at(0)->name(), L"Engine");
    ASSERT_EQ(read.connections.size(), 1u);
    EXPECT_EQ(read.connections[0].protocol.id(), kelmcom::ProtocolSettings::XcpId);
    ASSERT_NE(read.findBlock(L"NOTES"), nullptr);
    // The block's name is the first entry of its own text list, so a block with two texts comes
    // back as three strings.
    EXPECT_EQ(*read.findBlock(L"NOTES"), (std::vector<kelm::String>{L"NOTES", L"kept", L"as is"}));
}

TEST(KynCurrentBody, IdentityOnlyReadStopsAfterTheNames)
{
    Kyn original;
    fillSampleDocument(original, KynV320);
    Kyn read;
    readKyn(read, writeKyn(original, KynV320).bytes, KynArchive::Reading | KynArchive::IdentityOnly);
    EXPECT_EQ(read.ecuName, L"SAMPLE  ");
    EXPECT_EQ(read.ecuVersion, L"0.1  ");
    EXPECT_EQ(read.identity.text("Name"), "SAMPLE  ");
    EXPECT_EQ(read.identity.text("DefinitionType"), "kyn");
    // From here on the checks show that the rest of the document still has the state of a new one,
    // although the file holds regions, parameters and a data stream.
    EXPECT_TRUE(read.regions.empty());
    EXPECT_TRUE(read.parameters.empty());
    EXPECT_EQ(read.dataStream(), nullptr);
    EXPECT_EQ(read.registers[0].ref().address, kelmcom::DataRef::NoAddress);
}

// A member the version cannot hold gives its warning once and leaves the file as if the
// member were not there.
TEST(KynCurrentBody, MembersAVersionCannotHoldWarnAndStayOut)
{
    // The two function pointers take lambdas without captures: add puts in the one member under
    // test, and absent tells from the document read back that it did not get through.
    struct Case
    {
        const char* name;
        int version;
        void (*add)(Kyn&);
        const char* warning;
        bool (*absent)(const Kyn&);
    };
    // Each version is the last one before its element exists: V3.21 for categories, V3.25 for the
    // two elements of V3.26, and index 18, which is V3.17, for the logging size of V3.18.
    const Case cases[] = {
        {"categories", KynV321,
         [](Kyn& kyn) { appendItem<kelmcom::Category>(kyn.categories, L"Engine"); },
         "Categories cannot be saved in kyn files before version 3.22",
         [](const Kyn& kyn) { return kyn.categories.empty(); }},
        {"ProdID", KynV325, [](Kyn& kyn) { kyn.registers[5].setRef({0x100, 1, 0}); },
         "ProdID cannot be saved in kyn files before version 3.26",
         [](const Kyn& kyn) { return !kyn.registers[5].ref().hasAddress(); }},
        {"feature text", KynV325,
         [](Kyn& kyn) {
             // Address and length are both needed here, since a fixed text with only one of them
             // gives no warning.
             kyn.fixedTexts[5].setRef({0x340, 1, 0});
             kyn.fixedTexts[5].setLength(2);
         },
         "FeatureStat cannot be saved in kyn files before version 3.26",
         [](const Kyn& kyn) { return kyn.fixedTexts[5].length() == 0; }},
        {"logging size", 18, [](Kyn& kyn) { kyn.loggingSize = 12; },
         "Logging size cannot be saved in kyn files before version 3.18",
         [](const Kyn& kyn) { return kyn.loggingSize == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn plain;
        fillSampleDocument(plain, c.version);
        Kyn extended;
        fillSampleDocument(extended, c.version);
        c.add(extended);
        const WrittenKyn written = writeKyn(extended, c.version);
        // Comparing the whole list proves two things at once: the added member warns exactly once,
        // and the sample itself adds no warning at this version.
        EXPECT_EQ(written.warnings, std::vector<std::string>{c.warning});
        // Byte equality is stricter than reading back: a leftover placeholder or a shifted count
        // would show here even if the reader accepted it.
        EXPECT_EQ(written.bytes, writeKyn(plain, c.version).bytes);
        Kyn read;
        readKyn(read, written.bytes);
        EXPECT_TRUE(c.absent(read));
    }
}

// In the first write one text has only an address and the other only a length, so neither warns.
// The second write completes both, and each gives its own warning, which makes two.
TEST(KynCurrentBody, FixedTextsFiveAndSixWarnOnlyWithAnAddressAndALength)
{
    Kyn kyn;
    kyn.fixedTexts[4].setRef({0x320, 1, 0});
    kyn.fixedTexts[5].setLength(3);
    EXPECT_TRUE(writeKyn(kyn, KynV325).warnings.empty());
    kyn.fixedTexts[4].setLength(3);
    kyn.fixedTexts[5].setRef({0x330, 1, 0});
    EXPECT_EQ(writeKyn(kyn, KynV325).warnings.size(), 2u);
}

TEST(KynCurrentBody, ConnectionsOfV323TravelAsOneList)
{
    Kyn kyn;
    Connection link;
    link.name = L"CAN";
    link.number = 250;
    link.texts = {L"bus", L"500k"};
    link.protocol = kelmcom::ProtocolSettings::ofId(kelmcom::ProtocolSettings::XcpId);
    // A copy that differs only in its protocol. It must not warn, so the two connections together
    // give a single warning.
    Connection plain = link;
    plain.protocol = kelmcom::ProtocolSettings::ofId(kelmcom::ProtocolSettings::NoProtocolId);
    kyn.connections = {link, plain};
    const WrittenKyn written = writeKyn(kyn, KynV323);
    EXPECT_EQ(written.warnings,
              std::vector<std::string>{"Connection protocols cannot be stored in kyn files before version 3.24"});
    Kyn read;
    readKyn(read, written.bytes);
    ASSERT_EQ(read.connections.size(), 2u);
    EXPECT_EQ(read.connections[0].name, L"CAN");
    EXPECT_EQ(read.connections[0].number, 250);
    EXPECT_EQ(read.connections[0].texts, (std::vector<kelm::String>{L"bus", L"500k"}));
    // The V3.23 form has no place for a protocol, so the XCP setting of the first connection comes
    // back as none.
    EXPECT_EQ(read.connections[0].protocol.id(), kelmcom::ProtocolSettings::NoProtocolId);

    // Writes one connection without a document around it and reads the same bytes as a plain
    // string list, which shows the stored order: name, number as decimal text, then the texts.
    KynArchive single;
    single.setVersion(KynV323);
    link.serialize(single);
    KynArchive back(single.finish());
    // The bare bytes carry no header to tell their version, and the string form depends on it, so
    // the reader has to be given the same version as the writer.
    back.setVersion(KynV323);
    std::vector<kelm::String> list;
    back.transferStringList(list);
    EXPECT_EQ(list, (std::vector<kelm::String>{L"CAN", L"250", L"bus", L"500k"}));
}

// A missing number or one that starts with a letter reads as 0, leading spaces are skipped and
// reading stops at the first character that is no digit, so "12ab" gives 12. Only entries from the
// third on count as texts.
TEST(KynCurrentBody, ConnectionListsOfV323ReadTheirNumberAsDigits)
{
    struct Case
    {
        std::vector<kelm::String> list;
        const wchar_t* name;
        std::int32_t number;
        std::size_t texts;
    };
    const Case cases[] = {
        {{}, L"", 0, 0},
        {{L"Only"}, L"Only", 0, 0},
        {{L"Lettered", L"x12"}, L"Lettered", 0, 0},
        {{L"Digits", L"12ab", L"t"}, L"Digits", 12, 1},
        {{L"Spaced", L"  7"}, L"Spaced", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kelm::String(c.name).toUtf8());
        KynArchive writer;
        writer.setVersion(KynV323);
        // The transfer works in both directions and takes a list it may change, so the constant
        // case needs a copy.
        std::vector<kelm::String> list = c.list;
        writer.transferStringList(list);
        KynArchive reader(writer.finish());
        reader.setVersion(KynV323);
        Connection read;
        // The stale number and text make sure that a short list resets the members: with "Only"
        // the number must become 0 and not stay 99, and the old text must go.
        read.number = 99;
        read.texts = {L"stale"};
        read.serialize(reader);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.number, c.number);
        EXPECT_EQ(read.texts.size(), c.texts);
        EXPECT_EQ(read.protocol.id(), kelmcom::ProtocolSettings::NoProtocolId);
    }
}

TEST(KynCurrentBody, SignedVersionsPutTheNameBehindTheSignature)
{
    // The name follows the 64-byte header directly up to V3.30. From V3.31 the 32 signature bytes
    // come between them, which moves it to 96.
    struct Case
    {
        int version;
        std::size_t nameOffset;
    };
    for (const Case& c : {Case{KynV330, 64}, Case{KynV331, 96}, Case{KynV334, 96}}) {
        SCOPED_TRACE(c.version);
        Kyn kyn;
        kyn.setEcuName(L"ABCDEFGH");
        // A recognisable filler in the member. The file must carry a computed signature instead,
        // and the write must leave the member as it was, which the last check of the loop looks
        // at.
        kyn.signature.fill(0x5A);
        const Bytes bytes = writeKyn(kyn, c.version).bytes;
        ASSERT_GT(bytes.size(), c.nameOffset + 8);
        EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(c.nameOffset),
                              bytes.begin() + static_cast<long>(c.nameOffset) + 8),
                  "ABCDEFGH");
        if (kelmcom::kynIsSigned(c.version)) {
            // The signature is computed over the finished file, with the stored one already in it,
            // so the two match only if those 32 bytes do not influence the result.
            const std::vector<std::uint8_t> expected = kelmcom::kynSignature(bytes);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 64));
            Kyn read;
            readKyn(read, bytes);
            EXPECT_TRUE(std::equal(read.signature.begin(), read.signature.end(), bytes.begin() + 64));
        }
        EXPECT_EQ(kyn.signature[0], 0x5A);
    }
}

TEST(KynCurrentBody, UserUnitsOfV334)
{
    Kyn kyn;
    const Bytes bytes = writeKyn(kyn, KynV334).bytes;
    ASSERT_GE(bytes.size(), 4u);
    // Without user units the element is an empty string, just its four length bytes of zero, and
    // it closes the file. V3.32 has no such element, hence the difference of 4 bytes below.
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0, 0, 0, 0}));
    Kyn read;
    readKyn(read, bytes);
    EXPECT_EQ(read.userUnits.rowCount(), 0);
    EXPECT_EQ(writeKyn(kyn, 33).bytes.size() + 4, bytes.size());
}

TEST(KynCurrentBody, EndianByteReadsAsOrder)
{
    Kyn kyn;
    const Bytes written = writeKyn(kyn, KynV320).bytes;
    // A stored 0 becomes mode 1, and a stored value other than 0 becomes mode 2, shown with 1 and
    // with 0x80, where only the top bit is set.
    for (const auto& [stored, mode] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0x80, 2}}) {
        Bytes bytes = written;
        // V3.20 is unsigned, so a byte can be changed in place without computing a signature
        // again.
        bytes[EndianOffsetV320] = static_cast<std::uint8_t>(stored);
        Kyn read;
        readKyn(read, bytes);
        EXPECT_EQ(read.endianMode, mode) << stored;
    }
}

// The protocol element joins at V3.24, so at V3.20 the write size has to travel on its own. Both 2
// and 1 are tried, because one of them alone could pass by being the default.
TEST(KynCurrentBody, WriteSizeFlagReachesOnlyTheThirteenBitProtocol)
{
    Kyn kyn;
    kyn.protocol.maxWriteSize = 2;
    Kyn read;
    readKyn(read, writeKyn(kyn, KynV320).bytes);
    EXPECT_EQ(read.protocol.maxWriteSize, 2);
    kyn.protocol.maxWriteSize = 1;
    Kyn narrow;
    readKyn(narrow, writeKyn(kyn, KynV320).bytes);
    EXPECT_EQ(narrow.protocol.maxWriteSize, 1);

    Kyn extended;
    extended.protocol = kelmcom::ProtocolSettings::ofId(kelmcom::ProtocolSettings::KelmExtendedId);
    extended.protocol.maxWriteSize = 6;
    // The value from an old file must not overwrite the size of a protocol that sets its own, so 6
    // stays 6.
    extended.setLegacyMaxWriteSize(1);
    EXPECT_EQ(extended.protocol.maxWriteSize, 6);
}

TEST(KynCurrentBody, NegativeCountsFailAtOnce)
{
    Kyn kyn;
    const Bytes written = writeKyn(kyn, KynV320).bytes;
    // The eight counts of element 14 and the parameter tables' count after the two flags.
    for (std::size_t offset : {CountsOffsetV320, CountsOffsetV320 + 2, CountsOffsetV320 + 14,
                               CountsOffsetV320 + 18}) {
        Bytes bytes = written;
        // Low byte first, 0x00 0x80 is 0x8000, which is -32768 as a signed 16-bit count. The
        // offsets cover the first, second and eighth counts and, past the two flags, the parameter
        // tables' count.
        bytes[offset] = 0x00;
        bytes[offset + 1] = 0x80;
        Kyn read;
        EXPECT_THROW(readKyn(read, bytes), kelm::ArchiveReadFailException) << offset;
    }
}

TEST(KynCurrentBody, ListsBeyondTheirCountFieldAreRefusedBeforeWriting)
{
    testsupport::TempDir dir;
    const fs::path target = dir / "def.kyn";
    Kyn small;
    {
        // The inner scope ends the writer before the file is read, so the bytes kept for
        // comparison are those of a finished file.
        KynArchive writer(pathText(target), KynArchive::Writing);
        small.transfer(writer);
    }
    const Bytes before = readFile(target);
    ASSERT_FALSE(before.empty());

    Kyn large;
    // 32768 is one more than a signed 16-bit count can hold.
    for (int i = 0; i < 32768; ++i)
        large.parameters.append(std::make_unique<kelmcom::Parameter>());
    // Stays empty if nothing is thrown, so a write that wrongly succeeds fails the comparison of
    // the message.
    std::string message;
    try {
        KynArchive writer(pathText(target), KynArchive::Writing);
        large.transfer(writer);
    } catch (const kelm::ArchiveWriteFailException& e) {
        message = e.message().toUtf8();
    }
    EXPECT_EQ(message, "Too many parameters for a KYN file (32768, at most 32767)");
    // Opening the target for writing and then failing must leave the earlier file byte for byte as
    // it was.
    EXPECT_EQ(readFile(target), before);

    Kyn logged;
    // The log maps have a one-byte count, so 255 is their limit and 256 the first size refused.
    for (int i = 0; i < 256; ++i)
        logged.logMaps.append(std::make_unique<kelmcom::LogMap>());
    KynArchive memory;
    EXPECT_THROW(logged.transfer(memory), kelm::ArchiveWriteFailException);
    EXPECT_EQ(memory.data().size(), 0u);
}

TEST(KynCurrentBody, V313KeepsTheStreamWithoutItsFunctionTable)
{
    Kyn kyn;
    fillSampleDocument(kyn, KynV313);
    // Measured before the table is added, so the later size shows that the stream is still written
    // and only the table is left out.
    const std::size_t plain = writeKyn(kyn, KynV313).bytes.size();
    kyn.dataStream()->table = kelm::RCPtr<kelmcom::FunctionTable>(new kelmcom::FunctionTable);
    kyn.dataStream()->hasFunctionTable = true;
    const WrittenKyn written = writeKyn(kyn, KynV313);
    EXPECT_EQ(written.warnings,
              std::vector<std::string>{"Data stream function tables cannot be saved in kyn files before version 3.15"});
    EXPECT_EQ(written.bytes.size(), plain);
    // Leaving the table out concerns the file alone: the document in memory keeps its flag and can
    // still be saved whole at a later version.
    EXPECT_TRUE(kyn.dataStream()->hasFunctionTable);
}

TEST(KynCurrentBody, ReferencesTakeTheirVersionsWidth)
{
    struct Case
    {
        int version;
        std::size_t width;
        bool legacy;
    };
    for (const Case& c : {Case{KynV315, 10, true}, Case{17, 8, false}, Case{33, 10, false}}) {
        // Element 7 starts behind the names (and from V3.31 the signature and records).
        Kyn withStream;
        // The two low bytes of this address differ, so the first byte of the stored reference
        // tells the form: 0x12 at V3.15, where the high byte leads, and 0x34 in the later forms.
        withStream.logBuffer.setRef({0x1234, 1, 0});
        const Bytes bytes = writeKyn(withStream, c.version).bytes;
        // The 8 are the two empty lists of 4 bytes that come with the signature, which gives 117
        // for signed files and 77 for others. The log buffer is the fourth reference, so it lies
        // at 107 for V3.15, 101 for index 17 and 147 for index 33.
        const std::size_t start = (kelmcom::kynIsSigned(c.version) ? 96 + 8 : 64) + 13;
        const std::size_t logBufferRef = start + 3 * c.width;
        if (c.legacy)
            EXPECT_EQ(bytes[logBufferRef], 0x12) << c.version;
        else
            EXPECT_EQ(bytes[logBufferRef], 0x34) << c.version;
    }
}

TEST(KynCurrentBody, CutFilesFailAsArchiveReads)
{
    for (int version : {KynV320, KynV334}) {
        Kyn original;
        fillSampleDocument(original, version);
        const Bytes whole = writeKyn(original, version).bytes;
        // The first cut falls right behind the names, at 77 or 109, so even the shortest file
        // still has what the identity-only read needs.
        const std::size_t names = (kelmcom::kynIsSigned(version) ? 96 : 64) + 13;
        // Steps of 19 keep the run short and still let the cuts fall at changing places inside the
        // elements.
        for (std::size_t size = names; size < whole.size(); size += 19) {
            SCOPED_TRACE(std::to_string(version) + " cut at " + std::to_string(size));
            Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
            // The signature covers what is left, so the body's own end is what fails.
            if (kelmcom::kynIsSigned(version)) {
                const std::vector<std::uint8_t> signature = kelmcom::kynSignature(cut);
                std::copy(signature.begin(), signature.end(), cut.begin() + 64);
            }
            Kyn read;
            EXPECT_THROW(readKyn(read, cut), kelm::ArchiveReadFailException);
            Kyn identity;
            EXPECT_NO_THROW(readKyn(identity, cut, KynArchive::Reading | KynArchive::IdentityOnly));
            EXPECT_EQ(identity.ecuName, L"SAMPLE  ");
        }
    }
}
