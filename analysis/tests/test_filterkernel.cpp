/*
 * Checks the coefficients that FilterKernel's setters compute, through properties rather than
 * stored tables. Each test configures a kernel in place, then reads it back through its accessors.
 * The two helpers give the properties the tests share: the coefficient sum, which is the gain at
 * zero hertz, and mirror symmetry.
 */
#include "vlx_filterkernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using vlx::FilterKernel;

namespace {

double sumOf(const FilterKernel& kernel)
{
    // The start value must be 0.0: with an int 0, accumulate would cut each partial sum to a whole
    // number.
    return std::accumulate(kernel.coefficients().begin(), kernel.coefficients().end(), 0.0);
}

void expectSymmetric(const FilterKernel& kernel)
{
    const std::vector<double>& k = kernel.coefficients();
    // With 51 taps, index 0 is compared with 50 and index 25 with itself. An empty kernel passes.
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
    const double centre = high.setHighpass(0.1, 51);
    EXPECT_NEAR(sumOf(high), 0.0, 1e-12);
    expectSymmetric(high);
    EXPECT_EQ(centre, high.coefficients()[25]);
    // The high-pass is a unit impulse minus the low-pass, so only the centre tap, 25 of 0 to 50,
    // gains the 1. Band-pass and band-stop below pair up the same way.
    EXPECT_NEAR(centre, 1.0 - low.coefficients()[25], 1e-15);

    FilterKernel stop;
    stop.setBandstop(0.1, 0.3, 51);
    EXPECT_NEAR(sumOf(stop), 1.0, 1e-12);
    expectSymmetric(stop);
    EXPECT_EQ(stop.cutoff1(), 0.1);
    EXPECT_EQ(stop.cutoff2(), 0.3);

    FilterKernel pass;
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
    // Two samples off the centre: exp(-0.5 * 3^2) = exp(-4.5).
    EXPECT_NEAR(k[4] / k[2], std::exp(-4.5), 1e-15);
    EXPECT_EQ(gaussian.cutoff1(), 0.0);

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
    // The return value is the centre coefficient; without taps it is 0.
    EXPECT_EQ(empty.setHighpass(0.1, 0), 0.0);
}
