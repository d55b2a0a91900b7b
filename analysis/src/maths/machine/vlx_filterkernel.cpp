/*
 * Computes filter coefficients into one vector that each builder replaces. The low-pass is the
 * base: the high-pass negates it and adds 1 at the centre, the band-stop adds a low-pass and a
 * high-pass tap by tap, and the band-pass inverts the band-stop the same way. A count of zero or
 * less leaves an empty kernel. The recorded cut-offs and the tap count let a caller tell whether a
 * kernel must be built again.
 */
#include "maths/machine/vlx_filterkernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace vlx {

namespace {

constexpr double Pi = std::numbers::pi;

std::size_t countOf(std::int32_t taps) noexcept
{
    return taps > 0 ? static_cast<std::size_t>(taps) : 0;
}

} // namespace

void FilterKernel::normalise()
{
    // The sum of the coefficients is the gain at 0 Hz, so dividing by it makes that gain 1.
    const double sum = std::accumulate(m_kernel.begin(), m_kernel.end(), 0.0);
    // A kernel without gain (a cut-off of 0) stays as it is rather than becoming NaN.
    if (sum == 0.0)
        return;
    for (double& coefficient : m_kernel)
        coefficient /= sum;
}

void FilterKernel::setLowpass(double cutoff, std::int32_t taps)
{
    m_cutoff1 = cutoff;
    m_cutoff2 = 0.0;
    const std::size_t n = countOf(taps);
    m_kernel.assign(n, 0.0);
    const double centre = (static_cast<double>(n) - 1.0) / 2.0;
    const double span = static_cast<double>(n) - 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) - centre;
        // At x = 0 the quotient would be 0 / 0; its limit there is 2 * cutoff.
        const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * Pi * cutoff * x) / (Pi * x);
        // One tap has no window to shape: the window would divide by zero.
        const double phase = n > 1 ? static_cast<double>(i) / span : 0.0;
        const double window = n > 1 ? 0.42 - 0.5 * std::cos(2.0 * Pi * phase) + 0.08 * std::cos(4.0 * Pi * phase) : 1.0;
        m_kernel[i] = sinc * window;
    }
    normalise();
}

double FilterKernel::setHighpass(double cutoff, std::int32_t taps)
{
    setLowpass(cutoff, taps);
    if (m_kernel.empty())
        return 0.0;
    for (double& coefficient : m_kernel)
        coefficient = -coefficient;
    // The negated taps sum to -1, so adding 1 brings the gain at 0 Hz to 0. A zero kernel (cut-off
    // 0) becomes a single 1, which passes the input.
    const std::size_t centre = m_kernel.size() / 2;
    m_kernel[centre] += 1.0;
    return m_kernel[centre];
}

void FilterKernel::setBandstop(double lower, double upper, std::int32_t taps)
{
    FilterKernel high;
    high.setHighpass(upper, taps);
    setLowpass(lower, taps);
    std::transform(m_kernel.begin(), m_kernel.end(), high.m_kernel.begin(), m_kernel.begin(), std::plus<>());
    normalise();
    // Set last, since setLowpass has just recorded lower and 0.
    m_cutoff1 = lower;
    m_cutoff2 = upper;
}

double FilterKernel::setBandpass(double lower, double upper, std::int32_t taps)
{
    setBandstop(lower, upper, taps);
    if (m_kernel.empty())
        return 0.0;
    for (double& coefficient : m_kernel)
        coefficient = -coefficient;
    const std::size_t centre = (m_kernel.size() - 1) / 2;
    m_kernel[centre] += 1.0;
    return m_kernel[centre];
}

void FilterKernel::setGaussian(std::int32_t taps)
{
    m_cutoff1 = m_cutoff2 = 0.0;
    const std::size_t n = countOf(taps);
    m_kernel.assign(n, 0.0);
    const std::int32_t half = taps / 2;
    // 5 taps give half = 2 and sigma = 2/3, so the outer taps lie three sigma from the centre, at
    // exp(-4.5) before scaling.
    const double sigma = static_cast<double>(half) / 3.0;
    // Without a width the kernel is a single spike at its centre.
    const double inverse = sigma > 0.0 ? 1.0 / sigma : 4503599627370496.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = (static_cast<double>(k) - static_cast<double>(half)) * inverse;
        m_kernel[k] = std::exp(-0.5 * x * x);
    }
    normalise();
}

void FilterKernel::setAverage(std::int32_t taps)
{
    m_cutoff1 = m_cutoff2 = 0.0;
    const std::size_t n = countOf(taps);
    m_kernel.assign(n, n > 0 ? 1.0 / static_cast<double>(n) : 0.0);
}

} // namespace vlx
