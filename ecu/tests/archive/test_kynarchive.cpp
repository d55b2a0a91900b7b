// The KYN archive: the frame (version table, header, signature), every primitive in both
// directions with hand-made bytes, the data-reference forms, and writes that never leave a
// partial file.
#include "archive/kelmcom_kynarchive.h"

#include "archive/test_kynfiles.h"
#include "base/kelmcom_dataref.h"
#include "comms/kelmcom_protocol.h"

#include "codec/kelm_digest.h"
#include "data/kelm_numbervalue.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using kelmcom::DataRef;
using kelmcom::KynArchive;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

Bytes headerOf(const std::string& text)
{
    Bytes header(kelmcom::KynHeaderSize, ' ');
    std::memcpy(header.data(), text.data(), std::min(text.size(), header.size()));
    return header;
}

Bytes writtenAt(int version, void (*body)(KynArchive&))
{
    KynArchive archive;
    archive.setVersion(version);
    body(archive);
    return archive.finish();
}

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

kelm::String path(const fs::path& p) { return kelm::String::fromUtf8(p.string()); }

std::string messageOf(void (*action)(KynArchive&), KynArchive& archive)
{
    try
    {
        action(archive);
    }
    catch (const kelm::Exception& e)
    {
        return e.message().toUtf8();
    }
    return "(no exception)";
}

// The signature of a finished file, computed here from the key and the digest alone.
Bytes expectedSignature(const Bytes& file)
{
    const kelmcom::DefinitionKey key = kelmcom::definitionKey();
    kelm::KeyedSha256 digest(key.data(), key.size());
    digest.update(file.data(), 64);
    digest.update(file.data() + 96, file.size() - 96);
    const auto result = digest.final();
    return {result.begin(), result.end()};
}

class KeyGuard
{
public:
    ~KeyGuard() { kelmcom::setDefinitionKey(L""); }
};

} // namespace

TEST(KynVersionTable, HeadersAndSearchOrder)
{
    EXPECT_STREQ(kelmcom::kynVersionHeader(0), "KELM INI File V2.00");
    EXPECT_STREQ(kelmcom::kynVersionHeader(1), "KELM INI File V3.00");
    EXPECT_STREQ(kelmcom::kynVersionHeader(14), "KELM INI File V3.13");
    EXPECT_EQ(kelmcom::kynVersionHeader(15), nullptr);
    EXPECT_STREQ(kelmcom::kynVersionHeader(16), "KELM INI File V3.15");
    EXPECT_STREQ(kelmcom::kynVersionHeader(35), "KELM INI File V3.34");
    EXPECT_STREQ(kelmcom::kynVersionHeader(65536), "KELM INI File V4.00");
    EXPECT_EQ(kelmcom::kynVersionHeader(36), nullptr);
    EXPECT_EQ(kelmcom::kynVersionHeader(-1), nullptr);

    std::vector<int> order;
    for (int i = kelmcom::nextKynVersion(-1); i != -1; i = kelmcom::nextKynVersion(i))
        order.push_back(i);
    ASSERT_EQ(order.size(), 35u);
    EXPECT_EQ(order[14], 14);
    EXPECT_EQ(order[15], 16);
    EXPECT_EQ(order.back(), 35);
    for (int index : order)
        EXPECT_EQ(std::strlen(kelmcom::kynVersionHeader(index)), 19u) << index;

    EXPECT_FALSE(kelmcom::kynUsesUtf8Strings(23));
    EXPECT_TRUE(kelmcom::kynUsesUtf8Strings(24));
    EXPECT_FALSE(kelmcom::kynIsSigned(31));
    EXPECT_TRUE(kelmcom::kynIsSigned(32));
}

TEST(KynVersionTable, ParsesHeaderText)
{
    struct Case { std::string header; int want; } cases[] = {
        {"KELM INI File V2.00", 0},
        {"KELM INI File V3.13", 14},
        {"KELM INI File V3.20XXXXX junk", 21},
        {"KELM INI File V3.34", 35},
        {"KELM INI File V3.14", -1},
        {"KELM INI File V4.00", -1},
        {"OBSIDIA", -2},
        {"OBSIDIA and more", -2},
        {"OBSIDI", -1},
        {"KELM INI File V3.2", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelmcom::parseKynVersionHeader(headerOf(c.header)), c.want) << c.header;
}

TEST(KynArchiveFrame, RefusesShortAndUnknownHeaders)
{
    KynArchive shortFile(Bytes(63, ' '));
    EXPECT_THROW(shortFile.readHeader(), kelm::ArchiveReadFailException);

    struct Case { std::string header; std::string want; } cases[] = {
        {"KELM INI File V3.14", "KYN file version not supported (KELM INI File V3.14)"},
        {"KELM INI File V4.00", "KYN file version not supported (KELM INI File V4.00)"},
        {"  junk\x01\x7F" "text", "KYN file version not supported (junk  text)"},
        {"OBSIDIA", "Obsidia based *.KELM definition files are no longer supported.  If you do not "
                    "have a KYN file, contact your supplier."},
    };
    for (const Case& c : cases)
    {
        KynArchive archive(headerOf(c.header));
        EXPECT_EQ(messageOf([](KynArchive& a) { a.readHeader(); }, archive), c.want) << c.header;
    }
    KynArchive obsidia(headerOf("OBSIDIA"));
    EXPECT_THROW(obsidia.readHeader(), kelmcom::KynArchiveObsidiaNotSupportedException);
    KynArchive v4(headerOf("KELM INI File V4.00"));
    EXPECT_THROW(v4.readHeader(), kelmcom::KynArchiveVersionNotSupportedException);
}

TEST(KynArchiveFrame, ReadsTheVersionAndStopsAfterTheHeader)
{
    Bytes file = headerOf("KELM INI File V3.20 and other text");
    file.push_back(7);
    KynArchive archive(file);
    archive.readHeader();
    EXPECT_EQ(archive.version(), 21);
    EXPECT_FALSE(archive.usesUtf8Strings());
    EXPECT_EQ(archive.position(), 64u);
    EXPECT_EQ(archive.headerBytes(), headerOf("KELM INI File V3.20 and other text"));
    EXPECT_EQ(archive.position(), 64u);
}

TEST(KynArchiveFrame, WrittenFilesAreSignedAndVerify)
{
    for (int version : {32, 35})
    {
        const Bytes file = kelmcom::testing::sampleKynFile(version);
        ASSERT_GT(file.size(), 96u);
        EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 96), expectedSignature(file)) << version;
        KynArchive archive(file, KynArchive::Reading);
        EXPECT_NO_THROW(archive.readHeader()) << version;
        EXPECT_EQ(archive.version(), version);
        archive.transferPadding(32);
        EXPECT_EQ(archive.readString(), L"Sample ECU \u00e9");
    }
}

TEST(KynArchiveFrame, SignatureFailures)
{
    Bytes file = kelmcom::testing::sampleKynFile(32);
    file[70] ^= 0x01;
    KynArchive checked(file, KynArchive::Reading);
    EXPECT_THROW(checked.readHeader(), kelmcom::KynArchiveSignatureException);
    KynArchive identityOnly(file, KynArchive::Reading | KynArchive::IdentityOnly);
    EXPECT_NO_THROW(identityOnly.readHeader());

    // V3.30 carries no signature: nothing there is checked.
    Bytes unsigned30 = kelmcom::testing::sampleKynFile(31);
    unsigned30[70] ^= 0x01;
    KynArchive v330(unsigned30);
    EXPECT_NO_THROW(v330.readHeader());

    Bytes truncated = kelmcom::testing::sampleKynFile(32);
    truncated.resize(80);
    KynArchive tooShort(truncated);
    EXPECT_THROW(tooShort.readHeader(), kelm::ArchiveReadFailException);

    // Another key: files of the configured key no longer verify.
    const KeyGuard guard;
    const Bytes good = kelmcom::testing::sampleKynFile(35);
    ASSERT_TRUE(kelmcom::setDefinitionKey(L"00112233445566778899aabbccddeeff"));
    KynArchive otherKey(good);
    EXPECT_THROW(otherKey.readHeader(), kelmcom::KynArchiveSignatureException);
    ASSERT_TRUE(kelmcom::setDefinitionKey(L""));
    KynArchive defaultKey(good);
    EXPECT_NO_THROW(defaultKey.readHeader());
}

TEST(KynDefinitionKey, RefusesMalformedDigits)
{
    const KeyGuard guard;
    const kelmcom::DefinitionKey before = kelmcom::definitionKey();
    for (const wchar_t* text : {L"0011", L"00112233445566778899aabbccddeefg",
                                L"00112233445566778899aabbccddeeff00"})
    {
        EXPECT_FALSE(kelmcom::setDefinitionKey(text)) << text;
        EXPECT_EQ(kelmcom::definitionKey(), before);
    }
    EXPECT_TRUE(kelmcom::setDefinitionKey(L"FFEEDDCCBBAA99887766554433221100"));
    EXPECT_EQ(kelmcom::definitionKey()[0], 0xFF);
    EXPECT_EQ(kelmcom::definitionKey()[15], 0x00);
}

TEST(KynArchivePrimitives, EmptyStringsInBothForms)
{
    EXPECT_EQ(writtenAt(35, [](KynArchive& a) { a.writeString(L""); }), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(writtenAt(20, [](KynArchive& a) { a.writeString(L""); }), (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(writtenAt(20, [](KynArchive& a) { a.writeString(L"A\u00e9"); }), (Bytes{2, 0, 0, 0, 0, 'A', 0xE9}));
    EXPECT_EQ(writtenAt(35, [](KynArchive& a) { a.writeString(L"A\u00e9"); }), (Bytes{3, 0, 0, 0, 'A', 0xC3, 0xA9}));
}

TEST(KynArchivePrimitives, ModernCountLimit)
{
    KynArchive atLimit(Bytes{0x00, 0x00, 0x00, 0x08, 'x'});
    EXPECT_THROW(atLimit.readString(), kelm::ArchiveReadFailException);
    EXPECT_EQ(atLimit.position(), 0u);

    KynArchive overLimit(Bytes{0x01, 0x00, 0x00, 0x08, 'x'});
    try
    {
        overLimit.readString();
        FAIL() << "no exception";
    }
    catch (const kelm::ArchiveReadFailException&)
    {
        FAIL() << "reported as a short read";
    }
    catch (const kelm::ArchiveException& e)
    {
        EXPECT_EQ(e.message(), L"Archive appears to be corrupted");
    }
}

TEST(KynArchivePrimitives, LegacyStrings)
{
    KynArchive archive(Bytes{3, 0, 0, 0, 1, 'a', 0, 0x3B, 0x04, 0xAC, 0x20,
                             2, 0, 0, 0, 0, 0x80, 'z',
                             9, 0, 0, 0, 1, 'x'});
    archive.setVersion(20);
    EXPECT_EQ(archive.readString(), L"a\u043B\u20AC");
    EXPECT_EQ(archive.readString(), L"\u20ACz");
    // A count past the end fails before anything is allocated, and leaves the position.
    const std::uint32_t before = archive.position();
    EXPECT_THROW(archive.readString(), kelm::ArchiveReadFailException);
    EXPECT_EQ(archive.position(), before);
}

TEST(KynArchivePrimitives, FixedTexts)
{
    using Transfer = void (KynArchive::*)(kelm::String&, int);
    for (Transfer transfer : {&KynArchive::transferFixedAnsiText, &KynArchive::transferFixedOemText})
    {
        KynArchive writer;
        kelm::String longText = L"ABCDEFGHIJ";
        kelm::String shortText = L"Ab";
        kelm::String nothing = L"ignored";
        (writer.*transfer)(longText, 4);
        (writer.*transfer)(shortText, 4);
        (writer.*transfer)(nothing, 0);
        const Bytes bytes = writer.finish();
        EXPECT_EQ(bytes, (Bytes{'A', 'B', 'C', 'D', 'A', 'b', 0, 0}));

        KynArchive reader(bytes);
        kelm::String first;
        kelm::String second;
        (reader.*transfer)(first, 4);
        (reader.*transfer)(second, 4);
        EXPECT_EQ(first, L"ABCD");
        EXPECT_EQ(second, L"Ab");
    }
    // The two code pages differ above 0x7F.
    KynArchive reader(Bytes{0x82, 0x82});
    kelm::String ansi;
    kelm::String oem;
    reader.transferFixedAnsiText(ansi, 1);
    reader.transferFixedOemText(oem, 1);
    EXPECT_EQ(ansi, L"\u201A");
    EXPECT_EQ(oem, L"\u00E9");
}

TEST(KynArchivePrimitives, NumbersRoundTripAndPositions)
{
    KynArchive writer;
    std::uint8_t u8 = 0xAB;
    bool flag = true;
    std::uint16_t u16 = 0x1234;
    std::int32_t i32 = -2;
    double real = 1.5;
    std::uint64_t first = 1;
    std::uint64_t second = 0x0102030405060708;
    writer.transfer8(u8);
    writer.transfer8(flag);
    writer.transfer16(u16);
    writer.transfer32(i32);
    writer.transfer64(real);
    writer.transferPair64(first, second);
    writer.transferPadding(2);
    // Moved back: overwrites, the size stays.
    writer.setPosition(0);
    std::uint8_t replaced = 0xCD;
    writer.transfer8(replaced);
    EXPECT_EQ(writer.data().size(), 1u + 1 + 2 + 4 + 8 + 16 + 2);
    EXPECT_EQ(writer.position(), 1u);
    const Bytes bytes = writer.finish();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0xCD, 1, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));

    Bytes withTrue = bytes;
    withTrue[1] = 0x7F;   // any nonzero byte is true
    KynArchive reader(withTrue);
    reader.transfer8(u8);
    flag = false;
    reader.transfer8(flag);
    reader.transfer16(u16);
    reader.transfer32(i32);
    reader.transfer64(real);
    reader.transferPair64(first, second);
    EXPECT_EQ(u8, 0xCD);
    EXPECT_TRUE(flag);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(second, 0x0102030405060708u);
    const std::uint32_t before = reader.position();
    std::uint32_t tooFar = 0;
    reader.transferPadding(1);
    EXPECT_THROW(reader.transfer32(tooFar), kelm::ArchiveReadFailException);
    EXPECT_EQ(reader.position(), before + 1);
}

TEST(KynArchivePrimitives, ListsOfStrings)
{
    KynArchive writer;
    std::vector<kelm::String> list{L"a", L"", L"\u00fc"};
    writer.transferStringList(list);
    KynArchive reader(writer.finish());
    std::vector<kelm::String> back{L"stale"};
    reader.transferStringList(back);
    EXPECT_EQ(back, list);

    // A count beyond the bytes left is refused before the list grows.
    KynArchive forged(Bytes{0xFF, 0xFF, 0xFF, 0x0F, 0});
    EXPECT_THROW(forged.transferStringList(back), kelm::ArchiveReadFailException);
}

TEST(KynArchivePrimitives, NumberValueRecord)
{
    KynArchive writer;
    kelm::NumberValue value = kelm::NumberValue::fromInt64(-5, kelm::NumberValue::Int16);
    value.transfer(writer, kelm::NumberValue::Stored::Typed);
    EXPECT_EQ(writer.finish(), (Bytes{0x82, 0x00, 0xFB, 0xFF}));
}

TEST(KynDataRef, SizesByVersion)
{
    struct Case { int version; std::size_t size; } cases[] = {{16, 10}, {17, 8}, {32, 8}, {33, 10}, {35, 10}};
    for (const Case& c : cases)
    {
        KynArchive writer;
        writer.setVersion(c.version);
        DataRef ref{0x1234, 2, 0};
        kelmcom::writeDataRef(ref, writer);
        const Bytes bytes = writer.finish();
        EXPECT_EQ(bytes.size(), c.size) << c.version;

        KynArchive reader(bytes);
        reader.setVersion(c.version);
        DataRef back;
        kelmcom::writeDataRef(back, reader);
        EXPECT_EQ(back, (DataRef{0x1234, 2, 0})) << c.version;
    }
}

TEST(KynDataRef, ExtensionWarnsBelowV332)
{
    std::vector<kelm::String> warnings;
    const auto record = [&warnings](const kelm::String& text) { warnings.push_back(text); };

    KynArchive writer;
    writer.setVersion(32);
    writer.warningSignal().connect(record);
    DataRef ref{0x100, 4, 3};
    kelmcom::writeDataRef(ref, writer);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"Address extension can't be stored in KYN versions prior to 3.32");
    EXPECT_EQ(writer.data().size(), 8u);

    KynArchive current;
    current.warningSignal().connect(record);
    DataRef extended{0x100, 4, 3};
    kelmcom::writeDataRef(extended, current);
    EXPECT_EQ(warnings.size(), 1u);
    KynArchive reader(current.finish());
    DataRef back;
    kelmcom::writeDataRef(back, reader);
    EXPECT_EQ(back, (DataRef{0x100, 4, 3}));
}

TEST(KynDataRef, LegacyComCodeForm)
{
    struct Case { Bytes bytes; DataRef want; } cases[] = {
        {{0xFF, 0x01, 0x34, 0x02, 0x00, 0x00, 1, 0, 1, 0}, {0xFF34, 1, 0}},
        {{0xFF, 0x01, 0x34, 0x02, 0x00, 0x01, 9, 9, 9, 9}, {0xFF34, 2, 0}},
    };
    for (const Case& c : cases)
    {
        KynArchive reader(c.bytes);
        DataRef ref{1, 1, 5};
        kelmcom::writeDataRefComCode(ref, reader);
        EXPECT_EQ(ref, c.want);
    }

    KynArchive writer;
    DataRef twoBytes{0x12ABCD, 2, 0};
    kelmcom::writeDataRefComCode(twoBytes, writer);
    EXPECT_EQ(writer.finish(), (Bytes{0xAB, 0, 0xCD, 0, 1, 0, 1, 0, 1, 0}));

    KynArchive refused;
    DataRef fourBytes{0x10, 4, 0};
    try
    {
        kelmcom::writeDataRefComCode(fourBytes, refused);
        FAIL() << "no exception";
    }
    catch (const kelm::ArchiveException& e)
    {
        EXPECT_EQ(e.message(), L"Cannot write old style com code for data references that are larger than 2 bytes");
    }
}

TEST(KynProtocolSettings, RecordBytes)
{
    kelmcom::ProtocolSettings settings = kelmcom::ProtocolSettings::ofId(kelmcom::ProtocolSettings::KelmExtendedId);
    settings.maxReadSize = 8;
    settings.maxWriteSize = 4;
    KynArchive writer;
    settings.serialize(writer);
    const Bytes bytes = writer.finish();
    EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0}));

    KynArchive reader(bytes);
    kelmcom::ProtocolSettings back;
    back.serialize(reader);
    EXPECT_EQ(back.protocol, kelmcom::ProtocolSettings::ofId(kelmcom::ProtocolSettings::KelmExtendedId).protocol);
    EXPECT_EQ(back.maxReadSize, 8);
    EXPECT_EQ(back.maxWriteSize, 4);

    KynArchive badId(Bytes{7, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0});
    try
    {
        back.serialize(badId);
        FAIL() << "no exception";
    }
    catch (const kelm::Exception& e)
    {
        EXPECT_EQ(e.message(), L"Invalid KelmComms Protocol");
    }
}

TEST(KynArchiveFiles, WriteReachesTheFileWhole)
{
    testsupport::TempDir dir;
    const fs::path target = dir / "def.kyn";
    {
        KynArchive writer(path(target), KynArchive::Writing);
        writer.setVersion(35);
        writer.writeHeader();
        writer.transferPadding(32);
        kelm::String name = L"ECU";
        writer.transferString(name);
        EXPECT_FALSE(fs::exists(target));
    }
    const Bytes written = readFile(target);
    ASSERT_EQ(written.size(), 96u + 7);
    KynArchive reader(path(target), KynArchive::Reading);
    reader.readHeader();
    reader.transferPadding(32);
    EXPECT_EQ(reader.readString(), L"ECU");
}

TEST(KynArchiveFiles, FailedWriteLeavesTheOldFile)
{
    testsupport::TempDir dir;
    const fs::path target = dir / "def.kyn";
    const Bytes old{1, 2, 3};
    writeFile(target, old);
    try
    {
        KynArchive writer(path(target), KynArchive::Writing);
        writer.writeHeader();
        throw std::runtime_error("body failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(KynArchiveFiles, OpenFailures)
{
    testsupport::TempDir dir;
    const fs::path missingFolder = dir / "missing" / "def.kyn";
    try
    {
        KynArchive writer(path(missingFolder), KynArchive::Writing);
        FAIL() << "no exception";
    }
    catch (const kelm::WinApiException& e)
    {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to open file '" + path(missingFolder) + L"'"));
    }
    EXPECT_THROW(KynArchive(path(dir / "absent.kyn"), KynArchive::Reading), kelm::WinApiException);
}

TEST(KynArchiveFrame, OnlyWholeFilesAreSigned)
{
    // A fragment of a signed version (no header) comes back byte for byte.
    KynArchive writer;
    writer.setVersion(35);
    const Bytes fragment(200, 0xAB);
    writer.write(fragment.data(), fragment.size());
    EXPECT_EQ(writer.finish(), fragment);
}

namespace {

// One of every primitive, through the same code path in both directions.
struct AllPrimitives
{
    std::uint8_t u8 = 0xFE;
    std::int8_t i8 = -3;
    bool flag = true;
    std::uint16_t u16 = 0xBEEF;
    std::int16_t i16 = -30000;
    std::uint32_t u32 = 0xDEADBEEF;
    std::int32_t i32 = -123456789;
    std::uint64_t u64 = 0xFEDCBA9876543210;
    std::int64_t i64 = -1;
    double real = -0.0;
    double pairFirst = 1e300;
    double pairSecond = -2.5;
    std::uint64_t pairA = 7;
    std::uint64_t pairB = 0x8000000000000000;
    kelm::String text = L"Gr\u00fc\u00dfe \u00e9";
    std::string utf8 = "\xC3\xA4 utf8";
    kelm::String ansi = L"Ans\u00e9";
    kelm::String oem = L"Oem\u00e9";
    std::vector<kelm::String> list{L"x", L"", L"\u00e4\u00f6"};
    DataRef ref{0x1234, 2, 0};
    kelm::NumberValue number = kelm::NumberValue::fromInt64(-5, kelm::NumberValue::Int16);

    void transfer(KynArchive& archive)
    {
        archive.transfer8(u8);
        archive.transfer8(i8);
        archive.transfer8(flag);
        archive.transfer16(u16);
        archive.transfer16(i16);
        archive.transfer32(u32);
        archive.transfer32(i32);
        archive.transfer64(u64);
        archive.transfer64(i64);
        archive.transfer64(real);
        archive.transferPair64(pairFirst, pairSecond);
        archive.transferPair64(pairA, pairB);
        archive.transferString(text);
        archive.transferUtf8Text(utf8);
        archive.transferFixedAnsiText(ansi, 6);
        archive.transferFixedOemText(oem, 6);
        archive.transferPadding(3);
        archive.transferStringList(list);
        kelmcom::writeDataRef(ref, archive);
        number.transfer(archive, kelm::NumberValue::Stored::Typed);
    }

    void clear()
    {
        *this = AllPrimitives{};
        u8 = 0; i8 = 0; flag = false; u16 = 0; i16 = 0; u32 = 0; i32 = 0; u64 = 0; i64 = 0;
        real = 1; pairFirst = 0; pairSecond = 0; pairA = 0; pairB = 0;
        text.clear(); utf8.clear(); ansi.clear(); oem.clear(); list.clear();
        ref = DataRef{};
        number = kelm::NumberValue::fromInt64(0, kelm::NumberValue::Int32);
    }
};

} // namespace

TEST(KynArchiveRoundTrip, EveryPrimitiveInEveryVersion)
{
    for (int version = kelmcom::nextKynVersion(-1); version != kelmcom::KynUnknownVersion;
         version = kelmcom::nextKynVersion(version))
    {
        KynArchive writer;
        writer.setVersion(version);
        writer.writeHeader();
        if (kelmcom::kynIsSigned(version))
            writer.transferPadding(kelmcom::KynSignatureSize);
        AllPrimitives written;
        written.transfer(writer);
        const Bytes file = writer.finish();

        KynArchive reader(file);
        ASSERT_NO_THROW(reader.readHeader()) << version;
        EXPECT_EQ(reader.version(), version);
        if (kelmcom::kynIsSigned(version))
            reader.transferPadding(kelmcom::KynSignatureSize);
        AllPrimitives read;
        read.clear();
        read.transfer(reader);
        EXPECT_EQ(reader.remaining(), 0u) << version;

        const AllPrimitives want;
        EXPECT_EQ(read.u8, want.u8) << version;
        EXPECT_EQ(read.i8, want.i8) << version;
        EXPECT_EQ(read.flag, want.flag) << version;
        EXPECT_EQ(read.u16, want.u16) << version;
        EXPECT_EQ(read.i16, want.i16) << version;
        EXPECT_EQ(read.u32, want.u32) << version;
        EXPECT_EQ(read.i32, want.i32) << version;
        EXPECT_EQ(read.u64, want.u64) << version;
        EXPECT_EQ(read.i64, want.i64) << version;
        EXPECT_TRUE(std::signbit(read.real) && read.real == 0.0) << version;
        EXPECT_EQ(read.pairFirst, want.pairFirst) << version;
        EXPECT_EQ(read.pairSecond, want.pairSecond) << version;
        EXPECT_EQ(read.pairA, want.pairA) << version;
        EXPECT_EQ(read.pairB, want.pairB) << version;
        EXPECT_EQ(read.text, want.text) << version;
        EXPECT_EQ(read.utf8, want.utf8) << version;
        EXPECT_EQ(read.ansi, want.ansi) << version;
        EXPECT_EQ(read.oem, want.oem) << version;
        EXPECT_EQ(read.list, want.list) << version;
        EXPECT_EQ(read.ref, want.ref) << version;
        EXPECT_TRUE(read.number == want.number) << version;
    }
}

TEST(KynArchivePrimitives, WritesPastTheEndLeaveZerosBetween)
{
    KynArchive writer;
    const std::uint8_t first[] = {1, 2};
    writer.write(first, sizeof first);
    writer.setPosition(5);
    std::uint16_t word = 0x0403;
    writer.transfer16(word);
    // Back into the middle and across the end: the overlap is overwritten, the rest appended.
    writer.setPosition(6);
    std::uint32_t across = 0x08070605;
    writer.transfer32(across);
    EXPECT_EQ(writer.finish(), (Bytes{1, 2, 0, 0, 0, 3, 5, 6, 7, 8}));
}

TEST(KynDataRef, WritingAnOlderVersionLeavesTheReference)
{
    // The record drops the extension; the object it came from keeps it.
    struct Case { int version; std::size_t size; } cases[] = {{1, 10}, {16, 10}, {17, 8}, {32, 8}};
    for (const Case& c : cases)
    {
        int warnings = 0;
        KynArchive writer;
        writer.setVersion(c.version);
        writer.warningSignal().connect([&warnings](const kelm::String& text) {
            EXPECT_EQ(text, L"Address extension can't be stored in KYN versions prior to 3.32");
            ++warnings;
        });
        DataRef ref{0x1234, 2, 3};
        kelmcom::writeDataRef(ref, writer);
        EXPECT_EQ(ref, (DataRef{0x1234, 2, 3})) << c.version;
        EXPECT_EQ(warnings, 1) << c.version;
        const Bytes bytes = writer.finish();
        EXPECT_EQ(bytes.size(), c.size) << c.version;

        KynArchive reader(bytes);
        reader.setVersion(c.version);
        DataRef back{1, 1, 9};
        kelmcom::writeDataRef(back, reader);
        EXPECT_EQ(back, (DataRef{0x1234, 2, 0})) << c.version;
    }
}

TEST(KynArchiveHostile, ShortAndForgedInputsFailInPlace)
{
    // Each read fails with the short-read error; a single read leaves the position where it was.
    struct Case { const char* what; Bytes bytes; int version; void (*read)(KynArchive&); bool single = true; } cases[] = {
        {"modern count past end", {5, 0, 0, 0, 'a'}, 35, [](KynArchive& a) { a.readString(); }},
        {"legacy without flag", {0, 0, 0, 0}, 20, [](KynArchive& a) { a.readString(); }},
        {"legacy wide past end", {2, 0, 0, 0, 1, 'a', 0, 'b'}, 20, [](KynArchive& a) { a.readString(); }},
        {"legacy wide huge", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0}, 20, [](KynArchive& a) { a.readString(); }},
        {"count only half there", {1, 0}, 35, [](KynArchive& a) { a.readString(); }},
        {"fixed text", {'a', 'b'}, 35, [](KynArchive& a) { kelm::String t; a.transferFixedOemText(t, 3); }},
        {"padding", {0}, 35, [](KynArchive& a) { a.transferPadding(2); }},
        {"data reference", {1, 2, 3, 4, 5, 6, 7}, 20, [](KynArchive& a) { DataRef r; kelmcom::writeDataRef(r, a); }, false},
        {"legacy reference", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, [](KynArchive& a) { DataRef r; kelmcom::writeDataRef(r, a); }, false},
        {"pair", Bytes(15, 1), 35, [](KynArchive& a) { double x, y; a.transferPair64(x, y); }, false},
    };
    for (const Case& c : cases)
    {
        KynArchive archive(c.bytes);
        archive.setVersion(c.version);
        EXPECT_THROW(c.read(archive), kelm::ArchiveReadFailException) << c.what;
        if (c.single) {
            EXPECT_EQ(archive.position(), 0u) << c.what;
        }
        EXPECT_NO_THROW(archive.close()) << c.what;
    }
}

TEST(KynArchiveHostile, TextsNeverFailOnContent)
{
    // Invalid UTF-8, lone surrogates and NUL bytes decode to some text, never an error.
    KynArchive modern(Bytes{4, 0, 0, 0, 0xFF, 0xC3, 0x00, 0x80});
    EXPECT_NO_THROW(modern.readString());
    EXPECT_EQ(modern.position(), 8u);
    KynArchive legacy(Bytes{2, 0, 0, 0, 1, 0x00, 0xD8, 0x00, 0xDC, 1, 0, 0, 0, 1, 0x00, 0xDC});
    legacy.setVersion(20);
    EXPECT_NO_THROW(legacy.readString());
    EXPECT_NO_THROW(legacy.readString());
    EXPECT_EQ(legacy.remaining(), 0u);
    kelm::String fixed;
    KynArchive fixedBytes(Bytes{0xFF, 0x81, 0x8D, 0x90});
    EXPECT_NO_THROW(fixedBytes.transferFixedAnsiText(fixed, 4));
    EXPECT_EQ(fixed.length(), 4u);
}

TEST(KynArchiveFrame, HeaderBytesKeepThePosition)
{
    const Bytes file = kelmcom::testing::sampleKynFile(30);
    KynArchive archive(file);
    archive.readHeader();
    EXPECT_EQ(archive.position(), 64u);
    EXPECT_EQ(archive.headerBytes(), Bytes(file.begin(), file.begin() + 64));
    EXPECT_EQ(archive.position(), 64u);

    KynArchive tooShort(Bytes(63, ' '));
    tooShort.setPosition(10);
    EXPECT_THROW(tooShort.headerBytes(), kelm::ArchiveReadFailException);
    EXPECT_EQ(tooShort.position(), 10u);
}

namespace {

struct Counted
{
    static inline int made = 0;
    Counted() { ++made; }
    Counted(const Counted&) { ++made; }
    Counted& operator=(const Counted&) = default;
    std::uint8_t value = 0;
};

} // namespace

TEST(KynArchiveHostile, ListsGrowOnlyByTheElementsRead)
{
    // A count that the bytes left allow, whose elements turn out corrupt at the third: no more
    // elements come into being than were read.
    Bytes bytes{0xE8, 0x03, 0, 0};   // 1 000 elements
    bytes.insert(bytes.end(), 1000, 0x01);
    bytes[4 + 2] = 0xFF;
    KynArchive reader(bytes);
    std::vector<Counted> list;
    Counted::made = 0;
    EXPECT_THROW(reader.transferList(list, [](KynArchive& a, Counted& c) {
        a.transfer8(c.value);
        if (c.value == 0xFF)
            throw kelm::ArchiveException(L"corrupt element");
    }), kelm::ArchiveException);
    EXPECT_LE(Counted::made, 8);

    // Read whole, the list holds exactly the elements of the record.
    KynArchive whole(Bytes{2, 0, 0, 0, 7, 9});
    whole.transferList(list, [](KynArchive& a, Counted& c) { a.transfer8(c.value); });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].value, 9);
}
