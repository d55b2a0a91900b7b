/*
 * Checks the automation types BSTR and VARIANT, the conversion between VARIANT types by
 * VariantChangeType, and the mapping to and from Variant in both directions. Most tests are
 * tables: each row gives a source, a target type and the expected outcome, and a loop converts it
 * and then reads the one member that belongs to the resulting type. Two small builders make the
 * sources, and a stack object that counts its references shows who holds an object. Conversions
 * report an HRESULT, where an overflow is kept apart from a type mismatch. The last test repeats
 * some conversions under a locale with a decimal comma.
 */
#include "system/kelm_automationvalue.h"

#include "system/kelm_comobject.h"

#include "data/kelm_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

using kelm::BSTR;
using kelm::HRESULT;
using kelm::String;
using kelm::VARIANT;
using kelm::Variant;
using kelm::VariantKind;

namespace {

// The string ends at the first zero unit, so text with an embedded zero has to be built with an
// explicit length.
VARIANT text(const char16_t* units)
{
    VARIANT v;
    v.vt = kelm::VT_BSTR;
    v.bstrVal = BSTR(std::u16string(units));
    return v;
}

// Writes through the 64-bit member, while the conversions read the member that fits the type.
// Negative narrow values are therefore passed as their unsigned bit pattern: 251 under VT_I1 is
// read as -5.
VARIANT of(kelm::VARTYPE vt, std::int64_t bits)
{
    VARIANT v;
    v.vt = vt;
    v.llVal = bits;
    return v;
}

// Counts its references; never deleted through Release in these tests.
struct Counted : kelm::IDispatch
{
    // Starts with the reference that the test itself holds, so balanced use ends at 1 and not at
    // 0.
    int count = 1;
    // No query succeeds, so the count moves only through AddRef and Release.
    HRESULT QueryInterface(const kelm::IID&, void**) override { return kelm::E_NOINTERFACE; }
    kelm::ULONG AddRef() override { return static_cast<kelm::ULONG>(++count); }
    kelm::ULONG Release() override { return static_cast<kelm::ULONG>(--count); }
    HRESULT GetTypeInfoCount(unsigned*) override { return kelm::E_NOTIMPL; }
    HRESULT GetTypeInfo(unsigned, kelm::LCID, std::shared_ptr<const kelm::TypeInfo>*) override
    {
        return kelm::E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const kelm::IID&, const wchar_t* const*, unsigned, kelm::LCID, kelm::DISPID*) override
    {
        return kelm::E_NOTIMPL;
    }
    HRESULT Invoke(kelm::DISPID, const kelm::IID&, kelm::LCID, std::uint16_t, kelm::DispParams*, VARIANT*,
                   kelm::ExcepInfo*, unsigned*) override
    {
        return kelm::E_NOTIMPL;
    }
};

} // namespace

TEST(AutomationValue, TextKeepsItsLengthAndNullness)
{
    // The length is given because a constructor that takes only the pointer would stop at the zero
    // in the middle.
    const std::u16string units(u"a\0b", 3);
    const BSTR withZero(units);
    EXPECT_EQ(withZero.length(), 3u);
    const String converted = kelm::stringFromBSTR(withZero);
    EXPECT_EQ(converted.length(), 3u);
    EXPECT_EQ(static_cast<int>(static_cast<wxUniChar>(converted[1]).GetValue()), 0);
    EXPECT_EQ(BSTR::fromString(converted), withZero);

    // Null and empty are different states of a BSTR: a default one is null, while one made from an
    // empty String is not. Both read back as an empty String, so the difference is lost on that
    // way.
    EXPECT_TRUE(BSTR().isNull());
    EXPECT_FALSE(BSTR::fromString(String()).isNull());
    EXPECT_TRUE(kelm::stringFromBSTR(BSTR()).empty());

    // Beyond the basic plane a character takes two units and comes back whole.
    const String wide(L"x\U0001F600");
    const BSTR pair = BSTR::fromString(wide);
    // One unit for the x and the surrogate pair D83D DE00 for the other character make 3.
    EXPECT_EQ(pair.length(), 3u);
    EXPECT_EQ(kelm::stringFromBSTR(pair), wide);
}

TEST(AutomationValue, CopiesCountReferencesAndClearReleases)
{
    Counted object;
    {
        // The VARIANT takes a reference of its own, which raises the count from 1 to 2.
        VARIANT held = VARIANT::fromDispatch(&object);
        EXPECT_EQ(object.count, 2);
        VARIANT copy = held;
        EXPECT_EQ(object.count, 3);
        // A move hands the reference over without touching the count. The source must become
        // VT_EMPTY, or both would release the same reference later.
        VARIANT moved = std::move(copy);
        EXPECT_EQ(object.count, 3);
        EXPECT_EQ(copy.vt, kelm::VT_EMPTY);
        // Overwriting an object with a number has to release it first, so the count falls from 3
        // to 2.
        held = VARIANT::fromI4(4);
        EXPECT_EQ(object.count, 2);
        // Assignment to itself must neither lose the reference nor take a second one.
        moved = moved;
        EXPECT_EQ(object.count, 2);
        EXPECT_EQ(kelm::VariantClear(moved), kelm::S_OK);
        EXPECT_EQ(object.count, 1);
        moved = VARIANT::fromUnknown(&object);
        EXPECT_EQ(object.count, 2);
    }
    // The end of the block releases the last VARIANT's reference, so each AddRef has met its
    // Release.
    EXPECT_EQ(object.count, 1);
}

TEST(AutomationValue, ChangeTypeTable)
{
    const double huge = 1e300;
    // Only the value field that belongs to the target type is compared; the others, and all three
    // on a failure, are fillers.
    struct Case
    {
        const char* label;
        VARIANT source;
        kelm::VARTYPE type;
        HRESULT result;
        std::int64_t integer;   // VT_I4, VT_INT, VT_UINT, VT_BOOL
        double real;            // VT_R8
        std::u16string units;   // VT_BSTR
    };
    // An empty source turns into the zero of the target type, while null and objects are refused.
    // Doubles round to the nearest integer with halves going to the even one: 2.5 gives 2, the
    // text 1.5 also gives 2, and -3.6 gives -4. True is -1, so it fits a signed target but
    // overflows an unsigned one. The VT_UI8 row with the bits of -1 holds the largest 64-bit
    // value, which must not be taken for -1.
    const Case cases[] = {
        {"empty to int", VARIANT(), kelm::VT_I4, kelm::S_OK, 0, 0, u""},
        {"empty to text", VARIANT(), kelm::VT_BSTR, kelm::S_OK, 0, 0, u""},
        {"empty to bool", VARIANT(), kelm::VT_BOOL, kelm::S_OK, 0, 0, u""},
        {"null", of(kelm::VT_NULL, 0), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"object", VARIANT::fromDispatch(nullptr), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"unknown object", VARIANT::fromUnknown(nullptr), kelm::VT_BSTR, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"int to double", VARIANT::fromI4(-7), kelm::VT_R8, kelm::S_OK, 0, -7.0, u""},
        {"double rounds half to even", VARIANT::fromR8(2.5), kelm::VT_I4, kelm::S_OK, 2, 0, u""},
        {"double rounds", VARIANT::fromR8(-3.6), kelm::VT_INT, kelm::S_OK, -4, 0, u""},
        {"double overflows int", VARIANT::fromR8(huge), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0, 0, u""},
        {"int64 overflows int", of(kelm::VT_I8, std::int64_t{1} << 40), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0, 0,
         u""},
        {"negative to unsigned", VARIANT::fromI4(-1), kelm::VT_UINT, kelm::DISP_E_OVERFLOW, 0, 0, u""},
        {"unsigned max to int", of(kelm::VT_UI4, 0xFFFFFFFF), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0, 0, u""},
        {"unsigned max to unsigned", of(kelm::VT_UI4, 0xFFFFFFFF), kelm::VT_UINT, kelm::S_OK, 0xFFFFFFFF, 0, u""},
        {"uint64 above int64", of(kelm::VT_UI8, -1), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0, 0, u""},
        {"text to int", text(u" 42 "), kelm::VT_I4, kelm::S_OK, 42, 0, u""},
        {"text with fraction to int", text(u"1.5"), kelm::VT_I4, kelm::S_OK, 2, 0, u""},
        {"text is no number", text(u"abc"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"empty text is no number", text(u""), kelm::VT_R8, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"text in classic locale", text(u"0.25"), kelm::VT_R8, kelm::S_OK, 0, 0.25, u""},
        {"text with comma", text(u"0,25"), kelm::VT_R8, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"text too big", text(u"3000000000"), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0, 0, u""},
        {"text True", text(u"True"), kelm::VT_BOOL, kelm::S_OK, -1, 0, u""},
        {"text false any case", text(u"fALSE"), kelm::VT_BOOL, kelm::S_OK, 0, 0, u""},
        {"text number to bool", text(u"2"), kelm::VT_BOOL, kelm::S_OK, -1, 0, u""},
        {"text yes", text(u"yes"), kelm::VT_BOOL, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
        {"zero to bool", VARIANT::fromR8(0.0), kelm::VT_BOOL, kelm::S_OK, 0, 0, u""},
        {"bool to int", VARIANT::fromBool(true), kelm::VT_I4, kelm::S_OK, -1, 0, u""},
        {"true to unsigned", VARIANT::fromBool(true), kelm::VT_UINT, kelm::DISP_E_OVERFLOW, 0, 0, u""},
        {"bool to text", VARIANT::fromBool(false), kelm::VT_BSTR, kelm::S_OK, 0, 0, u"False"},
        {"double to text", VARIANT::fromR8(0.1), kelm::VT_BSTR, kelm::S_OK, 0, 0, u"0.1"},
        {"int to text", VARIANT::fromI4(-12), kelm::VT_BSTR, kelm::S_OK, 0, 0, u"-12"},
        {"unsupported target", VARIANT::fromI4(1), kelm::VT_I8, kelm::DISP_E_TYPEMISMATCH, 0, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A value that no successful row yields, so a failed conversion that still wrote to its
        // target would be noticed.
        VARIANT out = VARIANT::fromI4(99);
        ASSERT_EQ(kelm::VariantChangeType(out, c.source, c.type), c.result);
        if (kelm::FAILED(c.result)) {
            // A failure leaves the target alone.
            EXPECT_EQ(out.vt, kelm::VT_I4);
            EXPECT_EQ(out.lVal, 99);
            continue;
        }
        ASSERT_EQ(out.vt, c.type);
        switch (c.type) {
        case kelm::VT_I4:
        // VT_I4 and VT_INT share one member, so one check serves both.
        case kelm::VT_INT: EXPECT_EQ(out.lVal, c.integer); break;
        case kelm::VT_UINT: EXPECT_EQ(out.ulVal, static_cast<std::uint32_t>(c.integer)); break;
        case kelm::VT_BOOL: EXPECT_EQ(out.boolVal, c.integer); break;
        case kelm::VT_R8: EXPECT_EQ(out.dblVal, c.real); break;
        case kelm::VT_BSTR:
            // Even an empty source has to give an empty text that is not null.
            EXPECT_FALSE(out.bstrVal.isNull());
            EXPECT_EQ(out.bstrVal.units(), c.units);
            break;
        // Makes a new row with a target type that has no check here fail instead of passing
        // unread.
        default: FAIL();
        }
    }
}

TEST(AutomationValue, ChangeTypeInPlaceAndThroughReference)
{
    VARIANT v = text(u"17");
    // Source and target are the same object, so the text must be read before the result replaces
    // it.
    ASSERT_EQ(kelm::VariantChangeType(v, v, kelm::VT_I4), kelm::S_OK);
    EXPECT_EQ(v.vt, kelm::VT_I4);
    EXPECT_EQ(v.lVal, 17);

    double stored = 3.0;
    VARIANT byReference;
    // The VARIANT holds only a pointer to a double that lives elsewhere, and the conversion has to
    // follow it. A whole number is written without a decimal part, so 3.0 becomes "3".
    byReference.vt = kelm::VT_R8 | kelm::VT_BYREF;
    byReference.byref = &stored;
    VARIANT out;
    ASSERT_EQ(kelm::VariantChangeType(out, byReference, kelm::VT_BSTR), kelm::S_OK);
    EXPECT_EQ(out.bstrVal.units(), u"3");
}

TEST(AutomationValue, FromVARIANTTable)
{
    struct Case
    {
        const char* label;
        VARIANT value;
        VariantKind kind;
        std::int64_t integer;
    };
    // Signed types must extend their sign and unsigned ones must not: 65236 under VT_I2 is -300,
    // while 200 under VT_UI1 stays 200 and does not become -56. A VT_BOOL of 1 is not the usual -1
    // but still counts as true, and reads back as 1. Error codes, objects and references all
    // become Empty, although VariantChangeType does follow a reference.
    const Case cases[] = {
        {"empty", VARIANT(), VariantKind::Empty, 0},
        {"null", of(kelm::VT_NULL, 0), VariantKind::Null, 0},
        {"I1 sign-extends", of(kelm::VT_I1, static_cast<std::uint8_t>(-5)), VariantKind::Int32, -5},
        {"I2 sign-extends", of(kelm::VT_I2, static_cast<std::uint16_t>(-300)), VariantKind::Int32, -300},
        {"UI1 zero-extends", of(kelm::VT_UI1, 200), VariantKind::Int32, 200},
        {"UI2 zero-extends", of(kelm::VT_UI2, 65535), VariantKind::Int32, 65535},
        {"INT", of(kelm::VT_INT, static_cast<std::uint32_t>(-9)), VariantKind::Int32, -9},
        {"UI4", of(kelm::VT_UI4, 0xFFFFFFFF), VariantKind::UInt32, 0xFFFFFFFF},
        {"UINT", of(kelm::VT_UINT, 5), VariantKind::UInt32, 5},
        {"I8", of(kelm::VT_I8, std::int64_t{1} << 40), VariantKind::Int64, std::int64_t{1} << 40},
        {"UI8", of(kelm::VT_UI8, 7), VariantKind::UInt64, 7},
        {"BOOL any non-zero", of(kelm::VT_BOOL, 1), VariantKind::Bool, 1},
        {"error", VARIANT::fromError(kelm::DISP_E_PARAMNOTFOUND), VariantKind::Empty, 0},
        {"object", VARIANT::fromDispatch(nullptr), VariantKind::Empty, 0},
        {"by reference", of(kelm::VT_I4 | kelm::VT_BYREF, 0), VariantKind::Empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Variant value = kelm::variantFromVARIANT(c.value);
        ASSERT_EQ(value.kind(), c.kind);
        // These two kinds carry no number to compare.
        if (c.kind != VariantKind::Empty && c.kind != VariantKind::Null) {
            EXPECT_EQ(value.toInt64(), c.integer);
        }
    }
    EXPECT_EQ(kelm::variantFromVARIANT(VARIANT::fromR8(0.1)).kind(), VariantKind::Double);
    EXPECT_EQ(kelm::variantFromVARIANT(VARIANT::fromR8(0.1)).toDouble(), 0.1);
    // Single precision keeps a kind of its own and is not widened to Double.
    EXPECT_EQ(kelm::variantFromVARIANT(of(kelm::VT_R4, 0)).kind(), VariantKind::Float);
    const Variant fromText = kelm::variantFromVARIANT(text(u"h\u00e9"));
    EXPECT_EQ(fromText.kind(), VariantKind::String);
    EXPECT_EQ(fromText.toString(), String(L"h\u00e9"));
}

TEST(AutomationValue, ToVARIANTTable)
{
    struct Case
    {
        const char* label;
        Variant value;
        kelm::VARTYPE vt;
        std::int64_t bits;
    };
    // The first two rows cross over: a default Variant becomes VT_NULL and one made from nullptr
    // becomes VT_EMPTY, whereas FromVARIANTTable reads VT_NULL as Null and VT_EMPTY as Empty. A
    // HexWord is widened to 32 bits. The largest 64-bit unsigned value is listed as -1 because the
    // table stores signed bits. A map has no matching type and ends as VT_EMPTY.
    const Case cases[] = {
        {"empty is null", Variant(), kelm::VT_NULL, 0},
        {"null is empty", Variant(nullptr), kelm::VT_EMPTY, 0},
        {"true", Variant(true), kelm::VT_BOOL, kelm::VARIANT_TRUE},
        {"false", Variant(false), kelm::VT_BOOL, kelm::VARIANT_FALSE},
        {"int32", Variant(std::int32_t{-3}), kelm::VT_I4, -3},
        {"uint32", Variant(std::uint32_t{0xFFFFFFFF}), kelm::VT_UI4, 0xFFFFFFFF},
        {"hex word", Variant(kelm::HexWord{0xBEEF}), kelm::VT_UI4, 0xBEEF},
        {"int64 whole", Variant(std::int64_t{1} << 40), kelm::VT_I8, std::int64_t{1} << 40},
        {"uint64 whole", Variant(std::numeric_limits<std::uint64_t>::max()), kelm::VT_UI8, -1},
        {"map", Variant(kelm::VariantMap()), kelm::VT_EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts with a text in place, so each row also shows that the old content is released,
        // even when the result carries no value.
        VARIANT out = VARIANT::fromString("left over");
        kelm::variantToVARIANT(c.value, out);
        ASSERT_EQ(out.vt, c.vt);
        EXPECT_TRUE(out.bstrVal.isNull());
        switch (c.vt) {
        case kelm::VT_BOOL: EXPECT_EQ(out.boolVal, c.bits); break;
        case kelm::VT_I4: EXPECT_EQ(out.lVal, c.bits); break;
        case kelm::VT_UI4: EXPECT_EQ(out.ulVal, static_cast<std::uint32_t>(c.bits)); break;
        case kelm::VT_I8:
        // Both 64-bit types are compared through the signed member, which is why -1 matches the
        // largest unsigned value.
        case kelm::VT_UI8: EXPECT_EQ(out.llVal, c.bits); break;
        default: break;
        }
    }
    VARIANT real;
    // The comparison below is exact, so a detour through single precision would fail it.
    kelm::variantToVARIANT(Variant(0.1), real);
    ASSERT_EQ(real.vt, kelm::VT_R8);
    EXPECT_EQ(real.dblVal, 0.1);
    VARIANT single;
    kelm::variantToVARIANT(Variant(1.5f), single);
    ASSERT_EQ(single.vt, kelm::VT_R4);
    EXPECT_EQ(single.fltVal, 1.5f);
    VARIANT words;
    kelm::variantToVARIANT(Variant(String("ab")), words);
    ASSERT_EQ(words.vt, kelm::VT_BSTR);
    EXPECT_EQ(words.bstrVal.units(), u"ab");
}

// The edges of each integer width, reached from every source kind; a text that only looks
// like a number is refused.
TEST(AutomationValue, ChangeTypeAtTheEdgesOfEachWidth)
{
    struct Case
    {
        const char* label;
        VARIANT source;
        kelm::VARTYPE type;
        HRESULT result;
        std::int64_t integer;
    };
    // The limits are kept in 64 bits so that one step past them, such as 2147483648, is an
    // ordinary value and not an overflow in the test itself.
    const std::int64_t intMin = std::numeric_limits<std::int32_t>::min();
    const std::int64_t intMax = std::numeric_limits<std::int32_t>::max();
    // Rounding comes before the range check. So 2147483646.5 goes to the even 2147483646 and fits,
    // while 2147483647.5 goes to 2147483648 and overflows; -0.5 becomes 0 and fits an unsigned
    // target, while -1.5 becomes -2 and does not. Text that reads as a number but is too large
    // gives an overflow; text that is no plain number, such as one with two signs, a trailing
    // word, the word inf or a digit outside ASCII, gives a type mismatch. A double that is not a
    // number counts as an overflow.
    const Case cases[] = {
        {"int64 at int max", of(kelm::VT_I8, intMax), kelm::VT_I4, kelm::S_OK, intMax},
        {"int64 past int max", of(kelm::VT_I8, intMax + 1), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0},
        {"int64 at int min", of(kelm::VT_I8, intMin), kelm::VT_INT, kelm::S_OK, intMin},
        {"int64 past int min", of(kelm::VT_I8, intMin - 1), kelm::VT_INT, kelm::DISP_E_OVERFLOW, 0},
        {"int64 at unsigned max", of(kelm::VT_I8, 0xFFFFFFFFll), kelm::VT_UINT, kelm::S_OK, 0xFFFFFFFFll},
        {"int64 past unsigned max", of(kelm::VT_I8, 0x100000000ll), kelm::VT_UINT, kelm::DISP_E_OVERFLOW, 0},
        {"uint64 small", of(kelm::VT_UI8, 7), kelm::VT_UINT, kelm::S_OK, 7},
        {"I1 negative to unsigned", of(kelm::VT_I1, static_cast<std::uint8_t>(-1)), kelm::VT_UINT,
         kelm::DISP_E_OVERFLOW, 0},
        {"I2 negative to int", of(kelm::VT_I2, static_cast<std::uint16_t>(-2)), kelm::VT_I4, kelm::S_OK, -2},
        {"double half below int max", VARIANT::fromR8(2147483646.5), kelm::VT_I4, kelm::S_OK, 2147483646},
        {"double half above int max", VARIANT::fromR8(2147483647.5), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0},
        {"double half at int min rounds to even", VARIANT::fromR8(-2147483648.5), kelm::VT_I4, kelm::S_OK, intMin},
        {"double past int min", VARIANT::fromR8(-2147483649.0), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0},
        {"minus half to unsigned is zero", VARIANT::fromR8(-0.5), kelm::VT_UINT, kelm::S_OK, 0},
        {"minus one and a half to unsigned", VARIANT::fromR8(-1.5), kelm::VT_UINT, kelm::DISP_E_OVERFLOW, 0},
        {"not a number to int", VARIANT::fromR8(std::nan("")), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0},
        {"text at int min", text(u"-2147483648"), kelm::VT_I4, kelm::S_OK, intMin},
        {"text past int min", text(u"-2147483649"), kelm::VT_I4, kelm::DISP_E_OVERFLOW, 0},
        {"text at unsigned max", text(u"4294967295"), kelm::VT_UINT, kelm::S_OK, 0xFFFFFFFFll},
        {"text past every integer", text(u"99999999999999999999"), kelm::VT_UINT, kelm::DISP_E_OVERFLOW, 0},
        {"text with two signs", text(u"+-5"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0},
        {"text with a sign and no digits", text(u"+"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0},
        {"text of infinity", text(u"inf"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0},
        {"text with a trailing word", text(u"12 apples"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0},
        {"text beyond the basic plane", text(u"\u0661"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0},
        {"text of a plus-signed number", text(u"+12"), kelm::VT_I4, kelm::S_OK, 12},
        {"text True to int is no number", text(u"True"), kelm::VT_I4, kelm::DISP_E_TYPEMISMATCH, 0},
        {"null to bool", of(kelm::VT_NULL, 0), kelm::VT_BOOL, kelm::DISP_E_TYPEMISMATCH, 0},
        {"null to text", of(kelm::VT_NULL, 0), kelm::VT_BSTR, kelm::DISP_E_TYPEMISMATCH, 0},
        {"error code is no number", VARIANT::fromError(kelm::DISP_E_PARAMNOTFOUND), kelm::VT_I4,
         kelm::DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VARIANT out;
        ASSERT_EQ(kelm::VariantChangeType(out, c.source, c.type), c.result);
        // A failed row has no value to compare.
        if (kelm::FAILED(c.result))
            continue;
        ASSERT_EQ(out.vt, c.type);
        // 4294967295 is right only when read through the unsigned member; the signed one would
        // show -1.
        if (c.type == kelm::VT_UINT)
            EXPECT_EQ(out.ulVal, static_cast<std::uint64_t>(c.integer));
        else
            EXPECT_EQ(out.lVal, c.integer);
    }

    // Too small for a double is zero; too big overflows.
    VARIANT out;
    ASSERT_EQ(kelm::VariantChangeType(out, text(u"1e-400"), kelm::VT_R8), kelm::S_OK);
    EXPECT_EQ(out.dblVal, 0.0);
    // The tiny negative value also ends as a plain integer zero, not as an overflow.
    ASSERT_EQ(kelm::VariantChangeType(out, text(u"-1e-400"), kelm::VT_I4), kelm::S_OK);
    EXPECT_EQ(out.lVal, 0);
    EXPECT_EQ(kelm::VariantChangeType(out, text(u"1e400"), kelm::VT_R8), kelm::DISP_E_OVERFLOW);
    // Being out of range wins even for a boolean target, where any other number that is not zero
    // would simply be true.
    EXPECT_EQ(kelm::VariantChangeType(out, text(u"-1e400"), kelm::VT_BOOL), kelm::DISP_E_OVERFLOW);
}

// Scripts write numbers the classic way whatever the user's locale is.
TEST(AutomationValue, TextsStayClassicUnderACommaLocale)
{
    // A null locale only asks for the current one. The name is copied because the next call to
    // setlocale may overwrite the returned buffer.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // Systems spell the name differently, and the first spelling that works stays set. When both
    // fail the locale is unchanged, so skipping leaves nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma";
    // A destructor does the restoring because a failed assertion returns early, and the comma
    // would otherwise stay in force for later tests in the same process.
    struct Restore
    {
        std::string locale;
        ~Restore() { std::setlocale(LC_NUMERIC, locale.c_str()); }
    } restore{saved};

    VARIANT out;
    ASSERT_EQ(kelm::VariantChangeType(out, text(u"1.25"), kelm::VT_R8), kelm::S_OK);
    EXPECT_EQ(out.dblVal, 1.25);
    // The comma is refused even now that the C library itself would accept it.
    EXPECT_EQ(kelm::VariantChangeType(out, text(u"1,25"), kelm::VT_R8), kelm::DISP_E_TYPEMISMATCH);
    // This covers the writing side: a formatter that follows the locale would give "-2,5".
    ASSERT_EQ(kelm::VariantChangeType(out, VARIANT::fromR8(-2.5), kelm::VT_BSTR), kelm::S_OK);
    EXPECT_EQ(out.bstrVal.units(), u"-2.5");
    // Reading by the locale would stop at the point and leave a trailing rest. Read the classic
    // way, 2.5 rounds to the even 2.
    ASSERT_EQ(kelm::VariantChangeType(out, text(u"2.5"), kelm::VT_I4), kelm::S_OK);
    EXPECT_EQ(out.lVal, 2);
    ASSERT_EQ(kelm::VariantChangeType(out, VARIANT::fromBool(true), kelm::VT_BSTR), kelm::S_OK);
    EXPECT_EQ(out.bstrVal.units(), u"True");

    // A single-precision value is written with its own digits, not those of its widening.
    VARIANT single;
    // The nearest float to 0.1 widens to about 0.10000000149, and those extra digits must not
    // reach the text.
    single.vt = kelm::VT_R4;
    single.fltVal = 0.1f;
    ASSERT_EQ(kelm::VariantChangeType(out, single, kelm::VT_BSTR), kelm::S_OK);
    EXPECT_EQ(out.bstrVal.units(), u"0.1");
    ASSERT_EQ(kelm::VariantChangeType(out, single, kelm::VT_R8), kelm::S_OK);
    // As a number the widened value is kept exactly, so it is not equal to the double 0.1.
    EXPECT_EQ(out.dblVal, static_cast<double>(0.1f));
}
