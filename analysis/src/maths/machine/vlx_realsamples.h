// The machine's reals as the logged samples its owners keep: the last pass of a run that ends in
// reals, made as cheap as the copy it is.
#pragma once

#include "logdata/vlx_logdatasample.h"

#include <cstddef>

namespace vlx {

// out[i] = Sample::real(values[i]) for count values, bit for bit; groups of reals are moved into
// place several at a time where the processor can permute bytes. The areas must not overlap.
void realsToSamples(const double* values, std::size_t count, Sample* out) noexcept;

} // namespace vlx
