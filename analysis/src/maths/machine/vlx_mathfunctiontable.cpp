// The built-in functions of maths on logged data, in the order the function list and the
// lookup keep. Help texts are stored in English and translated when the table is built; the
// spelling of the older texts is kept as users' translations are keyed by it.
#include "maths/language/vlx_mathfunction.h"

#include "base/kelm_stringarg.h"
#include "maths/machine/vlx_candecode.h"
#include "maths/machine/vlx_mathfilters.h"
#include "maths/machine/vlx_mathhistory.h"
#include "maths/machine/vlx_mathlibraryrows.h"
#include "maths/machine/vlx_mathoperators.h"
#include "maths/machine/vlx_mathtiming.h"

#include <array>
#include <cstdint>

namespace vlx {

namespace {

// Turns a constant list of rows into the table of callable maths functions that the rest of the
// program reads. Each row pairs a display signature with an argument count, a set of requirement
// bits, an English help text and the routine to run. On the first request buildTable() copies the
// rows in order into MathFunction objects, cutting the name out of the signature and translating
// the help. That one table then lives in a function static, and the three public accessors at the
// end go through it, so an index means the same row in each of them. Adding a function means
// adding a row and raising the array size.
struct BuiltinRow
{
    // Points at a string literal, so a row owns nothing and needs no clean-up. The text goes to
    // the user as written and is not translated, unlike the description. Only the part up to the
    // first bracket has a meaning to the code; the rest may be free notation, as in "max(x1 [,
    // x2...,xN])" or "layer(expr1) expr2".
    const wchar_t* signature;   // the name is the text before "("
    // Written by hand and not worked out from the signature, so the two must be changed together.
    // Names with several forms have one row per count: mask(nbits) has 1 and mask(nbits,shl) has
    // 2. What follows the closing bracket is not counted, which is why "layer(expr1) expr2" has 1.
    std::int32_t argCount;
    // Bits from MathFunction, joined with |, that say what the calculation must supply besides the
    // argument values. A routine that starts to use laps, distance or other samples needs its
    // row's bits changed as well, since nothing here derives them from the routine.
    std::uint32_t requirements;
    // The English text doubles as the key for its translation, so even a corrected typo or a
    // changed line break makes a new key and the existing translations no longer match it. The
    // texts made by the two macros are joined at compile time, so each expansion is a separate
    // whole key: two for the CAN decoders and three for the G corrections.
    const wchar_t* description;
    // Rows may share a routine. log(x) and log10(x) both run builtin::log10, and the one-argument
    // and two-argument forms of derivative both run builtin::derivative, which therefore has to
    // cope with either count. Where the other names with two forms differ in count, they have a
    // routine for each.
    MathRoutine routine;
};

// Marks the rows that take a list of whatever length: max, min, avg and avg_nonzero. The list may
// be empty, so these routines have to cope with no arguments; the help for max, min and avg
// promises 0 in that case. None of the four names has a second row with a fixed count, so a list
// length cannot match two rows.
constexpr std::int32_t Any = MathFunction::AnyArgCount;
// No bits set: the row asks for nothing from the log besides its arguments. The noise functions
// belong here because their result depends on x alone, and so does gps_haversine_metres, which is
// given both points, while gps_haversine_delta needs the previous sample and carries History.
constexpr std::uint32_t None = 0;
// For functions that report on the samples themselves, such as their time, index, number or rate.
// The forms that take a channel, such as rate_hz(channel), carry the same bit as the forms without
// arguments.
constexpr std::uint32_t Time = MathFunction::TimeBase;
// For functions whose result depends on samples other than the current one: running integrals,
// differences, the de-click functions and the at_ family. prev() carries it too although it has no
// argument, because it reads this calculation's own earlier result.
constexpr std::uint32_t History = MathFunction::ArgumentHistory;
// Used by metres_abs(), which needs distance but no laps, so it can be offered for a log without
// lap markers as far as its bits are concerned.
constexpr std::uint32_t TimeDistance = MathFunction::TimeBase | MathFunction::Distance;
// For lap and layer functions that answer in time or with a lap number. They leave out the
// Distance bit so that a log without distance data does not rule them out; the ones that answer in
// metres use TimeLapsDistance.
constexpr std::uint32_t TimeLaps = MathFunction::TimeBase | MathFunction::Laps;
// For the lap and layer functions that answer in metres: lap_start_metres, lap_end_metres,
// lap_metres and layer_metres. They need the lap limits and the distance at those limits, so
// leaving out either bit would understate what they read.
constexpr std::uint32_t TimeLapsDistance = MathFunction::TimeBase | MathFunction::Laps | MathFunction::Distance;
// Used by integrate_lap(), which sums over earlier samples like integrate() but restarts with the
// lap, so it needs the lap limits as well as the history.
constexpr std::uint32_t HistoryLaps = MathFunction::ArgumentHistory | MathFunction::Laps;
// For the FIR filters, in both their forms. The separate Filter bit sets them apart from functions
// that also look at neighbouring samples but do not need a fixed rate, such as declick, whose rows
// carry History alone.
constexpr std::uint32_t HistoryFilter = MathFunction::ArgumentHistory | MathFunction::Filter;

// The two CAN decoders differ only in their byte order.
#define VLX_CAN_DECODE_TEXT(order)                                                                            \
    L"Decode " order L" CAN signal from CAN message 16bit words (w1...w4).\n"                                 \
    L"If 'words_bigendian' is nonzero then each word is byte swapped before decoding.\n"                      \
    L"ZQ11 is big endian, ZQ9 and ZQ7 can have the word endian-ness selected in the setup.\n"                 \
    L"Results in a 64bit integer."

// The three G-sensor corrections differ only in the component they return.
#define VLX_G_CORRECT_TEXT(axis)                                                                              \
    L"Returns the " axis L" component of 3 Axis G sensor correction.  x,y,z are the input G readings, "       \
    L"cx,cy,cz are the values at rest, r is an angle, in radians, to rotate the x-y plane following "         \
    L"aligment.  Applies a 3d rotation from [cx,cy,cz] to [0,0,1], followed by a rotation of 'r' radians "     \
    L"round the axis [0,0,1]."

// The size is stated by hand and must follow the rows. One row too many does not compile, but one
// too few does: the last element is then zero-filled, and buildTable() would read its null
// signature and description like those of a real row. A name may occur twice, but the pair of name
// and argument count is unique, for example filter_lp with 2 and with 3, so a lookup needs both.
// Moving a row moves its index and those of its neighbours.
const std::array<BuiltinRow, 125> BuiltinRows{{
    {L"abs(x)", 1, None, L"Returns the absolute value of 'x'.", &builtin::abs},
    {L"sin(x)", 1, None, L"Returns the sine of 'x', an angle in radians.", &builtin::sin},
    {L"cos(x)", 1, None, L"Returns the cosine of 'x', an angle in radians.", &builtin::cos},
    {L"tan(x)", 1, None, L"Returns the tangent of 'x', an angle in radians.", &builtin::tan},
    {L"asin(x)", 1, None, L"Returns the arc sine of 'x', in radians.", &builtin::asin},
    {L"acos(x)", 1, None, L"Returns the arc cosine of 'x', in radians.", &builtin::acos},
    {L"atan(x)", 1, None, L"Returns the arc tangent of 'x', in radians.", &builtin::atan},
    {L"atan2(y, x)", 2, None,
     L"Returns the arc tangent of 'y' / 'x', in radians.\n"
     L"The signs of both arguments select the quadrant of the result.",
     &builtin::atan2},
    {L"sinh(x)", 1, None, L"Returns the hyperbolic sine of 'x'.", &builtin::sinh},
    {L"cosh(x)", 1, None, L"Returns the hyperbolic cosine of 'x'.", &builtin::cosh},
    {L"tanh(x)", 1, None, L"Returns the hyperbolic tangent of 'x'.", &builtin::tanh},
    {L"asinh(x)", 1, None, L"Returns the inverse hyperbolic sine of 'x'.", &builtin::asinh},
    {L"acosh(x)", 1, None, L"Returns the inverse hyperbolic cosine of 'x'.\n'x' must be 1 or more.", &builtin::acosh},
    {L"atanh(x)", 1, None, L"Returns the inverse hyperbolic tangent of 'x'.\n'x' must lie between -1 and 1.",
     &builtin::atanh},
    {L"pow(x, y)", 2, None, L"Returns 'x' raised to the power 'y'.", &builtin::pow},
    {L"exp(x)", 1, None, L"Returns e raised to the power 'x'.", &builtin::exp},
    {L"ln(x)", 1, None, L"Returns the natural logarithm of 'x'.", &builtin::ln},
    {L"log(x)", 1, None, L"Returns the base 10 logarithm of 'x'.", &builtin::log10},
    {L"log10(x)", 1, None, L"Returns the base 10 logarithm of 'x'.", &builtin::log10},
    {L"log2(x)", 1, None,
     L"Returns the integer base 2 logarithm of 'x': the position of its highest set bit.\n"
     L"A real 'x' is truncated to an integer first.",
     &builtin::log2},
    {L"floor(x)", 1, None, L"Returns the largest whole number not greater than 'x'.", &builtin::floor},
    {L"ceil(x)", 1, None, L"Returns the smallest whole number not less than 'x'.", &builtin::ceil},
    {L"frac(x)", 1, None, L"Returns the fractional part of 'x'.", &builtin::frac},
    {L"sqr(x)", 1, None, L"Returns the square of 'x'.", &builtin::sqr},
    {L"sqrt(x)", 1, None, L"Returns the square root of 'x'.", &builtin::sqrt},
    {L"int(x)", 1, None, L"Converts 'x' to a 64bit signed integer.", &builtin::toInt},
    {L"uint(x)", 1, None, L"Converts 'x' to a 64bit unsigned integer.", &builtin::toUInt},
    {L"bool(x)", 1, None, L"Converts 'x' to a boolean, 0 or 1.\nA real 'x' gives 1 when its whole part is nonzero.",
     &builtin::toBool},
    {L"real(x)", 1, None, L"Converts 'x' to a real number.", &builtin::toReal},
    {L"raw(x)", 1, None,
     L"Returns the raw value of 'x' as an integer: a channel gives its stored integer samples.\n"
     L"A real 'x' is truncated to an integer.",
     &builtin::toRaw},
    {L"round(x)", 1, None, L"Returns 'x' rounded to the nearest whole number, halves away from zero.", &builtin::round},
    {L"degtorad(x)", 1, None, L"Converts the angle 'x' from degrees to radians.", &builtin::degToRad},
    {L"radtodeg(x)", 1, None, L"Converts the angle 'x' from radians to degrees.", &builtin::radToDeg},
    {L"max(x1 [, x2...,xN])", Any, None,
     L"Returns the largest of the values 'x1' to 'xN'.\nReturns 0 when called without arguments.", &builtin::max},
    {L"min(x1 [, x2...,xN])", Any, None,
     L"Returns the smallest of the values 'x1' to 'xN'.\nReturns 0 when called without arguments.", &builtin::min},
    {L"sgn(x)", 1, None, L"Returns -1 if 'x' is negative, 1 if 'x' is positive and 0 if 'x' is zero.", &builtin::sgn},
    {L"mod(x, y)", 2, None, L"Returns the remainder of 'x' divided by 'y'.", &builtin::mod},
    {L"mask(nbits)", 1, None, L"Returns an unsigned value with the lowest 'nbits' bits set (at most 32).",
     &builtin::mask},
    {L"mask(nbits,shl)", 2, None,
     L"Returns an unsigned value with the lowest 'nbits' bits set, shifted left by 'shl' bits.\nThe result is limited "
     L"to 32 bits.",
     &builtin::maskShifted},
    {L"combine(msb,lsb,lsb_bits)", 3, None,
     L"Combines the raw values 'msb' and 'lsb' into one unsigned value: 'msb' shifted left by 'lsb_bits', with the "
     L"lowest 'lsb_bits' bits of 'lsb'.",
     &builtin::combine},
    {L"combine8(msb,lsb)", 2, None,
     L"Combines the raw values 'msb' and 'lsb' into one unsigned value: 'msb' shifted left by 8 bits, with the lowest "
     L"8 bits of 'lsb'.",
     &builtin::combine8},
    {L"combine16(msb,lsb)", 2, None,
     L"Combines the raw values 'msb' and 'lsb' into one unsigned value: 'msb' shifted left by 16 bits, with the lowest "
     L"16 bits of 'lsb'.",
     &builtin::combine16},
    {L"combine16_float32(msb,lsb)", 2, None,
     L"Combines the 'msb' and 'lsb' 16 bit quantities and re-interprets them as a 32 bit float.\ni.e. the 16bit raw "
     L"values are already components of an IEEE 754-2008 32bit float.\nNote: this is different to real(x) which is a "
     L"conversion.",
     &builtin::combine16Float32},
    {L"reinterpret_float32(value)", 1, None,
     L"Re-interprets the lowest 32 bits of the raw 'value' as an IEEE 754-2008 32bit float.\nNote: this is different "
     L"to real(x) which is a conversion.",
     &builtin::reinterpretFloat32},
    {L"reinterpret_float64(value)", 1, None,
     L"Re-interprets the 64 bits of the raw 'value' as an IEEE 754-2008 64bit float.\nNote: this is different to "
     L"real(x) which is a conversion.",
     &builtin::reinterpretFloat64},
    {L"reinterpret_int(value)", 1, None,
     L"Re-interprets the 64 bits of the raw 'value' as a signed integer.\nNote: this is different to int(x) which is a "
     L"conversion.",
     &builtin::reinterpretInt},
    {L"reinterpret_uint(value)", 1, None,
     L"Re-interprets the 64 bits of the raw 'value' as an unsigned integer.\nNote: this is different to uint(x) which "
     L"is a conversion.",
     &builtin::reinterpretUInt},
    {L"complement(value,nbits)", 2, None,
     L"Reads the lowest 'nbits' bits of the raw 'value' as a two's complement signed integer.\nIf bit 'nbits' - 1 is "
     L"set, all bits above it are set, giving a negative result.",
     &builtin::complement},
    {L"eswap16(value)", 1, None, L"Swaps the two bytes of the lowest 16 bits of the raw 'value'.", &builtin::eswap16},
    {L"eswap32(value)", 1, None, L"Reverses the order of the four bytes of the lowest 32 bits of the raw 'value'.",
     &builtin::eswap32},
    {L"eswap64(value)", 1, None, L"Reverses the order of the eight bytes of the raw 'value'.", &builtin::eswap64},
    {L"bitrev8(value)", 1, None, L"Reverses the order of the lowest 8 bits of the raw 'value'.", &builtin::bitrev8},
    {L"bitrev16(value)", 1, None, L"Reverses the order of the lowest 16 bits of the raw 'value'.", &builtin::bitrev16},
    {L"bitrev32(value)", 1, None, L"Reverses the order of the lowest 32 bits of the raw 'value'.", &builtin::bitrev32},
    {L"bitrev64(value)", 1, None, L"Reverses the order of the 64 bits of the raw 'value'.", &builtin::bitrev64},
    {L"invalid()", 0, None, L"Returns an invalid value (not a number).", &builtin::invalid},
    {L"is_valid(expr)", 1, None, L"Returns 1 if 'expr' is a valid number, or 0 if it is invalid (not a number).",
     &builtin::isValid},
    {L"rational1(x, a, b, c, d)", 5, None, L"Returns the rational function ('a' * 'x' + 'b') / ('c' * 'x' + 'd').",
     &builtin::rational1},
    {L"near(x, tolerance)", 2, None,
     L"Returns 1 if the magnitude of 'x' is no more than 'tolerance', otherwise returns 0.", &builtin::near},
    {L"not_near(x, tolerance)", 2, None,
     L"Returns 1 if the magnitude of 'x' is more than 'tolerance', otherwise returns 0.", &builtin::notNear},
    {L"clamp(x, min, max)", 3, None,
     L"Returns 'x' limited to the range 'min' to 'max': 'min' if 'x' is below 'min', 'max' if 'x' is above 'max'.",
     &builtin::clamp},
    {L"can_decode_le(offset, nbits, w1, w2, w3, w4, words_bigendian)", 7, None,
     VLX_CAN_DECODE_TEXT(L"little endian (Intel)"), &builtin::canDecodeLe},
    {L"can_decode_be(offset, nbits, w1, w2, w3, w4, words_bigendian)", 7, None,
     VLX_CAN_DECODE_TEXT(L"big endian (Motorola)"), &builtin::canDecodeBe},
    {L"avg(value1 [,value2...,valueN])", Any, None,
     L"Returns the average of the values 'value1' to 'valueN'.\nReturns 0 when called without arguments.",
     &builtin::avg},
    {L"avg_nonzero(value1 [,value2...,valueN])", Any, None,
     L"Returns the average of those values 'value1' to 'valueN' that are not zero.\nReturns 0 when all are zero.",
     &builtin::avgNonzero},
    {L"if(x, true_expr, false_expr)", 3, None,
     L"Returns the value of 'true_expr' if 'x' is true, otherwise returns 'false_expr'.\nNote that both 'true_expr' "
     L"and 'false_expr' expressions will be evaulated,\nregardless of the value of 'x'.",
     &builtin::conditional},
    {L"usecs()", 0, Time, L"Returns the time of the current sample, in whole microseconds.", &builtin::usecs},
    {L"msecs()", 0, Time, L"Returns the time of the current sample, in whole milliseconds.", &builtin::msecs},
    {L"seconds()", 0, Time, L"Returns the time of the current sample, in seconds.", &builtin::seconds},
    {L"sample_pos()", 0, Time, L"Returns the index of the current sample; the first sample is 0.", &builtin::samplePos},
    {L"sample_count()", 0, Time, L"Returns the number of samples of the calculation.", &builtin::sampleCount},
    {L"sample_count(channel)", 1, Time, L"Returns the number of samples of the channel 'channel'.",
     &builtin::sampleCountOf},
    {L"rate_hz()", 0, Time,
     L"Returns the sample rate of the calculation, in Hz.\nReturns -1 if the samples are not at a fixed rate.",
     &builtin::rateHz},
    {L"rate_hz(channel)", 1, Time,
     L"Returns the sample rate of the channel 'channel', in Hz.\nReturns -1 if its samples are not at a fixed rate.",
     &builtin::rateHzOf},
    {L"rate_seconds()", 0, Time,
     L"Returns the time between samples of the calculation, in seconds.\nReturns -1 if the samples are not at a fixed "
     L"rate.",
     &builtin::rateSeconds},
    {L"rate_seconds(channel)", 1, Time,
     L"Returns the time between samples of the channel 'channel', in seconds.\nReturns -1 if its samples are not at a "
     L"fixed rate.",
     &builtin::rateSecondsOf},
    {L"metres_abs()", 0, TimeDistance, L"Returns the distance travelled at the current sample, in metres.",
     &builtin::metresAbs},
    {L"lap()", 0, TimeLaps, L"Returns the number of the lap of the current sample.\nReturns -1 if there are no laps.",
     &builtin::lap},
    {L"lap_start_seconds()", 0, TimeLaps, L"Returns the start time of the current lap, in seconds.",
     &builtin::lapStartSeconds},
    {L"lap_end_seconds()", 0, TimeLaps, L"Returns the end time of the current lap, in seconds.",
     &builtin::lapEndSeconds},
    {L"lap_seconds()", 0, TimeLaps, L"Returns the time since the start of the current lap, in seconds.",
     &builtin::lapSeconds},
    {L"lap_start_metres()", 0, TimeLapsDistance, L"Returns the distance at the start of the current lap, in metres.",
     &builtin::lapStartMetres},
    {L"lap_end_metres()", 0, TimeLapsDistance, L"Returns the distance at the end of the current lap, in metres.",
     &builtin::lapEndMetres},
    {L"lap_metres()", 0, TimeLapsDistance,
     L"Returns the distance travelled since the start of the current lap, in metres.", &builtin::lapMetres},
    {L"layer_seconds()", 0, TimeLaps, L"Returns the time of the current sample within the current layer, in seconds.",
     &builtin::layerSeconds},
    {L"layer_metres()", 0, TimeLapsDistance,
     L"Returns the distance of the current sample within the current layer, in metres.", &builtin::layerMetres},
    {L"is_lap_start()", 0, TimeLaps, L"Returns 1 if the current sample is the first sample of a lap, otherwise 0.",
     &builtin::isLapStart},
    {L"lap_duration_seconds()", 0, TimeLaps,
     L"Returns the duration of the current lap, in seconds.\nReturns an invalid value outside every lap.",
     &builtin::lapDurationSeconds},
    {L"lap_duration_seconds(lap)", 1, TimeLaps,
     L"Returns the duration of the lap numbered 'lap', in seconds; the out lap is lap 0.\nReturns an invalid value if "
     L"there is no such lap.",
     &builtin::lapDurationSecondsOf},
    {L"integrate(expr)", 1, History, L"Returns the integral of 'expr' over time, in units of 'expr' times seconds.",
     &builtin::integrate},
    {L"integrate(expr, reset)", 2, History,
     L"Returns the integral of 'expr' over time, in units of 'expr' times seconds.\nThe integral restarts from zero "
     L"when 'reset' is true.",
     &builtin::integrateReset},
    {L"integrate_lap(expr)", 1, HistoryLaps,
     L"Returns the integral of 'expr' over time since the start of the current lap.", &builtin::integrateLap},
    {L"integrate_add(expr)", 1, History,
     L"Returns the rectangle integral of 'expr' over time: each value times the seconds since the previous sample, "
     L"summed.",
     &builtin::integrateAdd},
    {L"integrate_sum(expr)", 1, History,
     L"Returns the running sum of the values of 'expr' since the first sample.\n"
     L"The value of the first sample is not included.",
     &builtin::integrateSum},
    {L"derivative(expr)", 1, History, L"Returns the rate of change of 'expr' per second since the previous sample.",
     &builtin::derivative},
    {L"derivative(expr, window)", 2, History,
     L"Returns the rate of change of 'expr' per second, averaged over 'window' samples either side of the current "
     L"sample.",
     &builtin::derivative},
    {L"delta(expr)", 1, History, L"Returns the change in 'expr' since the previous sample.", &builtin::delta},
    {L"abs_delta(expr)", 1, History, L"Returns the magnitude of the change in 'expr' since the previous sample.",
     &builtin::absDelta},
    {L"declick(expr, threshold, max_width)", 3, History,
     L"Removes clicks from 'expr': jumps larger than 'threshold' that return within 'max_width' samples are replaced "
     L"by the values around them.",
     &builtin::declick},
    {L"declick_if(expr, condition)", 2, History,
     L"Removes clicks from 'expr': samples where 'condition' is true are replaced by the values around them.",
     &builtin::declickIf},
    {L"prev(expr)", 1, History, L"Returns the value of 'expr' at the previous sample.", &builtin::prev},
    {L"prev()", 0, History, L"Returns the value of this calculation at the previous sample.", &builtin::prevOutput},
    {L"at_sample(expr, sample)", 2, History, L"Returns the value of 'expr' at the sample numbered 'sample'.",
     &builtin::atSample},
    {L"at_seconds(expr, seconds)", 2, History, L"Returns the value of 'expr' at the time 'seconds'.",
     &builtin::atSeconds},
    {L"at_seconds_lerp(expr, seconds)", 2, History,
     L"Returns the value of 'expr' at the time 'seconds', interpolated linearly between the samples either side.",
     &builtin::atSecondsLerp},
    {L"filter_lp(expr, hz)", 2, HistoryFilter, L"Low pass filter of 'expr' with the cut-off frequency 'hz'.",
     &builtin::filterLp},
    {L"filter_lp(expr, hz, taps)", 3, HistoryFilter,
     L"Low pass filter of 'expr' with the cut-off frequency 'hz', using 'taps' filter taps.", &builtin::filterLpTaps},
    {L"filter_hp(expr, hz)", 2, HistoryFilter, L"High pass filter of 'expr' with the cut-off frequency 'hz'.",
     &builtin::filterHp},
    {L"filter_hp(expr, hz, taps)", 3, HistoryFilter,
     L"High pass filter of 'expr' with the cut-off frequency 'hz', using 'taps' filter taps.", &builtin::filterHpTaps},
    {L"filter_bs(expr, a_hz, b_hz)", 3, HistoryFilter,
     L"Band stop filter of 'expr', removing the frequencies from 'a_hz' to 'b_hz'.", &builtin::filterBs},
    {L"filter_bs(expr, a_hz, b_hz, taps)", 4, HistoryFilter,
     L"Band stop filter of 'expr', removing the frequencies from 'a_hz' to 'b_hz', using 'taps' filter taps.",
     &builtin::filterBsTaps},
    {L"filter_bp(expr, a_hz, b_hz)", 3, HistoryFilter,
     L"Band pass filter of 'expr', keeping the frequencies from 'a_hz' to 'b_hz'.", &builtin::filterBp},
    {L"filter_bp(expr, a_hz, b_hz, taps)", 4, HistoryFilter,
     L"Band pass filter of 'expr', keeping the frequencies from 'a_hz' to 'b_hz', using 'taps' filter taps.",
     &builtin::filterBpTaps},
    {L"filter_gaussian(expr)", 1, HistoryFilter, L"Gaussian smoothing filter of 'expr'.", &builtin::filterGaussian},
    {L"filter_gaussian(expr, taps)", 2, HistoryFilter,
     L"Gaussian smoothing filter of 'expr', using 'taps' filter taps.", &builtin::filterGaussianTaps},
    {L"filter_avg(expr)", 1, HistoryFilter, L"Moving average filter of 'expr'.", &builtin::filterAvg},
    {L"filter_avg(expr, taps)", 2, HistoryFilter, L"Moving average filter of 'expr' over 'taps' samples.",
     &builtin::filterAvgTaps},
    {L"gps_haversine_metres(lon1, lat1, lon2, lat2)", 4, None,
     L"Distance between the points ('lon1', 'lat1') and ('lon2', 'lat2'), in metres, using the Haversine formula.\n"
     L"Expects latitudes and longitudes in radians, and uses the Authalic radius of the earth (6371072 metres).",
     &builtin::gpsHaversineMetres},
    {L"gps_haversine_delta(lon, lat, limit)", 3, History,
     L"Distance traveled since the last sample, in metres, using the Haversine formula.\nThe limit parameter "
     L"specifies a maximum delta value that will be returned.\nIf the maximum delta is exceeded, this function "
     L"returns zero.\nExpects latitudes and longitudes in radians.\nUses the Authalic radius of the earth (6371072 "
     L"metres).",
     &builtin::gpsHaversineDelta},
    {L"noise(x)", 1, None,
     L"Parameterized noise function: always returns the same value for the supplied 32bit integer 'x' value.  "
     L"Outputs a real number between -1 and 1.",
     &builtin::noise},
    {L"noise_gaussian(x)", 1, None,
     L"Parameterized Gaussian noise function.  Always returns the same value for the supplied 32bit integer 'x' "
     L"value. Outputs a real number with mean of 0 and standard deviation of 1.",
     &builtin::noiseGaussian},
    {L"g_correct_x(x, y, z, cx, cy, cz, r)", 7, None, VLX_G_CORRECT_TEXT(L"X"), &builtin::gCorrectX},
    {L"g_correct_y(x, y, z, cx, cy, cz, r)", 7, None, VLX_G_CORRECT_TEXT(L"Y"), &builtin::gCorrectY},
    {L"g_correct_z(x, y, z, cx, cy, cz, r)", 7, None, VLX_G_CORRECT_TEXT(L"Z"), &builtin::gCorrectZ},
    {L"layer(expr1) expr2", 1, None,
     L"Sets the layer scope to <expr1> for the expression <expr2>.  Allows calculation of differences between layers. "
     L" See the help for more info.  Layer indices are 1-based; layer(1) refers to the main layer.",
     &builtin::layer},
}};

#undef VLX_CAN_DECODE_TEXT
#undef VLX_G_CORRECT_TEXT

// Makes one MathFunction per row, in row order, so entry i of the result comes from
// BuiltinRows[i]. It translates as it goes, which means the language in force during this call
// decides the help texts.
std::vector<MathFunction> buildTable()
{
    std::vector<MathFunction> table;
    // The final size is known, so the storage is allocated once and no finished entry, with its
    // strings, has to be moved while the table grows.
    table.reserve(BuiltinRows.size());
    for (const BuiltinRow& row : BuiltinRows) {
        // Made once per row because it is used twice below: cut down to the name, and whole as the
        // text to show.
        const kelm::String signature(row.signature);
        // "atan2(y, x)" gives the name "atan2" and keeps the whole text as its signature. For a
        // built-in the handler holds just the routine; its other two fields are null and 0 in each
        // entry. The description goes to translate() as the exact English literal, since that is
        // the key, while name and signature stay untranslated so that formulas read the same in
        // any language.
        table.emplace_back(MathHandler{row.routine, nullptr, 0}, signature.BeforeFirst(L'('), signature,
                           row.argCount, kelm::translate(kelm::String(row.description)), row.requirements);
    }
    return table;
}

} // namespace

// Gives out a reference to the one shared table, not a copy. The table is const and is never
// rebuilt, so references and pointers to its entries stay good until static objects are destroyed
// at program exit.
const std::vector<MathFunction>& builtinMathFunctions()
{
    // Built on the first call; C++ makes other threads that arrive meanwhile wait until it is
    // finished. Translations have to be loaded before that first call, and a later change of
    // language does not reach the help texts already stored. If building throws, the static stays
    // unset and the next call tries again.
    static const std::vector<MathFunction> table = buildTable();
    return table;
}

// Counts rows, not distinct names, so the two forms of integrate count as two. Asking for the
// count builds the table if nothing has done so yet, with the translation that goes with it.
std::size_t builtinMathFunctionCount()
{
    return builtinMathFunctions().size();
}

// Meant for walking the table together with builtinMathFunctionCount(). Index 0 is abs(x) and
// index 124, the last, is layer. An index is a position in this list only, so it shifts when rows
// are inserted and is a poor thing to store; the name with its argument count is steadier.
const MathFunction& builtinMathFunctionAt(std::size_t index)
{
    // The vector's [] does not check its index, so the caller must keep it below
    // builtinMathFunctionCount(). The returned reference points into the static table and outlives
    // the call.
    return builtinMathFunctions()[index];
}

} // namespace vlx
