// What each operator computes. Binary operators leave their result in the left operand's block
// and pop the right one; unary ones convert the top block in place. Blocks of numbers and of
// cursor references are worked on as arrays of one kind; blocks whose values carry kinds of
// their own (tagged) slot by slot, by the same rules.
#include "maths/machine/vlx_mathoperators.h"

#include "text/kelm_numbertext.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_realsamples.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <limits>
#include <span>

namespace vlx {

namespace {

constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double Pi = 3.141592653589793;
// What an integer remainder by zero gives (the unsigned one too, for want of a better value).
constexpr std::uint64_t RemainderByZero = std::uint64_t{1} << 63;

// Division never fails: any zero divisor gives +infinity, whatever the numerator.
double divided(double left, double right) noexcept
{
    const double quotient = left / right;
    return right == 0.0 ? Infinity : quotient;
}

// divided over arrays: out[i] = left(i) / right[i]. The compiler keeps a division that may
// raise a floating-point exception behind the zero test, where it cannot vectorise: here the
// quotients are taken two at a time and the infinities selected by mask.
template <class Left>
void divideReals(Left left, const double* right, double* out, std::size_t count) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d infinity = _mm_set1_pd(Infinity);
    for (; i + 2 <= count; i += 2) {
        const __m128d divisor = _mm_loadu_pd(right + i);
        const __m128d quotient = _mm_div_pd(_mm_set_pd(left(i + 1), left(i)), divisor);
        const __m128d byZero = _mm_cmpeq_pd(divisor, zero);
        _mm_storeu_pd(out + i, _mm_or_pd(_mm_andnot_pd(byZero, quotient), _mm_and_pd(byZero, infinity)));
    }
#endif
    for (; i < count; ++i)
        out[i] = divided(left(i), right[i]);
}

std::int64_t integerRemainder(std::int64_t left, std::int64_t right) noexcept
{
    if (right == 0)
        return Lowest;
    // The one quotient that does not fit: its remainder is 0.
    if (right == -1)
        return 0;
    return left % right;
}

std::int64_t shiftedLeft(std::int64_t left, std::int64_t right) noexcept
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(left) << (right & 63));
}

std::int64_t bitsOf(const MathValue& value) noexcept
{
    return value.asInteger();
}

// Tagged blocks, value by value.
namespace slotwise {

template <class Operation>
bool realOperator(MathVM& machine, Operation operation)
{
    MathValueBlock& left = machine.top(1);
    MathValueBlock& right = machine.top(0);
    machine.castF64(left);
    machine.castF64(right);
    for (std::size_t i = 0; i < left.size(); ++i)
        left.values[i] = operation(left.values[i].asReal(), right.values[i].asReal());
    machine.pop();
    return true;
}

template <class Operation>
bool arithmetic(MathVM& machine, Operation operation)
{
    return realOperator(machine, [&](double l, double r) { return MathValue::real(operation(l, r)); });
}

template <class Comparison>
bool comparison(MathVM& machine, Comparison compare)
{
    return realOperator(machine, [&](double l, double r) { return MathValue::integer(compare(l, r) ? 1 : 0); });
}

// Shifts and bitwise operators: channels of integer types keep their raw integers, the
// operands are brought to one kind and then to integers.
template <class Operation>
bool integerOperator(MathVM& machine, Operation operation)
{
    MathValueBlock& left = machine.top(1);
    MathValueBlock& right = machine.top(0);
    machine.resolveKeepingIntegers(left);
    machine.resolveKeepingIntegers(right);
    machine.promote(left, right);
    machine.castInt(left);
    machine.castInt(right);
    for (std::size_t i = 0; i < left.size(); ++i)
        left.values[i] = MathValue::integer(operation(bitsOf(left.values[i]), bitsOf(right.values[i])));
    machine.pop();
    return true;
}

template <class Operation>
bool logical(MathVM& machine, Operation operation)
{
    MathValueBlock& left = machine.top(1);
    MathValueBlock& right = machine.top(0);
    // Both operands are always evaluated and converted.
    machine.castBool(left);
    machine.castBool(right);
    for (std::size_t i = 0; i < left.size(); ++i)
        left.values[i] = MathValue::integer(operation(left.values[i].payload != 0, right.values[i].payload != 0) ? 1 : 0);
    machine.pop();
    return true;
}

bool negate(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.resolveNumbers(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        MathValue& value = block.values[i];
        if (value.kind == MathKind::Real)
            value.payload ^= std::uint64_t{1} << 63;
        else if (value.kind == MathKind::Integer || value.kind == MathKind::Unsigned)
            value.payload = 0 - value.payload;
    }
    return true;
}

bool logicalNot(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castBool(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].payload = block.values[i].payload == 0 ? 1 : 0;
    return true;
}

bool bitwiseNot(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castUInt(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].payload = ~block.values[i].payload;
    return true;
}

bool remainderOperator(MathVM& machine)
{
    MathValueBlock& left = machine.top(1);
    MathValueBlock& right = machine.top(0);
    machine.resolveNumbers(left);
    machine.resolveNumbers(right);
    machine.promote(left, right);
    for (std::size_t i = 0; i < left.size(); ++i) {
        MathValue& l = left.values[i];
        const MathValue& r = right.values[i];
        if (l.kind != r.kind)
            continue;
        if (l.kind == MathKind::Integer)
            l = MathValue::integer(integerRemainder(l.asInteger(), r.asInteger()));
        else if (l.kind == MathKind::Unsigned)
            l = MathValue::unsignedInteger(r.payload == 0 ? RemainderByZero : l.payload % r.payload);
        else if (l.kind == MathKind::Real)
            l = MathValue::real(std::fmod(l.asReal(), r.asReal()));
    }
    machine.pop();
    return true;
}

// x op= y: the left block holds variable references, which keep their place on the stack.
template <class Operation>
bool compound(MathVM& machine, void (MathVM::*cast)(MathValueBlock&), Operation operation)
{
    MathValueBlock& target = machine.top(1);
    MathValueBlock& right = machine.top(0);
    MathValueBlock current = target;
    (machine.*cast)(current);
    (machine.*cast)(right);
    for (std::size_t i = 0; i < target.size(); ++i)
        machine.storeVariable(target.values[i], i, operation(current.values[i], right.values[i]));
    machine.pop();
    return true;
}

template <class Operation>
bool compoundReal(MathVM& machine, Operation operation)
{
    return compound(machine, &MathVM::castF64, [&](const MathValue& l, const MathValue& r) {
        return MathValue::real(operation(l.asReal(), r.asReal()));
    });
}

template <class Operation>
bool compoundInteger(MathVM& machine, Operation operation)
{
    return compound(machine, &MathVM::castInt, [&](const MathValue& l, const MathValue& r) {
        return MathValue::integer(operation(l.asInteger(), r.asInteger()));
    });
}

// k op x, with the double k in the instruction's payload.
template <class Operation>
bool immediate(MathVM& machine, Operation operation)
{
    const double k = machine.instruction().operand.asReal();
    MathValueBlock& block = machine.top();
    machine.castF64(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::real(operation(k, block.values[i].asReal()));
    return true;
}

template <class Function>
bool eachValue(MathVM& machine, Function function)
{
    MathValueBlock& block = machine.top();
    machine.castF64(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::real(function(block.values[i].asReal()));
    return true;
}

} // namespace slotwise

// The top count blocks are numbers or cursor references: the whole-block forms apply.
bool plain(MathVM& machine, std::size_t count)
{
    for (std::size_t depth = 0; depth < count; ++depth)
        if (!machine.block(depth).isPlain())
            return false;
    return true;
}

// The code of an instruction that multiplies, adds or subtracts a constant and the top block's
// reals, run by this file's own routine; 0 for any other (k / x has a loop of its own).
std::int32_t constantOperator(const MathInstruction* instruction) noexcept
{
    if (!instruction)
        return 0;
    const std::int32_t code = instruction->code();
    switch (code) {
    case MathCode::MultiplyBy:
    case MathCode::AddConstant:
    case MathCode::SubtractFrom:
        return instruction->handler.routine == operatorRoutine(code) ? code : 0;
    default:
        return 0;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VLX_WIDE_STORES 1
#endif

// out[i] = result(i), then the constant step of code (0: none), in one loop. Inlined always, so
// that the loops take the lanes of the caller's target.
template <class Result>
[[gnu::always_inline]] inline void storeEach(double* out, std::size_t count, std::int32_t code, double k, Result result)
{
    switch (code) {
    case 0:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = result(i);
        break;
    case MathCode::MultiplyBy:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = k * result(i);
        break;
    case MathCode::AddConstant:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = k + result(i);
        break;
    default:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = k - result(i);
        break;
    }
}

#if defined(VLX_WIDE_STORES)
// The same four lanes at a time where the processor has them. AVX2 has no fused multiply-add,
// so no product and sum can be contracted into one rounding: the values stay bit for bit.
template <class Result>
[[gnu::target("avx2")]] void storeEachWide(double* out, std::size_t count, std::int32_t code, double k,
                                           Result result)
{
    storeEach(out, count, code, k, result);
}

[[gnu::always_inline]] inline bool hasWideLanes() noexcept
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}
#endif

// out[i] = result(i) for count slots of reals. When the next instruction applies a constant to
// the block, its operation is done in the same loop and the instruction passed over: one pass
// over the block instead of two, each step rounded as it would be on its own.
template <class Result>
void storeReals(MathVM& machine, double* out, std::size_t count, Result result)
{
    const MathInstruction* const next = machine.following();
    const std::int32_t code = constantOperator(next);
    const double k = code == 0 ? 0.0 : next->operand.asReal();
#if defined(VLX_WIDE_STORES)
    if (hasWideLanes())
        storeEachWide(out, count, code, k, result);
    else
#endif
        storeEach(out, count, code, k, result);
    if (code != 0)
        machine.skipFollowing();
}

// The step of a constant instruction's code (MathCode::MultiplyBy, AddConstant or
// SubtractFrom) with k; none for 0.
RealStep realStepOf(std::int32_t code, double k) noexcept
{
    switch (code) {
    case MathCode::MultiplyBy: return {RealStep::Multiply, k};
    case MathCode::AddConstant: return {RealStep::Add, k};
    case MathCode::SubtractFrom: return {RealStep::SubtractFrom, k};
    default: return {};
    }
}

// The top block's reals replaced by function(value) of each, with the next instruction's
// constant step in the same loop as storeReals does. A cursor whose samples are read as
// stored is converted straight into the lanes, without a block read; when the step gives the
// run's result, the lanes go to the run's owner as samples at once, whole cache lines at a
// time, and when the function is itself a constant step (own) the owner's samples are made
// from the stored ones in one pass, the lanes left as they are. Every value is the one the
// lanes would hold.
template <class Function>
void storeRealsOf(MathVM& machine, MathBlock& block, Function function, RealStep own = {})
{
    const MathInstruction* const next = machine.following();
    const std::int32_t code = constantOperator(next);
    const double k = code == 0 ? 0.0 : next->operand.asReal();
    const std::size_t count = block.count;
    const std::span<const Sample> stored = machine.storedSamplesOf(block);
    Sample* owners = nullptr;
    const double* x = block.real;
    if (stored.empty()) {
        x = machine.realsOf(block);
    } else {
        // Nothing can fail from here on: the constant step is passed over first, to learn
        // whether the block is then the run's result.
        if (code != 0)
            machine.skipFollowing();
        owners = machine.resultSamples(block, count);
        if (owners && own.kind != RealStep::None) {
            block.kind = MathKind::Real;
            stepSamples(stored.data(), count, own, realStepOf(code, k), owners);
            return;
        }
        samplesToDoubles(stored.data(), count, block.real);
    }
    const auto result = [&](std::size_t i) { return function(x[i]); };
#if defined(VLX_WIDE_STORES)
    if (hasWideLanes())
        storeEachWide(block.real, count, code, k, result);
    else
#endif
        storeEach(block.real, count, code, k, result);
    block.kind = MathKind::Real;
    // Past the constant step, the block is the result when the instruction after it ends the run.
    if (stored.empty()) {
        if (code != 0)
            machine.skipFollowing();
        owners = machine.resultSamples(block, count);
    }
    if (owners)
        realsToSamples(block.real, count, owners);
}

template <class Operation>
bool arithmetic(MathVM& machine, Operation operation)
{
    if (!plain(machine, 2))
        return slotwise::arithmetic(machine, operation);
    MathBlock& left = machine.block(1);
    MathBlock& right = machine.block(0);
    const double* const l = machine.realsOf(left);
    const double* const r = machine.realsOf(right);
    storeReals(machine, left.real, left.count, [&](std::size_t i) { return operation(l[i], r[i]); });
    left.kind = MathKind::Real;
    machine.pop();
    return true;
}

template <class Comparison>
bool comparison(MathVM& machine, Comparison compare)
{
    if (!plain(machine, 2))
        return slotwise::comparison(machine, compare);
    MathBlock& left = machine.block(1);
    MathBlock& right = machine.block(0);
    const double* const l = machine.realsOf(left);
    const double* const r = machine.realsOf(right);
    for (std::size_t i = 0; i < left.count; ++i)
        left.integer[i] = compare(l[i], r[i]) ? 1 : 0;
    left.kind = MathKind::Integer;
    machine.pop();
    return true;
}

// Shifts and bitwise operators: channels of integer types keep their raw integers, the
// operands are brought to one kind and then to integers.
template <class Operation>
bool integerOperator(MathVM& machine, Operation operation)
{
    if (!plain(machine, 2))
        return slotwise::integerOperator(machine, operation);
    MathBlock& left = machine.block(1);
    MathBlock& right = machine.block(0);
    machine.resolveKeepingIntegers(left);
    machine.resolveKeepingIntegers(right);
    machine.promote(left, right);
    machine.castInt(left);
    machine.castInt(right);
    for (std::size_t i = 0; i < left.count; ++i)
        left.integer[i] = operation(left.integer[i], right.integer[i]);
    machine.pop();
    return true;
}

template <class Operation>
bool logical(MathVM& machine, Operation operation)
{
    if (!plain(machine, 2))
        return slotwise::logical(machine, operation);
    MathBlock& left = machine.block(1);
    MathBlock& right = machine.block(0);
    // Both operands are always evaluated and converted.
    machine.castBool(left);
    machine.castBool(right);
    for (std::size_t i = 0; i < left.count; ++i)
        left.integer[i] = operation(left.bits[i] != 0, right.bits[i] != 0) ? 1 : 0;
    machine.pop();
    return true;
}

bool negate(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::negate(machine);
    MathBlock& block = machine.block();
    machine.resolveNumbers(block);
    if (block.kind == MathKind::Real) {
        for (std::size_t i = 0; i < block.count; ++i)
            block.bits[i] ^= std::uint64_t{1} << 63;
    } else {
        for (std::size_t i = 0; i < block.count; ++i)
            block.bits[i] = 0 - block.bits[i];
    }
    return true;
}

bool logicalNot(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::logicalNot(machine);
    MathBlock& block = machine.block();
    machine.castBool(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.bits[i] = block.bits[i] == 0 ? 1 : 0;
    return true;
}

bool bitwiseNot(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::bitwiseNot(machine);
    MathBlock& block = machine.block();
    machine.castUInt(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.bits[i] = ~block.bits[i];
    return true;
}

bool remainderOperator(MathVM& machine)
{
    if (!plain(machine, 2))
        return slotwise::remainderOperator(machine);
    MathBlock& left = machine.block(1);
    MathBlock& right = machine.block(0);
    machine.resolveNumbers(left);
    machine.resolveNumbers(right);
    machine.promote(left, right);
    const std::size_t count = left.count;
    switch (left.kind) {
    case MathKind::Integer:
        for (std::size_t i = 0; i < count; ++i)
            left.integer[i] = integerRemainder(left.integer[i], right.integer[i]);
        break;
    case MathKind::Unsigned:
        for (std::size_t i = 0; i < count; ++i)
            left.bits[i] = right.bits[i] == 0 ? RemainderByZero : left.bits[i] % right.bits[i];
        break;
    default:
        for (std::size_t i = 0; i < count; ++i)
            left.real[i] = std::fmod(left.real[i], right.real[i]);
        break;
    }
    machine.pop();
    return true;
}

// x op= y: the left block holds variable references, which keep their place on the stack.
// Variables hold tagged values: these work slot by slot.
template <class Operation>
bool compoundReal(MathVM& machine, Operation operation)
{
    return slotwise::compoundReal(machine, operation);
}

template <class Operation>
bool compoundInteger(MathVM& machine, Operation operation)
{
    return slotwise::compoundInteger(machine, operation);
}

// k op x, with the double k in the instruction's payload; step is the same operation.
template <class Operation>
bool immediate(MathVM& machine, Operation operation, RealStep::Kind step)
{
    if (!plain(machine, 1))
        return slotwise::immediate(machine, operation);
    const double k = machine.instruction().operand.asReal();
    storeRealsOf(machine, machine.block(), [&](double x) { return operation(k, x); }, RealStep{step, k});
    return true;
}

template <class Function>
bool eachValue(MathVM& machine, Function function)
{
    if (!plain(machine, 1))
        return slotwise::eachValue(machine, function);
    storeRealsOf(machine, machine.block(), function);
    return true;
}

bool add(MathVM& m) { return arithmetic(m, [](double l, double r) { return l + r; }); }
bool subtract(MathVM& m) { return arithmetic(m, [](double l, double r) { return l - r; }); }
bool multiply(MathVM& m) { return arithmetic(m, [](double l, double r) { return l * r; }); }
// Lambdas rather than the function's address, so that the loops inline the division and
// vectorise.
bool divide(MathVM& m)
{
    if (!plain(m, 2))
        return slotwise::arithmetic(m, divided);
    MathBlock& left = m.block(1);
    MathBlock& right = m.block(0);
    const double* const l = m.realsOf(left);
    const double* const r = m.realsOf(right);
    divideReals([l](std::size_t i) { return l[i]; }, r, left.real, left.count);
    left.kind = MathKind::Real;
    m.pop();
    return true;
}
bool power(MathVM& m) { return arithmetic(m, [](double l, double r) { return std::pow(l, r); }); }
bool shiftLeft(MathVM& m) { return integerOperator(m, shiftedLeft); }
// Shifts in zeros, unlike >>=.
bool shiftRight(MathVM& m)
{
    return integerOperator(m, [](std::int64_t l, std::int64_t r) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(l) >> (r & 63));
    });
}
bool bitwiseAnd(MathVM& m) { return integerOperator(m, [](std::int64_t l, std::int64_t r) { return l & r; }); }
bool bitwiseOr(MathVM& m) { return integerOperator(m, [](std::int64_t l, std::int64_t r) { return l | r; }); }
bool bitwiseXor(MathVM& m) { return integerOperator(m, [](std::int64_t l, std::int64_t r) { return l ^ r; }); }
bool logicalAnd(MathVM& m) { return logical(m, [](bool l, bool r) { return l && r; }); }
bool logicalOr(MathVM& m) { return logical(m, [](bool l, bool r) { return l || r; }); }
// A NaN is equal to nothing, and unordered against everything.
bool equal(MathVM& m) { return comparison(m, [](double l, double r) { return l == r; }); }
bool notEqual(MathVM& m) { return comparison(m, [](double l, double r) { return l != r; }); }
bool greater(MathVM& m) { return comparison(m, [](double l, double r) { return l > r; }); }
bool less(MathVM& m) { return comparison(m, [](double l, double r) { return l < r; }); }
bool greaterEqual(MathVM& m) { return comparison(m, [](double l, double r) { return l >= r; }); }
bool lessEqual(MathVM& m) { return comparison(m, [](double l, double r) { return l <= r; }); }

bool multiplyBy(MathVM& m)
{
    return immediate(m, [](double k, double x) { return k * x; }, RealStep::Multiply);
}
bool addConstant(MathVM& m)
{
    return immediate(m, [](double k, double x) { return k + x; }, RealStep::Add);
}
bool subtractFrom(MathVM& m)
{
    return immediate(m, [](double k, double x) { return k - x; }, RealStep::SubtractFrom);
}
// The folded form of k / x: the same rule for a zero divisor as /.
bool divideInto(MathVM& m)
{
    if (!plain(m, 1))
        return slotwise::immediate(m, divided);
    const double k = m.instruction().operand.asReal();
    MathBlock& block = m.block();
    const double* const x = m.realsOf(block);
    divideReals([k](std::size_t) { return k; }, x, block.real, block.count);
    block.kind = MathKind::Real;
    return true;
}

bool addAssign(MathVM& m) { return compoundReal(m, [](double l, double r) { return l + r; }); }
bool subtractAssign(MathVM& m) { return compoundReal(m, [](double l, double r) { return l - r; }); }
bool multiplyAssign(MathVM& m) { return compoundReal(m, [](double l, double r) { return l * r; }); }
bool divideAssign(MathVM& m) { return compoundReal(m, divided); }
bool shiftLeftAssign(MathVM& m) { return compoundInteger(m, shiftedLeft); }
// Keeps the sign, unlike >>.
bool shiftRightAssign(MathVM& m)
{
    return compoundInteger(m, [](std::int64_t l, std::int64_t r) { return l >> (r & 63); });
}
bool remainderAssign(MathVM& m) { return compoundInteger(m, integerRemainder); }
bool andAssign(MathVM& m) { return compoundInteger(m, [](std::int64_t l, std::int64_t r) { return l & r; }); }
bool orAssign(MathVM& m) { return compoundInteger(m, [](std::int64_t l, std::int64_t r) { return l | r; }); }
bool xorAssign(MathVM& m) { return compoundInteger(m, [](std::int64_t l, std::int64_t r) { return l ^ r; }); }

} // namespace

MathRoutine operatorRoutine(std::int32_t code) noexcept
{
    switch (code) {
    case MathCode::Negate: return &negate;
    case MathCode::LogicalNot: return &logicalNot;
    case MathCode::BitwiseNot: return &bitwiseNot;
    case MathCode::Add: return &add;
    case MathCode::Subtract: return &subtract;
    case MathCode::Multiply: return &multiply;
    case MathCode::Divide: return &divide;
    case MathCode::ShiftLeft: return &shiftLeft;
    case MathCode::ShiftRight: return &shiftRight;
    case MathCode::Remainder: return &remainderOperator;
    case MathCode::Power: return &power;
    case MathCode::BitwiseAnd: return &bitwiseAnd;
    case MathCode::BitwiseOr: return &bitwiseOr;
    case MathCode::BitwiseXor: return &bitwiseXor;
    case MathCode::LogicalAnd: return &logicalAnd;
    case MathCode::LogicalOr: return &logicalOr;
    case MathCode::Equal: return &equal;
    case MathCode::NotEqual: return &notEqual;
    case MathCode::Greater: return &greater;
    case MathCode::Less: return &less;
    case MathCode::GreaterEqual: return &greaterEqual;
    case MathCode::LessEqual: return &lessEqual;
    case MathCode::MultiplyBy: return &multiplyBy;
    case MathCode::AddConstant: return &addConstant;
    case MathCode::SubtractFrom: return &subtractFrom;
    case MathCode::DivideInto: return &divideInto;
    case MathCode::AddAssign: return &addAssign;
    case MathCode::SubtractAssign: return &subtractAssign;
    case MathCode::MultiplyAssign: return &multiplyAssign;
    case MathCode::DivideAssign: return &divideAssign;
    case MathCode::ShiftLeftAssign: return &shiftLeftAssign;
    case MathCode::ShiftRightAssign: return &shiftRightAssign;
    case MathCode::RemainderAssign: return &remainderAssign;
    case MathCode::AndAssign: return &andAssign;
    case MathCode::OrAssign: return &orAssign;
    case MathCode::XorAssign: return &xorAssign;
    default: return nullptr;
    }
}

namespace builtin {

bool sin(MathVM& m) { return eachValue(m, [](double x) { return std::sin(x); }); }
bool cos(MathVM& m) { return eachValue(m, [](double x) { return std::cos(x); }); }
bool tan(MathVM& m) { return eachValue(m, [](double x) { return std::tan(x); }); }
bool asin(MathVM& m) { return eachValue(m, [](double x) { return std::asin(x); }); }
bool acos(MathVM& m) { return eachValue(m, [](double x) { return std::acos(x); }); }
bool atan(MathVM& m) { return eachValue(m, [](double x) { return std::atan(x); }); }
bool sinh(MathVM& m) { return eachValue(m, [](double x) { return std::sinh(x); }); }
bool cosh(MathVM& m) { return eachValue(m, [](double x) { return std::cosh(x); }); }
bool tanh(MathVM& m) { return eachValue(m, [](double x) { return std::tanh(x); }); }
bool pow(MathVM& m) { return power(m); }
bool exp(MathVM& m) { return eachValue(m, [](double x) { return std::exp(x); }); }
bool log10(MathVM& m) { return eachValue(m, [](double x) { return std::log10(x); }); }
bool floor(MathVM& m) { return eachValue(m, [](double x) { return std::floor(x); }); }
bool ceil(MathVM& m) { return eachValue(m, [](double x) { return std::ceil(x); }); }
bool frac(MathVM& m)
{
    return eachValue(m, [](double x) {
        double whole = 0.0;
        return std::modf(x, &whole);
    });
}
bool sqr(MathVM& m) { return eachValue(m, [](double x) { return x * x; }); }
bool sqrt(MathVM& m)
{
    if (!plain(m, 1))
        return slotwise::eachValue(m, [](double x) { return std::sqrt(x); });
    MathBlock& block = m.block();
    const double* const x = m.realsOf(block);
    double* const out = block.real;
    std::size_t i = 0;
#if defined(__SSE2__)
    // The instruction std::sqrt computes with, two at a time: std::sqrt cannot be vectorised
    // as it sets the error number below zero.
    for (; i + 2 <= block.count; i += 2)
        _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_loadu_pd(x + i)));
#endif
    for (; i < block.count; ++i)
        out[i] = std::sqrt(x[i]);
    block.kind = MathKind::Real;
    return true;
}
bool round(MathVM& m) { return eachValue(m, kelm::roundHalfAwayFromZero); }
bool degToRad(MathVM& m) { return eachValue(m, [](double x) { return x * RadiansPerDegree; }); }
bool radToDeg(MathVM& m) { return eachValue(m, [](double x) { return x * 180.0 / Pi; }); }
bool mod(MathVM& m) { return remainderOperator(m); }

bool toInt(MathVM& m)
{
    m.castInt(m.block());
    return true;
}

bool toUInt(MathVM& m)
{
    m.castUInt(m.block());
    return true;
}

bool toBool(MathVM& m)
{
    m.castBool(m.block());
    return true;
}

bool toReal(MathVM& m)
{
    m.castF64(m.block());
    return true;
}

bool toRaw(MathVM& m)
{
    m.castRaw(m.block());
    return true;
}

} // namespace builtin

} // namespace vlx
