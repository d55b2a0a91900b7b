// The machine's reals as the logged samples its owners keep: the last pass of a run that ends in
// reals, made as cheap as the copy it is, and the steps of a constant over stored samples that
// go from samples to samples in that same pass.
#pragma once

#include "logdata/vlx_logdatasample.h"

#include <cstddef>
#include <cstdint>

namespace vlx {

// out[i] = Sample::real(values[i]) for count values, bit for bit; groups of reals are moved into
// place several at a time where the processor can permute bytes. The areas must not overlap.
void realsToSamples(const double* values, std::size_t count, Sample* out) noexcept;

// One step of a constant k and a real x, rounded on its own: k × x, k + x or k − x (none: x).
struct RealStep
{
    enum Kind : std::uint8_t
    {
        None,
        Multiply,
        Add,
        SubtractFrom,
    };

    Kind kind = None;
    double k = 0.0;
};

// out[i] = Sample::real(second(first(samples[i].toDouble()))) for count samples, bit for bit
// what the two steps give one after the other (never a fused multiply-add): samples in,
// samples out in one pass, without the reals in between ever leaving the processor. The areas
// must not overlap.
void stepSamples(const Sample* samples, std::size_t count, RealStep first, RealStep second, Sample* out) noexcept;

} // namespace vlx
