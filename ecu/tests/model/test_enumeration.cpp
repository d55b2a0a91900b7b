// Enumeration: texts of values, the legacy record with its 16-bit values and length checks, and
// our record from V3.18.
#include "model/kelmcom_enumeration.h"

#include "archive/kelmcom_kynarchive.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <vector>

using kelm::NumberValue;
using kelmcom::Enumeration;
using kelmcom::KynArchive;

namespace {

NumberValue i32(std::int64_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int32);
}

Enumeration onOff()
{
    Enumeration e;
    e.setName(L"Switch");
    e.entries = {{i32(0), L"Off"}, {i32(1), L"On"}};
    return e;
}

std::vector<std::uint8_t> legacyBytes(const Enumeration& e)
{
    KynArchive writer;
    writer.setVersion(13);
    e.write(writer);
    return writer.finish();
}

} // namespace

TEST(Enumeration, TextsOfValues)
{
    const Enumeration e = onOff();
    EXPECT_EQ(e.textOf(i32(1)), std::wstring(L"On"));
    EXPECT_EQ(e.textOf(i32(7)), std::wstring(L"-"));
    NumberValue value;
    ASSERT_TRUE(e.valueOf(L"on", value));
    EXPECT_EQ(value, i32(1));
    EXPECT_FALSE(e.valueOf(L"o", value));
}

TEST(EnumerationRecords, LegacyFormKeepsLow16Bits)
{
    Enumeration e;
    e.entries = {{i32(1), L"On"}, {i32(70000), L"X"}};
    const std::vector<std::uint8_t> want = {
        2, 0,                    // entries
        1, 0, 2, 0, 'O', 'n',    // 1, "On"
        0x70, 0x11, 1, 0, 'X',   // 70000 & 0xFFFF = 0x1170, "X"
    };
    EXPECT_EQ(legacyBytes(e), want);
    EXPECT_EQ(legacyBytes(Enumeration()).size(), 2u);

    KynArchive reader(legacyBytes(onOff()));
    reader.setVersion(13);
    Enumeration back;
    back.read(reader);
    EXPECT_EQ(back.entries, onOff().entries);
}

TEST(EnumerationRecords, LegacyFormRefusesNegativeCountsAndLengths)
{
    {
        KynArchive reader(std::vector<std::uint8_t>{1, 0, 5, 0, 0xFF, 0xFF});
        Enumeration e;
        try {
            e.read(reader);
            FAIL() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_STREQ(error.what(), "Enumeration: Invalid length value");
        }
    }
    {
        KynArchive reader(std::vector<std::uint8_t>{0xFF, 0xFF});
        Enumeration e;
        EXPECT_THROW(e.read(reader), kelm::ArchiveReadFailException);
    }
    {
        KynArchive reader(std::vector<std::uint8_t>{1, 0, 5, 0, 4, 0, 'a'});
        Enumeration e;
        EXPECT_THROW(e.read(reader), kelm::ArchiveReadFailException);
    }
}

TEST(EnumerationRecords, OurFormRoundTripsInEveryVersion)
{
    Enumeration e = onOff();
    e.invalidText = L"n/a";
    e.entries.push_back({NumberValue::fromDouble(2.5), L"Half"});
    for (int version : {19, 23, 24, 35}) {
        KynArchive writer;
        writer.setVersion(version);
        e.serialize(writer);
        KynArchive reader(writer.finish());
        reader.setVersion(version);
        Enumeration back;
        back.serialize(reader);
        EXPECT_EQ(reader.position(), reader.data().size()) << version;
        EXPECT_EQ(back.name(), e.name()) << version;
        EXPECT_EQ(back.invalidText, e.invalidText) << version;
        EXPECT_EQ(back.entries, e.entries) << version;
    }

    // Cut anywhere, the record fails instead of reading past its bytes.
    KynArchive writer;
    writer.setVersion(35);
    e.serialize(writer);
    const std::vector<std::uint8_t> whole = writer.finish();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        KynArchive reader(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        reader.setVersion(35);
        Enumeration back;
        EXPECT_THROW(back.serialize(reader), kelm::ArchiveException) << size;
    }
}
