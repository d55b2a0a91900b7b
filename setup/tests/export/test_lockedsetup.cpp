/*
 * Exercises a locked setup: a store that keeps an encrypted setup binary and, in a separate
 * template item, either the password-protected source file or just its digests. Tests write
 * through one LockedSetup, edit the stored values directly where damage is wanted, and then call
 * verify for the binary or read for the source. A refusal must leave the output buffer empty or
 * the target file as it was. Further tests cover the reader that the export uses, which turns a
 * failed verification into an empty result and a log line.
 */
#include "export/setup_lockedsetup.h"

#include "export/test_lockedfixture.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "codec/kelm_aes.h"
#include "codec/kelm_digest.h"
#include "codec/kelm_lzma.h"
#include "data/kelm_stream.h"
#include "data/kelm_uuid.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

using lockedtest::Bytes;
using lockedtest::failureOf;
using lockedtest::imageOf;
using lockedtest::noise;

namespace {

// Keeps key derivation short. resealTemplate derives with the same count, and a count of 0 is
// refused, so it has to be at least 1.
constexpr std::uint32_t FewIterations = 3;

std::string lowerCase(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for most negative values,
    // which a plain char can have for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The members are public because the case tables call embed and reach m_locked through a
// LockedSetupTest reference from lambdas outside this class.
class LockedSetupTest : public ::testing::Test
{
public:
    LockedSetupTest() { m_locked.create(); }

    OB5_Item setupItem() const { return m_locked.item(); }

    Bytes verified() const
    {
        // Starts with a byte that no test expects as its result, so a verify that leaves the
        // buffer alone shows up as a difference.
        Bytes out{0xEE};
        m_locked.verify(out);
        return out;
    }

    // A source file of the given bytes, embedded under the password.
    void embed(const Bytes& source, const std::string& password = "s3cret ü")
    {
        lockedtest::writeFile(m_sourcePath, source);
        m_locked.write(kelm::String(m_sourcePath.wstring()), password, FewIterations);
    }

    // Gives the text of the refusal, or an empty string when the read succeeds and the target file
    // has been written.
    std::string readFailure(const std::string& password) const
    {
        return failureOf([&] { m_locked.read(kelm::String(m_targetPath.wstring()), password); });
    }

    testsupport::TempDir m_folder;
    std::filesystem::path m_sourcePath = m_folder / "source.ksm";
    std::filesystem::path m_targetPath = m_folder / "extracted.ksm";
    LockedSetup m_locked;
};

} // namespace

TEST_F(LockedSetupTest, WriteDataThenVerifyGivesTheSameBinaryAlsoAfterSavingAndOpening)
{
    // From the bare 14-byte header up to 5014 bytes that compress well, and 3001 bytes that do
    // not.
    const Bytes cases[] = {imageOf(0), imageOf(4), imageOf(100), imageOf(5000), noise(3001, 7)};
    for (const Bytes& binary : cases) {
        // The same object is written again for each case, so every write has to replace the
        // earlier payload, length and digests.
        m_locked.writeData(binary);
        EXPECT_EQ(verified(), binary) << binary.size() << " bytes";

        const std::filesystem::path file = m_folder / "locked.ksmp";
        ASSERT_EQ(m_locked.save(kelm::String(file.wstring())), 0);
        // Read through a session of its own, so the values come from the file and not from the
        // object that wrote them.
        const LockedSetup reopened(lockedtest::openStore(file));
        Bytes out;
        reopened.verify(out);
        EXPECT_EQ(out, binary) << binary.size() << " bytes, reopened";
        EXPECT_EQ(reopened.binaryChecksum(), setupBinaryChecksum(binary));
    }
}

TEST_F(LockedSetupTest, PaddingFillsOnlyAPartialLastBlock)
{
    // Incompressible input of growing length reaches both kinds of compressed length.
    bool sawWhole = false;
    bool sawPartial = false;
    // Stops as soon as both kinds of length were seen; the two checks after the loop fail if 60
    // sizes did not bring both.
    for (std::size_t size = 200; size < 260 && !(sawWhole && sawPartial); ++size) {
        const Bytes binary = noise(size, 11);
        m_locked.writeData(binary);
        std::uint64_t compressed = 0;
        // VID_SIZE_64 holds the length of the compressed bytes, not that of the binary or of the
        // padded payload.
        ASSERT_TRUE(Obsidia5::getValueExact(setupItem(), VID_SIZE_64, &compressed, sizeof compressed));
        const std::size_t stored = Obsidia5::getBytes(setupItem(), VID_DATA).size();
        // Rounds up to whole 16-byte blocks without an extra one: 260 compressed bytes are stored
        // as 272, and 272 stay 272.
        EXPECT_EQ(stored, (compressed + 15) / 16 * 16) << size;
        (compressed % 16 == 0 ? sawWhole : sawPartial) = true;
        EXPECT_EQ(verified(), binary) << size;
    }
    EXPECT_TRUE(sawWhole);
    EXPECT_TRUE(sawPartial);
}

TEST_F(LockedSetupTest, EachWriteHasANewSaltAndPayloadButTheSameDigests)
{
    const Bytes binary = imageOf(700);
    m_locked.writeData(binary);
    // These values are copied before the second write, because that write replaces them in the
    // same item.
    const std::string salt = Obsidia5::getUtf8(setupItem(), VID_UUID_STR);
    const Bytes data = Obsidia5::getBytes(setupItem(), VID_DATA);
    const std::string sha = m_locked.binarySha();
    const std::string check = Obsidia5::getUtf8(setupItem(), VID_VARSTR);
    m_locked.writeData(binary);

    EXPECT_EQ(salt.size(), 32u);
    EXPECT_EQ(OB5_getValueSize(setupItem(), VID_UUID_STR), 33u);
    // The salt enters the encryption, so equal input gives different stored bytes, while the
    // digests are taken from the unencrypted bytes and stay equal.
    EXPECT_NE(Obsidia5::getUtf8(setupItem(), VID_UUID_STR), salt);
    EXPECT_NE(Obsidia5::getBytes(setupItem(), VID_DATA), data);
    EXPECT_EQ(m_locked.binarySha(), sha);
    EXPECT_EQ(Obsidia5::getUtf8(setupItem(), VID_VARSTR), check);
    EXPECT_EQ(m_locked.binaryChecksum(), setupBinaryChecksum(binary));
    // Upper-case digests of the binary, lower-case of the compressed bytes.
    EXPECT_EQ(sha.size(), 40u);
    EXPECT_EQ(sha, lockedtest::upperCase(sha));
    EXPECT_EQ(check, lowerCase(check));
    EXPECT_EQ(m_locked.binaryChecksum().size(), 32u);
}

// The literal is the MD5 of no input. Getting another value for an empty binary shows that
// something else is hashed too.
TEST_F(LockedSetupTest, ChecksumDependsOnTheBinaryOnly)
{
    EXPECT_EQ(setupBinaryChecksum(imageOf(50)), setupBinaryChecksum(imageOf(50)));
    EXPECT_NE(setupBinaryChecksum(imageOf(50)), setupBinaryChecksum(imageOf(51)));
    // The fixed block comes first: the checksum is not the binary's plain digest.
    EXPECT_NE(setupBinaryChecksum({}), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST_F(LockedSetupTest, StoredDigestsVerifyInEitherCase)
{
    const Bytes binary = imageOf(900);
    m_locked.writeData(binary);
    const std::string sha = Obsidia5::getUtf8(setupItem(), VID_SHA_DIGEST);
    const std::string check = Obsidia5::getUtf8(setupItem(), VID_VARSTR);
    for (const bool upper : {false, true}) {
        // writeData stores the binary's digest in upper case and that of the compressed bytes in
        // lower case, so each pass changes one of the two and verify has to compare without regard
        // to case.
        OB5_setUtf8(setupItem(), VID_SHA_DIGEST, (upper ? lockedtest::upperCase(sha) : lowerCase(sha)).c_str());
        OB5_setUtf8(setupItem(), VID_VARSTR, (upper ? lockedtest::upperCase(check) : lowerCase(check)).c_str());
        EXPECT_EQ(verified(), binary) << (upper ? "upper" : "lower");
    }
}

TEST_F(LockedSetupTest, HyphenatedSaltIsAcceptedByVerifyAndRead)
{
    const Bytes binary = imageOf(300);
    const Bytes source = noise(2000, 3);
    m_locked.writeData(binary);
    embed(source, "pw");
    // The binary and the embedded source have a salt each, in different items, and both readers
    // have to take the longer form.
    for (const OB5_Item item : {setupItem(), m_locked.templateItem()}) {
        const std::string packed = Obsidia5::getUtf8(item, VID_UUID_STR);
        const std::string hyphenated = kelm::Uuid::fromPacked(packed).toNarrowString();
        ASSERT_EQ(hyphenated.size(), 36u);
        OB5_setValue(item, VID_UUID_STR, hyphenated.c_str(), 0);
        // The packed form needs 33 bytes with its zero. A larger value confirms that the
        // hyphenated form was stored, one that a 33-byte buffer cannot hold.
        ASSERT_GT(OB5_getValueSize(item, VID_UUID_STR), 33u);
    }
    EXPECT_EQ(verified(), binary);
    m_locked.read(kelm::String(m_targetPath.wstring()), "pw");
    EXPECT_EQ(lockedtest::readFile(m_targetPath), source);
}

TEST_F(LockedSetupTest, VerifyRefusesDamagedPayloadsAndLeavesTheOutputEmpty)
{
    struct Case
    {
        const char* name;
        void (*damage)(OB5_Item);
        const char* failure;   // null: no error, empty output
    };
    // Text (1) stands for trouble with the stored payload, its length or the digest of the
    // compressed bytes, text (2) for a binary that does not match its own digest. An unusable salt
    // raises no error but gives an empty output: one of these salts is absent, one has 31 digits,
    // and one has 32 characters ending in Z.
    static const Case cases[] = {
        {"flipped payload byte",
         [](OB5_Item item) { lockedtest::editData(item, [](Bytes& data) { data[5] ^= 0x10; }); },
         "Could not verify setup data integrity (1)."},
        {"one block short",
         [](OB5_Item item) { lockedtest::editData(item, [](Bytes& data) { data.resize(data.size() - 16); }); },
         "Could not verify setup data integrity (1)."},
        {"not whole blocks",
         [](OB5_Item item) { lockedtest::editData(item, [](Bytes& data) { data.push_back(0); }); },
         "Could not verify setup data integrity (1)."},
        {"announced length beyond the payload",
         [](OB5_Item item) {
             // 1ull << 40 is one TiB, announced for a payload made from 1214 bytes; it must end in
             // the ordinary refusal, not in an attempt to read that far.
             const std::uint64_t huge = 1ull << 40;
             OB5_setValue(item, VID_SIZE_64, &huge, sizeof huge);
         },
         "Could not verify setup data integrity (1)."},
        {"shorter announced length",
         [](OB5_Item item) {
             std::uint64_t length = 0;
             Obsidia5::getValueExact(item, VID_SIZE_64, &length, sizeof length);
             // One byte less still lies within the payload, so a range check alone would let it
             // through; the digest of the compressed bytes has to catch it.
             --length;
             OB5_setValue(item, VID_SIZE_64, &length, sizeof length);
         },
         "Could not verify setup data integrity (1)."},
        {"binary digest changed",
         [](OB5_Item item) { OB5_setUtf8(item, VID_SHA_DIGEST, std::string(40, '0').c_str()); },
         "Could not verify setup data integrity (2)."},
        {"binary digest missing",
         [](OB5_Item item) { OB5_deleteValue(item, VID_SHA_DIGEST); },
         "Could not verify setup data integrity (2)."},
        {"no salt", [](OB5_Item item) { OB5_deleteValue(item, VID_UUID_STR); }, nullptr},
        {"salt of odd length", [](OB5_Item item) { OB5_setValue(item, VID_UUID_STR, "0123456789ABCDEF0123456789ABCDE", 0); },
         nullptr},
        {"salt that is not hexadecimal",
         [](OB5_Item item) { OB5_setValue(item, VID_UUID_STR, "0123456789ABCDEF0123456789ABCDEZ", 0); }, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh write per case, so that damage does not add up.
        m_locked.writeData(imageOf(1200));
        c.damage(setupItem());
        // Filled beforehand, since an output that was empty from the start would not show that
        // verify clears it.
        Bytes out{1, 2, 3};
        const std::string failure = failureOf([&] { m_locked.verify(out); });
        // A null failure is mapped to an empty text first, because a std::string must not be made
        // from a null pointer.
        EXPECT_EQ(failure, c.failure == nullptr ? std::string() : std::string(c.failure)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST_F(LockedSetupTest, VerifyWithoutTheCompressedDigestReportsGarbageAsDecompressionFailure)
{
    m_locked.writeData(imageOf(1200));
    // Without this digest nothing checks the compressed bytes before they are decompressed, so the
    // damage is first met by the decompressor and shows as its exception instead of text (1).
    OB5_deleteValue(setupItem(), VID_VARSTR);
    lockedtest::editData(setupItem(), [](Bytes& data) { std::fill(data.begin(), data.begin() + 16, 0x5A); });
    Bytes out{1};
    EXPECT_THROW(m_locked.verify(out), kelm::LzmaException);
    EXPECT_TRUE(out.empty());
}

TEST_F(LockedSetupTest, ReadWritesTheExactSourceWithTheRightPassword)
{
    const Bytes source = noise(40000, 5);
    embed(source, "pässwörd");
    EXPECT_TRUE(m_locked.hasEmbeddedSource());
    // The password scheme stores its count and no digest of the compressed source.
    std::uint32_t count = 0;
    EXPECT_TRUE(Obsidia5::getValueExact(m_locked.templateItem(), VID_LONG_COUNT, &count, sizeof count));
    EXPECT_EQ(count, FewIterations);
    EXPECT_FALSE(OB5_valueHandle(m_locked.templateItem(), VID_VARSTR));
    EXPECT_EQ(m_locked.sourceSha().size(), 40u);
    EXPECT_EQ(m_locked.sourceMd5().size(), 32u);

    // An existing target is replaced as a whole: it holds three bytes before and the 40000 of the
    // source after.
    lockedtest::writeFile(m_targetPath, {1, 2, 3});
    m_locked.read(kelm::String(m_targetPath.wstring()), "pässwörd");
    EXPECT_EQ(lockedtest::readFile(m_targetPath), source);
    EXPECT_EQ(lockedtest::filesIn(m_folder.path()).size(), 2u);   // no temporary file left
}

TEST_F(LockedSetupTest, ReadRefusesWithThePartsTextsAndWritesNothing)
{
    struct Case
    {
        const char* name;
        void (*prepare)(LockedSetupTest&);
        const char* password;
        const char* failure;
    };
    // A wrong password and a damaged or truncated payload give the same text, because either way
    // the authentication tag does not hold. The length and the source digest lie outside the
    // sealed bytes, so a change to them is found only after decryption, with another text.
    static const Case cases[] = {
        {"wrong password", [](LockedSetupTest& t) { t.embed(noise(500, 1), "right"); }, "wrong", "Invalid password."},
        {"password differs in case", [](LockedSetupTest& t) { t.embed(noise(500, 1), "right"); }, "Right",
         "Invalid password."},
        {"flipped payload byte",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             lockedtest::editData(t.m_locked.templateItem(), [](Bytes& data) { data[20] ^= 1; });
         },
         "right", "Invalid password."},
        {"truncated payload",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             lockedtest::editData(t.m_locked.templateItem(), [](Bytes& data) { data.resize(10); });
         },
         "right", "Invalid password."},
        {"announced length changed",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             const std::uint64_t length = 3;
             OB5_setValue(t.m_locked.templateItem(), VID_SIZE_64, &length, sizeof length);
         },
         "right", "File appears to be corrupted (verificaton failure)."},
        {"source digest changed",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             OB5_setUtf8(t.m_locked.templateItem(), VID_SHA_DIGEST, std::string(40, 'A').c_str());
         },
         "right", "File appears to be corrupted (verificaton failure)."},
        {"hashes only",
         [](LockedSetupTest& t) {
             lockedtest::writeFile(t.m_sourcePath, noise(100, 2));
             t.m_locked.writeSourceHashes(kelm::String(t.m_sourcePath.wstring()));
         },
         "right", "Could not read setup salt parameter."},
        {"salt of odd length",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             OB5_setValue(t.m_locked.templateItem(), VID_UUID_STR, "ABC", 0);
         },
         "right", "Could not read setup salt parameter."},
        {"no template", [](LockedSetupTest& t) { t.m_locked.writeData(imageOf(100)); }, "right",
         "Locked setup does not contain an embedded source setup."},
        {"detached template",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             OB5_deleteItems(t.m_locked.item(), TID_EXPORT_TEMPLATE);
         },
         "right", "Locked setup does not contain an embedded source setup."},
        {"no iteration count",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             OB5_deleteValue(t.m_locked.templateItem(), VID_LONG_COUNT);
         },
         "right", "Locked setup uses an unsupported protection scheme."},
        {"iteration count 0",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             const std::uint32_t count = 0;
             OB5_setValue(t.m_locked.templateItem(), VID_LONG_COUNT, &count, sizeof count);
         },
         "right", "Locked setup uses an unsupported protection scheme."},
        {"iteration count too high",
         [](LockedSetupTest& t) {
             t.embed(noise(500, 1), "right");
             // The first count above the upper bound; together with 0 it marks both ends of the
             // accepted range.
             const std::uint32_t count = lockedsetup::MaxPasswordIterations + 1;
             OB5_setValue(t.m_locked.templateItem(), VID_LONG_COUNT, &count, sizeof count);
         },
         "right", "Locked setup uses an unsupported protection scheme."},
    };
    for (const Case& c : cases) {
        // Starts from a new locked setup. The case "no template" depends on it, as it writes only
        // a binary and would otherwise find the template of the case before.
        m_locked.create();
        c.prepare(*this);
        // Only the target is removed; the source file stays from case to case. The case "no
        // template" writes no source itself, and the count of one file below relies on an earlier
        // case having made it.
        std::filesystem::remove(m_targetPath);
        EXPECT_EQ(readFailure(c.password), c.failure) << c.name;
        EXPECT_FALSE(std::filesystem::exists(m_targetPath)) << c.name;
        EXPECT_EQ(lockedtest::filesIn(m_folder.path()).size(), 1u) << c.name;   // the source only
    }
}

TEST_F(LockedSetupTest, ReadLeavesAnExistingTargetAloneOnFailure)
{
    embed(noise(500, 1), "right");
    lockedtest::writeFile(m_targetPath, {9, 9, 9});
    // The refusal must come before the target is changed, or the three old bytes would be lost.
    EXPECT_EQ(readFailure("wrong"), "Invalid password.");
    EXPECT_EQ(lockedtest::readFile(m_targetPath), (Bytes{9, 9, 9}));
}

TEST_F(LockedSetupTest, RequirementsReadBackInOrderWithTheirRules)
{
    Display::ExportedSetupInfo info;
    Display::FeatureRequirement first;
    first.text = kelm::String(L"Gauge \"Speed\" uses rotated text");
    first.supportedByDefault = true;
    first.rules.push_back({kelm::VersionRangeExpr(">=2.1"), false});
    first.rules.push_back({kelm::VersionRangeExpr("1.0 - 1.5"), true});
    Display::FeatureRequirement second;
    second.text = kelm::String(L"Analogue input 7");
    info.featureRequirements = {first, second};
    m_locked.writeRequirements(info);
    m_locked.writeRequirements(info);   // replaces, never appends

    const std::vector<Display::FeatureRequirement> read = m_locked.readRequirements();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].text, first.text);
    EXPECT_TRUE(read[0].supportedByDefault);
    ASSERT_EQ(read[0].rules.size(), 2u);
    EXPECT_EQ(read[0].rules[0].range.text(), ">=2.1");
    EXPECT_FALSE(read[0].rules[0].result);
    EXPECT_EQ(read[0].rules[1].range.text(), "1.0 - 1.5");
    EXPECT_TRUE(read[0].rules[1].result);
    EXPECT_EQ(read[1].text, second.text);
    EXPECT_FALSE(read[1].supportedByDefault);
    EXPECT_TRUE(read[1].rules.empty());
    // By the rules 2.3 meets >=2.1 and is not supported, and 1.2 meets 1.0 - 1.5 and is. The
    // restored requirement has to decide as the original does.
    EXPECT_EQ(read[0].supportedBy("2.3"), first.supportedBy("2.3"));
    EXPECT_EQ(read[0].supportedBy("1.2"), first.supportedBy("1.2"));
}

TEST_F(LockedSetupTest, StoredFlagsAreTrueOnlyForOneNonZeroByteAndBadExpressionsMatchNothing)
{
    Display::ExportedSetupInfo info;
    info.featureRequirements.resize(3);
    m_locked.writeRequirements(info);
    const OB5_Item source = m_locked.templateItem();
    // Both bytes are non-zero, so only the size of two can make the flag read as false.
    const std::uint8_t two[2] = {1, 1};
    const std::uint8_t zero = 0;
    const std::uint8_t seven = 7;
    OB5_setValue(Obsidia5::childAt(source, TID_FEATURE, 0), VID_BOOL, two, 2);
    OB5_setValue(Obsidia5::childAt(source, TID_FEATURE, 1), VID_BOOL, &zero, 1);
    OB5_setValue(Obsidia5::childAt(source, TID_FEATURE, 2), VID_BOOL, &seven, 1);
    const OB5_Item rule = Obsidia5::appendItem(Obsidia5::childAt(source, TID_FEATURE, 2), TID_GROUP);
    // Cannot be parsed as a range. The rule is still read back, but it matches no version and so
    // cannot decide anything.
    OB5_setUtf8(rule, VID_VERSION_EXPR, ">= (((");
    const std::vector<Display::FeatureRequirement> read = m_locked.readRequirements();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_FALSE(read[0].supportedByDefault);
    EXPECT_FALSE(read[1].supportedByDefault);
    EXPECT_TRUE(read[2].supportedByDefault);
    ASSERT_EQ(read[2].rules.size(), 1u);
    EXPECT_FALSE(read[2].rules[0].range.matches("1.0"));
}

TEST_F(LockedSetupTest, FactsOfTheLockedSetup)
{
    EXPECT_EQ(m_locked.displayType(), 0);
    EXPECT_FALSE(m_locked.hasEmbeddedSource());
    EXPECT_EQ(m_locked.sourceMd5(), "");
    EXPECT_TRUE(m_locked.readRequirements().empty());
    m_locked.setDisplayType(9);
    m_locked.setSetupName("Car Ü");
    m_locked.setFileName(kelm::String(L"C:/setups/car.ksm"));
    EXPECT_EQ(m_locked.displayType(), 9);
    EXPECT_EQ(m_locked.setupName(), "Car Ü");
    EXPECT_EQ(m_locked.fileName(), kelm::String(L"C:/setups/car.ksm"));
    // The number 9 again, but in one byte; a value of the wrong size reads as type 0, not as 9.
    const std::uint8_t one = 9;
    OB5_setValue(setupItem(), VID_DISPLAY_TYPE, &one, 1);
    EXPECT_EQ(m_locked.displayType(), 0);

    const Bytes source = noise(300, 4);
    lockedtest::writeFile(m_sourcePath, source);
    // Digests alone do not count as an embedded source. Embedding the same file afterwards must
    // give the same two digests.
    m_locked.writeSourceHashes(kelm::String(m_sourcePath.wstring()));
    EXPECT_FALSE(m_locked.hasEmbeddedSource());
    EXPECT_EQ(m_locked.sourceMd5(), lockedtest::md5Text(source));
    EXPECT_EQ(m_locked.sourceSha(), lockedtest::sha1Text(source));
    embed(source);
    EXPECT_EQ(m_locked.sourceMd5(), lockedtest::md5Text(source));
    EXPECT_EQ(m_locked.sourceSha(), lockedtest::sha1Text(source));
}

TEST_F(LockedSetupTest, AStoreWithoutALockedSetupItemGivesNothing)
{
    // A default session has no store open. The braces matter: with parentheses the line would
    // declare a function.
    const LockedSetup empty{Obsidia5::Session()};
    Bytes out{1};
    empty.verify(out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(empty.hasEmbeddedSource());
    EXPECT_EQ(empty.binarySha(), "");
    EXPECT_EQ(failureOf([&] { empty.read(kelm::String(m_targetPath.wstring()), "x"); }),
              "Locked setup does not contain an embedded source setup.");
}

TEST_F(LockedSetupTest, TheExportTakesTheBinaryAndRequirementsOutOfALockedSetup)
{
    const Bytes binary = imageOf(2000);
    m_locked.writeData(binary);
    Display::ExportedSetupInfo info;
    info.featureRequirements.resize(1);
    info.featureRequirements[0].text = kelm::String(L"Feature");
    m_locked.writeRequirements(info);
    Display::LockedSetupReader& reader = lockedSetupReader();
    EXPECT_EQ(reader.extractBinary(setupItem()), binary);
    ASSERT_EQ(reader.readRequirements(setupItem()).size(), 1u);
    EXPECT_EQ(reader.readRequirements(setupItem())[0].text, kelm::String(L"Feature"));
    // A damaged binary is one the export cannot extract, not an exception out of it.
    lockedtest::editData(setupItem(), [](Bytes& data) { data[0] ^= 1; });
    EXPECT_TRUE(reader.extractBinary(setupItem()).empty());
}

TEST_F(LockedSetupTest, ReadRefusesCountsAboveTheCallersLimit)
{
    embed(noise(100, 8), "pw");
    // The stored count is 3. A limit of 2 refuses it and a limit of 3 accepts it, so the limit
    // itself is still allowed.
    EXPECT_EQ(failureOf([&] { m_locked.read(kelm::String(m_targetPath.wstring()), "pw", FewIterations - 1); }),
              "Locked setup uses an unsupported protection scheme.");
    EXPECT_FALSE(std::filesystem::exists(m_targetPath));
    m_locked.read(kelm::String(m_targetPath.wstring()), "pw", FewIterations);
    EXPECT_EQ(lockedtest::readFile(m_targetPath), noise(100, 8));
}

namespace {

// Seals other bytes under the template's own password key, as someone who knows the password
// could: the tag then holds and only the later checks stand between them and the target.
void resealTemplate(OB5_Item source, const std::string& password, const Bytes& compressed)
{
    char packed[33] = {};
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(OB5_getValue(source, VID_UUID_STR, packed, sizeof packed), 32u);
    const kelm::Uuid salt = kelm::Uuid::fromPacked(std::string(packed, 32));
    std::array<std::uint8_t, kelm::AesGcm::KeyLength> key{};
    // Has to repeat the derivation used by write: the password's bytes, the raw bytes of the salt
    // and FewIterations rounds. With another key the tag would fail and each case would end in
    // "Invalid password."
    kelm::pbkdf2HmacSha256(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
                           std::span(salt.data(), kelm::Uuid::Size), FewIterations, key);
    const Bytes sealed = kelm::aesGcmSeal(key, compressed);
    lockedtest::editData(source, [&](Bytes& data) { data = sealed; });
    // The announced length has to match the new content, or the read could be refused for the
    // length alone.
    const std::uint64_t length = compressed.size();
    OB5_setValue(source, VID_SIZE_64, &length, sizeof length);
}

Bytes xzOf(const Bytes& plain)
{
    kelm::TConstMemRefStream in(plain.data(), static_cast<std::int64_t>(plain.size()));
    kelm::TDynamicMemStream out;
    kelm::LzmaOptions{3}.compress(in, out);
    return out.buffer();
}

} // namespace

TEST_F(LockedSetupTest, ReadRefusesAuthenticContentThatIsNotTheSourceAndWritesNothing)
{
    struct Case
    {
        const char* name;
        Bytes compressed;
        const char* failure;   // null: kelm::LzmaException
    };
    const Bytes whole = xzOf(noise(300, 4));
    // The first two are stopped by the decompressor. The third decompresses to 300 bytes, as many
    // as the source has, so only the digest tells it from the source.
    const Case cases[] = {
        {"sealed bytes that are no xz stream", noise(300, 4), nullptr},
        {"sealed xz stream cut short", Bytes(whole.begin(), whole.begin() + 40), nullptr},
        {"sealed xz stream of other bytes", xzOf(noise(300, 5)),
         "File appears to be corrupted (verificaton failure)."},
    };
    for (const Case& c : cases) {
        m_locked.create();
        embed(noise(300, 4), "right");
        resealTemplate(m_locked.templateItem(), "right", c.compressed);
        std::filesystem::remove(m_targetPath);
        // failureOf returns just the text, so the cases that expect a certain exception type call
        // read directly.
        if (c.failure == nullptr)
            EXPECT_THROW(m_locked.read(kelm::String(m_targetPath.wstring()), "right"), kelm::LzmaException) << c.name;
        else
            EXPECT_EQ(readFailure("right"), c.failure) << c.name;
        EXPECT_FALSE(std::filesystem::exists(m_targetPath)) << c.name;
        EXPECT_EQ(lockedtest::filesIn(m_folder.path()).size(), 1u) << c.name;
    }
}

TEST_F(LockedSetupTest, ReadGivesTheExtractedSourceTheAccessRightsOfANewFile)
{
    // The bytes pass through a private temporary file; the target must not keep its rights.
    embed(noise(700, 6), "pw");
    // A file written the ordinary way gives the rights to compare with, so the test does not
    // depend on the process's file creation mask.
    const std::filesystem::path plain = m_folder / "plain.ksm";
    lockedtest::writeFile(plain, {1});
    for (const bool existing : {false, true}) {
        std::filesystem::remove(m_targetPath);
        if (existing)
            lockedtest::writeFile(m_targetPath, {2});
        m_locked.read(kelm::String(m_targetPath.wstring()), "pw");
        EXPECT_EQ(std::filesystem::status(m_targetPath).permissions(), std::filesystem::status(plain).permissions())
            << existing;
    }
}

TEST_F(LockedSetupTest, VerifyOfAnEmptyPayloadIsARefusalNotACrash)
{
    for (const bool keepCompressedDigest : {true, false}) {
        m_locked.writeData(imageOf(300));
        OB5_deleteValue(setupItem(), VID_DATA);
        const std::uint64_t none = 0;
        // Length 0 agrees with the missing payload, so the refusal has to come from the digest or,
        // without it, from a later step.
        OB5_setValue(setupItem(), VID_SIZE_64, &none, sizeof none);
        if (!keepCompressedDigest)
            OB5_deleteValue(setupItem(), VID_VARSTR);
        Bytes out{1};
        try {
            m_locked.verify(out);
            ADD_FAILURE() << "an empty payload verified";
        } catch (const kelm::LzmaException&) {
            // With the digest present the payload is refused before it is decompressed, so this
            // exception may come only in the second pass.
            EXPECT_FALSE(keepCompressedDigest);
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message().toUtf8(), "Could not verify setup data integrity (1).");
        }
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(LockedSetupTest, TheExportsReaderLogsWhyABinaryCannotBeExtracted)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    // Redirects the log while it is in scope. The reader returns an empty vector without a reason,
    // so the log is where the test has to look for it.
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    struct Case
    {
        const char* name;
        void (*damage)(OB5_Item);
        const char* reason;
    };
    static const Case cases[] = {
        {"payload", [](OB5_Item item) { lockedtest::editData(item, [](Bytes& data) { data[0] ^= 1; }); },
         "Could not verify setup data integrity (1)."},
        {"digest", [](OB5_Item item) { OB5_setUtf8(item, VID_SHA_DIGEST, std::string(40, '1').c_str()); },
         "Could not verify setup data integrity (2)."},
    };
    for (const Case& c : cases) {
        m_locked.writeData(imageOf(900));
        c.damage(setupItem());
        // Both cases share one log, so the search starts behind the lines that were there before
        // this call.
        const std::size_t before = log->lines.size();
        EXPECT_TRUE(lockedSetupReader().extractBinary(setupItem()).empty()) << c.name;
        const auto found = std::find_if(log->lines.begin() + static_cast<std::ptrdiff_t>(before), log->lines.end(),
                                        [&](const std::string& line) { return line.find(c.reason) != std::string::npos; });
        EXPECT_NE(found, log->lines.end()) << c.name << testing::PrintToString(log->lines);
    }
}

TEST_F(LockedSetupTest, WriteRefusesIterationCountsThatReadWouldRefuse)
{
    lockedtest::writeFile(m_sourcePath, noise(200, 3));
    // One below and one above the accepted range, and the largest value the type can hold.
    for (const std::uint32_t count : {0u, lockedsetup::MaxPasswordIterations + 1, 0xFFFFFFFFu}) {
        m_locked.create();
        EXPECT_THROW(m_locked.write(kelm::String(m_sourcePath.wstring()), "pw", count), kelm::InternalException)
            << count;
        EXPECT_FALSE(m_locked.hasEmbeddedSource()) << count;
        // The refusal must leave no half-made template, which a later read would meet.
        EXPECT_EQ(m_locked.templateItem(), nullptr) << count;
    }
}
