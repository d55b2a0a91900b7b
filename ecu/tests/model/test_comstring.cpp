// ECU texts in the value-object record of older versions: where their length travels.
#include "model/kelmcom_comstring.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_kyn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using kelmcom::EcuString;
using kelmcom::KynArchive;

namespace {

std::vector<std::uint8_t> written(EcuString& text, int version)
{
    KynArchive writer;
    writer.setVersion(version);
    text.serializeLegacy(writer);
    return writer.finish();
}

EcuString readBack(const std::vector<std::uint8_t>& bytes, int version)
{
    KynArchive reader(bytes);
    reader.setVersion(version);
    EcuString text;
    text.setLength(99);
    text.serializeLegacy(reader);
    EXPECT_EQ(reader.position(), bytes.size());
    return text;
}

} // namespace

TEST(LegacyEcuText, LengthTravelsWhereEachVersionKeepsIt)
{
    struct Case
    {
        int version;
        std::size_t size;
        bool lengthAfterRecord;
    };
    const Case cases[] = {{14, 124, false}, {15, 126, true}, {16, 126, true}, {20, 0, true}, {26, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EcuString text;
        text.setName(L"Serial");
        text.setRef({0x12, 2, 0});
        text.setFlags(EcuString::FlagReadOnly | EcuString::FlagSigned | EcuString::FlagFloating);
        text.setLength(12);
        const std::vector<std::uint8_t> bytes = written(text, c.version);
        if (c.size != 0) {
            EXPECT_EQ(bytes.size(), c.size);
        }
        if (c.lengthAfterRecord) {
            EXPECT_EQ(bytes[bytes.size() - 2], 12);
            EXPECT_EQ(bytes[bytes.size() - 1], 0);
        } else {
            EXPECT_EQ(bytes[75], 0xFF);
            EXPECT_EQ(bytes[76], 0xFF);
            EXPECT_EQ(bytes[78], 12);
            EXPECT_EQ(bytes[79], 0);
        }
        const EcuString read = readBack(bytes, c.version);
        EXPECT_EQ(read.length(), 12);
        EXPECT_EQ(read.name(), L"Serial");
        EXPECT_EQ(read.ref().address, 0x12u);
        EXPECT_EQ(read.flags() & (EcuString::FlagReadOnly | EcuString::FlagSigned),
                  EcuString::FlagReadOnly | EcuString::FlagSigned);
        EXPECT_EQ(read.flags() & EcuString::FlagFloating, 0u);
    }
}

TEST(LegacyEcuText, LongLengthsSurviveTheEnumerationField)
{
    EcuString text;
    text.setLength(0xFFFE);
    EXPECT_EQ(readBack(written(text, 14), 14).length(), 0xFFFE);
}

TEST(LegacyEcuText, CarrierIsAPlainObject)
{
    kelmcom::legacy::ComString carrier;
    carrier.length = 5;
    EXPECT_EQ(carrier.kind(), kelmcom::KindOther);
    EXPECT_EQ(carrier.dependencyCount(), 0);
    EXPECT_EQ(carrier.getDependency(0), nullptr);
    const auto copy = carrier.clone();
    EXPECT_EQ(static_cast<kelmcom::legacy::ComString&>(*copy).length, 5);
}
