/*
 * Checks the UUID type through its three outward forms: hyphenated text, a string of 32 packed hex
 * digits, and the 16 bytes in memory. One sample value is written both as text and packed, so each
 * conversion can be compared with a known result instead of only with its own inverse. Two helpers
 * turn a thrown exception into its message, which lets a table of bad inputs be checked in a loop.
 * The remaining tests cover the raw hex block functions, the ordering by bytes, and generated
 * values.
 */
#include "data/kelm_uuid.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using kelm::String;
using kelm::Uuid;

namespace {

// The same value as SamplePacked below. In the packed form the first three groups have their bytes
// reversed, so 00112233 becomes 33221100, 4455 becomes 5544 and 6677 becomes 7766, while the last
// eight bytes keep their order.
constexpr char Sample[] = "00112233-4455-6677-8899-aabbccddeeff";
constexpr char SamplePacked[] = "33221100554477668899AABBCCDDEEFF";

// Returns the message the constructor raises for the text. The fallback "no exception" differs
// from the expected messages, so a text that is wrongly accepted fails the comparison too.
std::string exceptionText(const char* text)
{
    try {
        Uuid value(text);
    } catch (const kelm::Exception& e) {
        return e.what();
    }
    return "no exception";
}

std::string packedExceptionText(const std::string& packed)
{
    try {
        Uuid::fromPacked(packed);
    } catch (const kelm::Exception& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(Uuid, NullValue)
{
    const Uuid null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.toBracedString(), L"{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(null.toPacked(), std::string(32, '0'));
    EXPECT_EQ(null, Uuid("00000000-0000-0000-0000-000000000000"));
    EXPECT_TRUE(Uuid(std::uint8_t{0}).isNull());
}

TEST(Uuid, LeadingFieldsAreLittleEndianInMemory)
{
    const Uuid value(Sample);
    const std::uint8_t memory[] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(std::memcmp(value.data(), memory, 16), 0);
    EXPECT_EQ(value.toPacked(), SamplePacked);
    EXPECT_EQ(value.toString(), String(Sample));
    EXPECT_EQ(value.toNarrowString(), Sample);
    EXPECT_EQ(value.toBracedString(), L"{" + String(Sample) + L"}");
    EXPECT_EQ(Uuid::fromPacked(SamplePacked), value);
    EXPECT_FALSE(value.isNull());
}

TEST(Uuid, ParserTakesEitherCaseAndWritesLowerCase)
{
    const Uuid upper("00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(upper, Uuid(Sample));
    EXPECT_EQ(upper.toString(), String(Sample));
}

TEST(Uuid, ParserRefusesEverythingElse)
{
    const char* bad[] = {
        "{00112233-4455-6677-8899-aabbccddeeff}",   // braces
        "00112233445566778899aabbccddeeff",         // packed, no hyphens
        "00112233-4455-6677-8899aabbccddeeff-",     // hyphen moved
        "00112233-4455-6677-8899-aabbccddeef",      // 35 characters
        "00112233-4455-6677-8899-aabbccddeeff0",    // 37 characters
        "00112233-4455-6677-8899-aabbccddeefg",     // non-hex digit
        "0011223x-4455-6677-8899-aabbccddeeff",
        " 0112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-aabbccddee\xC3\xBF",
        "",
        nullptr,
    };
    for (const char* text : bad) {
        // A std::string cannot be built from a null pointer, so the null entry gets a printable
        // label for the failure message.
        const std::string shown = text != nullptr ? text : "(null)";
        EXPECT_EQ(exceptionText(text), "Could not create UUID") << shown;
        // Starts from a non-null value, so a parse that resets its target or writes some bytes
        // before failing shows up in the comparison below.
        Uuid value(Sample);
        EXPECT_FALSE(Uuid::parse(value, text)) << shown;
        EXPECT_EQ(value, Uuid(Sample)) << "a failed parse changes nothing: " << shown;
    }
}

TEST(Uuid, PackedForm)
{
    EXPECT_EQ(packedExceptionText(std::string(SamplePacked).substr(0, 31)), "Invalid packed uuid string");
    EXPECT_EQ(packedExceptionText(std::string(SamplePacked) + "0"), "Invalid packed uuid string");
    EXPECT_EQ(packedExceptionText(""), "Invalid packed uuid string");

    // Lower-case digits read; a non-digit counts as a zero nibble.
    EXPECT_EQ(Uuid::fromPacked("33221100554477668899aabbccddeeff"), Uuid(Sample));
    // Only the bad nibble is lost: "G3" reads as 03 and "FG" as F0, and the other half of each
    // byte stays.
    EXPECT_EQ(Uuid::fromPacked("G3221100554477668899AABBCCDDEEFG").toPacked(), "03221100554477668899AABBCCDDEEF0");
}

TEST(Uuid, HexBlocks)
{
    std::uint8_t bytes[16];
    // Gives 01, 12, 23 and so on up to EF; the last step is 15 * 17 + 1 = 256, which narrows to
    // 00.
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 17 + 1);
    // Room for 32 digits, the terminating zero and one guard byte behind them.
    char text[34];
    std::memset(text, 'X', sizeof text);
    kelm::HexEncode16(bytes, text);
    EXPECT_STREQ(text, "0112233445566778899AABBCCDDEEF00");
    EXPECT_EQ(text[33], 'X');   // exactly 33 characters written

    std::uint8_t back[16] = {};
    kelm::HexToBytes16(back, text);
    EXPECT_EQ(std::memcmp(back, bytes, 16), 0);
    // The characters / : @ ` g G sit directly beside the ranges 0-9, A-F and a-f, so a range check
    // that is off by one would give a nonzero nibble here.
    kelm::HexToBytes16(back, "zz0123456789abcdefABCDEF:/@`gG00");
    const std::uint8_t want[] = {0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD,
                                 0xEF, 0xAB, 0xCD, 0xEF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(back, want, 16), 0);
}

TEST(Uuid, OrderFollowsMemoryBytes)
{
    // The first field's lowest byte is stored first, so it decides before its higher ones.
    const Uuid one("00000001-0000-0000-0000-000000000000");
    const Uuid hundred("00000100-0000-0000-0000-000000000000");
    // In memory the values start 00 01 and 01 00, so the first byte already decides, although
    // 0x100 is the larger number.
    EXPECT_TRUE(hundred < one);
    EXPECT_FALSE(one < hundred);

    // Bytes compare unsigned: 0x80 sorts after 0x7F.
    EXPECT_TRUE(Uuid::fromPacked("7F000000000000000000000000000000") <
                Uuid::fromPacked("80000000000000000000000000000000"));
    EXPECT_TRUE(Uuid::fromPacked("00000000000000000000000000000001") <
                Uuid::fromPacked("00000000000000000000000000000002"));
    EXPECT_FALSE(Uuid() < Uuid());
}

TEST(Uuid, GeneratedValuesAreVersion4AndDistinct)
{
    // The set orders by operator<, and a duplicate would leave it with fewer than 64 entries.
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        Uuid value;
        ASSERT_TRUE(Uuid::generate(value));
        const std::string text = value.toNarrowString();
        // Index 14 is the first digit of the third group and holds the version; index 19 starts
        // the fourth group, where the leading bits 10 allow only 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(Uuid(text.c_str()), value);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 64u);

    const Uuid created(Uuid::Create);
    EXPECT_FALSE(created.isNull());
    EXPECT_EQ(created.toNarrowString()[14], '4');
    EXPECT_EQ(Uuid::fromPacked(created.toPacked()), created);
}
