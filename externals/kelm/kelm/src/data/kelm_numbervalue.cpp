/*
 * Implements a tagged 64-bit number: a payload word plus a type code that says whether the bits
 * are an integer, a bool, a code, a float or a double. Signed integers are kept sign-extended to
 * the full word, so kinds of different width can be compared and computed directly in 64 bits.
 * convertTo is the hub that arithmetic, interpolation, parsing and storage use to reach a common
 * kind, while integers and floating values are compared exactly without it. Codes depend on one
 * process-wide conversion hook, with masking as the fallback. Text and archive routines sit on top
 * and have to restore payloads in the same extended form.
 */
#include "data/kelm_numbervalue.h"

#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kelm {

namespace {

// Both powers of two are exact as doubles, while the largest 64-bit integers are not: INT64_MAX
// would round up to 2^63. Range checks therefore use these as exclusive upper limits.
constexpr double Two63 = 9223372036854775808.0;
constexpr double Two64 = 18446744073709551616.0;

// Shifting a 64-bit word by 64 is undefined, so sizes from 8 up take the all-ones branch. Size 3
// gives 0xFFFFFF and size 0 gives 0.
std::uint64_t sizeMask(int size)
{
    return size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
}

// Flipping the sign bit and then subtracting it spreads it upwards without a branch. With size 1,
// 0xFF flips to 0x7F, and minus 0x80 that is -1; 0x7F flips to 0xFF and comes back as 0x7F. Size
// must be at least 1, because 0 would give a negative shift count.
std::uint64_t signExtend(std::uint64_t value, int size)
{
    if (size >= 8)
        return value;
    const std::uint64_t top = std::uint64_t{1} << (8 * size - 1);
    value &= sizeMask(size);
    return (value ^ top) - top;
}

// The nearest float. A double past the largest float is outside the float range for C++, so
// the rounding is spelled out: infinity only from half a unit above the largest float on.
float narrowToFloat(double d)
{
    constexpr double Largest = std::numeric_limits<float>::max();
    // 2^128 - 2^103 lies halfway between the largest float, 2^128 - 2^104, and 2^128. The tie
    // itself goes to infinity, as rounding half to even would have it.
    constexpr double Overflow = 0x1p128 - 0x1p103;
    const double magnitude = std::fabs(d);
    // NaN and the infinities have float counterparts and can be cast, so the lines below see only
    // finite values beyond the largest float.
    if (!std::isfinite(d) || magnitude <= Largest)
        return static_cast<float>(d);
    const float rounded = magnitude >= Overflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return d > 0 ? rounded : -rounded;
}

// Widening from 32 bits leaves the upper half of the payload zero, which is the form a Float is
// held in.
std::uint64_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t doubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Shared by all values. Conversions to a code and comparisons that involve one consult it, so
// replacing it can change the order of values that are already sorted.
NumberValue::CodeConversion g_codeConversion = nullptr;

std::uint64_t toCode(const NumberValue& value, int codeType)
{
    // The hook's result is returned as it comes; the mask below applies only to the fallback.
    if (g_codeConversion)
        return g_codeConversion(value, codeType);
    // Without a hook a code is just the low bytes of the number: 0x1234567 as a three-byte code
    // gives 0x234567. Floating values go through a saturating cast first, as their payload is a
    // bit pattern and not a number.
    const std::uint64_t raw =
        NumberValue::isFloatingType(value.type()) ? saturatingCast<std::uint64_t>(value.toDouble()) : value.payload();
    return raw & sizeMask(NumberValue::byteSize(codeType));
}

// Optional white space around an optional sign and decimal digits.
bool isIntegerText(const std::wstring& text)
{
    constexpr const wchar_t* Space = L" \t\n\v\f\r";
    // Blank text leaves here, which also guarantees that text[digits] below is a real character.
    // Between the ends only digits may stand, so "-12" passes with spaces around it, while "1 2"
    // and "1e2" do not.
    const std::size_t begin = text.find_first_not_of(Space);
    if (begin == std::wstring::npos)
        return false;
    const std::size_t end = text.find_last_not_of(Space) + 1;
    std::size_t digits = begin;
    if (text[digits] == L'+' || text[digits] == L'-')
        ++digits;
    // A lone sign has no digits; all_of would accept the empty range.
    if (digits == end)
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.begin() + static_cast<std::ptrdiff_t>(end),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// None is not in the list, so convertTo and transfer test for it separately. A new kind has to be
// added here, or convertTo ignores it and loading a typed archive rejects it.
bool isKnownType(int type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 8:
    case 129: case 130: case 131: case 132: case 136:
    case 17: case 68: case 72: case 34: case 35: case 36:
        return true;
    default:
        return false;
    }
}

// Integers are rounded once, straight from 64 bits: a detour through double can round twice.
float floatValueOf(const NumberValue& value)
{
    if (value.type() == NumberValue::Float)
        return std::bit_cast<float>(static_cast<std::uint32_t>(value.payload()));
    if (value.type() == NumberValue::Double)
        return narrowToFloat(value.toDouble());
    // For example 2^60 + 2^36 + 1 lies just above the middle of two floats and rounds up to 2^60 +
    // 2^37. A double would first drop the 1, and the remaining tie would then round down to 2^60.
    if (NumberValue::isSignedType(value.type()))
        return static_cast<float>(static_cast<std::int64_t>(value.payload()));
    return static_cast<float>(value.payload());
}

// An integer kind's value as sign and magnitude, so mixed signedness compares exactly.
struct Magnitude
{
    bool negative;
    std::uint64_t value;
};

// Computes x - y. The unsigned subtraction of the smaller from the larger cannot lose anything,
// even for signed operands: from INT64_MIN to INT64_MAX the magnitude is 2^64 - 1, which no signed
// 64-bit result could hold. Both operands must already be of the signedness that asSigned names.
Magnitude difference(const NumberValue& x, const NumberValue& y, bool asSigned)
{
    const std::uint64_t a = x.payload();
    const std::uint64_t b = y.payload();
    const bool less = asSigned ? static_cast<std::int64_t>(a) < static_cast<std::int64_t>(b) : a < b;
    return less ? Magnitude{true, b - a} : Magnitude{false, a - b};
}

double magnitudeToDouble(Magnitude m)
{
    const double d = static_cast<double>(m.value);
    return m.negative ? -d : d;
}

// -1, 0 or 1 for an integer kind against a double, exactly: through a double, integers past
// 2^53 round and two different integers would both equal the same double, which makes the
// order intransitive. NaN is left to the caller.
int compareIntegerToDouble(const NumberValue& x, double d)
{
    const bool isSigned = NumberValue::isSignedType(x.type());
    const auto sx = static_cast<std::int64_t>(x.payload());
    // Negative integers need the signed range; everything else, including signed values from 0 up,
    // is handled as unsigned below.
    if (isSigned && sx < 0) {
        // The two limits come before the cast, since converting a double outside the integer's
        // range is undefined. Past them d lies in -2^63 up to but not including 0.
        if (d < -Two63)
            return 1;
        if (d >= 0.0)
            return -1;
        const double whole = std::trunc(d);
        const auto t = static_cast<std::int64_t>(whole);
        if (sx != t)
            return sx < t ? -1 : 1;
        // Truncation moves a negative d up towards zero, so equal whole parts with a fraction left
        // over mean that the integer is the greater: -3 against -3.5 gives 1.
        return whole == d ? 0 : 1;
    }
    const std::uint64_t ux = x.payload();
    if (d < 0.0)
        return 1;
    if (d >= Two64)
        return -1;
    const double whole = std::trunc(d);
    const auto t = static_cast<std::uint64_t>(whole);
    if (ux != t)
        return ux < t ? -1 : 1;
    // Here truncation moved d down, so a leftover fraction makes the integer the smaller: 3
    // against 3.5 gives -1.
    return whole == d ? 0 : -1;
}

// The code kind two values compare in: the wider one when both are codes, so that a < b and
// b < a ask the same question.
int commonCodeType(int a, int b)
{
    // The wider code kind has the larger type number, so the maximum picks it. When only one side
    // is a code, its kind is used for both.
    if (NumberValue::isCodeType(a) && NumberValue::isCodeType(b))
        return std::max(a, b);
    return NumberValue::isCodeType(a) ? a : b;
}

// Integer against floating, either way round: -1, 0, 1, or 2 when one side is NaN.
int compareMixedFloating(const NumberValue& a, const NumberValue& b)
{
    const bool aFloating = NumberValue::isFloatingType(a.type());
    const bool bFloating = NumberValue::isFloatingType(b.type());
    // The value 2 matches neither the 0 that operator== looks for nor the -1 of operator<, so both
    // come out false for NaN.
    if ((aFloating && std::isnan(a.toDouble())) || (bFloating && std::isnan(b.toDouble())))
        return 2;
    // A float widens to double without loss, so two floating values can be compared as doubles.
    if (aFloating && bFloating) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // The helper takes the integer first, so with the floating value on the left the arguments
    // swap and the sign of the result is turned round.
    return aFloating ? -compareIntegerToDouble(b, a.toDouble()) : compareIntegerToDouble(a, b.toDouble());
}

} // namespace

// Passing null goes back to the masking fallback in toCode.
void NumberValue::setCodeConversion(CodeConversion conversion) { g_codeConversion = conversion; }

// The payload keeps the full 64-bit two's complement of value whatever the type, so the caller
// passes a value that fits the type.
NumberValue NumberValue::fromInt64(std::int64_t value, int type)
{
    return {static_cast<std::uint64_t>(value), type};
}

NumberValue NumberValue::fromDouble(double value) { return {doubleBits(value), Double}; }
NumberValue NumberValue::fromFloat(float value) { return {floatBits(value), Float}; }
NumberValue NumberValue::nan() { return {0x7FF8000000000000ULL, Double}; }

NumberValue NumberValue::minValue(int type)
{
    if (type == Float)
        return fromFloat(-std::numeric_limits<float>::max());
    if (type == Double)
        return fromDouble(-std::numeric_limits<double>::max());
    if (!isKnownType(type))
        return {0, type};
    // The complement of the largest positive value is the smallest one, already sign-extended: for
    // one byte 0xFF >> 1 is 0x7F, and its complement reads as -128.
    if (isSignedType(type))
        return {~(sizeMask(byteSize(type)) >> 1), type};
    return {0, type};
}

NumberValue NumberValue::maxValue(int type)
{
    if (type == Float)
        return fromFloat(std::numeric_limits<float>::max());
    if (type == Double)
        return fromDouble(std::numeric_limits<double>::max());
    if (!isKnownType(type))
        return {0, type};
    // Bool has to come before the general rule, which would give the largest value of its storage
    // and not 1.
    if (type == Bool)
        return {1, type};
    const std::uint64_t mask = sizeMask(byteSize(type));
    // A signed kind gives up its top bit: two bytes give 0xFFFF >> 1, or 32767, against 65535
    // unsigned.
    return {isSignedType(type) ? mask >> 1 : mask, type};
}

// The position in the table is the index, so entries must not be moved or removed. Indexes 12 to
// 18 hold type 0, and an index outside the table gives the same result. The alternate flag
// separates two indexes of one type, such as 2 and 3 for type 4; the pointer may be null.
int NumberValue::typeFromIndex(int index, bool* alternate)
{
    struct Entry
    {
        int type;
        bool alternate;
    };
    static constexpr Entry Table[] = {
        {72, false}, {68, false}, {4, true}, {4, false}, {132, true}, {132, false}, {2, true},
        {2, false}, {130, true}, {130, false}, {129, false}, {1, false}, {0, false}, {0, false},
        {0, false}, {0, false}, {0, false}, {0, false}, {0, false}, {8, true}, {8, false},
        {136, true}, {136, false}, {3, true}, {3, false}, {131, true}, {131, false}, {34, false},
        {35, false}, {36, false}, {34, true}, {35, true}, {36, true}, {72, true}, {68, true},
        {17, false},
    };
    const bool inTable = index >= 0 && index < static_cast<int>(std::size(Table));
    const Entry entry = inTable ? Table[index] : Entry{0, false};
    if (alternate)
        *alternate = entry.alternate;
    return entry.type;
}

int NumberValue::indexOfType(int type)
{
    // The limit is the last table index and has to follow the table when it grows.
    for (int index = 0; index <= 35; ++index) {
        bool alternate = false;
        // Skipping alternates makes the answer unique: type 4 gives 3, not 2. None is excluded
        // because it would otherwise match one of the empty slots and not reach the 255 for "no
        // index".
        if (typeFromIndex(index, &alternate) == type && !alternate && type != None)
            return index;
    }
    return 255;
}

bool NumberValue::isInvalid() const
{
    if (m_type == None)
        return true;
    return isFloatingType(m_type) && std::isnan(toDouble());
}

// Reads the low 32 bits as a float without looking at the type, so it is meaningful only for a
// Float.
float NumberValue::floatValue() const
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(m_payload));
}

// Integers past 2^53 are rounded here. Code that needs them exactly works on the payload instead.
// Kinds that are neither floating nor signed are read as unsigned.
double NumberValue::toDouble() const
{
    if (m_type == Double)
        return std::bit_cast<double>(m_payload);
    if (m_type == Float)
        return floatValue();
    if (isSignedType(m_type))
        return static_cast<double>(static_cast<std::int64_t>(m_payload));
    return static_cast<double>(m_payload);
}

void NumberValue::convertTo(int target)
{
    if (target == m_type)
        return;
    // Only the type is dropped; the payload stays as it was.
    if (target == None) {
        m_type = None;
        return;
    }
    // An unknown target leaves the value untouched, and parseAs relies on setting the type itself
    // afterwards.
    if (!isKnownType(target))
        return;
    const bool floating = isFloatingType(m_type);
    const double d = toDouble();
    // The result is built apart from the members because toCode and floatValueOf still read the
    // old payload and type through *this. Both members change together at the end.
    std::uint64_t result = 0;
    switch (target) {
    case UInt8:
    case UInt16:
        // Narrowing keeps the low bytes and wraps: 300 becomes 44 in one byte. Floating input
        // passes through a signed 64-bit integer, so -1.0 gives 0xFF here and not the 0 of a
        // direct cast to unsigned.
        result = (floating ? static_cast<std::uint64_t>(saturatingCast<std::int64_t>(d)) : m_payload) &
                 sizeMask(byteSize(target));
        break;
    case UInt24:
    case UInt32:
        // Unlike the narrower kinds, floating input is clamped as unsigned, so -1.0 becomes 0 and
        // 5e9 becomes 0xFFFFFFFF in four bytes.
        result = (floating ? saturatingCast<std::uint32_t>(d) : m_payload) & sizeMask(byteSize(target));
        break;
    case UInt64:
        result = floating ? saturatingCast<std::uint64_t>(d) : m_payload;
        break;
    case Bool:
        result = m_payload != 0 ? 1 : 0;
        break;
    case Code16:
    case Code24:
    case Code32:
        result = toCode(*this, target);
        break;
    case Float:
        result = floatBits(floatValueOf(*this));
        break;
    case Double:
        result = doubleBits(d);
        break;
    case Int8:
    case Int16:
        // The low bytes are taken and extended from their own sign bit, so 200 becomes -56 in one
        // byte.
        result = signExtend(
            floating ? static_cast<std::uint64_t>(std::int64_t{saturatingCast<std::int32_t>(d)}) : m_payload,
            byteSize(target));
        break;
    case Int24:
    case Int32:
        // Sign-extended from the kind's own top bit, so a 24-bit value always reads back in range.
        result = signExtend(
            floating ? static_cast<std::uint64_t>(std::int64_t{saturatingCast<std::int32_t>(d)}) : m_payload,
            byteSize(target));
        break;
    case Int64:
        result = floating ? static_cast<std::uint64_t>(saturatingCast<std::int64_t>(d)) : m_payload;
        break;
    default:
        return;
    }
    m_payload = result;
    m_type = target;
}

// Converts to the first of four integer kinds that holds the same value, and returns false with
// the value unchanged if none does. The order decides the outcome: 5.0 becomes Int32, 3e9 UInt32,
// -3e9 Int64 and 2^63 UInt64, while 0.5 fits none. NaN fails every range test.
bool NumberValue::shrink()
{
    static constexpr int Targets[] = {Int32, UInt32, Int64, UInt64};
    const bool floating = isFloatingType(m_type);
    const double d = toDouble();
    for (const int target : Targets) {
        if (floating) {
            // The saturated copy can compare equal through rounding (2^63 against INT64_MAX),
            // so a floating value must lie inside the target's exact range.
            const bool inRange = (target == Int32 && d >= -2147483648.0 && d <= 2147483647.0)
                || (target == UInt32 && d >= 0.0 && d <= 4294967295.0)
                || (target == Int64 && d >= -Two63 && d < Two63)
                || (target == UInt64 && d >= 0.0 && d < Two64);
            if (!inRange || std::trunc(d) != d)
                continue;
        }
        NumberValue copy = *this;
        copy.convertTo(target);
        // For integer sources this comparison alone is the range check: 2^64 - 1 as Int32 has the
        // payload of -1, but a negative signed value does not equal an unsigned one, so the search
        // goes on.
        if (copy == *this) {
            *this = copy;
            return true;
        }
    }
    return false;
}

void NumberValue::makeSigned()
{
    if (m_type == None || isFloatingType(m_type) || isCodeType(m_type) || m_type == Bool)
        return;
    // The signed kinds are the unsigned type numbers with this bit added, so 4 turns into 132. A
    // type that is already signed stays as it is.
    m_type |= 0x80;
}

bool NumberValue::operator==(const NumberValue& other) const
{
    if (m_type == other.m_type) {
        // Floating values compare as numbers and not as bits: 0.0 equals -0.0, and NaN does not
        // equal itself.
        if (m_type == Float)
            return floatValue() == other.floatValue();
        if (m_type == Double)
            return toDouble() == other.toDouble();
        return m_payload == other.m_payload;
    }
    if (isCodeType(m_type) || isCodeType(other.m_type)) {
        const int codeType = commonCodeType(m_type, other.m_type);
        return toCode(*this, codeType) == toCode(other, codeType);
    }
    if (isFloatingType(m_type) || isFloatingType(other.m_type))
        return compareMixedFloating(*this, other) == 0;
    // A negative signed value never equals an unsigned one, whatever the bit pattern.
    if (isSignedType(m_type) != isSignedType(other.m_type)) {
        const NumberValue& signedSide = isSignedType(m_type) ? *this : other;
        if (static_cast<std::int64_t>(signedSide.m_payload) < 0)
            return false;
    }
    // Sign-extended and zero-extended payloads of the same non-negative number are identical, so
    // differing widths need no conversion.
    return m_payload == other.m_payload;
}

bool NumberValue::operator<(const NumberValue& other) const
{
    if (isCodeType(m_type) || isCodeType(other.m_type)) {
        const int codeType = commonCodeType(m_type, other.m_type);
        return toCode(*this, codeType) < toCode(other, codeType);
    }
    if (isFloatingType(m_type) || isFloatingType(other.m_type))
        return compareMixedFloating(*this, other) == -1;
    const bool leftSigned = isSignedType(m_type);
    const bool rightSigned = isSignedType(other.m_type);
    const auto l = static_cast<std::int64_t>(m_payload);
    const auto r = static_cast<std::int64_t>(other.m_payload);
    if (leftSigned && rightSigned)
        return l < r;
    if (!leftSigned && !rightSigned)
        return m_payload < other.m_payload;
    // With only one signed side, a negative value is below any unsigned one. Once it is known to
    // be non-negative, the payloads compare as unsigned.
    if (leftSigned)
        return l < 0 || m_payload < other.m_payload;
    return r >= 0 && m_payload < other.m_payload;
}

// The left operand sets the result type unless the right one is floating: a Double on either side
// gives Double, and an integer with a Float gives Float.
NumberValue NumberValue::arithmetic(const NumberValue& other, Op op) const
{
    NumberValue result = *this;
    // A code on the left becomes an unsigned integer of the same width first, since unsigned type
    // numbers equal their byte counts. The code's kind is not restored afterwards.
    if (isCodeType(result.m_type))
        result.convertTo(byteSize(result.m_type));
    // In the operands' own floating type: float arithmetic stays float.
    const auto applyFloating = [op]<typename Real>(Real a, Real b) -> Real {
        switch (op) {
        case Op::Add: return a + b;
        case Op::Sub: return a - b;
        case Op::Mul: return a * b;
        case Op::Div: return a / b;
        }
        return a;
    };
    if (other.m_type == Double || (other.m_type == Float && result.m_type == Double)) {
        result.convertTo(Double);
        result.m_payload = doubleBits(applyFloating(result.toDouble(), other.toDouble()));
        return result;
    }
    if (other.m_type == Float) {
        // An integer reaches Float through floatValueOf and so is rounded once. The branch for a
        // Float on the left calls the same helper on its right operand.
        result.convertTo(Float);
        result.m_payload = floatBits(applyFloating(result.floatValue(), other.floatValue()));
        return result;
    }
    if (result.m_type == Double) {
        result.m_payload = doubleBits(applyFloating(result.toDouble(), other.toDouble()));
        return result;
    }
    if (result.m_type == Float) {
        result.m_payload = floatBits(applyFloating(result.floatValue(), floatValueOf(other)));
        return result;
    }
    // Integers: unsigned arithmetic so overflow wraps instead of being undefined.
    const std::uint64_t a = result.m_payload;
    const std::uint64_t b = other.m_payload;
    switch (op) {
    case Op::Add: result.m_payload = a + b; break;
    case Op::Sub: result.m_payload = a - b; break;
    case Op::Mul: result.m_payload = a * b; break;
    case Op::Div:
        // Only integer division throws; floating division by zero gives an infinity or NaN by the
        // usual rules.
        if (b == 0)
            throw InternalException(String(L"NumberValue: division by zero"));
        if (isSignedType(result.m_type) && isSignedType(other.m_type)) {
            const auto sa = static_cast<std::int64_t>(a);
            const auto sb = static_cast<std::int64_t>(b);
            // INT64_MIN / -1 overflows: the wrapped result is INT64_MIN itself.
            result.m_payload = sb == -1 ? 0 - a : static_cast<std::uint64_t>(sa / sb);
        } else {
            result.m_payload = a / b;
        }
        break;
    }
    return result;
}

NumberValue NumberValue::operator+(const NumberValue& other) const { return arithmetic(other, Op::Add); }
NumberValue NumberValue::operator-(const NumberValue& other) const { return arithmetic(other, Op::Sub); }
NumberValue NumberValue::operator*(const NumberValue& other) const { return arithmetic(other, Op::Mul); }
NumberValue NumberValue::operator/(const NumberValue& other) const { return arithmetic(other, Op::Div); }

NumberValue NumberValue::operator<<(unsigned count) const
{
    // Shifting by 64 or more is undefined, so the count is taken modulo 64: a shift by 64 changes
    // nothing and one by 65 moves by a single bit.
    return {m_payload << (count % 64), m_type};
}

NumberValue NumberValue::operator>>(unsigned count) const
{
    const unsigned n = count % 64;
    // A signed value shifts in copies of its sign bit, so -8 >> 1 is -4; the others shift in
    // zeros.
    if (isSignedType(m_type))
        return {static_cast<std::uint64_t>(static_cast<std::int64_t>(m_payload) >> n), m_type};
    return {m_payload >> n, m_type};
}

NumberValue NumberValue::abs() const
{
    // Clearing the sign bit of the pattern also turns -0.0 into 0.0 and leaves NaN a NaN.
    if (m_type == Float)
        return {m_payload & 0x7FFFFFFFULL, m_type};
    if (m_type == Double)
        return {m_payload & 0x7FFFFFFFFFFFFFFFULL, m_type};
    if (isSignedType(m_type) && static_cast<std::int64_t>(m_payload) < 0)
        return {0 - m_payload, m_type};
    return *this;
}

// Moves a floating value by n percent of itself, so 200 with n = 3 becomes 206 and zero stays
// zero. Integers move by n units and stop at the limits of their type.
void NumberValue::step(int n)
{
    if (n == 0 || m_type == None || isCodeType(m_type))
        return;
    if (m_type == Double) {
        const double v = toDouble();
        m_payload = doubleBits(v + v / 100.0 * n);
        return;
    }
    if (m_type == Float) {
        const float v = floatValue();
        m_payload = floatBits(v + v / 100.0f * static_cast<float>(n));
        return;
    }
    if (isSignedType(m_type)) {
        const auto v = static_cast<std::int64_t>(m_payload);
        const auto lo = static_cast<std::int64_t>(minValue(m_type).m_payload);
        const auto hi = static_cast<std::int64_t>(maxValue(m_type).m_payload);
        std::int64_t r = 0;
        if (n > 0)
            r = v > hi - n ? hi : v + n;
        else
            r = v < lo - n ? lo : v + n;
        m_payload = static_cast<std::uint64_t>(r);
        return;
    }
    const std::uint64_t v = m_payload;
    const std::uint64_t hi = maxValue(m_type).m_payload;
    if (n > 0) {
        const auto up = static_cast<std::uint64_t>(n);
        m_payload = (v >= hi || hi - v < up) ? hi : v + up;
    } else {
        // Widening before the negation keeps the smallest int correct, since its magnitude does
        // not fit an int.
        const std::uint64_t down = 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(n));
        m_payload = v < down ? 0 : v - down;
    }
}

// Gives this value at x = 0 and other at x = 1. Integers of which one is wider than four bytes
// take the exact 64-bit path and return a 64-bit integer; the rest is computed in double and
// returned as Double, where an x outside 0..1 extrapolates.
NumberValue NumberValue::interpolate(const NumberValue& other, double x) const
{
    const bool floating = isFloatingType(m_type) || isFloatingType(other.m_type);
    const bool wide = byteSize(m_type) > 4 || byteSize(other.m_type) > 4;
    if (!floating && wide) {
        const bool asSigned = isSignedType(m_type) || isSignedType(other.m_type);
        const int type = asSigned ? Int64 : UInt64;
        NumberValue a = *this;
        NumberValue c = other;
        a.convertTo(type);
        c.convertTo(type);
        const Magnitude diff = difference(c, a, asSigned);
        // The walk starts from the smaller end so that the part is only ever added. From 10 down
        // to 0 at 0.25 the base is 0 and the part 0.75.
        const std::uint64_t base = diff.negative ? c.m_payload : a.m_payload;
        double part = diff.negative ? 1.0 - x : x;
        // A fraction outside 0..1 would overflow the 32.32 factor.
        part = std::isnan(part) ? 0.0 : std::clamp(part, 0.0, 1.0);
        // Both roundings are needed: truncating the factor and the product loses a whole
        // unit on exact results (10% of 10). Halves round down, so 0 to 2^64 - 1 at 0.5
        // gives 2^63 - 1.
        const auto f = static_cast<std::uint64_t>(std::llround(part * 4294967296.0));
        // The factor is at most 2^32, so multiplying each 32-bit half by it fits 64 bits, rounding
        // term included. The upper half needs no shift, as its own weight of 2^32 cancels the
        // factor's scale. For 10% of 10 the factor is 429496730, and the rounded product gives 1.
        const std::uint64_t low = ((diff.value & 0xFFFFFFFFULL) * f + 0x7FFFFFFFULL) >> 32;
        const std::uint64_t high = (diff.value >> 32) * f;
        return {base + low + high, type};
    }
    const double a = toDouble();
    const double c = other.toDouble();
    // Scaling down before the subtraction keeps the difference finite when the ends are near
    // opposite limits of double.
    if (c > 1e24)
        return fromDouble(((c / 1000.0 - a / 1000.0) * x + a / 1000.0) * 1000.0);
    return fromDouble((c - a) * x + a);
}

// The counterpart of interpolate: where value lies between the bounds, so 15 in 10..20 gives 0.5.
// The result is not clamped, so 25 gives 1.5, and equal bounds give 0 in place of a division by
// zero.
double NumberValue::fraction(const NumberValue& value, const NumberValue& first, const NumberValue& second)
{
    // The exact path is for integers only: converting a floating operand to 64 bits would
    // truncate it, and to unsigned would clamp a negative one to 0.
    const auto floating = [](const NumberValue& v) { return isFloatingType(v.m_type); };
    const auto wide = [](const NumberValue& v) { return byteSize(v.m_type) > 4; };
    const bool anyFloating = floating(value) || floating(first) || floating(second);
    if (anyFloating || !(wide(value) || wide(first) || wide(second))) {
        double a = first.toDouble();
        double b = second.toDouble();
        double v = value.toDouble();
        if (b > 1e24) {
            a /= 1000.0;
            b /= 1000.0;
            v /= 1000.0;
        }
        return b == a ? 0.0 : (v - a) / (b - a);
    }
    // Exact differences in 64 bits as sign and magnitude, measured from the first bound.
    const bool asSigned = isSignedType(value.m_type) || isSignedType(first.m_type) || isSignedType(second.m_type);
    const int type = asSigned ? Int64 : UInt64;
    NumberValue v = value;
    NumberValue a = first;
    NumberValue b = second;
    v.convertTo(type);
    a.convertTo(type);
    b.convertTo(type);
    // Near 2^60 doubles are 256 apart, so bounds of 2^60 and 2^60 + 4 would collapse into one.
    // Subtracting first gives a span of 4, and 2^60 + 1 comes out as 0.25. Reversed bounds work
    // too, since both signs are negative and cancel.
    const Magnitude span = difference(b, a, asSigned);
    if (span.value == 0)
        return 0.0;
    return magnitudeToDouble(difference(v, a, asSigned)) / magnitudeToDouble(span);
}

void NumberValue::toText(String& out, int base) const
{
    out.clear();
    if (base == 10) {
        // Every NaN is written "nan": the printf form of one with its sign bit set is "-nan",
        // which no number reader takes.
        if (isFloatingType(m_type) && std::isnan(toDouble()))
            out = String(L"nan");
        else if (isFloatingType(m_type))
            formatNumberTo(toDouble(), 'g', -1, out);
        else if (isSignedType(m_type))
            out = String::number(static_cast<long long>(static_cast<std::int64_t>(m_payload)), 10);
        else
            out = String::number(static_cast<unsigned long long>(m_payload), 10);
        return;
    }
    // Other bases leave the text empty, as it was cleared above.
    if (base != 16 && base != 2)
        return;
    // A type code from a damaged file may claim up to 15 bytes; the payload has 8.
    const int size = std::min(byteSize(m_type), 8);
    const std::uint64_t bits = m_payload & sizeMask(size);
    const int bitsPerDigit = base == 16 ? 4 : 1;
    // Digits are padded to the full width of the type: 42 in two bytes gives 0x002A, and -1 in one
    // byte 0xFF. Floating kinds show their bit pattern, so a Float of 1 gives 0x3F800000, which
    // parseAs turns back into 1.
    const int digits = size * 8 / bitsPerDigit;
    std::wstring text = base == 16 ? L"0x" : L"0b";
    for (int i = digits - 1; i >= 0; --i) {
        const unsigned digit = static_cast<unsigned>((bits >> (i * bitsPerDigit)) & (base == 16 ? 0xF : 0x1));
        text += L"0123456789ABCDEF"[digit];
    }
    out = String(text);
}

void NumberValue::toDisplayText(String& out, char format, int precision) const
{
    // Integers ignore the format and precision.
    if (!isFloatingType(m_type)) {
        toText(out, 10);
        return;
    }
    formatNumberTo(toDouble(), format, precision, out);
}

NumberValue NumberValue::parseAs(const String& text, int type, bool* ok)
{
    bool good = false;
    NumberValue result;
    const int radix = RadixOf(text);
    if (radix == 2 || radix == 16) {
        // The digits are read as unsigned and the conversion below gives them their sign, so 0xFF
        // as a one-byte signed value becomes -1.
        result = {StringToUInt64(text, &good), UInt64};
        if (isFloatingType(type)) {
            // A hexadecimal floating text is the value's bit pattern.
            result.m_payload &= sizeMask(byteSize(type));
            // Setting the type here makes the convertTo below do nothing; otherwise the pattern
            // would be converted as if it were a number.
            result.m_type = type;
        }
    } else if (type == Double) {
        result = fromDouble(StringToDouble(text, &good));
    } else if (type == Float) {
        result = fromFloat(StringToFloat(text, &good));
    } else if (isSignedType(type)) {
        result = fromInt64(StringToInt64(text, &good, 10));
    } else {
        result = {StringToUInt64(text, &good, 10), UInt64};
    }
    // A failed read gives zero in the requested type, and ok, which may be null, is the only sign
    // of it.
    if (!good)
        result = {0, type};
    result.convertTo(type);
    // convertTo ignores unknown types, so the requested one is set here in any case.
    result.m_type = type;
    if (ok)
        *ok = good;
    return result;
}

// Text such as "@1u:200" names its own type. Without a prefix, binary and hexadecimal texts become
// UInt32 or UInt64 by size, and decimal ones a Double unless they are large integers. Empty or
// unreadable text gives a default value.
NumberValue NumberValue::parseTyped(const String& text)
{
    if (text.empty())
        return {};
    const std::wstring wide = text.ToStdWstring();
    if (wide[0] == L'@') {
        int type = None;
        std::size_t prefixLength = 0;
        // An unknown kind letter still counts as a prefix but yields None, so both results are
        // checked.
        if (!parseTypePrefix(wide.c_str(), wide.size(), type, prefixLength) || type == None)
            return {};
        bool ok = false;
        const NumberValue value = parseAs(String(wide.substr(prefixLength)), type, &ok);
        return ok ? value : NumberValue{};
    }
    bool ok = false;
    const int radix = RadixOf(text);
    if (radix == 2 || radix == 16) {
        const std::uint64_t v = StringToUInt64(text, &ok);
        if (!ok)
            return {};
        return {v, v <= 0xFFFFFFFFULL ? UInt32 : UInt64};
    }
    const double d = StringToDouble(text, &ok);
    if (!ok)
        return {};
    // Doubles lose integers beyond 48 bits here; such texts keep their exact integer. Only a
    // plain integer text: the stream reader would take the digits before "e2" or ".5" alone.
    if (!isIntegerText(wide))
        return fromDouble(d);
    bool intOk = false;
    if (d < 0) {
        const std::int64_t i = StringToInt64(text, &intOk, 10);
        // The limits are symmetric at 2^48: from there outwards the integer is kept, and anything
        // nearer zero stays a Double. If the integer read fails, the double read above is used.
        if (intOk && i < -281474976710655LL)
            return fromInt64(i);
    } else {
        const std::uint64_t u = StringToUInt64(text, &intOk, 10);
        if (intOk && u >= 281474976710656ULL)
            return {u, UInt64};
    }
    return fromDouble(d);
}

void NumberValue::transfer(NumberArchive& archive, Stored form)
{
    const bool loading = archive.isLoading();
    switch (form) {
    case Stored::AsDouble: {
        std::uint64_t bits = loading ? 0 : doubleBits(toDouble());
        // One call serves both directions, so saving and loading cannot drift apart in layout. The
        // original type is not stored: an integer saved in this form returns as a Double.
        archive.transfer64(bits);
        if (loading)
            *this = {bits, Double};
        return;
    }
    case Stored::AsInt32: {
        std::uint32_t bits = 0;
        if (!loading) {
            // A copy is converted so that saving leaves this value unchanged.
            NumberValue copy = *this;
            copy.convertTo(Int32);
            bits = static_cast<std::uint32_t>(copy.m_payload);
        }
        archive.transfer32(bits);
        if (loading)
            *this = {signExtend(bits, 4), Int32};
        return;
    }
    case Stored::Typed: {
        std::uint16_t type = static_cast<std::uint16_t>(m_type);
        archive.transfer16(type);
        // How many bytes follow is only known for a known type: past a foreign code the
        // archive is out of step, so the load stops here.
        if (loading && type != None && !isKnownType(type))
            throw ArchiveException(translate(L"Archive appears to be corrupted"));
        const auto size = static_cast<std::size_t>(std::min(byteSize(type), 8));
        // The payload's low bytes, least significant first.
        unsigned char bytes[8] = {};
        if (loading) {
            archive.read(bytes, size);
            std::uint64_t payload = 0;
            for (std::size_t k = 0; k < size; ++k)
                payload |= std::uint64_t{bytes[k]} << (8 * k);
            // Int16 -2 is stored as FE FF and needs its sign bits restored to become the same
            // payload again. The size check protects signExtend, which cannot take 0.
            if (isSignedType(type) && size > 0)
                payload = signExtend(payload, static_cast<int>(size));
            *this = {payload, type};
            return;
        }
        for (std::size_t k = 0; k < size; ++k)
            bytes[k] = static_cast<unsigned char>(m_payload >> (8 * k));
        archive.write(bytes, size);
        return;
    }
    // The type is not stored in this form, so before loading it must already be set on the value:
    // it decides how the 32 bits are extended.
    case Stored::Bitmask: {
        // A signed mask is kept as its 32-bit two's complement and sign-extended back.
        const bool isSigned = isSignedType(m_type);
        std::uint32_t low = static_cast<std::uint32_t>(m_payload);
        const bool fits = isSigned ? signExtend(m_payload, 4) == m_payload : m_payload <= 0xFFFFFFFFULL;
        // A mask that does not fit still has its low 32 bits written after the warning, so the
        // fields that follow keep their place.
        if (!loading && !fits)
            archive.warning(String(L"bitmask value is to large to be stored in archive"));
        archive.transfer32(low);
        if (loading)
            m_payload = isSigned ? signExtend(low, 4) : low;
        return;
    }
    }
}

namespace {

// One attribute as T; false when the archive does not have it.
template <class T>
bool transferAttribute(Archive& archive, const wchar_t* name, std::uint64_t& payload)
{
    T value{};
    if constexpr (std::is_same_v<T, float>)
        value = std::bit_cast<float>(static_cast<std::uint32_t>(payload));
    else if constexpr (std::is_same_v<T, double>)
        value = std::bit_cast<double>(payload);
    else
        value = static_cast<T>(payload);
    // The payload is written only after this succeeds, so a missing attribute leaves the caller's
    // value alone.
    if (!archive.serializeAttribute(name, value))
        return false;
    if constexpr (std::is_same_v<T, float>)
        payload = floatBits(value);
    else if constexpr (std::is_same_v<T, double>)
        payload = doubleBits(value);
    else
        payload = static_cast<std::uint64_t>(value);
    return true;
}

// The value attribute in the form its type is stored in. Without a type the text may hold
// either signedness, so a value above the signed range is read again as unsigned.
bool transferPayload(Archive& archive, const wchar_t* name, int type, std::uint64_t& payload)
{
    if (type == NumberValue::Float)
        return transferAttribute<float>(archive, name, payload);
    if (type == NumberValue::Double)
        return transferAttribute<double>(archive, name, payload);
    if (type == NumberValue::None) {
        try {
            return transferAttribute<std::int64_t>(archive, name, payload);
        } catch (const BadStringConversion&) {
            // If the text is not a valid unsigned number either, that second exception passes to
            // the caller.
            return transferAttribute<std::uint64_t>(archive, name, payload);
        }
    }
    if (NumberValue::isSignedType(type))
        return transferAttribute<std::int64_t>(archive, name, payload);
    return transferAttribute<std::uint64_t>(archive, name, payload);
}

} // namespace

// This and the next two methods differ only in loading without a type attribute; saving writes the
// type whichever is called.
void NumberValue::serializeNumber(Archive& archive, const wchar_t* valueName, const wchar_t* typeName)
{
    serializeAttributes(archive, valueName, typeName, Untyped::Probe);
}

void NumberValue::serializeNumberInt64Default(Archive& archive, const wchar_t* valueName, const wchar_t* typeName)
{
    serializeAttributes(archive, valueName, typeName, Untyped::Int64);
}

void NumberValue::serializeNumberDoubleDefault(Archive& archive, const wchar_t* valueName, const wchar_t* typeName)
{
    serializeAttributes(archive, valueName, typeName, Untyped::Double);
}

void NumberValue::serializeAttributes(Archive& archive, const wchar_t* valueName, const wchar_t* typeName,
                                      Untyped untyped)
{
    if (!archive.isLoading()) {
        int type = m_type;
        // The archive takes its argument by reference and uses the same call for loading, so local
        // copies are passed and the members stay untouched.
        archive.serializeAttribute(typeName, type);
        std::uint64_t payload = m_payload;
        transferPayload(archive, valueName, m_type, payload);
        return;
    }

    int type = None;
    int storedAs = None;
    if (archive.serializeAttribute(typeName, type)) {
        storedAs = type;
    } else {
        switch (untyped) {
        case Untyped::Probe:
            type = Int64;
            // The None here lets transferPayload accept either signedness, while the value itself
            // still becomes Int64.
            storedAs = None;
            break;
        case Untyped::Int64:
            type = Int64;
            storedAs = Int64;
            break;
        case Untyped::Double:
            type = Double;
            storedAs = Double;
            break;
        }
    }
    // Nothing changes until both attributes are read: a missing value would otherwise give
    // the old payload a new type, and a failed read would leave half a value.
    std::uint64_t payload = 0;
    // An exception from the read leaves the value as it was, just like this early return.
    if (!transferPayload(archive, valueName, storedAs, payload))
        return;
    *this = {payload, type};
}

// Reads four characters: '@', a size digit, a kind letter and ':'. "@4i:" gives the signed
// four-byte kind, "@8f:" Double. Null or shorter text gives false, and type is not touched on
// false.
bool parseTypePrefix(const wchar_t* text, std::size_t length, int& type, std::size_t& prefixLength)
{
    if (!text || length < 4 || text[0] != L'@' || text[3] != L':')
        return false;
    int size = 0;
    switch (text[1]) {
    case L'1': size = 1; break;
    case L'2': size = 2; break;
    case L'3': size = 3; break;
    case L'4': size = 4; break;
    case L'8': size = 8; break;
    default: size = 0; break;
    }
    // Set before the kind is checked, so it can be 4 even when the result is false; use it only
    // after true.
    prefixLength = 4;
    switch (text[2]) {
    case L'i':
        if (size == 0)
            return false;
        type = NumberValue::signedType(size);
        return true;
    case L'u':
        if (size == 0)
            return false;
        type = size;
        return true;
    case L'f':
        // Only four and eight bytes have a floating kind, so "@2f:" is refused.
        if (size != 4 && size != 8)
            return false;
        type = size == 4 ? NumberValue::Float : NumberValue::Double;
        return true;
    default:
        // With an unknown letter the size digit does not matter. The caller can skip the prefix,
        // but has to test type for None.
        type = NumberValue::None;
        return true;
    }
}

} // namespace kelm
