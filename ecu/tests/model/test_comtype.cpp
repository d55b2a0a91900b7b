// ComType: the enumeration winning over the user scalar, its dependencies and ECU code, and our
// value rules: scaling both ways with rounding and saturation, enumerations, two-state objects
// and formats.
#include "model/kelmcom_comtype.h"

#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using kelm::NumberValue;
using kelmcom::ComType;
using kelmcom::DataRef;

namespace {

// Tags the number as UInt8, the raw type that a one-byte object without flags reports, so expected
// values carry the same type as the results they are compared with.
NumberValue u8(std::uint64_t value)
{
    return NumberValue(value, NumberValue::UInt8);
}

// Leaves the scaling members at their defaults, which act as the identity, so a test sets just the
// member it is about. Size and flags choose the raw type: one byte without flags gives UInt8, four
// bytes with FlagFloating give Float and eight give Double.
ComType unscaled(std::uint32_t size = 1, std::uint32_t flags = 0)
{
    ComType value;
    value.setRef(DataRef{0x100, size, 0});
    value.setFlags(flags);
    return value;
}

// Converts to std::wstring so that the result compares directly with the wide literals in the
// tests.
std::wstring shown(const ComType& value, const NumberValue& raw)
{
    return value.valueToText(raw).toStdWString();
}

} // namespace

TEST(ComType, EnumerationWinsOverUserScalar)
{
    ComType value;
    // Both references are passed, user scalar 4 and enumeration 2, and just the enumeration is
    // kept. The texts are cut to their field widths: the name keeps 20 characters and the unit 5,
    // so "units!" loses its last one.
    value.setScaling(L"A name longer than twenty", L"units!", DataRef{0x10, 2, 0}, 1.0, 0.0, 0, 0, false, 0, 0, 0,
                     4, 2, L"#.#", true);
    EXPECT_EQ(value.userScalarRef(), -1);
    EXPECT_EQ(value.enumerationRef(), 2);
    EXPECT_EQ(value.name(), std::wstring(L"A name longer than t"));
    EXPECT_EQ(value.unitDescriptor.unit, std::wstring(L"units"));
    EXPECT_TRUE(value.isParameterLinked());

    // -1 stands for no enumeration, so this time user scalar 4 survives the call.
    value.setScaling(L"n", L"", DataRef{0x10, 2, 0}, 1.0, 0.0, 0, 0, false, 0, 0, 0, 4, -1, L"", false);
    EXPECT_EQ(value.userScalarRef(), 4);
    // Index 0 is a real reference to the first enumeration, not an empty one, so it clears the
    // user scalar as index 2 did above.
    value.setEnumerationRef(0);
    EXPECT_EQ(value.userScalarRef(), -1);
}

TEST(ComType, DependenciesAndCode)
{
    ComType value;
    // -1 asks for no dependency and gets null, while an index past the known ones throws. Callers
    // can therefore pass an unset reference through without a check of their own.
    EXPECT_EQ(value.getDependency(-1), nullptr);
    // The exception is caught by hand because its message is checked too, which EXPECT_THROW would
    // not do.
    try {
        value.getDependency(3);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "ComType::getDependency");
    }

    // Five bytes are more than a code is made for, so the object answers with a
    // default-constructed code instead of a truncated size. With two bytes at the same address the
    // code carries both the size and the address.
    value.setRef(DataRef{0x1234, 5, 0});
    EXPECT_EQ(value.ecuCode(), kelmcom::EcuComCode());
    value.setRef(DataRef{0x1234, 2, 0});
    EXPECT_EQ(value.ecuCode().byteSize(), 2u);
    EXPECT_EQ(value.ecuCode().address(), 0x1234u);
}

TEST(ComTypeValues, ScalingBothWays)
{
    ComType value = unscaled();
    value.multiplier = 0.5;
    value.offset = 10;
    // Physical is raw times multiplier plus offset: 20 * 0.5 + 10 = 20.
    EXPECT_EQ(shown(value, u8(20)), L"20");
    bool ok = false;
    // The inverse takes the offset off before dividing: (25 - 10) / 0.5 = 30.
    EXPECT_EQ(value.textToValue(L"25", &ok), u8(30));
    EXPECT_TRUE(ok);
    EXPECT_EQ(value.textToValue(L"25.25", &ok), u8(31));   // 30.5 rounds away from zero
    // A number followed by other characters is refused as a whole; the leading 25 is not taken on
    // its own. Empty text is refused as well and does not count as zero.
    value.textToValue(L"25x", &ok);
    EXPECT_FALSE(ok);
    value.textToValue(L"", &ok);
    EXPECT_FALSE(ok);

    value.denominator = 4;   // 0.5 / 4
    // The denominator divides the multiplier alone and leaves the offset as it is: 16 * 0.125 + 10
    // = 12. Dividing the whole sum would give 4.5.
    EXPECT_EQ(value.rawToPhysical(u8(16)).toDouble(), 12.0);
    value.denominator = 0;   // ignored

    const ComType plain = unscaled();
    // Values outside the raw type stop at its nearest limit. Plain narrowing to a byte would wrap
    // instead, turning 300 into 44 and -5 into 251. NaN has no nearest limit and becomes 0 for an
    // integer type.
    EXPECT_EQ(plain.textToValue(L"300", &ok), u8(255));
    EXPECT_EQ(plain.textToValue(L"-5", &ok), u8(0));
    EXPECT_EQ(plain.textToValue(L"nan", &ok), u8(0));
    const auto [low, high] = plain.rawRange();
    EXPECT_EQ(low, u8(0));
    EXPECT_EQ(high, u8(255));

    ComType wide = unscaled(8, kelmcom::EcuObject::FlagSigned);
    // Casting a double beyond the integer's range is undefined in C++, so the limit has to be
    // applied before the cast, not after it.
    EXPECT_EQ(wide.textToValue(L"1e300", &ok), NumberValue::maxValue(NumberValue::Int64));
    EXPECT_EQ(wide.textToValue(L"-1e300", &ok), NumberValue::minValue(NumberValue::Int64));
    // A zero multiplier maps every raw value to the same physical one and has no inverse. The
    // conversion answers 0 instead of dividing by it.
    wide.multiplier = 0;
    EXPECT_EQ(wide.textToValue(L"7", &ok), NumberValue::fromInt64(0));

    ComType inverted = unscaled();
    inverted.multiplier = -1;
    // With a negative multiplier the raw limits trade places: raw 0 gives 0 and raw 255 gives
    // -255. The range still comes back with the smaller value first, so callers need not look at
    // the sign.
    const auto [from, to] = inverted.physicalRange();
    EXPECT_EQ(from, -255.0);
    EXPECT_EQ(to, 0.0);
}

// A 4-byte floating object saturates to the float range like the integer kinds do, instead of
// narrowing a double past it (undefined).
TEST(ComTypeValues, FloatRawSaturatesToTheFloatRange)
{
    const ComType value = unscaled(4, kelmcom::EcuObject::FlagFloating);
    ASSERT_EQ(value.rawType(), NumberValue::Float);
    constexpr float Largest = std::numeric_limits<float>::max();
    const struct
    {
        const wchar_t* text;
        float raw;
    } cases[] = {
        {L"1e300", Largest}, {L"-1e300", -Largest}, {L"inf", Largest}, {L"-inf", -Largest}, {L"2.5", 2.5f},
    };
    for (const auto& c : cases) {
        // The trace names a case by the length of its text, so "1e300" shows as 5, and "inf" and
        // "2.5" both show as 3.
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).size());
        bool ok = false;
        const NumberValue raw = value.textToValue(c.text, &ok);
        if (!ok)
            continue;   // a text the number rules refuse is no question of range
        EXPECT_EQ(raw.type(), NumberValue::Float);
        // Every float is exactly representable as a double, so plain equality is right here and no
        // tolerance is needed.
        EXPECT_EQ(raw.toDouble(), static_cast<double>(c.raw));
    }
    // Goes around the text parser, so the limit is checked even if the loop skipped the large
    // texts as refused.
    const NumberValue huge = value.physicalToRaw(NumberValue::fromDouble(1e300));
    EXPECT_EQ(huge.type(), NumberValue::Float);
    EXPECT_EQ(huge.toDouble(), static_cast<double>(Largest));
    // A floating raw type can hold NaN, so it passes through, unlike the integer types, where it
    // turns into 0.
    EXPECT_TRUE(std::isnan(value.physicalToRaw(NumberValue::nan()).toDouble()));
}

TEST(ComTypeValues, EnumerationsTwoStatesAndFormats)
{
    // An enumeration reference is an index into the document's list, so the object has to belong
    // to a document before its texts can be looked up.
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto names = std::make_unique<kelmcom::Enumeration>();
    names->entries = {{u8(0), L"Off"}, {u8(1), L"On"}};
    document->enumerations.append(std::move(names));
    // append takes the ownership and returns the stored object through a base pointer. The
    // document keeps it alive, so the pointer is used just while the document exists.
    auto* listed = static_cast<ComType*>(document->parameters.append(std::make_unique<ComType>(unscaled())));
    listed->setEnumerationRef(0);
    EXPECT_EQ(shown(*listed, u8(1)), L"On");
    // A raw value without an entry shows as a dash, not as its number.
    EXPECT_EQ(shown(*listed, u8(9)), L"-");
    bool ok = false;
    // Texts pair with the entries without regard to case. One that matches no entry is refused
    // through ok.
    EXPECT_EQ(listed->textToValue(L"on", &ok), u8(1));
    EXPECT_TRUE(ok);
    listed->textToValue(L"maybe", &ok);
    EXPECT_FALSE(ok);

    ComType bit = unscaled();
    // A mask of a single bit makes the object two-state. Raw values count from the masked bit, so
    // ON is 1 and not 0x10, and anything other than 0 and 1 shows as Error.
    bit.setBitMask(0x10);
    EXPECT_EQ(shown(bit, u8(1)), L"ON");
    EXPECT_EQ(shown(bit, u8(0)), L"OFF");
    EXPECT_EQ(shown(bit, u8(2)), L"Error");
    EXPECT_EQ(bit.textToValue(L"off", &ok), u8(0));
    EXPECT_EQ(bit.textToValue(L"On", &ok), u8(1));

    ComType formatted = unscaled(2);
    formatted.multiplier = 0.01;
    formatted.setFormatText(L"#.##");
    // 314 * 0.01 = 3.14, and the two places after the point in the format give the decimal places.
    EXPECT_EQ(shown(formatted, NumberValue(314, NumberValue::UInt16)), L"3.14");
    EXPECT_EQ(formatted.decimalPlaces(), 2);
    // Without a format the text still shows the digits the value needs, although decimalPlaces()
    // reports 0. The reported count must not be taken as the number of digits shown.
    formatted.setFormatText(L"");
    EXPECT_EQ(shown(formatted, NumberValue(314, NumberValue::UInt16)), L"3.14");
    EXPECT_EQ(formatted.decimalPlaces(), 0);
}

TEST(ComTypeValues, FunctionTableGoesFirst)
{
    ComType value = unscaled();
    value.multiplier = 3;
    value.table = new kelmcom::FunctionTable;
    // Two points are enough to tell the table from the multiplier: raw 5 lies halfway between them
    // and gives 50, while the multiplier gives 15. rebuild() runs once the entries are filled in
    // and before the first lookup.
    value.table->entries = {{u8(0), NumberValue::fromDouble(0)}, {u8(10), NumberValue::fromDouble(100)}};
    value.table->rebuild();
    EXPECT_EQ(value.rawToPhysical(u8(5)).toDouble(), 15.0);   // not held until flagged
    value.hasFunctionTable = true;
    EXPECT_EQ(value.rawToPhysical(u8(5)).toDouble(), 50.0);
    bool ok = false;
    // The way back uses the table too: physical 20 lies a fifth of the way up, which is raw 2. The
    // multiplier would have led to 7.
    EXPECT_EQ(value.textToValue(L"20", &ok), u8(2));
}

// Numbers read as a stream reads them in the classic locale: blanks around, one optional sign,
// the whole text; tiny results are zero, results past the double range no value.
TEST(ComTypeValues, NumberTextsFollowTheClassicLocale)
{
    // A double raw type with identity scaling returns the parsed number itself, so neither integer
    // rounding nor float narrowing can hide a parsing error.
    ComType value = unscaled(8, kelmcom::EcuObject::FlagFloating);
    ASSERT_EQ(value.rawType(), NumberValue::Double);
    // Eighty zeros after the point put the 1 at 1e-81. The text is long but its value is an
    // ordinary double, so length alone must not get a number refused or turned into zero.
    const std::wstring longZeros = L"0." + std::wstring(80, L'0') + L"1";
    const struct
    {
        std::wstring text;
        bool ok;
        double physical;
    } cases[] = {
        {L"12.5", true, 12.5},     {L" \t12.5\n", true, 12.5}, {L"+3", true, 3},     {L"-3", true, -3},
        {L".5", true, 0.5},        {L"5.", true, 5},           {L"1e3", true, 1000}, {L"1E-400", true, 0},
        {longZeros, true, 1e-81},  {L"1e999", false, 0},       {L"+-3", false, 0},   {L"++3", false, 0},
        {L"1,5", false, 0},        {L"0x10", false, 0},        {L"1 2", false, 0},   {L"-", false, 0},
        {L"  ", false, 0},         {L"1\u00B2", false, 0},     {L"3e", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << kelm::String(c.text).toUtf8());
        // Starts as the opposite of the expected answer, so a conversion that leaves ok untouched
        // fails the test.
        bool ok = !c.ok;
        const NumberValue raw = value.textToValue(c.text, &ok);
        EXPECT_EQ(ok, c.ok);
        // For a refused text just ok is checked, and the 0 in those rows is a filler.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(raw.toDouble(), c.physical);
        }
    }
}

// Hostile scalings and values: every result is a value of the raw type inside its range.
TEST(ComTypeValues, ConversionsStayInsideTheRawTypeForAnyScaling)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Sizes 3 and 5 match no native integer width. The loop therefore takes type and limits from
    // rawType() and does not list them here.
    const struct
    {
        std::uint32_t size;
        std::uint32_t flags;
    } layouts[] = {
        {1, 0}, {1, kelmcom::EcuObject::FlagSigned}, {2, 0}, {4, kelmcom::EcuObject::FlagSigned},
        {8, 0}, {8, kelmcom::EcuObject::FlagSigned}, {3, 0}, {5, kelmcom::EcuObject::FlagSigned},
    };
    // The last columns reach the odd paths: a denominator of 0 is ignored, and 2 / 1e-320
    // overflows a double to infinity.
    const double scalings[][3] = {
        // multiplier, offset, denominator
        {1, 0, 0}, {0, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {-inf, 1, 0}, {1e-300, 0, 0},
        {1, nan, 0}, {1, inf, 0}, {1, 0, nan}, {1, 0, inf}, {2, 0, 1e-320}, {-1, 0, 0},
    };
    // 1.8446744073709552e19 is 2^64 and 9.2233720368547758e18 is 2^63, each one above the largest
    // UInt64 or Int64. Those largest values round up to exactly these numbers when converted to
    // double, so a check that just asks for "greater than the limit" would let them through to the
    // cast.
    const double physicals[] = {0, -0.5, 2.5, -2.5, nan, inf, -inf, 1e300, -1e300, 1.8446744073709552e19,
                                9.2233720368547758e18, -9.2233720368547758e18};
    // The conversions back to physical and to text have their results discarded; they run to show
    // that no combination throws or crashes.
    for (const auto& layout : layouts) {
        for (const auto& s : scalings) {
            ComType value = unscaled(layout.size, layout.flags);
            value.multiplier = s[0];
            value.offset = s[1];
            value.denominator = s[2];
            const int type = value.rawType();
            const NumberValue low = NumberValue::minValue(type);
            const NumberValue high = NumberValue::maxValue(type);
            for (double physical : physicals) {
                SCOPED_TRACE(testing::Message() << layout.size << "/" << layout.flags << " " << s[0] << "," << s[1]
                                                << "," << s[2] << " of " << physical);
                const NumberValue raw = value.physicalToRaw(NumberValue::fromDouble(physical));
                // The type is asserted first because the two limits below mean something just for
                // a value of that same type.
                ASSERT_EQ(raw.type(), type);
                EXPECT_FALSE(raw < low);
                EXPECT_FALSE(high < raw);
                (void)value.rawToPhysical(raw);
                (void)value.valueToText(raw);
            }
            (void)value.physicalRange();
            (void)value.rawToPhysical(low);
            (void)value.rawToPhysical(high);
        }
    }

    // The largest integers come back exactly where the scaling is the identity.
    const ComType wide = unscaled(8);
    const NumberValue largest = NumberValue::maxValue(wide.rawType());
    // 2^64 - 1 has no exact double and would become 2^64 on the way, so an identity scaling has to
    // carry the integer itself through.
    EXPECT_EQ(wide.physicalToRaw(wide.rawToPhysical(largest)), largest);
    bool ok = false;
    // 10^19 lies above the largest Int64 but below the largest UInt64, so it must not pass through
    // a signed 64-bit step.
    EXPECT_EQ(wide.textToValue(L"10000000000000000000", &ok), NumberValue(10'000'000'000'000'000'000ull, NumberValue::UInt64));
    const ComType signedByte = unscaled(1, kelmcom::EcuObject::FlagSigned);
    // Halves round away from zero on the negative side too; rounding to even would give -2. Below,
    // -200 stops at -128, where wrapping would give 56.
    EXPECT_EQ(signedByte.physicalToRaw(NumberValue::fromDouble(-2.5)), NumberValue::fromInt64(-3, NumberValue::Int8));
    EXPECT_EQ(signedByte.physicalToRaw(NumberValue::fromDouble(-200)), NumberValue::fromInt64(-128, NumberValue::Int8));
}

// Enumerations read from the legacy form hold 32-bit values; the object's raw values are of its
// own width, and the texts still pair with them.
TEST(ComTypeValues, EnumerationValuesOfAnotherWidth)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto names = std::make_unique<kelmcom::Enumeration>();
    names->entries = {{NumberValue::fromInt64(0, NumberValue::Int32), L"Off"},
                      {NumberValue::fromInt64(1, NumberValue::Int32), L"On"},
                      {NumberValue::fromInt64(-1, NumberValue::Int32), L"Fault"}};
    document->enumerations.append(std::move(names));
    auto* listed = static_cast<ComType*>(document->parameters.append(std::make_unique<ComType>(unscaled())));
    listed->setEnumerationRef(0);
    EXPECT_EQ(shown(*listed, u8(1)), L"On");
    EXPECT_EQ(shown(*listed, u8(0)), L"Off");
    bool ok = false;
    // The number comes from the entry but the type from the object: the Int32 entry 1 is returned
    // as UInt8, ready to be stored in one byte.
    const NumberValue on = listed->textToValue(L"ON", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(on.type(), NumberValue::UInt8);
    EXPECT_EQ(on.toDouble(), 1.0);

    // A second object shares enumeration 0 but is signed, so its raw -1 pairs with the Int32 entry
    // -1 by number although the widths differ.
    auto* signedByte = static_cast<ComType*>(
        document->parameters.append(std::make_unique<ComType>(unscaled(1, kelmcom::EcuObject::FlagSigned))));
    signedByte->setEnumerationRef(0);
    EXPECT_EQ(shown(*signedByte, NumberValue::fromInt64(-1, NumberValue::Int8)), L"Fault");
    const NumberValue fault = signedByte->textToValue(L"fault", &ok);
    EXPECT_EQ(fault.type(), NumberValue::Int8);
    EXPECT_EQ(fault.toDouble(), -1.0);
}
