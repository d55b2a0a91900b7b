/*
 * Checks the coefficients of low-pass, high-pass, band-stop, band-pass, Gaussian and average
 * kernels. The first tests look at properties such as the sum, the symmetry and the centre value,
 * and at tap counts of 0 and 1. The last one rebuilds each design from its formula and compares
 * coefficient by coefficient, reusing one kernel object, so each set call must fully replace what
 * the previous one left. Cut-offs are fractions of the sample rate.
 */
#include "maths/machine/vlx_filterkernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using vlx::FilterKernel;

namespace {

// The sum of the coefficients is the gain for a constant signal: 1 passes it unchanged, 0 removes
// it.
double sumOf(const FilterKernel& kernel)
{
    return std::accumulate(kernel.coefficients().begin(), kernel.coefficients().end(), 0.0);
}

void expectSymmetric(const FilterKernel& kernel)
{
    const std::vector<double>& k = kernel.coefficients();
    for (std::size_t i = 0; i < k.size(); ++i)
        EXPECT_NEAR(k[i], k[k.size() - 1 - i], 1e-15) << i;
}

} // namespace

TEST(FilterKernel, SincKernelsHaveUnitOrZeroGainAtZeroHertz)
{
    FilterKernel low;
    low.setLowpass(0.1, 51);
    ASSERT_EQ(low.taps(), 51);
    EXPECT_NEAR(sumOf(low), 1.0, 1e-12);
    expectSymmetric(low);
    EXPECT_GT(low.coefficients()[25], low.coefficients()[24]);
    EXPECT_EQ(low.cutoff1(), 0.1);

    FilterKernel high;
    // The setter returns the centre coefficient, at index 25 of 51. A high-pass is a unit impulse
    // minus the low-pass, so its centre is 1 minus the low-pass centre.
    const double centre = high.setHighpass(0.1, 51);
    EXPECT_NEAR(sumOf(high), 0.0, 1e-12);
    expectSymmetric(high);
    EXPECT_EQ(centre, high.coefficients()[25]);
    EXPECT_NEAR(centre, 1.0 - low.coefficients()[25], 1e-15);

    FilterKernel stop;
    stop.setBandstop(0.1, 0.3, 51);
    EXPECT_NEAR(sumOf(stop), 1.0, 1e-12);
    expectSymmetric(stop);
    EXPECT_EQ(stop.cutoff1(), 0.1);
    EXPECT_EQ(stop.cutoff2(), 0.3);

    FilterKernel pass;
    // The band-pass is made from the band-stop in the same way, which is why its centre is
    // compared with the stop kernel's.
    const double passCentre = pass.setBandpass(0.1, 0.3, 51);
    EXPECT_NEAR(sumOf(pass), 0.0, 1e-12);
    EXPECT_EQ(passCentre, pass.coefficients()[25]);
    EXPECT_NEAR(passCentre, 1.0 - stop.coefficients()[25], 1e-15);
}

TEST(FilterKernel, GaussianAndAverage)
{
    FilterKernel gaussian;
    gaussian.setGaussian(5);
    ASSERT_EQ(gaussian.taps(), 5);
    EXPECT_NEAR(sumOf(gaussian), 1.0, 1e-15);
    expectSymmetric(gaussian);
    // sigma 2/3: one sample off the centre weighs exp(-0.5 (3/2)^2) of the centre.
    const std::vector<double>& k = gaussian.coefficients();
    EXPECT_NEAR(k[3] / k[2], std::exp(-1.125), 1e-15);
    EXPECT_NEAR(k[4] / k[2], std::exp(-4.5), 1e-15);
    EXPECT_EQ(gaussian.cutoff1(), 0.0);

    // One tap makes n / 2 zero and with it sigma, so the plain formula would divide 0 by 0; the
    // weight must still be exactly 1. The five earlier coefficients must be gone as well.
    gaussian.setGaussian(1);
    EXPECT_EQ(gaussian.coefficients(), std::vector<double>{1.0});

    FilterKernel average;
    average.setAverage(4);
    EXPECT_EQ(average.coefficients(), std::vector<double>(4, 0.25));
    average.setAverage(0);
    EXPECT_TRUE(average.coefficients().empty());
}

TEST(FilterKernel, DegenerateSincKernelsStayFinite)
{
    // A single tap has no window to shape; it passes the signal.
    FilterKernel one;
    one.setLowpass(0.2, 1);
    EXPECT_EQ(one.coefficients(), std::vector<double>{1.0});
    // Without a cut-off there is no gain to normalise: zeros, not NaN.
    FilterKernel none;
    none.setLowpass(0.0, 5);
    EXPECT_EQ(none.coefficients(), std::vector<double>(5, 0.0));
    FilterKernel empty;
    empty.setLowpass(0.1, 0);
    EXPECT_TRUE(empty.coefficients().empty());
    EXPECT_EQ(empty.setHighpass(0.1, 0), 0.0);
}

namespace {

// The windowed sinc low-pass written out from its definition, for comparison.
std::vector<double> referenceLowpass(double fc, int n)
{
    const double pi = std::acos(-1.0);
    // For 4 taps the middle is 1.5, between two samples, so x is never 0. For odd counts x reaches
    // 0, where the quotient would be 0 / 0 and its limit 2 * fc is used.
    const double m = (n - 1) / 2.0;
    std::vector<double> h(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = i - m;
        const double sinc = x == 0.0 ? 2 * fc : std::sin(2 * pi * fc * x) / (pi * x);
        // Blackman window: 0.42 - 0.5 + 0.08 is 0 at both ends and 1 in the middle. It divides by
        // n - 1, so n must be at least 2.
        const double window = 0.42 - 0.5 * std::cos(2 * pi * i / (n - 1)) + 0.08 * std::cos(4 * pi * i / (n - 1));
        h[static_cast<std::size_t>(i)] = sinc * window;
        sum += sinc * window;
    }
    for (double& value : h)
        value /= sum;
    return h;
}

void expectNearEach(const std::vector<double>& got, const std::vector<double>& want)
{
    // A failed ASSERT leaves this helper, not the calling test, and keeps the loop from indexing
    // past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-14) << i;
}

} // namespace

// Odd and even tap counts: the inversions of the high-pass and the band-pass add their 1 at
// different centres when the count is even.
TEST(FilterKernel, EveryDesignFollowsItsDefinitionForOddAndEvenCounts)
{
    for (const int n : {4, 7, 51}) {
        SCOPED_TRACE(n);
        const std::size_t size = static_cast<std::size_t>(n);
        const std::vector<double> low = referenceLowpass(0.1, n);
        FilterKernel kernel;
        kernel.setLowpass(0.1, n);
        expectNearEach(kernel.coefficients(), low);

        std::vector<double> high(size);
        for (std::size_t i = 0; i < size; ++i)
            high[i] = -low[i];
        // With 4 taps the impulse lands on index 2, the later of the two middle samples.
        high[size / 2] += 1.0;
        EXPECT_NEAR(kernel.setHighpass(0.1, n), high[size / 2], 1e-14);
        expectNearEach(kernel.coefficients(), high);

        // Band-stop 0.1 to 0.3: low-pass of 0.1 plus high-pass of 0.3, normalised.
        const std::vector<double> upper = referenceLowpass(0.3, n);
        std::vector<double> stop(size);
        double sum = 0.0;
        for (std::size_t i = 0; i < size; ++i) {
            // The high-pass of 0.3 is the impulse minus upper, so adding low gives this form. The
            // three sums are 1, -1 and 1, so the division below mainly takes out rounding.
            stop[i] = low[i] - upper[i] + (i == size / 2 ? 1.0 : 0.0);
            sum += stop[i];
        }
        for (double& value : stop)
            value /= sum;
        kernel.setBandstop(0.1, 0.3, n);
        expectNearEach(kernel.coefficients(), stop);

        std::vector<double> pass(size);
        for (std::size_t i = 0; i < size; ++i)
            pass[i] = -stop[i];
        // Here the impulse goes on index 1 for 4 taps, one before the band-stop's. For 7 and 51
        // taps both formulas name the same index.
        pass[(size - 1) / 2] += 1.0;
        EXPECT_NEAR(kernel.setBandpass(0.1, 0.3, n), pass[(size - 1) / 2], 1e-14);
        expectNearEach(kernel.coefficients(), pass);
        EXPECT_EQ(kernel.cutoff1(), 0.1);
        EXPECT_EQ(kernel.cutoff2(), 0.3);

        // Gaussian about n / 2 with sigma (n / 2) / 3, normalised; the parameters are cleared.
        const double sigma = static_cast<double>(n / 2) / 3.0;
        std::vector<double> gaussian(size);
        sum = 0.0;
        for (std::size_t k = 0; k < size; ++k) {
            const double x = (static_cast<double>(k) - static_cast<double>(n / 2)) / sigma;
            gaussian[k] = std::exp(-0.5 * x * x);
            sum += gaussian[k];
        }
        for (double& value : gaussian)
            value /= sum;
        kernel.setGaussian(n);
        expectNearEach(kernel.coefficients(), gaussian);
        // The band-pass before left 0.1 and 0.3 here, so zeros show that the Gaussian design
        // cleared them.
        EXPECT_EQ(kernel.cutoff1(), 0.0);
        EXPECT_EQ(kernel.cutoff2(), 0.0);

        kernel.setAverage(n);
        expectNearEach(kernel.coefficients(), std::vector<double>(size, 1.0 / n));
    }
}
