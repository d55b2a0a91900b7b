// The machine's reals made into logged samples: every bit of every value, at every length and
// alignment a batch gives, and nothing written beyond the samples asked for.
#include "maths/machine/vlx_realsamples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

using vlx::Sample;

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
