// The built-in functions without arguments (but two) that read where the batch's samples lie:
// their times and indexes, the rates of the time base and of channels, and the laps, distances
// and layers of each sample.
#pragma once

#include "maths/language/vlx_mathfunction.h"

namespace vlx::builtin {

// Times of the time base's samples, not mapped into layers: whole microseconds and
// milliseconds (truncated), and seconds, all reals.
bool usecs(MathVM& machine);
bool msecs(MathVM& machine);
bool seconds(MathVM& machine);
// The time base's sample index of each slot.
bool samplePos(MathVM& machine);
// The time base's sample count (1 without one), or that of the channel of each slot.
bool sampleCount(MathVM& machine);
bool sampleCountOf(MathVM& machine);
// Samples per second and seconds per sample: -1 without a fixed rate, 0 without a channel.
// The forms with an argument throw MathVMInvalidArgument for a slot that is no channel.
bool rateHz(MathVM& machine);
bool rateHzOf(MathVM& machine);
bool rateSeconds(MathVM& machine);
bool rateSecondsOf(MathVM& machine);

// Laps, distances and layers at each slot's time, in seconds and metres.
bool metresAbs(MathVM& machine);
bool lap(MathVM& machine);
bool lapStartSeconds(MathVM& machine);
bool lapEndSeconds(MathVM& machine);
bool lapSeconds(MathVM& machine);
bool lapStartMetres(MathVM& machine);
bool lapEndMetres(MathVM& machine);
bool lapMetres(MathVM& machine);
bool layerSeconds(MathVM& machine);
bool layerMetres(MathVM& machine);
bool isLapStart(MathVM& machine);
// The duration of the slot's lap, or of the lap numbered by the argument (the out lap is 0);
// NaN where there is no such lap.
bool lapDurationSeconds(MathVM& machine);
bool lapDurationSecondsOf(MathVM& machine);

} // namespace vlx::builtin
