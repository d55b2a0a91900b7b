/*
 * Checks how the property policies turn values into text and variants and back, and what they do
 * with input they cannot read. Some checks call a policy directly; others wrap a local variable
 * with holding() and go through a Property, which also shows whether the variable was left alone.
 * Unreadable text has three outcomes here: an exception, an empty optional that stores nothing, or
 * a fallback value. The last three tests list no expected results but compare two readers on the
 * same texts. The one process-wide state touched is the locale, which CommaLocale changes for a
 * single test and puts back.
 */
#include "model/kelm_valuepolicies.h"

#include "base/kelm_exception.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "text/kelm_stringconvert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <locale>
#include <string>
#include <vector>

using kelm::ColourRgba;
using kelm::RCPtr;
using kelm::String;
using kelm::Variant;
using kelm::VariantKind;

namespace {

using Colour = ColourRgba<unsigned char>;

// A property over a value held by the test.
template <class Policy, class T>
RCPtr<kelm::Property> holding(T& value, const Policy& policy)
{
    // Both lambdas refer to the caller's variable, so it must outlive the returned property. In
    // return a test can look straight at the variable after a call on the property.
    auto get = [&value] { return value; };
    auto set = [&value](const T& v) { value = v; };
    using Accessor = kelm::PropertyAccessor<decltype(get), decltype(set)>;
    return kelm::makeRC<kelm::Property2<Accessor, Policy>>(Accessor(get, set),
                                                           kelm::makePropertyDescription(L"p", L"P", L""), policy);
}

// Bounds of 1 to 100, with a minimum above zero on purpose of the cases: input that reads as 0
// must visibly move to 1.
kelm::BoundedIntPolicy<unsigned short> percent()
{
    kelm::BoundedIntPolicy<unsigned short> policy;
    policy.minimum = 1;
    policy.maximum = 100;
    return policy;
}

// A decimals of -1 means no fixed number of places: 1.0 / 3 is then written as 0.333333.
// minDecimals is the number of places kept even when they are zeros; at -1 trailing zeros go, so
// with three decimals 2.0 gives "2", and with minDecimals 2 it gives "2.00".
kelm::RealPropertyPolicy real(int decimals, int minDecimals = -1)
{
    kelm::RealPropertyPolicy policy;
    policy.decimals = decimals;
    policy.minDecimals = minDecimals;
    return policy;
}

// A comma decimal point for the global C++ and C locales while it lives, when the system has
// such a locale.
class CommaLocale
{
public:
    // The current global locale is saved before the body replaces it, so the destructor has
    // something to go back to.
    CommaLocale() : m_previous(std::locale())
    {
        // Locale names differ between systems, so several spellings are tried. std::locale(name)
        // throws for a name the system lacks, and it does so before global() is called, so a
        // failed name changes nothing. If all four fail, the object stays inactive and the test
        // has to ask active().
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
            try {
                std::locale::global(std::locale(name));
                m_active = true;
                return;
            } catch (const std::runtime_error&) {
            }
        }
    }
    ~CommaLocale()
    {
        // Runs on every way out of the scope, including the return inside GTEST_SKIP, so later
        // tests do not inherit the comma. The C locale is then set to "C" by name, because
        // std::locale::global() only touches it when the restored locale has a name.
        std::locale::global(m_previous);
        std::setlocale(LC_ALL, "C");
    }
    // A copy would restore the global locale a second time, at the end of its own life.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const { return m_active; }

private:
    std::locale m_previous;
    bool m_active = false;
};

} // namespace

TEST(ValuePolicies, BoundedIntDetectsTheBaseKeepsLowBitsAndClamps)
{
    struct Case
    {
        const wchar_t* text;
        unsigned short stored;
    };
    // The base comes from the text itself: "0x10" is 16 and "b101" is 5. Empty text counts as 0
    // and is raised to the minimum of 1, while 250 is lowered to 100.
    for (const Case& c : std::vector<Case>{
             {L"250", 100}, {L"0", 1}, {L"0x10", 16}, {L"b101", 5}, {L"", 1}, {L"70000", 100}, {L"42", 42}}) {
        SCOPED_TRACE(String(c.text).toUtf8());
        unsigned short value = 50;
        holding(value, percent())->setValueText(c.text);
        EXPECT_EQ(value, c.stored);
    }
    // 70000 keeps its low 16 bits (4464) before the bounds apply.
    EXPECT_EQ(percent().parseVariant(Variant(std::uint32_t{70000})), std::optional<unsigned short>(100));
    // A maximum of 10000 lets the truncated number through, which shows the order: 70000 - 65536 =
    // 4464 lies within the bounds and is stored. Clamping first would have given 10000.
    kelm::BoundedIntPolicy<unsigned short> wide = percent();
    wide.maximum = 10000;
    EXPECT_EQ(wide.parseText(L"70000"), std::optional<unsigned short>(4464));

    unsigned short value = 50;
    const RCPtr<kelm::Property> property = holding(value, percent());
    // The text is parsed before the setter runs, so the exception leaves the variable at 50.
    EXPECT_THROW(property->setValueText(L"abc"), kelm::BadStringConversion);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(property->toVariant().kind(), VariantKind::Int32);
    EXPECT_EQ(property->valueText(), L"50");

    // Signed values must keep their sign on the way out, both as text and as a variant.
    short negative = -5;
    kelm::BoundedIntPolicy<short> signedPolicy;
    signedPolicy.minimum = -10;
    signedPolicy.maximum = 10;
    EXPECT_EQ(holding(negative, signedPolicy)->valueText(), L"-5");
    EXPECT_EQ(holding(negative, signedPolicy)->toVariant().kind(), VariantKind::Int32);
}

TEST(ValuePolicies, IntegerTextsInEveryBaseReadBackToTheSameValue)
{
    struct Case
    {
        int base;
        unsigned short value;
        const wchar_t* text;
    };
    // Hexadecimal and binary are padded to the full width of the type, so 255 in 16 bits has four
    // digits and 5 has sixteen. Octal has neither prefix nor padding: 8 is just "10", which only
    // reads back because the policy parses in its own base. A base without a format gives three
    // question marks and the decimal number.
    for (const Case& c : std::vector<Case>{{16, 255, L"0x00FF"},
                                           {2, 5, L"0b0000000000000101"},
                                           {10, 65535, L"65535"},
                                           {8, 8, L"10"},
                                           {7, 12, L"???12"}}) {
        SCOPED_TRACE(c.base);
        kelm::UnsignedIntPolicy<unsigned short> policy;
        policy.base = c.base;
        EXPECT_EQ(policy.textOf(c.value), c.text);
        // The question marks are a marker for an unsupported base, not a number, so that row is
        // not read back.
        if (c.base != 7) {
            EXPECT_EQ(policy.parseText(policy.textOf(c.value)), std::optional<unsigned short>(c.value));
        }
    }

    kelm::SignedIntPolicy<short> signedPolicy;
    // In base 16, -2 is written as the 16-bit pattern 0xFFFE. Read back that is 65534, which
    // becomes -2 again once it is cut to the width of a short.
    for (const int base : {2, 8, 10, 16}) {
        SCOPED_TRACE(base);
        signedPolicy.base = base;
        EXPECT_EQ(signedPolicy.parseText(signedPolicy.textOf(-2)), std::optional<short>(-2));
    }
    signedPolicy.base = 16;
    EXPECT_EQ(signedPolicy.textOf(-1), L"0xFFFF");
    signedPolicy.base = 2;
    EXPECT_EQ(signedPolicy.textOf(-1), L"0b1111111111111111");

    // Padding follows the width of the type: 32 bits give eight hexadecimal digits, so 0xABCDEF
    // gains two zeros.
    kelm::UnsignedIntPolicy<unsigned int> wide;
    wide.base = 16;
    EXPECT_EQ(wide.textOf(0xABCDEFu), L"0x00ABCDEF");
    // A 32-bit unsigned value may not fit into Int32 and so gets its own variant kind; every
    // unsigned short fits, and the narrower type stays with Int32.
    EXPECT_EQ(wide.variantOf(1).kind(), VariantKind::UInt32);
    EXPECT_EQ(kelm::UnsignedIntPolicy<unsigned short>().variantOf(1).kind(), VariantKind::Int32);

    // Out-of-range numbers keep their low bits; text that is no number is refused first.
    kelm::UnsignedIntPolicy<unsigned short> decimal;
    EXPECT_EQ(decimal.parseText(L"70000"), std::optional<unsigned short>(4464));
    // Empty text is not an error for integers; it reads as 0.
    EXPECT_EQ(decimal.parseText(L""), std::optional<unsigned short>(0));
    unsigned short value = 7;
    EXPECT_THROW(holding(value, decimal)->setValueText(L"seven"), kelm::BadStringConversion);
    EXPECT_EQ(value, 7);
}

TEST(ValuePolicies, RealsRoundHalvesAwayFromZeroAndIgnoreBadText)
{
    struct Case
    {
        const wchar_t* text;
        double stored;
    };
    // 2.125 is exact in binary, so it is a true half and has to move away from zero on either
    // side. 1e300 has no places to round and must come through unchanged.
    for (const Case& c : std::vector<Case>{{L"2.125", 2.13}, {L"-2.125", -2.13}, {L"-0.004", 0.0}, {L"1e300", 1e300}}) {
        SCOPED_TRACE(String(c.text).toUtf8());
        double value = 7.0;
        holding(value, real(2))->setValueText(c.text);
        EXPECT_EQ(value, c.stored);
        // -0.0 == 0.0 holds, so the comparison above would accept a negative zero. The sign bit is
        // checked separately because -0.004 must round to a plain 0, which is then not shown with
        // a minus sign.
        EXPECT_FALSE(std::signbit(value) && c.stored == 0.0);
    }

    double value = 7.0;
    const RCPtr<kelm::Property> property = holding(value, real(2));
    // Unlike the integer policies, the real policy does not throw on bad text. It yields no value,
    // the setter is not called, and 7.0 stays; without allowEmpty the empty text is treated the
    // same way.
    property->setValueText(L"abc");
    property->setValueText(L"");
    EXPECT_EQ(value, 7.0);
    // 1.0051 is past the half and rounds up to 1.01, so values from a variant are rounded just
    // like typed ones.
    property->setFromVariant(Variant(1.005 + 0.0001));
    EXPECT_EQ(value, 1.01);
    EXPECT_EQ(property->toVariant().kind(), VariantKind::Double);

    // With allowEmpty NaN and the empty text stand for each other.
    kelm::RealPropertyPolicy empty = real(2);
    empty.allowEmpty = true;
    double nan = 1.0;
    const RCPtr<kelm::Property> nullable = holding(nan, empty);
    nullable->setValueText(L"");
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(nullable->valueText(), L"");
    // NaN compares unequal to every number, itself included, so a property holding it does not
    // count as being at its default.
    EXPECT_FALSE(nullable->isDefault());
    EXPECT_TRUE(std::isnan(*empty.parseVariant(Variant(std::numeric_limits<double>::quiet_NaN()))));

    // Huge values and 128 decimals are written in full, never cut or overflowing.
    EXPECT_EQ(real(128).textOf(1e300).size(), 301u);
    EXPECT_EQ(real(400).textOf(0.5), L"0.5");
    EXPECT_EQ(real(400).parseText(L"0.5"), std::optional<double>(0.5));
}

TEST(ValuePolicies, RealTextsKeepTheirPointUnderACommaLocale)
{
    struct Case
    {
        int decimals;
        int minDecimals;
        double value;
        const wchar_t* text;
    };
    // Trimming must stop at the point: 20.0 with no decimals stays "20" and does not become "2".
    // In 2.125 with a minimum of two places the third is kept, since the minimum only limits how
    // many zeros are trimmed.
    const std::vector<Case> cases{{3, -1, 2.5, L"2.5"},   {3, -1, 2.0, L"2"},      {3, -1, 1.23456, L"1.235"},
                                  {3, 2, 2.0, L"2.00"},   {3, 2, 2.5, L"2.50"},    {3, 2, 2.125, L"2.125"},
                                  {-1, -1, 1.0 / 3, L"0.333333"}, {0, -1, 20.0, L"20"}};
    // One set of cases is run before and after the locale change, so the expected texts are the
    // same in both and a comma would show up as a difference.
    const auto check = [&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(String(c.text).toUtf8());
            const kelm::RealPropertyPolicy policy = real(c.decimals, c.minDecimals);
            EXPECT_EQ(policy.textOf(c.value), c.text);
            const std::optional<double> back = policy.parseText(policy.textOf(c.value));
            ASSERT_TRUE(back.has_value());
            // The texts are compared and not the numbers, because writing loses digits: 1.23456
            // becomes "1.235" and reads back as 1.235, which must then give the same text again.
            EXPECT_EQ(policy.textOf(*back), c.text);
        }
    };
    check();
    // Must stay a named object: a temporary would put the old locale back before the second check
    // runs.
    const CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a comma decimal point";
    check();
    // The comma is not taken as a decimal point even where the locale uses one: only the 2 before
    // it counts.
    EXPECT_EQ(real(2).parseText(L"2,5"), std::optional<double>(2.0));
}

TEST(ValuePolicies, ChoicesAndEnumerationsFallBackToTheirDefaults)
{
    kelm::ChoicePolicy<unsigned char> choice;
    choice.entries = {{L"Low", 1}, {L"High", 2}};
    choice.defaultValue = 1;
    EXPECT_EQ(choice.parseText(L"High"), std::optional<unsigned char>(2));
    // Choice texts match by case and as a whole, so "high" and "Higher" find no entry and give the
    // default value, not an error.
    EXPECT_EQ(choice.parseText(L"high"), std::optional<unsigned char>(1));
    EXPECT_EQ(choice.parseText(L"Higher"), std::optional<unsigned char>(1));
    // A value without an entry has no text to show, and the result is empty.
    EXPECT_EQ(choice.textOf(9), L"");
    EXPECT_EQ(choice.variantOf(2).toString(), L"High");
    EXPECT_EQ(choice.parseVariant(Variant(L"High")), std::optional<unsigned char>(2));

    using kelm::YesNoDefault;
    kelm::EnumPolicy<YesNoDefault> yesNo;
    YesNoDefault value = YesNoDefault::No;
    const RCPtr<kelm::Property> property = holding(value, yesNo);
    // Enumeration names ignore case, unlike the choice texts above.
    property->setValueText(L"YES");
    EXPECT_EQ(value, YesNoDefault::Yes);
    property->setValueText(L"maybe");
    EXPECT_EQ(value, YesNoDefault::Default);
    EXPECT_EQ(property->valueText(), L"Default");
    EXPECT_EQ(property->toVariant().kind(), VariantKind::String);
    // A number in a variant is taken as the enumeration's value, and 0 is No.
    property->setFromVariant(Variant(std::int32_t{0}));
    EXPECT_EQ(value, YesNoDefault::No);
    // No counts as the default here, although unknown text gave Default a few steps earlier. With
    // defaultValue left untouched, the fallback for text and the value isDefault() compares with
    // need not be the same.
    EXPECT_TRUE(property->isDefault());
    EXPECT_EQ(yesNo.textOf(static_cast<YesNoDefault>(7)), L"");

    kelm::StringMapPolicy<String> map;
    map.entries = {{L"k1", L"First"}, {L"k2", L"Second"}};
    EXPECT_EQ(map.parseText(L"Second"), std::optional<String>(L"k2"));
    // Unknown text still yields a value, the empty key, so a setter would run and replace the old
    // key.
    EXPECT_EQ(map.parseText(L"second"), std::optional<String>(String()));
    EXPECT_EQ(map.textOf(L"k1"), L"First");
    EXPECT_EQ(map.textOf(L"k3"), L"");
}

TEST(ValuePolicies, BooleansAndColours)
{
    bool yes = true;
    kelm::YesNoPolicy yesNo;
    const RCPtr<kelm::Property> soft = holding(yes, yesNo);
    EXPECT_EQ(soft->valueText(), L"Yes");
    // YesNoPolicy takes any text it does not know as false, so the variable changes from true to
    // false without an error.
    soft->setValueText(L"maybe");
    EXPECT_FALSE(yes);
    EXPECT_EQ(soft->valueText(), L"No");

    bool strict = true;
    const RCPtr<kelm::Property> hard = holding(strict, kelm::BoolPropertyPolicy());
    // BoolPropertyPolicy is the strict counterpart: the same text throws, and the variable keeps
    // its value.
    EXPECT_THROW(hard->setValueText(L"maybe"), kelm::BadStringConversion);
    EXPECT_TRUE(strict);
    EXPECT_EQ(hard->valueText(), L"1");
    // Its own text is "1" or "0", yet it also reads words such as "no".
    hard->setFromVariant(Variant(L"no"));
    EXPECT_FALSE(strict);
    EXPECT_EQ(hard->toVariant().kind(), VariantKind::Bool);

    const kelm::ColourPropertyPolicy colours;
    // An alpha of 255 is left out, giving six digits. Any other alpha comes first, before red, so
    // 128 shows up as the leading 80. Reading six digits therefore has to fill in 255.
    EXPECT_EQ(colours.textOf(Colour{255, 0, 0, 255}), L"#FF0000");
    EXPECT_EQ(colours.textOf(Colour{255, 0, 0, 128}), L"#80FF0000");
    EXPECT_EQ(colours.parseText(L"#00FF00"), std::optional<Colour>(Colour{0, 255, 0, 255}));
    EXPECT_EQ(colours.parseText(L"#80FF0000"), std::optional<Colour>(Colour{255, 0, 0, 128}));
    Colour colour{1, 2, 3, 4};
    const RCPtr<kelm::Property> property = holding(colour, colours);
    // Colour names are not read. The text is ignored without an exception, and all four channels
    // stay as they were.
    property->setValueText(L"red");
    EXPECT_EQ(colour, (Colour{1, 2, 3, 4}));
    EXPECT_EQ(property->toVariant().toString(), L"#04010203");
}

TEST(ValuePolicies, IntegerLimitsInEveryBaseReadBack)
{
    struct Case
    {
        int base;
        // long long holds the limits of both signed 16-bit and unsigned 32-bit cases; each use
        // casts back to the type under test.
        long long value;
        const wchar_t* text;
    };
    // Signed 16-bit limits: binary, octal and hexadecimal show the two's-complement pattern.
    for (const Case& c : std::vector<Case>{{10, -32768, L"-32768"},
                                           {10, 32767, L"32767"},
                                           {16, -32768, L"0x8000"},
                                           {16, 32767, L"0x7FFF"},
                                           {2, -32768, L"0b1000000000000000"},
                                           {8, -1, L"177777"},
                                           {16, 0, L"0x0000"},
                                           {3, -7, L"?\?\?-7"}}) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.value);
        kelm::SignedIntPolicy<short> policy;
        policy.base = c.base;
        EXPECT_EQ(policy.textOf(static_cast<short>(c.value)), c.text);
        if (c.base != 3) {
            EXPECT_EQ(policy.parseText(c.text), std::optional<short>(static_cast<short>(c.value)));
        }
    }
    // Unsigned 32-bit limits.
    for (const Case& c : std::vector<Case>{{16, 0xFFFFFFFF, L"0xFFFFFFFF"},
                                           {10, 0xFFFFFFFF, L"4294967295"},
                                           {8, 0xFFFFFFFF, L"37777777777"},
                                           {2, 0x80000001, L"0b10000000000000000000000000000001"},
                                           {2, 0, L"0b00000000000000000000000000000000"}}) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.value);
        kelm::UnsignedIntPolicy<unsigned int> policy;
        policy.base = c.base;
        EXPECT_EQ(policy.textOf(static_cast<unsigned int>(c.value)), c.text);
        EXPECT_EQ(policy.parseText(c.text), std::optional<unsigned int>(static_cast<unsigned int>(c.value)));
        // A variant that holds text takes the policy's base into account as well; otherwise the
        // octal row, which has no prefix, would read as a decimal number.
        EXPECT_EQ(policy.parseVariant(Variant(String(c.text))),
                  std::optional<unsigned int>(static_cast<unsigned int>(c.value)));
    }

    // Text in the policy's own base, without a prefix; defaults by value.
    kelm::SignedIntPolicy<short> hex;
    hex.base = 16;
    hex.defaultValue = -1;
    // The default counts only together with this flag; the last check of this test uses a policy
    // where neither was set.
    hex.hasDefault = true;
    EXPECT_EQ(hex.parseText(L"ff"), std::optional<short>(255));
    // FFFF is 65535, whose 16 bits are those of -1 in a short, while ff is 255 and fits as it is.
    EXPECT_EQ(hex.parseText(L"FFFF"), std::optional<short>(-1));
    EXPECT_EQ(hex.parseText(L""), std::optional<short>(0));
    EXPECT_THROW(hex.parseText(L"xyz"), kelm::BadStringConversion);
    EXPECT_TRUE(hex.isDefaultValue(-1));
    EXPECT_FALSE(hex.isDefaultValue(0));
    EXPECT_EQ(hex.variantOf(-3).kind(), VariantKind::Int32);
    EXPECT_EQ(hex.variantOf(-3).toInt32(), -3);
    EXPECT_EQ(hex.parseVariant(Variant(std::int32_t{70000})), std::optional<short>(4464));
    kelm::UnsignedIntPolicy<unsigned short> noDefault;
    // A policy that was given no default does not treat 0 as one.
    EXPECT_FALSE(noDefault.isDefaultValue(0));
}

TEST(ValuePolicies, BoundedIntsOfEveryWidthClampInTheirOwnType)
{
    kelm::BoundedIntPolicy<short> signedPolicy;
    signedPolicy.minimum = -50;
    signedPolicy.maximum = 50;
    struct Case
    {
        const wchar_t* text;
        short value;
    };
    // Hexadecimal is also recognised by a leading $ and a trailing h: "$10" is 16 and "20h" is 32.
    // 0xFFFF becomes -1 when cut to 16 bits and is then within the bounds, and 65536 has only zero
    // bits left, giving 0. Clamping before the cut would turn both into 50.
    for (const Case& c : std::vector<Case>{{L"-100", -50}, {L"-7", -7}, {L"0xFFFF", -1}, {L"$10", 16}, {L"20h", 32},
                                           {L"99", 50}, {L"", 0}, {L"65536", 0}}) {
        SCOPED_TRACE(testing::Message() << String(c.text).ToStdString());
        EXPECT_EQ(signedPolicy.parseText(c.text), std::optional<short>(c.value));
    }
    EXPECT_EQ(signedPolicy.textOf(-7), L"-7");
    EXPECT_EQ(signedPolicy.variantOf(-7).kind(), VariantKind::Int32);
    EXPECT_EQ(signedPolicy.variantOf(-7).toInt32(), -7);
    EXPECT_EQ(signedPolicy.parseVariant(Variant(std::int32_t{-300})), std::optional<short>(-50));
    // A sign without digits is refused, whereas entirely empty text reads as 0.
    EXPECT_THROW(signedPolicy.parseText(L"-"), kelm::BadStringConversion);

    kelm::BoundedIntPolicy<unsigned char> byte;
    byte.minimum = 10;
    byte.maximum = 200;
    EXPECT_EQ(byte.textOf(200), L"200");
    EXPECT_EQ(byte.parseText(L"300"), std::optional<unsigned char>(44)); // low bits first, then within bounds
    // 255 fits into a byte, so nothing is cut off and only the maximum applies.
    EXPECT_EQ(byte.parseText(L"255"), std::optional<unsigned char>(200));
    EXPECT_EQ(byte.parseText(L"0x05"), std::optional<unsigned char>(10));
    EXPECT_EQ(byte.variantOf(200).kind(), VariantKind::Int32);
    // 150 would be -106 in a signed byte and would be clamped to 10, so the comparison with the
    // bounds must be unsigned.
    EXPECT_EQ(byte.parseVariant(Variant(std::int32_t{150})), std::optional<unsigned char>(150));

    const auto bounded = percent();
    EXPECT_EQ(bounded.parseText(L"70000"), std::optional<unsigned short>(100));
    EXPECT_EQ(bounded.parseVariant(Variant(std::int32_t{250})), std::optional<unsigned short>(100));
    unsigned short value = 42;
    EXPECT_THROW(holding(value, bounded)->setFromVariant(Variant(String(L"abc"))), kelm::BadStringConversion);
    EXPECT_EQ(value, 42);
}

TEST(ValuePolicies, RealTextsFromEveryRule)
{
    struct Case
    {
        int decimals;
        int minDecimals;
        double value;
        const wchar_t* text;
    };
    // Without a fixed number of decimals, six significant digits are kept, so 1234567 goes to
    // 1.23457e+06. In the last row the minimum of four places exceeds the two decimals and wins,
    // padding 1.5 to "1.5000".
    for (const Case& c : std::vector<Case>{{3, 2, 2.125, L"2.125"},
                                           {3, 2, -2.0, L"-2.00"},
                                           {3, 0, 2.5, L"2.5"},
                                           {3, -1, -1.5, L"-1.5"},
                                           {3, -1, 1000.0, L"1000"},
                                           {3, -1, 0.0, L"0"},
                                           {0, -1, 12.0, L"12"},
                                           {-1, -1, 0.1, L"0.1"},
                                           {-1, -1, 1234567.0, L"1.23457e+06"},
                                           {-1, -1, 2.5, L"2.5"},
                                           {-1, 1, 2.0, L"2.0"},
                                           {2, 4, 1.5, L"1.5000"}}) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << c.minDecimals << " " << c.value);
        EXPECT_EQ(real(c.decimals, c.minDecimals).textOf(c.value), c.text);
    }

    // Huge values and the widest precision are written in full, without overflow.
    const String huge = real(128).textOf(1e300);
    EXPECT_EQ(huge.length(), 301U);
    EXPECT_EQ(real(1000).textOf(0.5), L"0.5");
    EXPECT_EQ(real(1000).parseText(L"0.125"), std::optional<double>(0.125));
    EXPECT_EQ(real(2).parseText(L"1e300"), std::optional<double>(1e300));
}

TEST(ValuePolicies, RealRoundingFromTextAndVariant)
{
    struct Case
    {
        int decimals;
        const wchar_t* text;
        double value;
    };
    // Rows that round to zero, such as -0.4 with no decimals, must lose their sign. The -1 row is
    // not rounded at all and keeps every digit typed.
    for (const Case& c : std::vector<Case>{{0, L"2.5", 3.0},
                                           {0, L"-2.5", -3.0},
                                           {0, L"0.5", 1.0},
                                           {0, L"-0.5", -1.0},
                                           {0, L"-0.4", 0.0},
                                           {1, L"-0.05", -0.1},
                                           {1, L"0.04", 0.0},
                                           {3, L"-1.0625", -1.063},
                                           // As typed, not as the binary value just below the half.
                                           {2, L"1.005", 1.01},
                                           {2, L"0.285", 0.29},
                                           {2, L"-2.675", -2.68},
                                           {-1, L"1.23456789", 1.23456789}}) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << String(c.text).ToStdString());
        const auto parsed = real(c.decimals).parseText(c.text);
        // Stops the test here if nothing was read, since dereferencing an empty optional below
        // would be undefined.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.value);
        EXPECT_FALSE(std::signbit(*parsed) && *parsed == 0.0);
        // The text is first read unrounded into a double and then rounded as a variant. Both ways
        // must agree, so 1.005 has to give 1.01 even though its double lies slightly below the
        // half.
        EXPECT_EQ(*real(c.decimals).parseVariant(Variant(*real(-1).parseText(c.text))), c.value);
    }
    // The same rounding applies when the digits come as narrow characters.
    EXPECT_EQ(real(2).parsePlain("1.005"), std::optional<double>(1.01));
    EXPECT_EQ(real(2).parsePlain("-0.285"), std::optional<double>(-0.29));
    // NaN passes through rounding from a variant even though allowEmpty was not set; that flag
    // concerns the empty text.
    EXPECT_TRUE(std::isnan(*real(2).parseVariant(Variant(std::numeric_limits<double>::quiet_NaN()))));
    EXPECT_EQ(real(2).variantOf(1.5).kind(), VariantKind::Double);

    // A NaN is never the default, not even a NaN default.
    auto nanDefault = real(2);
    nanDefault.defaultValue = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nanDefault.isDefaultValue(std::numeric_limits<double>::quiet_NaN()));
    auto tenDefault = real(2);
    tenDefault.defaultValue = 10.0;
    EXPECT_TRUE(tenDefault.isDefaultValue(10.0));
    EXPECT_FALSE(tenDefault.isDefaultValue(10.01));

    // Empty text stands for NaN only where allowed, both ways; with it, a set NaN differs from NaN.
    auto empty = real(2);
    empty.allowEmpty = true;
    double value = 1.0;
    const RCPtr<kelm::Property> property = holding(value, empty);
    property->setValueText(L"");
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(property->valueText(), L"");
    property->setValueText(L"2.125");
    EXPECT_EQ(value, 2.13);
    // Allowing empty text does not loosen the rest: unreadable text still leaves the last value in
    // place.
    property->setValueText(L"junk");
    EXPECT_EQ(value, 2.13);
}

TEST(ValuePolicies, TextPoliciesChoicesMapsAndColoursBothWays)
{
    kelm::ChoicePolicy<unsigned char> choice;
    // Two entries share the value 2. Either text reads to it, but only the first in the list is
    // used for writing, so entry order matters.
    choice.entries = {{L"Low", 1}, {L"High", 2}, {L"Also high", 2}};
    choice.defaultValue = 1;
    EXPECT_EQ(choice.textOf(2), L"High");
    EXPECT_EQ(choice.textOf(9), L"");
    EXPECT_EQ(choice.parseText(L"Also high"), std::optional<unsigned char>(2));
    // The trailing space is not trimmed, so there is no match and the default of 1 results.
    EXPECT_EQ(choice.parseText(L"High "), std::optional<unsigned char>(1));
    EXPECT_EQ(choice.parseVariant(Variant(String(L"High"))), std::optional<unsigned char>(2));
    EXPECT_EQ(choice.variantOf(2).kind(), VariantKind::String);
    EXPECT_EQ(choice.variantOf(2).toString(), L"High");
    EXPECT_TRUE(choice.isDefaultValue(1));
    EXPECT_FALSE(choice.isDefaultValue(2));

    kelm::EnumPolicy<kelm::YesNoDefault> yesNoDefault;
    // The default is given as a plain number, not as an enumerator; here both empty text and
    // isDefaultValue() lead to it.
    yesNoDefault.defaultValue = 2;
    EXPECT_EQ(yesNoDefault.textOf(static_cast<kelm::YesNoDefault>(0)), L"No");
    EXPECT_EQ(yesNoDefault.textOf(static_cast<kelm::YesNoDefault>(7)), L"");
    EXPECT_EQ(yesNoDefault.parseText(L"no"), std::optional(static_cast<kelm::YesNoDefault>(0)));
    EXPECT_EQ(yesNoDefault.parseText(L""), std::optional(static_cast<kelm::YesNoDefault>(2)));
    EXPECT_EQ(yesNoDefault.parseVariant(Variant(std::int32_t{1})), std::optional(static_cast<kelm::YesNoDefault>(1)));
    EXPECT_EQ(yesNoDefault.parseVariant(Variant(String(L"yes"))), std::optional(static_cast<kelm::YesNoDefault>(1)));
    EXPECT_EQ(yesNoDefault.variantOf(static_cast<kelm::YesNoDefault>(1)).toString(), L"Yes");
    EXPECT_TRUE(yesNoDefault.isDefaultValue(static_cast<kelm::YesNoDefault>(2)));

    kelm::StringMapPolicy<String> map;
    map.entries = {{L"k1", L"First"}, {L"k2", L"Second"}};
    EXPECT_EQ(map.textOf(L"k2"), L"Second");
    EXPECT_EQ(map.textOf(L"k9"), L"");
    EXPECT_EQ(map.parseText(L"First"), std::optional<String>(L"k1"));
    EXPECT_EQ(map.parseText(L"first"), std::optional<String>(L""));
    EXPECT_EQ(map.parseVariant(Variant(String(L"Second"))), std::optional<String>(L"k2"));

    kelm::StringPropertyPolicy text;
    // Free text is passed on as it is, with its spaces at both ends.
    EXPECT_EQ(text.parseText(L" a b "), std::optional<String>(L" a b "));
    EXPECT_EQ(text.variantOf(L"x").kind(), VariantKind::String);
    kelm::ReadOnlyStringPolicy readOnly;
    // A read-only policy answers with an empty optional whatever the form of the input, so there
    // is nothing for a setter to store.
    EXPECT_FALSE(readOnly.parseText(L"x").has_value());
    EXPECT_FALSE(readOnly.parseVariant(Variant(String(L"x"))).has_value());

    kelm::ColourPropertyPolicy colour;
    struct Case
    {
        Colour value;
        const wchar_t* text;
    };
    // Each channel takes two digits, so 0x0F keeps its zero. An alpha of 254 is the nearest to
    // opaque that still needs the eight-digit form, and four zero channels must not be shortened
    // either.
    for (const Case& c : std::vector<Case>{{{0x12, 0xAB, 0x0F, 255}, L"#12AB0F"},
                                           {{0, 0, 0, 0}, L"#00000000"},
                                           {{1, 2, 3, 254}, L"#FE010203"},
                                           {{255, 255, 255, 255}, L"#FFFFFF"}}) {
        SCOPED_TRACE(String(c.text).ToStdString());
        EXPECT_EQ(colour.textOf(c.value), c.text);
        EXPECT_EQ(colour.parseText(c.text), std::optional<Colour>(c.value));
        EXPECT_EQ(colour.variantOf(c.value).toString(), c.text);
        EXPECT_EQ(colour.parseVariant(Variant(String(c.text))), std::optional<Colour>(c.value));
    }
    EXPECT_EQ(colour.parseText(L"#ff8000"), std::optional<Colour>(Colour{255, 128, 0, 255}));
    Colour held{1, 2, 3, 4};
    const RCPtr<kelm::Property> property = holding(held, colour);
    property->setValueText(L"red");
    // A leading # is not enough: two digits fit neither the six-digit nor the eight-digit form,
    // and the colour stays unchanged.
    property->setValueText(L"#12");
    EXPECT_EQ(held, (Colour{1, 2, 3, 4}));

    kelm::BoolPropertyPolicy check;
    EXPECT_EQ(check.textOf(true), L"1");
    EXPECT_EQ(check.textOf(false), L"0");
    EXPECT_EQ(check.parseVariant(Variant(String(L"1"))), std::optional<bool>(true));
    EXPECT_EQ(check.parseVariant(Variant(std::int32_t{0})), std::optional<bool>(false));
    EXPECT_THROW(check.parseVariant(Variant(String(L"maybe"))), kelm::BadStringConversion);
    kelm::YesNoPolicy yesNo;
    yesNo.hasDefault = true;
    yesNo.defaultValue = true;
    EXPECT_EQ(yesNo.textOf(true), L"Yes");
    EXPECT_EQ(yesNo.parseText(L"No"), std::optional<bool>(false));
    // The soft policy understands "1" too, although it writes "Yes".
    EXPECT_EQ(yesNo.parseText(L"1"), std::optional<bool>(true));
    EXPECT_TRUE(yesNo.isDefaultValue(true));
    EXPECT_FALSE(yesNo.isDefaultValue(false));
    EXPECT_EQ(yesNo.variantOf(true).kind(), VariantKind::Bool);
}

// Decimal texts read to what the general conversion reads, or fail as it fails, whichever way
// they are read: every sign, length, padding and stray character at the edges of plain digits.
TEST(ValuePolicies, DecimalTextsReadAsTheGeneralConversionReadsThem)
{
    // Nine-digit texts always fit into 32 bits; those with ten digits lie on both sides of the
    // signed and unsigned limits. The two escapes are digits of other scripts, which a test for
    // digits wider than 0 to 9 would let through.
    const std::vector<std::wstring> texts = {
        L"0",         L"7",          L"-7",          L"-0",          L"007",        L"123456789",
        L"-123456789", L"999999999", L"-999999999",  L"1234567890",  L"2147483647", L"2147483648",
        L"-2147483648", L"-2147483649", L"4294967295", L"4294967296", L"",          L"-",
        L"--5",       L"+5",         L" 5",          L"5 ",          L"5x",         L"x5",
        L"1e3",       L"12.5",       L"\u0663",      L"0x10",        L"\uff15",     L"5-"};
    // Turns a result or a failure into one comparable string; no number reads "refused", so the
    // two cannot be confused. Only kelm exceptions count as a refusal, and any other exception
    // escapes and fails the test.
    const auto outcome = [](auto read) -> std::string {
        try {
            return std::to_string(read());
        } catch (const kelm::Exception&) {
            return "refused";
        }
    };
    for (const std::wstring& units : texts) {
        const String text(units);
        SCOPED_TRACE(text.toUtf8());
        // Neither side states an expected number, so the two may change only together. Negative
        // texts go through the unsigned pair as well, where both must agree on how to treat the
        // sign.
        EXPECT_EQ(outcome([&] { return kelm::policy_detail::parseSigned(text, 10); }),
                  outcome([&] { return kelm::StringToInt32(text, nullptr, 10); }));
        EXPECT_EQ(outcome([&] { return kelm::policy_detail::parseUnsigned(text, 10); }),
                  outcome([&] { return kelm::StringToUInt32(text, nullptr, 10); }));
    }
}

// A check box's text reads to what the general conversion reads, or fails as it fails: the two
// plain digits and every neighbour of them a file or a hand edit may hold.
TEST(ValuePolicies, BooleanTextsReadAsTheGeneralConversionReadsThem)
{
    // Includes look-alikes of the two digits, a small l and a capital O, along with padded, signed
    // and longer numbers that merely begin with 1 or 0.
    const std::vector<std::wstring> texts = {L"1",   L"0",    L"",     L"2",   L"-1",   L"+1",    L"01",
                                             L"10",  L"00",   L" 1",   L"1 ",  L"0 ",   L"1.0",   L"0x1",
                                             L"l",   L"O",    L"t",    L"F",   L"yes",  L"No",    L"true",
                                             L"maybe", L"\u0661", L"\uff11"};
    const auto outcome = [](const String& text, auto read) -> std::string {
        try {
            return read(text) ? "true" : "false";
        } catch (const kelm::Exception&) {
            return "refused";
        }
    };
    const kelm::BoolPropertyPolicy check;
    for (const std::wstring& units : texts) {
        const String text(units);
        SCOPED_TRACE(text.toUtf8());
        // value() throws a standard exception on an empty optional, which the helper does not
        // catch. The policy must therefore return a value or throw a kelm exception, never answer
        // with nothing.
        EXPECT_EQ(outcome(text, [&check](const String& t) { return check.parseText(t).value(); }),
                  outcome(text, [](const String& t) { return kelm::StringToBool(t); }));
    }
}

// Real texts read to what the general conversion reads, bit for bit, or fail as it fails: plain
// decimals of every length and rounding case, and the forms beside them left to that conversion.
TEST(ValuePolicies, RealTextsReadAsTheGeneralConversionReadsThem)
{
    // 9007199254740993 is 2^53 + 1, which no double can hold, so both readers must round it the
    // same way. The long digit strings go beyond what a 64-bit integer can collect.
    const std::vector<std::wstring> texts = {
        L"0",    L"-0",   L"7",   L"-7",  L"12.5", L"-12.5", L"0.1",  L"0.3",
        L"3.14159265358979",      L"0.30000000000000004",    L"9007199254740993",
        L"123456789012345678901234", L"1234567890123456789012345", L"0.000000000000000000001",
        L"1.",   L"-.5",  L".5",  L"1e3", L"1E-3", L" 1",    L"1 ",   L"1x",
        L"--1",  L"+1",   L"",    L"-",   L"1.2.3", L"inf",  L"-inf", L"nan",
        L"0x10", L"1,5",  L"\u0663", L"007.50"};
    // Compares bit patterns because == would hide differences: it treats 0 and -0 as equal, and
    // NaN as unequal to itself even when both readers return it.
    const auto outcome = [](auto read) -> std::string {
        const std::optional<double> value = read();
        if (!value)
            return "refused";
        std::uint64_t bits = 0;
        std::memcpy(&bits, &*value, sizeof bits);
        return std::to_string(bits);
    };
    // This local object hides the helper function of the same name. Its settings are left
    // untouched, and the comparison only works if such a policy does not round:
    // 0.30000000000000004 must keep its last digit.
    const kelm::RealPropertyPolicy real;
    for (const std::wstring& units : texts) {
        const String text(units);
        SCOPED_TRACE(text.toUtf8());
        EXPECT_EQ(outcome([&] { return real.parseText(text); }), outcome([&]() -> std::optional<double> {
                      // The conversion reports failure through this flag here, which is mapped to
                      // an empty optional to match what parseText() returns for bad text.
                      bool ok = false;
                      const double value = kelm::StringToDouble(text, &ok);
                      return ok ? std::optional<double>(value) : std::nullopt;
                  }));
    }
}
