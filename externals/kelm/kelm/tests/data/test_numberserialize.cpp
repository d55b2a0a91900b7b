/*
 * Checks how a typed number is saved as two text attributes, one for its type code and one for its
 * value, and loaded again. An in-memory archive keeps the attributes in a map, and the three
 * serializer variants run against it through member pointers. On loading, the type attribute
 * decides how the value text is read; the variants differ in what they assume when it is absent.
 * Missing values, texts that are no number and an archive without attributes must leave the number
 * as it was.
 */
#include "data/kelm_archive.h"
#include "data/kelm_numbervalue.h"
#include "base/kelm_string.h"
#include "text/kelm_stringconvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::Archive;
using kelm::NumberValue;
using kelm::String;

namespace {

using T = NumberValue::Type;
using Attributes = std::map<std::wstring, std::wstring>;

// The attributes of one element as texts, so every scalar goes through the text forms a
// structured text archive uses.
class AttributeArchive : public Archive
{
public:
    // Text mode is added to whatever mode the caller gives, and the attributes are needed for
    // loading only; a saving archive starts empty.
    explicit AttributeArchive(int mode, Attributes attributes = {})
        : Archive(mode | Archive::Text, 0), m_attributes(std::move(attributes))
    {
    }

    using Archive::read;
    using Archive::write;

    bool hasStructure() override { return true; }

    // Opens an attribute for the next read or write. When loading, a missing name returns false
    // and opens nothing, which is how a serializer learns that an attribute is absent; when
    // saving, it succeeds and the name is logged in order.
    bool beginAttribute(const wchar_t* name) override
    {
        if (isLoading() && !m_attributes.contains(name))
            return false;
        m_current = name;
        if (!isLoading())
            m_written.push_back(name);
        return true;
    }

    // True between beginAttribute and endAttribute. The failure test uses it to see that an
    // exception does not leave an attribute open.
    bool inAttribute() override { return m_current.has_value(); }
    void endAttribute() override { m_current.reset(); }
    bool hasAttribute(const wchar_t* name) override { return m_attributes.contains(name); }

    // Reading and writing go through openAttribute, so a transfer with no attribute open throws
    // instead of landing under a stale name.
    void read(String& text) override { text = String(m_attributes.at(openAttribute())); }
    void write(const String& text) override { m_attributes[openAttribute()] = text.ToStdWstring(); }

    const Attributes& attributes() const { return m_attributes; }
    // The map sorts its names, so the order of writing can be seen here only.
    const std::vector<std::wstring>& writtenOrder() const { return m_written; }

private:
    // Gives the name of the open attribute. A logic_error is not the BadStringConversion that the
    // tests expect, so a serializer that forgets to open an attribute makes its test fail.
    const std::wstring& openAttribute() const
    {
        if (!m_current)
            throw std::logic_error("text transferred outside an attribute");
        return *m_current;
    }

    Attributes m_attributes;
    // Owns a copy of the name, and is empty while no attribute is open.
    std::optional<std::wstring> m_current;
    std::vector<std::wstring> m_written;
};

using Serializer = void (NumberValue::*)(Archive&, const wchar_t*, const wchar_t*);

// The tables that loop over these rely on one shared signature. The variants must agree whenever a
// type attribute is present or the value is missing.
constexpr Serializer AllSerializers[] = {
    &NumberValue::serializeNumber,
    &NumberValue::serializeNumberInt64Default,
    &NumberValue::serializeNumberDoubleDefault,
};

// Loads into a copy of start and returns it. The default, a double of 7.0, differs from the
// expected results, so a load that did nothing is noticed.
NumberValue loadWith(Serializer serializer, const Attributes& attributes, NumberValue start = NumberValue::fromDouble(7.0))
{
    AttributeArchive archive(Archive::Load, attributes);
    (start.*serializer)(archive, L"a", L"a_t");
    return start;
}

constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST(NumberValueSerialize, RoundTripKeepsTypeAndPayload)
{
    // The type text is the type code in decimal. Signed types add 128 to their size in bytes, so
    // Int24 is 131, and floating types add 64, so Double is 72. The float -0.1 is written with its
    // own short digits, not with the longer ones of the nearest double.
    struct Case
    {
        NumberValue value;
        const wchar_t* typeText;
        const wchar_t* valueText;
    } cases[] = {
        {{200, T::UInt8}, L"1", L"200"},
        {{0xFFFFFF, T::UInt24}, L"3", L"16777215"},
        {{4294967295u, T::UInt32}, L"4", L"4294967295"},
        {{U64Max, T::UInt64}, L"8", L"18446744073709551615"},
        {NumberValue::fromInt64(-128, T::Int8), L"129", L"-128"},
        {NumberValue::fromInt64(-1, T::Int24), L"131", L"-1"},
        {NumberValue::fromInt64(-2147483648LL, T::Int32), L"132", L"-2147483648"},
        {NumberValue::fromInt64(I64Min, T::Int64), L"136", L"-9223372036854775808"},
        {{1, T::Bool}, L"17", L"1"},
        {{0xABCD, T::Code16}, L"34", L"43981"},
        {NumberValue::fromFloat(1.5f), L"68", L"1.5"},
        {NumberValue::fromFloat(-0.1f), L"68", L"-0.1"},
        {NumberValue::fromDouble(0.1), L"72", L"0.1"},
        {NumberValue::fromDouble(-123.456), L"72", L"-123.456"},
        // No type: the payload goes as a signed number, so the top bit comes back as it was.
        {{U64Max, T::None}, L"0", L"-1"},
        {{5, T::None}, L"0", L"5"},
    };
    for (const Case& c : cases) {
        for (const Serializer serializer : AllSerializers) {
            SCOPED_TRACE(testing::Message() << "type " << c.value.type() << " payload " << c.value.payload());
            // The serializers also load, so they are not const and need a copy of the case's
            // value.
            NumberValue original = c.value;
            AttributeArchive saved(Archive::Save);
            (original.*serializer)(saved, L"a", L"a_t");
            // The type goes first, ahead of the value whose reading depends on it.
            EXPECT_EQ(saved.writtenOrder(), (std::vector<std::wstring>{L"a_t", L"a"}));
            EXPECT_EQ(saved.attributes(), (Attributes{{L"a_t", c.typeText}, {L"a", c.valueText}}));

            const NumberValue loaded = loadWith(serializer, saved.attributes());
            EXPECT_EQ(loaded.type(), c.value.type());
            EXPECT_EQ(loaded.payload(), c.value.payload());
        }
    }
}

TEST(NumberValueSerialize, UntypedTextReadsUnsignedWhenNoSignedNumber)
{
    // A signed reading is enough up to 9223372036854775807; the second case is one more than that
    // and needs the unsigned one. Negative numbers are kept in two's complement, so -5 has the
    // payload 2^64 - 5.
    struct Case
    {
        Attributes attributes;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {{{L"a_t", L"0"}, {L"a", L"18446744073709551615"}}, T::None, U64Max},
        {{{L"a_t", L"0"}, {L"a", L"9223372036854775808"}}, T::None, 0x8000000000000000ULL},
        {{{L"a_t", L"0"}, {L"a", L"0xFFFFFFFFFFFFFFFF"}}, T::None, U64Max},
        {{{L"a_t", L"0"}, {L"a", L"-5"}}, T::None, static_cast<std::uint64_t>(-5LL)},
        // Without the type attribute the value becomes signed 64-bit whichever way it was read.
        {{{L"a", L"18446744073709551615"}}, T::Int64, U64Max},
        {{{L"a", L"-5"}}, T::Int64, static_cast<std::uint64_t>(-5LL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << String(c.attributes.at(L"a")));
        const NumberValue loaded = loadWith(&NumberValue::serializeNumber, c.attributes);
        EXPECT_EQ(loaded.type(), c.type);
        EXPECT_EQ(loaded.payload(), c.payload);
    }
}

TEST(NumberValueSerialize, OlderFileVariantsAssumeTheirTypeOnlyWhenTypeIsAbsent)
{
    // The third case loads "-5" as the double -5.0, since the assumed type decides and not the
    // look of the text. From the fourth case on a type attribute is present and overrides the
    // default of the variant.
    struct Case
    {
        Serializer serializer;
        Attributes attributes;
        NumberValue want;
    } cases[] = {
        {&NumberValue::serializeNumberInt64Default, {{L"a", L"-5"}}, NumberValue::fromInt64(-5)},
        {&NumberValue::serializeNumberDoubleDefault, {{L"a", L"2.5"}}, NumberValue::fromDouble(2.5)},
        {&NumberValue::serializeNumberDoubleDefault, {{L"a", L"-5"}}, NumberValue::fromDouble(-5.0)},
        {&NumberValue::serializeNumberInt64Default, {{L"a_t", L"72"}, {L"a", L"2.5"}}, NumberValue::fromDouble(2.5)},
        {&NumberValue::serializeNumberDoubleDefault, {{L"a_t", L"132"}, {L"a", L"-7"}},
         NumberValue::fromInt64(-7, T::Int32)},
        {&NumberValue::serializeNumberDoubleDefault, {{L"a_t", L"8"}, {L"a", L"18446744073709551615"}},
         NumberValue(U64Max, T::UInt64)},
        {&NumberValue::serializeNumberDoubleDefault, {{L"a_t", L"68"}, {L"a", L"0.5"}}, NumberValue::fromFloat(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << String(c.attributes.at(L"a")) << " typed "
                                        << c.attributes.contains(L"a_t"));
        const NumberValue loaded = loadWith(c.serializer, c.attributes);
        EXPECT_EQ(loaded.type(), c.want.type());
        EXPECT_EQ(loaded.payload(), c.want.payload());
    }
}

TEST(NumberValueSerialize, MissingValueAttributeLeavesValueAlone)
{
    const NumberValue start = NumberValue::fromDouble(1.5);
    // A type without a value must change nothing either: taking 132 alone would turn the bits of
    // 1.5 into an Int32. The last set has both attributes, but under another name.
    const Attributes cases[] = {
        {},
        {{L"a_t", L"132"}},
        {{L"b", L"5"}, {L"b_t", L"1"}},
    };
    for (const Attributes& attributes : cases) {
        for (const Serializer serializer : AllSerializers) {
            SCOPED_TRACE(testing::Message() << attributes.size() << " attributes");
            const NumberValue loaded = loadWith(serializer, attributes, start);
            EXPECT_EQ(loaded.type(), start.type());
            EXPECT_EQ(loaded.payload(), start.payload());
        }
    }
}

TEST(NumberValueSerialize, BinaryStreamArchiveTransfersNothing)
{
    NumberValue value = NumberValue::fromInt64(-3, T::Int16);
    std::ostringstream out;
    // A plain stream archive has no attributes to hold the texts, so saving adds no bytes, and
    // loading from an empty stream neither fails nor touches the value.
    Archive saving(out, Archive::Save);
    value.serializeNumber(saving, L"a", L"a_t");
    EXPECT_TRUE(out.str().empty());

    std::istringstream in;
    Archive loading(in, Archive::Load);
    value.serializeNumberDoubleDefault(loading, L"a", L"a_t");
    EXPECT_EQ(value.type(), T::Int16);
    EXPECT_EQ(value.payload(), static_cast<std::uint64_t>(-3LL));
}

TEST(NumberValueSerialize, TextThatIsNoNumberThrowsAndChangesNothing)
{
    // The second to fourth cases have a good type and a bad value. They show that the type must
    // not be stored before the value has been read, or the number would be left half changed.
    struct Case
    {
        Serializer serializer;
        Attributes attributes;
    } cases[] = {
        {&NumberValue::serializeNumber, {{L"a_t", L"abc"}, {L"a", L"1"}}},
        {&NumberValue::serializeNumber, {{L"a_t", L"72"}, {L"a", L"abc"}}},
        {&NumberValue::serializeNumber, {{L"a_t", L"132"}, {L"a", L"abc"}}},
        {&NumberValue::serializeNumber, {{L"a_t", L"8"}, {L"a", L"abc"}}},
        // The unsigned retry of an untyped value fails as well.
        {&NumberValue::serializeNumber, {{L"a_t", L"0"}, {L"a", L"abc"}}},
        {&NumberValue::serializeNumber, {{L"a", L"abc"}}},
        // The signed-only variant has no unsigned retry.
        {&NumberValue::serializeNumberInt64Default, {{L"a", L"18446744073709551615"}}},
        {&NumberValue::serializeNumberDoubleDefault, {{L"a", L"x1"}}},
    };
    // Float is a type that none of the cases names, so a type taken over too early would show.
    const NumberValue start = NumberValue::fromFloat(2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << String(c.attributes.at(L"a")));
        NumberValue value = start;
        AttributeArchive archive(Archive::Load, c.attributes);
        EXPECT_THROW(((value.*c.serializer)(archive, L"a", L"a_t")), kelm::BadStringConversion);
        EXPECT_EQ(value.type(), start.type());
        EXPECT_EQ(value.payload(), start.payload());
        // The attribute must be closed on the way out through the exception as well.
        EXPECT_FALSE(archive.inAttribute());
    }
}
