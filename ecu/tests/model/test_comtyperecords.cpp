// ComType records: the legacy 124-byte layout checked byte by byte, warnings for what a version
// cannot hold, and round trips of the legacy and our forms.
#include "model/kelmcom_comtype.h"

#include "archive/kelmcom_kynarchive.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using kelmcom::ComType;
using kelmcom::DataRef;
using kelmcom::KynArchive;

namespace {

// An archive version is the minor number plus one, so V3.12 is 13. The three stand for the three
// kinds of layout: the 124-byte record, our form with fixed-width texts, and our form with counted
// strings.
constexpr int V312 = 13;
constexpr int V322 = 23;
constexpr int V334 = 35;

// The outcome of one write: the record's bytes and the warnings raised while it was made, as UTF-8
// in the order they came.
struct Written
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> warnings;
};

// Takes the object by value because serialize() works in both directions and is not const, while
// most callers hold constants. The version is set first since it selects the layout.
Written written(ComType value, int version)
{
    KynArchive writer;
    writer.setVersion(version);
    Written out;
    // Connected before serialize(), as a warning raised without a listener would be lost.
    writer.warningSignal().connect([&out](const kelm::String& text) { out.warnings.push_back(text.toUtf8()); });
    value.serialize(writer);
    out.bytes = writer.finish();
    return out;
}

// Gives the fields values unlike one another, so that two of them swapped in a record would show.
// All of it fits the 124-byte record without a warning.
ComType sample()
{
    ComType value;
    value.setName(L"Idle");
    value.unitDescriptor.unit = L"rpm";
    value.setRef(DataRef{0x1234, 1, 0});
    // 0.5 and -8 are exact as floats, so they survive the legacy record's narrowing and can be
    // compared with plain equality.
    value.multiplier = 0.5;
    value.offset = -8;
    value.setFlags(kelmcom::EcuObject::FlagSigned);
    value.setBitMask(0x00F0);
    value.roundingMode = 2;
    value.lowerLimit = -100;
    value.upperLimit = 100;
    value.setFormatText(L"#.#");
    value.parameterLinked = true;
    // Leaves the user scalar at -1, since an enumeration excludes it.
    value.setEnumerationRef(3);
    return value;
}

// Compares the fields that the legacy record and our form both carry. Denominator, byte order,
// rounding and conversion flags, dynamic-name option and description are not covered, so a test
// that sets them checks them itself. The version goes into each message to tell the failing pass.
void expectSame(const ComType& a, const ComType& b, int version)
{
    EXPECT_EQ(a.name(), b.name()) << version;
    EXPECT_EQ(a.unitDescriptor, b.unitDescriptor) << version;
    EXPECT_EQ(a.ref(), b.ref()) << version;
    EXPECT_EQ(a.multiplier, b.multiplier) << version;
    EXPECT_EQ(a.offset, b.offset) << version;
    EXPECT_EQ(a.flags(), b.flags()) << version;
    EXPECT_EQ(a.bitMask(), b.bitMask()) << version;
    EXPECT_EQ(a.roundingMode, b.roundingMode) << version;
    EXPECT_EQ(a.lowerLimit, b.lowerLimit) << version;
    EXPECT_EQ(a.upperLimit, b.upperLimit) << version;
    EXPECT_EQ(a.userScalarRef(), b.userScalarRef()) << version;
    EXPECT_EQ(a.enumerationRef(), b.enumerationRef()) << version;
    EXPECT_EQ(a.formatText(), b.formatText()) << version;
    EXPECT_EQ(a.isParameterLinked(), b.isParameterLinked()) << version;
}

} // namespace

TEST(ComTypeRecords, LegacyLayout)
{
    const Written out = written(sample(), V312);
    // Asserted, because the fixed offsets below would otherwise read past the end of a shorter
    // record.
    ASSERT_EQ(out.bytes.size(), ComType::LegacyRecordSize);
    const auto& b = out.bytes;
    // The string is read up to its first zero byte, so this also checks that the text is
    // terminated within its field. The name field takes 20 bytes and the unit starts right behind
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "Idle");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[20])), "rpm");
    float gain = 0;
    // Copied bytewise, since a byte buffer may not be read through a float pointer.
    std::memcpy(&gain, &b[36], 4);
    EXPECT_EQ(gain, 0.5f);
    EXPECT_EQ(b[44], 0);   // read-only
    EXPECT_EQ(b[45], 1);   // has bitmask
    EXPECT_EQ(b[46], 1);   // signed
    EXPECT_EQ(b[48], 2);   // rounding mode
    // The mask is stored low byte first: 0x00F0 becomes F0 00.
    EXPECT_EQ(b[50], 0xF0);
    EXPECT_EQ(b[51], 0);
    EXPECT_EQ(b[78], 3);   // enumeration
    EXPECT_EQ(b[75], 0xFF);   // the enumeration cleared the user scalar
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[80]), 3), "#.#");
    EXPECT_EQ(b[83], 0);
    EXPECT_EQ(b[92], 1);
    // The rest of the record, bytes 93 to 123, has to be zero and not leftover memory, so the same
    // object gives the same bytes each time.
    for (std::size_t i = 93; i < b.size(); ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_TRUE(out.warnings.empty());
}

TEST(ComTypeRecords, WarningsForWhatAVersionCannotHold)
{
    ComType value = sample();
    // Sets bit 32, the first one a 32-bit mask field cannot hold. The newer form takes it without
    // a warning.
    value.setBitMask(0x1'0000'0000ull);
    EXPECT_EQ(written(value, V312).warnings, std::vector<std::string>{"bitmask value is to large to be stored in archive"});
    EXPECT_TRUE(written(value, V334).warnings.empty());

    ComType named = sample();
    // 24 characters, four more than the fixed name field. The warning quotes the full name, so the
    // user can tell which object was cut.
    named.setName(L"A name of twenty-four ch");
    const Written out = written(named, V322);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0], "'A name of twenty-four ch' cut to 20 characters for this KYN version");
}

TEST(ComTypeRecords, RoundTripInLegacyAndOurForms)
{
    for (int version : {V312, V322, V334}) {
        const ComType value = sample();
        const Written out = written(value, version);
        // The record does not say which version it was written in, so the reader has to be given
        // the same one before it starts.
        KynArchive reader(out.bytes);
        reader.setVersion(version);
        ComType back;
        back.serialize(reader);
        // Reading has to stop exactly where the record ends; one byte more or less would shift
        // whatever follows it in an archive.
        EXPECT_EQ(reader.position(), out.bytes.size()) << version;
        expectSame(back, value, version);
        // Cut short, the record fails.
        std::vector<std::uint8_t> cutShort(out.bytes.begin(), out.bytes.end() - 1);
        // A single missing byte is enough. In the 124-byte record that byte is just a zero at the
        // end of the sample, and it is still required.
        KynArchive shortReader(cutShort);
        shortReader.setVersion(version);
        ComType partial;
        EXPECT_THROW(partial.serialize(shortReader), kelm::ArchiveException) << version;
    }
}

TEST(UnitDescriptorRecords, FormPerVersion)
{
    // The third text is in none of the versions listed, so it is expected back empty in each row.
    kelmcom::UnitDescriptor units{L"rpm", L"speed", L"third"};
    // Sizes up to version 23 are a fixed 6 bytes. From 24 on a text takes a 4-byte count plus its
    // characters: "rpm" is 4 + 3 = 7, and version 25 adds 4 + 5 for "speed", 16 in all.
    struct Case
    {
        int version;
        std::size_t size;
        kelmcom::UnitDescriptor back;
    } cases[] = {
        {23, 6, {L"rpm", L"", L""}},
        {24, 4 + 3, {L"rpm", L"", L""}},
        {25, 4 + 3 + 4 + 5, {L"rpm", L"speed", L""}},
    };
    for (const auto& c : cases) {
        KynArchive writer;
        writer.setVersion(c.version);
        units.serialize(writer);
        const auto bytes = writer.finish();
        EXPECT_EQ(bytes.size(), c.size) << c.version;
        KynArchive reader(bytes);
        reader.setVersion(c.version);
        // Starts with old texts in place, so the test fails if reading leaves a field alone that
        // the version does not carry instead of emptying it.
        kelmcom::UnitDescriptor back{L"old", L"old", L""};
        back.serialize(reader);
        EXPECT_EQ(back, c.back) << c.version;
    }
}

// The legacy record holds the scale and offset as floats: one past the float range is written
// as the nearest float, an infinity, and reads back so (the narrowing itself is defined).
TEST(ComTypeRecords, LegacyFloatFieldsPastTheFloatRange)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    constexpr double Largest = std::numeric_limits<float>::max();
    // The largest float is about 3.4e38, so 1e300 and -1e39 lie beyond it while the largest float
    // itself has to come back unchanged.
    const struct
    {
        double value;
        double stored;
    } cases[] = {{1e300, Inf}, {-1e39, -Inf}, {Largest, Largest}, {-Largest, -Largest}, {0.25, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        ComType value = sample();
        value.multiplier = c.value;
        // The offset gets the opposite sign, so each row checks both fields and both directions.
        value.offset = -c.value;
        const Written out = written(value, V312);
        KynArchive reader(out.bytes);
        reader.setVersion(V312);
        ComType back;
        back.serialize(reader);
        EXPECT_EQ(back.multiplier, c.stored);
        EXPECT_EQ(back.offset, -c.stored);
    }
}

// The shared numbers come to 64 bytes, so version 17 takes 20 + 6 + 8 + 64 + 12 = 110. Version 24
// is shorter than 23, 92 against 114, because an empty string costs just its 4-byte count while
// the fixed texts take their full width.
TEST(ComTypeRecords, OurFormWidthsByVersion)
{
    // An empty value object: our form's fixed fields plus the strings and extended fields each
    // version adds.
    constexpr std::size_t Numbers = 24 + 4 + 1 + 8 + 1 + 2 + 1 + 16 + 4 + 1 + 1 + 1;
    struct Case
    {
        int version;
        std::size_t size;
    } cases[] = {
        {17, 20 + 6 + 8 + Numbers + 12},             // V3.16: fixed texts, 8-byte reference
        {23, 20 + 6 + 8 + Numbers + 12 + 4},         // V3.22: the category count
        {24, 4 + 4 + 8 + Numbers + 4 + 4 + 4},       // V3.23: strings, the description
        {25, 4 + 8 + 8 + Numbers + 4 + 4 + 4},       // V3.24: the quantity
        {29, 4 + 8 + 8 + Numbers + 4 + 4 + 4 + 4},   // V3.28: the dynamic-name option
        {33, 4 + 8 + 10 + Numbers + 4 + 4 + 4 + 4 + 12 + 4},   // V3.32: extension, identifiers
    };
    for (const auto& c : cases) {
        const Written out = written(ComType(), c.version);
        EXPECT_EQ(out.bytes.size(), c.size) << c.version;
        EXPECT_TRUE(out.warnings.empty()) << c.version;
    }
}

TEST(ComTypeRecords, OurFormCarriesEveryField)
{
    ComType value = sample();
    // The sample holds enumeration 3, and an enumeration excludes a user scalar, so it is removed
    // before scalar 5 is set.
    value.setEnumerationRef(-1);
    value.setUserScalarRef(5);
    value.denominator = 4;
    value.noRounding = true;
    value.conversionFlag = true;
    // The flag announces the table record that follows: only a held table sets it.
    value.table = new kelmcom::FunctionTable;
    value.hasFunctionTable = true;
    // Bits 36 to 39, above the 32 bits an older mask field holds, so a mask cut to its lower half
    // would come back as zero.
    value.setBitMask(0x0000'00F0'0000'0000ull);
    value.setByteOrder(2);
    value.unitDescriptor.quantity = L"speed";
    value.setFlags(kelmcom::EcuObject::FlagSigned | 0x02);
    value.setRef(DataRef{0x12345678, 3, 7});
    value.setDynamicNameOption(4);
    value.setDescription(L"idle speed");
    for (int version : {V334}) {
        const Written out = written(value, version);
        EXPECT_TRUE(out.warnings.empty()) << version;
        KynArchive reader(out.bytes);
        reader.setVersion(version);
        ComType back;
        back.serialize(reader);
        EXPECT_EQ(reader.position(), out.bytes.size());
        expectSame(back, value, version);
        EXPECT_EQ(back.unitDescriptor.quantity, value.unitDescriptor.quantity);
        EXPECT_EQ(back.denominator, 4.0);
        EXPECT_TRUE(back.noRounding);
        EXPECT_TRUE(back.conversionFlag);
        EXPECT_TRUE(back.hasFunctionTable);
        EXPECT_EQ(back.byteOrderSetting(), 2);
        EXPECT_EQ(back.dynamicNameOption(), 4);
        EXPECT_EQ(back.description(), value.description());
    }
    // Fields the 124-byte record cannot hold are dropped, the rest comes back.
    value.setBitMask(0xF0);
    // The mask and the reference go back to values the older record can store, so what is lost
    // below is just what it has no field for.
    value.setRef(DataRef{0x1234, 2, 0});
    const Written legacy = written(value, V312);
    ASSERT_EQ(legacy.bytes.size(), ComType::LegacyRecordSize);
    KynArchive reader(legacy.bytes);
    reader.setVersion(V312);
    ComType back;
    back.serialize(reader);
    // The record has no denominator, so the division is done while writing: 0.5 / 4 = 0.125. The
    // reader then scales exactly as the original did.
    EXPECT_EQ(back.multiplier, 0.125);   // divided by the denominator when written
    EXPECT_EQ(back.bitMask(), 0xF0u);
    EXPECT_EQ(back.userScalarRef(), 5);
    EXPECT_TRUE(back.noRounding);
    EXPECT_TRUE(back.conversionFlag);
    EXPECT_TRUE(back.hasFunctionTable);
    // Just the two low flag bits are compared, which is all this check asks the older record to
    // preserve.
    EXPECT_EQ(back.flags() & 3u, value.flags() & 3u);
}
