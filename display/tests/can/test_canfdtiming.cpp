// The CAN FD timing solver against the table of known solutions, its text, and the requests
// it cannot meet.

#include "can/display_canfdtiming.h"

#include <gtest/gtest.h>

namespace {

using kelm::CanFdTiming;

TEST(CanFdTiming, KnownSolutionsAtEightySevenAndAHalfPercent)
{
    // The four numbers are prescaler, tseg1, tseg2 and sjw. A bit lasts 1 + tseg1 + tseg2 quanta:
    // in the first row 80 MHz / (2 * 80) gives 500000, with the sample point at 70 of 80 quanta,
    // 87.5 %. Each row uses one prescaler for both phases.
    const struct
    {
        std::uint64_t nominal;
        std::uint64_t data;
        int nom[4];
        int dat[4];
    } cases[] = {
        {500000, 2000000, {2, 69, 10, 10}, {2, 17, 2, 2}},
        {500000, 1000000, {4, 34, 5, 5}, {4, 17, 2, 2}},
        {1000000, 4000000, {1, 69, 10, 10}, {1, 17, 2, 2}},
        {500000, 4000000, {1, 139, 20, 20}, {1, 17, 2, 2}},
        {125000, 500000, {5, 111, 16, 16}, {5, 27, 4, 4}},
    };
    for (const auto& c : cases) {
        const CanFdTiming t = kelm::solveCanFdTiming(c.nominal, c.data, 87.5, 87.5);
        ASSERT_TRUE(t.found()) << c.nominal << "/" << c.data;
        EXPECT_EQ(t.f_clock, 80000000);
        EXPECT_EQ((std::array{t.nom_brp, t.nom_tseg1, t.nom_tseg2, t.nom_sjw}), std::to_array(c.nom))
            << c.nominal << "/" << c.data;
        EXPECT_EQ((std::array{t.data_brp, t.data_tseg1, t.data_tseg2, t.data_sjw}), std::to_array(c.dat))
            << c.nominal << "/" << c.data;
        // Only the nominal point is compared, since the data phase cannot always hit it: 20 quanta
        // would need 17.5 before the sample, and the table has 18, which is 90 %.
        EXPECT_EQ(t.nominalSamplePoint, 87.5);
    }
}

TEST(CanFdTiming, BitRateText)
{
    EXPECT_EQ(kelm::canFdBitRateText(kelm::solveCanFdTiming(500000, 2000000, 87.5, 87.5)),
              "f_clock=80000000, nom_brp=2, nom_tseg1=69, nom_tseg2=10, nom_sjw=10, data_brp=2, data_tseg1=17, "
              "data_tseg2=2, data_sjw=2");
    EXPECT_EQ(kelm::canFdBitRateText(kelm::solveCanFdTiming(1000000, 4000000, 87.5, 87.5)),
              "f_clock=80000000, nom_brp=1, nom_tseg1=69, nom_tseg2=10, nom_sjw=10, data_brp=1, data_tseg1=17, "
              "data_tseg2=2, data_sjw=2");
    EXPECT_EQ(kelm::canFdBitRateText(CanFdTiming{}), "");
}

TEST(CanFdTiming, RequestsThatNoPrescalerMeets)
{
    // For 3100000 the nearest divisor is 26, which gives about 3076923, off by 0.75 % where 1/256
    // allows 0.39 %.
    const struct
    {
        std::uint64_t nominal;
        std::uint64_t data;
    } cases[] = {
        {500000, 3100000},      // 80 MHz has no divisor within 1/256 of it
        {500000, 90000000},     // above the clock
        {0, 2000000},
        {500000, 0},
        {0x80000000u, 2000000}, // negative once cut to 32 bits
    };
    for (const auto& c : cases) {
        const CanFdTiming t = kelm::solveCanFdTiming(c.nominal, c.data, 87.5, 87.5);
        EXPECT_FALSE(t.found()) << c.nominal << "/" << c.data;
        // The nominal rate of 500000 could be solved alone, yet a failed data rate must leave no
        // half-filled result.
        EXPECT_EQ(t.nom_brp, 0);
        EXPECT_EQ(kelm::canFdBitRateText(t), "") << c.nominal << "/" << c.data;
    }
}

TEST(CanFdTiming, SamplePointsBelowHalfAreRaisedToHalf)
{
    const CanFdTiming low = kelm::solveCanFdTiming(500000, 2000000, 10.0, 20.0);
    const CanFdTiming half = kelm::solveCanFdTiming(500000, 2000000, 50.0, 50.0);
    EXPECT_EQ(low.nominalSamplePoint, 50.0);
    EXPECT_EQ(low.dataSamplePoint, 50.0);
    EXPECT_EQ(kelm::canFdBitRateText(low), kelm::canFdBitRateText(half));
    // Half of the 80 quanta of one nominal bit at prescaler 2.
    EXPECT_EQ(half.nom_brp, 2);
    // The one fixed quantum counts before the sample point: 1 + 39 = 40 of 80.
    EXPECT_EQ(half.nom_tseg1, 39);
    EXPECT_EQ(half.nom_tseg2, 40);
}

TEST(CanFdTiming, RatesCountByTheirLow32Bits)
{
    // Adding 2^32 leaves the low 32 bits as they are, so both calls must give the same text.
    const std::uint64_t high = std::uint64_t(1) << 32;
    EXPECT_EQ(kelm::canFdBitRateText(kelm::solveCanFdTiming(high + 500000, high + 2000000, 87.5, 87.5)),
              kelm::canFdBitRateText(kelm::solveCanFdTiming(500000, 2000000, 87.5, 87.5)));
}

} // namespace
