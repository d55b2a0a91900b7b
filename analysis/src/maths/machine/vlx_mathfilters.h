// The filter and de-click functions of maths on logged data. They re-evaluate their call's
// first argument at neighbouring samples and keep a window of those values in the call's
// state, so that consecutive samples read about one new value each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlx {

class MathVM;

// Evaluates every argument of the running call at count samples from index, with the caller's
// variables kept, leaving one block per argument on the stack (the last on top). False when
// the time base has no such sample or a value cannot be had. The caller seeks back.
bool evaluateArgumentsAt(MathVM& machine, std::int64_t index, std::size_t count);

namespace builtin {

// FIR filters over a fixed-rate time base; any other throws "Cannot filter variable rate
// maths.  Channels can be resampled to enable filtering features.". Without a taps argument
// the sinc filters use 51 taps, the Gaussian and the average 5; a negative count gives 51 and
// an even one is made odd. The log is padded with zeros beyond its ends.
bool filterLp(MathVM& machine);
bool filterLpTaps(MathVM& machine);
bool filterHp(MathVM& machine);
bool filterHpTaps(MathVM& machine);
bool filterBs(MathVM& machine);
bool filterBsTaps(MathVM& machine);
bool filterBp(MathVM& machine);
bool filterBpTaps(MathVM& machine);
bool filterGaussian(MathVM& machine);
bool filterGaussianTaps(MathVM& machine);
bool filterAvg(MathVM& machine);
bool filterAvgTaps(MathVM& machine);

// declick(expr, threshold, max_width): bridges jumps larger than threshold that come back
// within max_width samples. max_width above 1048576 throws "Maximum window size of %0
// exceeded in declick() at sample %1".
bool declick(MathVM& machine);
// declick_if(expr, condition): bridges the runs of samples where the condition holds, in
// time between the samples around them.
bool declickIf(MathVM& machine);

} // namespace builtin

} // namespace vlx
