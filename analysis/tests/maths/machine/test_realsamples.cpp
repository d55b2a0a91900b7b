// The machine's reals made into logged samples, and constant steps from stored samples straight
// to samples: every bit of every value, at every length and alignment a batch gives, and
// nothing written beyond the samples asked for.
#include "maths/machine/vlx_realsamples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using vlx::RealStep;
using vlx::Sample;

namespace {

// One step as the machine's instructions compute it on their own: the constant first in the
// first step, the value first in the step after it.
double stepped(RealStep step, double x, bool first)
{
    switch (step.kind) {
    case RealStep::Multiply: return first ? step.k * x : x * step.k;
    case RealStep::Add: return first ? step.k + x : x + step.k;
    case RealStep::SubtractFrom: return step.k - x;
    default: return x;
    }
}

// Both ways each pass has: the processor's wide one where it has it, and the plain loop every
// other processor takes.
class EachWay
{
public:
    explicit EachWay(bool plain) { vlx::usePlainSampleLoopsForTesting(plain); }
    EachWay(const EachWay&) = delete;
    EachWay& operator=(const EachWay&) = delete;
    ~EachWay() { vlx::usePlainSampleLoopsForTesting(false); }
};

} // namespace

TEST(RealSamples, EveryValueKeepsItsBitsAtEveryLengthAndOffset)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, Inf, -Inf, std::numeric_limits<double>::quiet_NaN(),
                                  std::bit_cast<double>(0x7FF0000000000001ull),
                                  std::bit_cast<double>(0xFFF8DEADBEEF0001ull), 4.9e-324, -1e-310,
                                  std::numeric_limits<double>::max(), 1.0, -2.5};
    // Bytes that differ from one value to the next in every position.
    for (std::uint64_t i = 0; values.size() < 1100; ++i)
        values.push_back(std::bit_cast<double>(0x0123456789ABCDEFull * (i + 1) ^ (i << 56)));
    const Sample untouched = Sample::make(0x5A, 0x5A5A5A5A5A5A5A5Au);
    for (const bool plain : {false, true}) {
        const EachWay way(plain);
        SCOPED_TRACE(plain ? "plain loop" : "processor's pass");
        for (const std::size_t offset : {0u, 1u, 7u}) {
            for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 1024u, 1093u}) {
                SCOPED_TRACE(std::to_string(offset) + " + " + std::to_string(count));
                std::vector<Sample> out(count + 2, untouched);
                vlx::realsToSamples(values.data() + offset, count, out.data() + 1);
                EXPECT_EQ(out.front(), untouched);
                EXPECT_EQ(out.back(), untouched);
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(out[i + 1], Sample::real(values[offset + i])) << i;
            }
        }
    }
}

// Each step keeps its own rounding: a product and a sum fused into one rounding, a step left out
// or the wrong one, a sample type read as another, a group whose types differ, or a piece of a
// batch lost between the whole groups and the last one shows as a sample that differs.
TEST(RealSamples, ConstantStepsOverStoredSamplesGiveEachStepRoundedOnItsOwn)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = {0.0, -0.0, Inf, -Inf, NaN, 4.9e-324, 1.7e308};
    std::vector<Sample> stored;
    for (std::size_t i = 0; stored.size() < 1200; ++i) {
        // Mostly reals whose products with the constants below are inexact; every so often a
        // sample of another type or a value at the edges.
        const double x = std::sin(static_cast<double>(i) * 0.37) * 1234.5678 + 0.1;
        if (i % 97 == 5)
            stored.push_back(Sample::real32(static_cast<float>(i) * 0.3f));
        else if (i % 211 == 3)
            stored.push_back(Sample::signedInteger(-static_cast<std::int64_t>(i) * 1000003));
        else if (i % 389 == 1)
            stored.push_back(Sample::unsignedInteger(~0ull - i));
        else if (i % 61 == 9)
            stored.push_back(Sample::real(edges[i % std::size(edges)]));
        else
            stored.push_back(Sample::real(x));
    }
    struct Case
    {
        RealStep first;
        RealStep second;
    } cases[] = {
        {{RealStep::Multiply, 2.0}, {RealStep::Add, 10.0}},
        {{RealStep::Multiply, 0.1}, {RealStep::Add, 0.3}},
        {{RealStep::Multiply, 0.1}, {RealStep::SubtractFrom, 0.7}},
        {{RealStep::Multiply, 1.1}, {RealStep::Multiply, -3.3}},
        {{RealStep::Add, 0.25}, {RealStep::Multiply, 7.1}},
        {{RealStep::Add, -1e300}, {RealStep::Add, 1e300}},
        {{RealStep::SubtractFrom, 1.5}, {RealStep::Multiply, 0.3}},
        {{RealStep::SubtractFrom, -0.0}, {RealStep::SubtractFrom, 0.0}},
        {{RealStep::Multiply, 1e300}, {RealStep::Multiply, 1e10}},
        {{RealStep::Multiply, Inf}, {RealStep::Add, -Inf}},
        {{RealStep::Multiply, NaN}, {}},
        {{RealStep::Multiply, 0.1}, {}},
        {{RealStep::Add, 3.0}, {}},
        {{RealStep::SubtractFrom, 3.0}, {}},
        {{}, {RealStep::Multiply, 0.1}},
        {{}, {}},
    };
    const Sample untouched = Sample::make(0x5A, 0x5A5A5A5A5A5A5A5Au);
    for (const bool plain : {false, true}) {
        const EachWay way(plain);
        SCOPED_TRACE(plain ? "plain loop" : "processor's pass");
        for (const Case& c : cases) {
            std::vector<Sample> want;
            for (const Sample& sample : stored)
                want.push_back(Sample::real(stepped(c.second, stepped(c.first, sample.toDouble(), true), false)));
            // Outputs that start at different distances from a cache line's start.
            for (const std::size_t offset : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
                for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 1024u, 1093u}) {
                    SCOPED_TRACE(std::to_string(c.first.kind) + " " + std::to_string(c.first.k) + ", " +
                                 std::to_string(c.second.kind) + " " + std::to_string(c.second.k) + ": " +
                                 std::to_string(offset) + " + " + std::to_string(count));
                    const std::size_t from = (offset * 13) % 100;
                    std::vector<Sample> out(offset + count + 1, untouched);
                    vlx::stepSamples(stored.data() + from, count, c.first, c.second, out.data() + offset);
                    for (std::size_t i = 0; i < offset; ++i)
                        ASSERT_EQ(out[i], untouched);
                    ASSERT_EQ(out.back(), untouched);
                    for (std::size_t i = 0; i < count; ++i)
                        ASSERT_EQ(out[offset + i], want[from + i]) << i;
                }
            }
        }
    }
}
