// Finite-impulse-response kernels for the filter functions of maths on logged data:
// windowed-sinc low-pass, high-pass, band-stop and band-pass with a Blackman window, a
// Gaussian smoothing kernel and a moving average. Cut-offs are fractions of the sample rate
// (0 to 0.5).
#pragma once

#include <cstdint>
#include <vector>

namespace vlx {

class FilterKernel
{
public:
    // Each builder resizes the kernel to taps coefficients and records its cut-offs (0 for the
    // kernels without one). The sinc kernels are normalised to unit gain at 0 Hz.
    void setLowpass(double cutoff, std::int32_t taps);
    // The low-pass kernel inverted about index taps / 2; returns the coefficient there.
    double setHighpass(double cutoff, std::int32_t taps);
    // Low-pass of lower plus high-pass of upper, normalised.
    void setBandstop(double lower, double upper, std::int32_t taps);
    // The band-stop kernel inverted about index (taps - 1) / 2; returns the coefficient there.
    double setBandpass(double lower, double upper, std::int32_t taps);
    // sigma = (taps / 2) / 3 samples, normalised.
    void setGaussian(std::int32_t taps);
    // Every coefficient 1 / taps.
    void setAverage(std::int32_t taps);

    const std::vector<double>& coefficients() const noexcept { return m_kernel; }
    std::int32_t taps() const noexcept { return static_cast<std::int32_t>(m_kernel.size()); }
    double cutoff1() const noexcept { return m_cutoff1; }
    double cutoff2() const noexcept { return m_cutoff2; }

private:
    void normalise();

    double m_cutoff1 = 0.0;
    double m_cutoff2 = 0.0;
    std::vector<double> m_kernel;
};

} // namespace vlx
