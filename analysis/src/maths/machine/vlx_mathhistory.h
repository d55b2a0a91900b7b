// The built-in functions that need their argument at other samples than the batch's own
// (integrals, derivatives, differences, previous and chosen samples), and the lap and layer
// positions of a value slot that the lap functions and integrate_lap read.
#pragma once

#include "logdata/vlx_logdatasource.h"
#include "maths/language/vlx_mathfunction.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vlx {

// Each re-evaluates its call's arguments at other samples with the variables kept, remembers
// what it learnt in the call's state, and leaves the time base at the batch's first sample.
// A program with these calls is run by one machine at a time.
namespace builtin {

// Trapezoidal integral over time from the first sample; integrate(expr, reset) starts again
// from 0 where reset is true, integrate_lap at every lap start.
bool integrate(MathVM& machine);
bool integrateReset(MathVM& machine);
bool integrateLap(MathVM& machine);
// Each value times the time since the sample before it, summed.
bool integrateAdd(MathVM& machine);
// The running sum of the values after the first sample.
bool integrateSum(MathVM& machine);
// derivative(expr) and derivative(expr, window): the mean slope per second over the window's
// samples either side.
bool derivative(MathVM& machine);
// delta(expr) and abs_delta(expr): the change since the previous sample.
bool delta(MathVM& machine);
bool absDelta(MathVM& machine);
// prev(expr): the argument at the previous sample; prev(): the program's own.
bool prev(MathVM& machine);
bool prevOutput(MathVM& machine);
// The argument at a sample index (below 0: sample 0), at a time, and at a time interpolated
// between the samples either side.
bool atSample(MathVM& machine);
bool atSeconds(MathVM& machine);
bool atSecondsLerp(MathVM& machine);

} // namespace builtin

// Where value slot i of the batch lies among the laps and layers. Each selects the slot's layer
// and reads its time t (timeOfValue) and that layer's lap table and distance.
namespace position {

// The last lap that starts at or before t (0 before every start); -1 without laps.
std::int64_t lapIndex(MathVM& machine, std::size_t i);
// The lap of lapIndex; none when it is -1.
std::optional<LogDataLap> lapAt(MathVM& machine, std::size_t i);
// Nanoseconds; 0 without a lap.
std::int64_t lapStartTime(MathVM& machine, std::size_t i);
std::int64_t lapEndTime(MathVM& machine, std::size_t i);
// t minus the lap's start; t without a lap.
std::int64_t lapSeconds(MathVM& machine, std::size_t i);
// Metres, computed once per lap; 0 for a lap beyond the table, -1 without a lap table.
double lapStartDistance(MathVM& machine, std::size_t i);
double lapEndDistance(MathVM& machine, std::size_t i);
// The layer's distance at t, and less the lap's start distance.
double metresAbs(MathVM& machine, std::size_t i);
double lapMetres(MathVM& machine, std::size_t i);
// With layers, from the layer's start (metres, nanoseconds); else the plain distance and time.
double layerMetres(MathVM& machine, std::size_t i);
std::int64_t layerSeconds(MathVM& machine, std::size_t i);
// t is its lap's start, or the sample before lies before that start; false without laps.
bool isLapStart(MathVM& machine, std::size_t i);

} // namespace position

} // namespace vlx
