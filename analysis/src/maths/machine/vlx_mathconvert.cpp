// The machine's conversions between value kinds. Each cast resolves references first and then
// converts a whole block: a block of numbers by one loop over its lanes, tagged values slot by
// slot, where the uniform flag lets a block of one kind be handled by one test.
#include "maths/machine/vlx_mathconvert.h"

#include "base/kelm_narrowcast.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"

#include <cmath>
#include <limits>

namespace vlx {

namespace {

// 2^63 is exact as a double, while the largest int64 value is not and would round up to it; hence
// the tests with < against this constant.
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

[[noreturn]] void invalid(const wchar_t* text)
{
    throw MathVMException(text);
}

// The 0 or 1 of a number; a real counts by its magnitude truncated to 32 bits, so values
// between -1 and 1 are 0 while NaN and magnitudes from 2^31 up are 1.
bool truthOf(const MathValue& value)
{
    switch (value.kind) {
    case MathKind::Real: {
        const double real = value.asReal();
        // 0.9 gives 0 and -1.5 gives 1. castBool on plain blocks applies the same formula to its
        // lanes, so the two must change together.
        return std::isnan(real) || kelm::saturatingCast<std::int32_t>(std::fabs(real)) != 0;
    }
    case MathKind::Integer:
    case MathKind::Unsigned:
        return value.payload != 0;
    default:
        invalid(L"castBool: invalid argument type.");
    }
}

// Integers and unsigned values to reals; false for anything that is not a number.
bool convertToReal(MathValue& value)
{
    switch (value.kind) {
    case MathKind::Real:
        return true;
    case MathKind::Integer:
        value = MathValue::real(integerToReal(value.asInteger()));
        return true;
    case MathKind::Unsigned:
        value = MathValue::real(unsignedToReal(value.asUnsigned()));
        return true;
    default:
        return false;
    }
}

// Changes only the tags and leaves the payload bits, so an Unsigned 2^64 - 1 becomes the Integer
// -1 and the other way round.
void relabel(MathValueBlock& block, std::int32_t kind)
{
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].kind = kind;
}

} // namespace

double integerToReal(std::int64_t value) noexcept
{
    return static_cast<double>(value);
}

double unsignedToReal(std::uint64_t value) noexcept
{
    return static_cast<double>(value);
}

std::int64_t realToInteger(double value) noexcept
{
    // Converting a double outside the target's range is undefined in C++, so the range is tested
    // first. NaN fails both comparisons and takes the return below, as do 2^63 and more.
    if (value >= -TwoTo63 && value < TwoTo63)
        return static_cast<std::int64_t>(value);
    return std::numeric_limits<std::int64_t>::min();
}

std::uint64_t realToUnsigned(double value) noexcept
{
    if (value < TwoTo63)
        return static_cast<std::uint64_t>(realToInteger(value));
    // 2^63 + 2048 becomes 2048 with the top bit set. NaN fails the test above, and both it and
    // 2^64 end as 0x8000000000000000.
    return static_cast<std::uint64_t>(realToInteger(value - TwoTo63)) | TopBit;
}

void MathVM::castInt(MathValueBlock& block)
{
    // The first slot speaks for the whole block only when uniform is set, which is why both are
    // tested before the shortcuts. They skip resolving, as a uniform block of numbers holds no
    // references.
    const std::int32_t kind = block.values[0].kind;
    if (block.uniform && kind == MathKind::Integer)
        return;
    if (block.uniform && kind == MathKind::Unsigned) {
        relabel(block, MathKind::Integer);
        return;
    }
    resolveNumbers(block);
    // Unsigned values are kept only from a block that is unsigned as a whole.
    for (std::size_t i = 0; i < block.size(); ++i) {
        MathValue& value = block.values[i];
        if (value.kind == MathKind::Real)
            value = MathValue::integer(realToInteger(value.asReal()));
        else if (value.kind != MathKind::Integer)
            invalid(L"castInt: invalid argument type.");
    }
    // Every slot is Integer once the loop ends without a throw, so the next cast can take the
    // shortcut.
    block.uniform = true;
}

void MathVM::castUInt(MathValueBlock& block)
{
    const std::int32_t kind = block.values[0].kind;
    // A uniform Integer block takes the same shortcut, so -1 turns into 2^64 - 1. The loop below
    // also accepts Integer and Unsigned slots side by side, which castInt does not.
    if (block.uniform && (kind == MathKind::Unsigned || kind == MathKind::Integer)) {
        relabel(block, MathKind::Unsigned);
        return;
    }
    resolveNumbers(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        MathValue& value = block.values[i];
        if (value.kind == MathKind::Real)
            value = MathValue::unsignedInteger(realToUnsigned(value.asReal()));
        else if (value.kind == MathKind::Integer)
            value.kind = MathKind::Unsigned;
        else if (value.kind != MathKind::Unsigned)
            invalid(L"castInt: invalid argument type.");
    }
    block.uniform = true;
}

void MathVM::castBool(MathValueBlock& block)
{
    // There is no shortcut for a block that is Integer already, as a 5 in it must still become 1.
    resolveNumbers(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::integer(truthOf(block.values[i]) ? 1 : 0);
    block.uniform = true;
}

void MathVM::castF64(MathValueBlock& block)
{
    resolveNumbers(block);
    const wchar_t* const message =
        block.uniform ? L"castF64: invalid argument type (a)." : L"castF64: invalid argument type.";
    for (std::size_t i = 0; i < block.size(); ++i)
        if (!convertToReal(block.values[i]))
            invalid(message);
    block.uniform = true;
}

void MathVM::castRaw(MathValueBlock& block)
{
    // Unlike castInt this leaves Unsigned slots as they are, and the uniform flag too: a mixed
    // block may still hold Integer beside Unsigned afterwards.
    resolveKeepingIntegers(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        MathValue& value = block.values[i];
        if (value.kind == MathKind::Real)
            value = MathValue::integer(realToInteger(value.asReal()));
        else if (value.kind != MathKind::Integer && value.kind != MathKind::Unsigned)
            invalid(L"castRaw: invalid argument type.");
    }
}

void MathVM::promote(MathValueBlock& left, MathValueBlock& right)
{
    if (left.uniform && right.uniform) {
        // The left operand decides: 7i % 2.5 works on integers, 7.5 % 2 on reals.
        switch (left.values[0].kind) {
        case MathKind::Real:
            castF64(left);
            castF64(right);
            return;
        case MathKind::Unsigned:
            castUInt(left);
            castUInt(right);
            return;
        // Integer comes here, and so does every kind but Real and Unsigned; castInt then resolves
        // references and rejects what is not a number.
        default:
            castInt(left);
            castInt(right);
            return;
        }
    }
    // Mixed blocks are matched pair by pair, where the left operand has no precedence: Real wins
    // over both integer kinds and Unsigned over Integer, so 7i with 2.5 becomes 7.0 with 2.5.
    // Other pairs, references included, pass unchanged and without an error, and the uniform flags
    // stay as they were.
    const std::size_t size = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < size; ++i) {
        MathValue& l = left.values[i];
        MathValue& r = right.values[i];
        const bool leftInteger = l.kind == MathKind::Integer || l.kind == MathKind::Unsigned;
        const bool rightInteger = r.kind == MathKind::Integer || r.kind == MathKind::Unsigned;
        if (l.kind == MathKind::Real && rightInteger)
            convertToReal(r);
        else if (r.kind == MathKind::Real && leftInteger)
            convertToReal(l);
        else if (l.kind == MathKind::Unsigned && r.kind == MathKind::Integer)
            r.kind = MathKind::Unsigned;
        else if (r.kind == MathKind::Unsigned && l.kind == MathKind::Integer)
            l.kind = MathKind::Unsigned;
    }
}

// Blocks in the machine's own form. Numbers and cursor references are what uniform tagged
// blocks of one kind hold, so each cast does here what the tagged cast does for those; any
// other block is converted as tagged values and settles back where it can.

void MathVM::castInt(MathBlock& block)
{
    switch (block.kind) {
    case MathKind::Integer:
        return;
    case MathKind::Unsigned:
        block.kind = MathKind::Integer;
        return;
    case MathKind::Cursor:
        // The loop below reads block.real, so this relies on resolveNumbers leaving real lanes.
        resolveNumbers(block);
        [[fallthrough]];
    case MathKind::Real:
        // In place: each lane is read before it is written, and the kind changes only after the
        // last one.
        for (std::size_t i = 0; i < block.count; ++i)
            block.integer[i] = realToInteger(block.real[i]);
        block.kind = MathKind::Integer;
        return;
    default:
        castInt(tagged(block));
        settle(block);
        return;
    }
}

void MathVM::castUInt(MathBlock& block)
{
    switch (block.kind) {
    case MathKind::Integer:
    case MathKind::Unsigned:
        block.kind = MathKind::Unsigned;
        return;
    case MathKind::Cursor:
        resolveNumbers(block);
        [[fallthrough]];
    case MathKind::Real:
        // Goes through bits, not integer, as values from 2^63 up need the top bit.
        for (std::size_t i = 0; i < block.count; ++i)
            block.bits[i] = realToUnsigned(block.real[i]);
        block.kind = MathKind::Unsigned;
        return;
    default:
        castUInt(tagged(block));
        settle(block);
        return;
    }
}

void MathVM::castBool(MathBlock& block)
{
    // Resolved before the switch, which then goes by the kind the block has become.
    if (block.kind == MathKind::Cursor)
        resolveNumbers(block);
    switch (block.kind) {
    case MathKind::Real:
        for (std::size_t i = 0; i < block.count; ++i) {
            const double real = block.real[i];
            block.integer[i] = std::isnan(real) || kelm::saturatingCast<std::int32_t>(std::fabs(real)) != 0 ? 1 : 0;
        }
        block.kind = MathKind::Integer;
        return;
    case MathKind::Integer:
    case MathKind::Unsigned:
        // Testing the bits serves signed and unsigned lanes alike, as only zero has none set.
        for (std::size_t i = 0; i < block.count; ++i)
            block.integer[i] = block.bits[i] != 0 ? 1 : 0;
        block.kind = MathKind::Integer;
        return;
    default:
        castBool(tagged(block));
        settle(block);
        return;
    }
}

void MathVM::castF64(MathBlock& block)
{
    if (block.kind == MathKind::Cursor)
        resolveNumbers(block);
    switch (block.kind) {
    case MathKind::Real:
        return;
    case MathKind::Integer:
        for (std::size_t i = 0; i < block.count; ++i)
            block.real[i] = integerToReal(block.integer[i]);
        block.kind = MathKind::Real;
        return;
    case MathKind::Unsigned:
        // Read as unsigned lanes: all ones is 2^64 - 1, which rounds to 2^64, where the signed
        // loop above would give -1.
        for (std::size_t i = 0; i < block.count; ++i)
            block.real[i] = unsignedToReal(block.bits[i]);
        block.kind = MathKind::Real;
        return;
    default:
        castF64(tagged(block));
        settle(block);
        return;
    }
}

void MathVM::castRaw(MathBlock& block)
{
    // A double holds 53 significant bits, so a 64-bit word read through it could lose its low
    // ones; references are therefore resolved with their integers kept.
    if (block.kind == MathKind::Cursor)
        resolveKeepingIntegers(block);
    switch (block.kind) {
    case MathKind::Integer:
    case MathKind::Unsigned:
        return;
    case MathKind::Real:
        for (std::size_t i = 0; i < block.count; ++i)
            block.integer[i] = realToInteger(block.real[i]);
        block.kind = MathKind::Integer;
        return;
    default:
        castRaw(tagged(block));
        settle(block);
        return;
    }
}

void MathVM::promote(MathBlock& left, MathBlock& right)
{
    // One block that is not plain turns both to tagged values, so that the pairwise rule can
    // apply. Each settles on its own afterwards.
    if (!left.isPlain() || !right.isPlain()) {
        promote(tagged(left), tagged(right));
        settle(left);
        settle(right);
        return;
    }
    // The left operand decides: 7i % 2.5 works on integers, 7.5 % 2 on reals.
    switch (left.kind) {
    case MathKind::Real:
        castF64(left);
        castF64(right);
        return;
    case MathKind::Unsigned:
        castUInt(left);
        castUInt(right);
        return;
    default:
        castInt(left);
        castInt(right);
        return;
    }
}

double MathVM::toReal(const MathValue& value, std::size_t i)
{
    MathValue resolved = resolveValue(value, i, Reading::Numbers);
    // Called before the conversion, so that the time base is returned even when the value is
    // refused with an exception.
    returnTimeBase();
    if (!convertToReal(resolved))
        invalid(L"castF64: invalid argument type.");
    return resolved.asReal();
}

MathValue MathVM::toRaw(const MathValue& value, std::size_t i)
{
    MathValue resolved = resolveValue(value, i, Reading::KeepingIntegers);
    returnTimeBase();
    if (resolved.kind == MathKind::Real)
        return MathValue::integer(realToInteger(resolved.asReal()));
    if (resolved.kind != MathKind::Integer && resolved.kind != MathKind::Unsigned)
        invalid(L"castRaw: invalid argument type.");
    return resolved;
}

} // namespace vlx
