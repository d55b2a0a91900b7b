// Axis ticks: the rounded steps and their minor ticks, the first major tick, label decimals,
// label texts and the label skip, with a fixed label spacing so no font takes part.

#include "test_chartsupport.h"

#include "base/kelm_exception.h"
#include "gui/charts/kelm_gui_wx_axistickgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using kelm::gui::wx::AxisTickGen;
using kelm::gui::wx::ChartAxisTickGenMetrics;

namespace {

// Checks the tick generator from the pure rounding rules up to whole axes: a range and a pixel
// length go into setup(), and the tests read back step, tick indices, positions and label texts.
// ticks() builds a configured generator, onAxis() walks its iteration and majorValues() reduces
// that to the major values. With the spacing fixed at 40 pixels, the expected numbers can be
// worked out by hand: the length divided by 40, cut to a whole number, is the number of steps, and
// the range divided by that is the raw step to be rounded. The tests towards the end cover the
// metrics, bad or extreme ranges and logarithmic axes.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Settings go in before setup(), which works out the layout from them. Without metrics there is
// nothing to measure labels with, and the fixed spacing alone sets the step.
AxisTickGen ticks(double min, double max, unsigned length, bool automatic = true, bool time = false,
                  std::shared_ptr<kelm::gui::wx::AxisTickGenMetrics> metrics = nullptr, bool horizontal = true)
{
    AxisTickGen gen;
    gen.setLabelSpacing(40, 40);
    gen.setAutoDecimals(automatic);
    gen.setup(min, max, length, std::move(metrics), time, horizontal, false);
    return gen;
}

struct Tick
{
    // position is in pixels from the start of the axis; major is the inverse of the minor flag
    // that next() reports.
    double value;
    int position;
    bool major;
};

// The ticks the iteration reports that lie on the axis.
std::vector<Tick> onAxis(AxisTickGen& gen)
{
    std::vector<Tick> found;
    // Starts the walk again from the first tick, so the same generator can be passed here more
    // than once.
    gen.restart();
    bool minor = false;
    bool labelled = false;
    int position = 0;
    // i has to advance for ticks off the axis too, because it is the index that tickValue() takes.
    // Counting just the ticks kept would pair positions with the wrong values.
    for (int i = 0; gen.next(minor, labelled, position); ++i)
        if (position >= 0 && position <= static_cast<int>(gen.pixelLength()))
            found.push_back({gen.tickValue(i), position, !minor});
    return found;
}

std::vector<double> majorValues(AxisTickGen& gen)
{
    std::vector<double> values;
    for (const Tick& tick : onAxis(gen))
        if (tick.major)
            values.push_back(tick.value);
    return values;
}

} // namespace

TEST(AxisTickGen, StepsMinorTicksAndFirstMajor)
{
    // Second row: 100 / 40 gives 2 steps, so the raw step is 2.5 / 2 = 1.25, which rounds up to 2
    // in 2 parts. Ticks then lie 1 apart; the first inside the range is 1, and the first major one
    // is 2, at index 1. Third row: 300 / 40 gives 7 steps, and 5 / 7 = 0.714 rounds up to 1 in 10
    // parts.
    struct Case
    {
        double min, max;
        unsigned length;
        double step;
        int minors;
        double first;
        int firstMajor;
        int decimals;
    } cases[] = {
        {0.0, 1.0, 400, 0.1, 1, 0.0, 0, 1},
        {0.25, 2.75, 100, 2.0, 2, 1.0, 1, 0},
        {0.0, 5.0, 300, 1.0, 10, 0.0, 0, 0},
        {-3.5, 3.5, 200, 2.0, 2, -3.0, 1, 1},
        {1000.0, 1000.5, 400, 0.05, 5, 1000.0, 0, 1},
    };
    for (const Case& c : cases) {
        AxisTickGen gen = ticks(c.min, c.max, c.length);
        // Without ticks the figures below would mean nothing, so the test stops here.
        ASSERT_TRUE(gen.hasTicks()) << c.min << " to " << c.max;
        EXPECT_DOUBLE_EQ(gen.majorStep(), c.step) << c.min << " to " << c.max;
        EXPECT_EQ(gen.minorsPerMajor(), c.minors) << c.min << " to " << c.max;
        EXPECT_DOUBLE_EQ(gen.firstTick(), c.first) << c.min << " to " << c.max;
        EXPECT_EQ(gen.firstMajorIndex(), c.firstMajor) << c.min << " to " << c.max;
        EXPECT_EQ(gen.decimals(), c.decimals) << c.min << " to " << c.max;
    }
}

TEST(AxisTickGen, MajorTicksAndTheirPositions)
{
    AxisTickGen gen = ticks(0.0, 5.0, 300);
    // The step of 1 is split in 10, so ticks lie 0.1 apart: 50 gaps from 0 to 5 and 51 ticks.
    EXPECT_EQ(gen.tickCount(), 51);
    std::vector<int> positions;
    std::vector<std::string> labels;
    // The loop runs one index past the last tick on purpose; the position check drops whatever
    // lies beyond the axis. One unit is 300 / 5 = 60 pixels.
    for (int i = 0; i <= gen.tickCount(); ++i)
        if (gen.isMajor(i) && gen.tickPosition(i) <= 300) {
            positions.push_back(gen.tickPosition(i));
            labels.push_back(gen.labelText(i).ToStdString());
        }
    EXPECT_EQ(positions, (std::vector<int>{0, 60, 120, 180, 240, 300}));
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));

    AxisTickGen symmetric = ticks(-3.5, 3.5, 200);
    // 200 / 40 gives 5 steps and 7 / 5 = 1.4 rounds up to 2, so the majors are multiples of 2 and
    // not steps counted from -3.5. Zero lies at 3.5 / 7 of 200 pixels.
    EXPECT_EQ(majorValues(symmetric), (std::vector<double>{-2.0, 0.0, 2.0}));
    EXPECT_EQ(symmetric.zeroPosition(), 100);
}

TEST(AxisTickGen, ZeroPositionIsTheZeroTick)
{
    // The zero line is drawn at the value 0's position and the grid line at tick 0's: both
    // must be the same pixel, whatever the rounding of the range.
    struct Case
    {
        double min, max;
        unsigned length;
    } cases[] = {{-3.5, 3.5, 200}, {-1.0, 1.0, 300}, {-0.3, 0.7, 177}, {-10.0, 30.0, 263},
                 {-7.0, 3.0, 99},  {-0.1, 0.2, 1000}, {-2.5e-7, 1e-7, 311}, {-123.0, 77.0, 451}};
    for (const Case& c : cases) {
        AxisTickGen gen = ticks(c.min, c.max, c.length);
        bool found = false;
        // The comparison with 0 is exact, so rounding noise at the zero tick fails the test. For
        // -0.3 to 0.7 the ticks lie 0.1 apart, and -0.3 + 3 * 0.1 in doubles is about 5.6e-17,
        // which would leave found false.
        for (int i = 0; i <= gen.tickCount(); ++i)
            if (gen.tickValue(i) == 0.0) {
                found = true;
                EXPECT_EQ(gen.zeroPosition(), gen.tickPosition(i)) << c.min << " to " << c.max << " on " << c.length;
            }
        EXPECT_TRUE(found) << c.min << " to " << c.max;
    }
    // Without a tick at 0 the position is still the value's.
    EXPECT_EQ(ticks(2.0, 12.0, 100).zeroPosition(), -20);
}

TEST(AxisTickGen, NiceRules)
{
    // A raw step of 0 still yields a usable step, and a negative one keeps its sign. The decimal
    // rule goes up to 1, 2, 5 or 10 times a power of ten. The time rule has 1.5, 3, 6, 9 and 10
    // instead, so that 45 becomes 60 and not 50.
    struct Case
    {
        double raw;
        double decimal;
        int decimalMinors;
        double time;
        int timeMinors;
    } cases[] = {
        {0.0, 1.0, 1, 1.5, 1},       {1.0, 1.0, 1, 1.5, 1},      {1.25, 2.0, 2, 1.5, 1},
        {2.5, 5.0, 5, 3.0, 3},       {7.0, 10.0, 10, 9.0, 3},    {0.714, 1.0, 10, 0.9, 3},
        {-0.3, -0.5, 5, -0.3, 3},    {45.0, 50.0, 5, 60.0, 6},   {95.0, 100.0, 10, 100.0, 10},
        {1e300, 1e300, 10, 1e300, 10}, {4e-300, 5e-300, 5, 6e-300, 6},
    };
    for (const Case& c : cases) {
        int minors = 0;
        // The tolerance is relative: a fixed one would be meaningless for 1e300 and 4e-300 alike.
        // Both calls write to the same minors, so each count is checked before the next call
        // overwrites it.
        EXPECT_NEAR(AxisTickGen::niceDecimalStep(c.raw, minors), c.decimal, std::fabs(c.decimal) * 1e-12) << c.raw;
        EXPECT_EQ(minors, c.decimalMinors) << c.raw;
        EXPECT_NEAR(AxisTickGen::niceTimeStep(c.raw, minors), c.time, std::fabs(c.time) * 1e-12) << c.raw;
        EXPECT_EQ(minors, c.timeMinors) << c.raw;
    }
}

TEST(AxisTickGen, TimeRuleAppliesFromTenMinutes)
{
    // 3000 s on 400 pixels: a raw step of 300 s stays 5 minutes, in thirds.
    AxisTickGen gen = ticks(0.0, 3000.0, 400, false, true);
    EXPECT_DOUBLE_EQ(gen.majorStep(), 300.0);
    EXPECT_EQ(gen.minorsPerMajor(), 3);
    // 4000 s: a raw step of 400 s becomes 10 minutes with minute ticks.
    AxisTickGen longer = ticks(0.0, 4000.0, 400, false, true);
    EXPECT_DOUBLE_EQ(longer.majorStep(), 600.0);
    // Six parts of 600 s put a tick at each 100 s.
    EXPECT_EQ(longer.minorsPerMajor(), 6);
    // Below ten minutes the decimal rule holds even for time labels.
    AxisTickGen shortRange = ticks(0.0, 300.0, 400, false, true);
    // The raw step is 300 / 10 = 30 s, which the decimal rule takes to 50. The time rule would
    // keep it at 30, so the value tells which rule ran.
    EXPECT_DOUBLE_EQ(shortRange.majorStep(), 50.0);
}

TEST(AxisTickGen, AutomaticDecimals)
{
    // The number of major ticks matters as well as their digits: 0.2, 0.4 and 0.6 get one decimal,
    // but 0.2 and 0.4 alone get two. Likewise 0, 1, 2 get one decimal and 0 to 4 none. An empty
    // list gives -1, which can't be taken for a real count of decimals.
    struct Case
    {
        std::vector<double> majors;
        int decimals;
    } cases[] = {
        {{0.0, 1.0, 2.0}, 1},
        {{0.0, 1.0, 2.0, 3.0, 4.0}, 0},
        {{0.5, 1.0, 1.5, 2.0}, 1},
        {{0.2, 0.4, 0.6}, 1},
        {{0.2, 0.4}, 2},
        {{0.0, 0.25, 0.5}, 2},
        {{0.1, 0.2, 0.3, 0.4}, 1},
        {{3.0}, 0},
        {{0.0}, 0},
        {{}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisTickGen::autoDecimals(c.majors), c.decimals) << ::testing::PrintToString(c.majors);
}

TEST(AxisTickGen, NumericLabels)
{
    AxisTickGen three = ticks(0.0, 2.0, 100);
    // If the majors were others, the label texts below would fail for a reason that has nothing to
    // do with formatting.
    ASSERT_EQ(majorValues(three), (std::vector<double>{0.0, 1.0, 2.0}));
    std::vector<std::string> labels;
    for (int i = 0; i <= three.tickCount(); ++i)
        if (three.isMajor(i) && three.tickPosition(i) <= 100)
            labels.push_back(three.labelText(i).ToStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "1.0", "2.0"}));
    // A value that needs more decimals than chosen gets no label at all.
    EXPECT_EQ(three.labelFor(0.25), "");
    EXPECT_EQ(three.labelFor(-1.5), "-1.5");
    // Equally long labels may tie, and the first one is reported.
    EXPECT_EQ(three.longestLabel(), "0.0");

    AxisTickGen five = ticks(0.0, 4.0, 160);
    EXPECT_EQ(five.decimals(), 0);
    EXPECT_EQ(five.labelFor(3.0), "3");

    // Without automatic decimals the step's fraction decides, and values are not hidden.
    AxisTickGen plain = ticks(0.0, 1.0, 400, false);
    // The step here is 0.1, hence one decimal; 0.25 is written with the two it needs.
    EXPECT_EQ(plain.decimals(), 1);
    EXPECT_EQ(plain.labelFor(0.25), "0.25");
}

TEST(AxisTickGen, EveryMajorTickOfAnOffsetRangeIsLabelled)
{
    // Tick values far from 0 carry rounding noise below the step (1e7 + 0.3 is
    // 10000000.3000000007): the label must still be the tick's, not empty.
    struct Case
    {
        double min, max;
        unsigned length;
    } cases[] = {{1e7, 1e7 + 1.0, 400},    {-1e6 - 0.5, -1e6 + 0.5, 400}, {123456.7, 123457.9, 300},
                 {1e9 + 0.1, 1e9 + 0.9, 400}, {0.1, 0.9, 300}};
    for (const Case& c : cases) {
        AxisTickGen gen = ticks(c.min, c.max, c.length);
        int majors = 0;
        for (int i = 0; i <= gen.tickCount(); ++i) {
            // The index loop passes the end of the axis by one tick, which need not have a label.
            if (!gen.isMajor(i) || gen.tickPosition(i) > static_cast<int>(c.length))
                continue;
            ++majors;
            const std::string text = gen.labelText(i).ToStdString();
            EXPECT_FALSE(text.empty()) << c.min << " tick " << i;
            // std::stod throws on an empty text, which would end the test before the remaining
            // ticks and ranges are tried.
            if (!text.empty()) {
                // A hundredth of the step leaves room for noise but not for the label of a
                // neighbouring tick or a dropped digit.
                EXPECT_NEAR(std::stod(text), gen.tickValue(i), gen.majorStep() / 100) << text;
            }
        }
        // Guards against a pass with nothing checked, should a range yield no major ticks.
        EXPECT_GE(majors, 2) << c.min;
    }
}

TEST(AxisTickGen, HugeValuesGetShortLabels)
{
    // Fixed notation of 1e300 is 301 digits, all past the 15th noise: such a label would
    // take the whole chart. Values this large are written in general notation.
    struct Case
    {
        double min, max;
    } cases[] = {{0.0, 1e300}, {-1e300, 1e300}, {1e20, 5e20}, {-3.5, 1e200}, {1e15, 1e15 + 1e3}};
    for (const Case& c : cases) {
        AxisTickGen gen = ticks(c.min, c.max, 400);
        ASSERT_TRUE(gen.hasTicks()) << c.max;
        int labelled = 0;
        for (int i = 0; i <= gen.tickCount(); ++i) {
            if (!gen.isMajor(i) || gen.tickPosition(i) > 400)
                continue;
            const std::string text = gen.labelText(i).ToStdString();
            EXPECT_LE(text.size(), 20u) << text;
            // Automatic decimals may leave a tick without a label, which is allowed here as long
            // as two others have one.
            if (text.empty())
                continue;
            ++labelled;
            EXPECT_NEAR(std::stod(text), gen.tickValue(i), gen.majorStep() / 100) << text;
        }
        EXPECT_GE(labelled, 2) << c.min << " to " << c.max;
        EXPECT_LE(gen.longestLabel().length(), 20u) << c.max;
    }
    // Below that, fixed notation as before.
    EXPECT_EQ(ticks(0.0, 4e14, 400).labelFor(3e14), "300000000000000");
    // Large values near 1e15 with a small step still need all their digits: in general notation,
    // neighbours 100 apart could read alike.
    EXPECT_EQ(ticks(1e15, 1e15 + 1e3, 400).labelFor(1e15 + 200), "1000000000000200");
}

TEST(AxisTickGen, TimeLabels)
{
    // The step of 0.1 sets one decimal, and labelFor() then formats any time with it, also times
    // far outside this axis.
    AxisTickGen gen = ticks(0.0, 1.0, 400, false, true);
    ASSERT_EQ(gen.decimals(), 1);
    // 3725.5 s is 3600 + 2 * 60 + 5.5, so it reads 1h02:05.5, while exactly 3600 s still reads as
    // 60 minutes. For 119.96 the remainder 59.96 rounds to 60.0, so the minute goes up from 1 to
    // 2. For 9.96 the rounded 10.0 has two digits and takes no leading zero.
    struct Case
    {
        double seconds;
        const char* text;
    } cases[] = {
        {65.2, "1:05.2"}, {3725.5, "1h02:05.5"}, {0.0, "0:00.0"}, {59.5, "0:59.5"}, {3600.0, "60:00.0"}, {-65.2, "-1:05.2"},
        // Tick arithmetic lands a hair below whole minutes and hours: the seconds rounded up
        // must carry, never read ":60.0".
        {59.99999999, "1:00.0"}, {119.96, "2:00.0"}, {9.96, "0:10.0"}, {7199.99999, "2h00:00.0"},
        {3659.97, "1h01:00.0"}, {-59.99999999, "-1:00.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gen.labelFor(c.seconds), c.text) << c.seconds;

    // Times beyond any clock (1e300 s) are plain numbers, not hundreds of digits of hours.
    for (const double huge : {1e300, -1e300, 3e17})
        EXPECT_LE(gen.labelFor(huge).length(), 20u) << huge;
    EXPECT_LE(ticks(0.0, 1e300, 400, false, true).longestLabel().length(), 20u);

    // The same on a real axis: 58 to 62 s in tenths.
    AxisTickGen axis = ticks(58.0, 62.0, 400, false, true);
    for (int i = 0; i <= axis.tickCount(); ++i) {
        if (axis.isMajor(i)) {
            EXPECT_EQ(axis.labelText(i).find(L":60"), kelm::String::npos) << axis.labelText(i).ToStdString();
        }
    }
}

TEST(AxisTickGen, LabelSkipAvoidsCollisions)
{
    // Major ticks 40 pixels apart (0 to 10 on 400 pixels).
    struct Case
    {
        int width, height;
        bool horizontal;
        bool rotated;
        int skip;
    } cases[] = {
        {30, 13, true, false, 1},  {50, 13, true, false, 2}, {100, 13, true, false, 3},
        {50, 13, false, false, 1}, {13, 50, false, false, 2}, {13, 50, true, true, 2},
    };
    for (const Case& c : cases) {
        auto metrics = std::make_shared<testgui::FixedMetrics>(c.width, c.height);
        AxisTickGen gen;
        gen.setLabelSpacing(40, 40);
        gen.setAutoDecimals(true);
        gen.setRotatedLabels(c.rotated);
        gen.setup(0.0, 10.0, 400, metrics, false, c.horizontal, false);
        ASSERT_DOUBLE_EQ(gen.majorStep(), 1.0);
        EXPECT_EQ(gen.labelSkip(), c.skip) << c.width << "x" << c.height;
        // Measuring is bracketed: each begin() needs its end(), also when several passes are made.
        EXPECT_EQ(metrics->begun, metrics->ended);
        EXPECT_GT(metrics->begun, 0);
        // Labelled ticks are every skip-th major tick from the first.
        EXPECT_TRUE(gen.isLabelled(0));
        // A raw step of exactly 1 has one part per major, so tick index 1 is the next major tick
        // and not a minor one.
        EXPECT_EQ(gen.isLabelled(1), c.skip == 1);
    }
}

TEST(AxisTickGen, ChartMetricsNeedARenderer)
{
    auto metrics = std::make_shared<ChartAxisTickGenMetrics>();
    // The message is part of what is checked, so a plain EXPECT_THROW would not do here.
    try {
        metrics->begin();
        FAIL() << "no exception";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message(), "ChartAxisTickGenMetrics: Invalid renderer pointer");
    }
    AxisTickGen gen;
    gen.setLabelSpacing(40, 40);
    // setup() lets the exception of begin() through to its caller.
    EXPECT_THROW(gen.setup(0.0, 10.0, 400, metrics, false, true, false), kelm::InternalException);

    testgui::RecordingRenderer renderer;
    metrics->setRenderer(&renderer);
    // The same generator works again after the failed setup, once the metrics have a renderer.
    EXPECT_NO_THROW(gen.setup(0.0, 10.0, 400, metrics, false, true, false));
    EXPECT_EQ(metrics->textExtent(L"12").GetWidth(), 14);
}

TEST(AxisTickGen, ZeroLengthKeepsThePreviousLayout)
{
    AxisTickGen gen = ticks(0.0, 5.0, 300);
    // A window that has no size yet asks for 0 pixels. The new range is not taken over either: the
    // step and tick count below are those of 0 to 5.
    gen.setup(-100.0, 100.0, 0, nullptr, false, true, false);
    EXPECT_DOUBLE_EQ(gen.majorStep(), 1.0);
    EXPECT_EQ(gen.tickCount(), 51);
    EXPECT_EQ(gen.zeroPosition(), 0);
}

TEST(AxisTickGen, BadRangesGiveNoTicks)
{
    // The last row has finite ends, but its width of 2e308 is past the largest double and becomes
    // infinite.
    struct Case
    {
        double min, max;
        unsigned length;
    } cases[] = {
        {1.0, 1.0, 300}, {2.0, 1.0, 300}, {0.0, Inf, 300}, {-Inf, 0.0, 300}, {NaN, 1.0, 300},
        {0.0, NaN, 300}, {-1e308, 1e308, 300},
    };
    for (const Case& c : cases) {
        AxisTickGen gen = ticks(c.min, c.max, c.length);
        EXPECT_FALSE(gen.hasTicks()) << c.min << " to " << c.max;
        bool minor = false;
        bool labelled = false;
        int position = 0;
        gen.restart();
        EXPECT_FALSE(gen.next(minor, labelled, position)) << c.min << " to " << c.max;
        EXPECT_EQ(gen.longestLabel(), "");
        (void)gen.zeroPosition();
    }
}

TEST(AxisTickGen, HugeAndTinyRangesStayBounded)
{
    struct Case
    {
        double min, max;
    } cases[] = {{0.0, 1e300}, {-1e300, 1e300}, {1e-300, 2e-300}, {1e15, 1e15 + 1.0}, {-1e-9, 1e-9}};
    for (const Case& c : cases) {
        // The length is past a 32-bit int, and onAxis() casts pixelLength() to int, so finding
        // ticks below also needs the generator to keep the length in range.
        AxisTickGen gen = ticks(c.min, c.max, 4000000000u);
        ASSERT_TRUE(gen.hasTicks()) << c.min << " to " << c.max;
        // At 40 pixels a step this length would ask for 100 million steps; the cap bounds time and
        // memory.
        EXPECT_LE(gen.tickCount(), 1001);
        const std::vector<Tick> found = onAxis(gen);
        EXPECT_FALSE(found.empty());
        for (const Tick& tick : found)
            EXPECT_TRUE(std::isfinite(tick.value));
    }
}

TEST(AxisTickGen, LogarithmicPositions)
{
    AxisTickGen gen;
    gen.setLabelSpacing(40, 40);
    // Three decades on 300 pixels make 100 pixels each, with a major tick at each power of ten.
    gen.setup(1.0, 1000.0, 300, nullptr, false, true, true);
    ASSERT_TRUE(gen.hasTicks());
    std::vector<int> majors;
    for (const Tick& tick : onAxis(gen))
        if (tick.major)
            majors.push_back(tick.position);
    EXPECT_EQ(majors, (std::vector<int>{0, 100, 200, 300}));
    // Tick 1 is the value 2: log10(2) * 100 = 30.1, cut to pixel 30.
    EXPECT_EQ(gen.tickPosition(1), static_cast<int>(std::log10(2.0) * 100));
    // Zero has no logarithm, so -1 stands for no position on the axis.
    EXPECT_EQ(gen.zeroPosition(), -1);
    EXPECT_EQ(gen.decimals(), 0);

    gen.setup(0.01, 1.0, 200, nullptr, false, true, true);
    EXPECT_EQ(gen.decimals(), 2);
    EXPECT_EQ(gen.labelText(0), "0.01");
    // A range that starts at 0 can't be placed on a logarithmic axis, and the ticks of the setup
    // before must not remain.
    gen.setup(0.0, 1.0, 200, nullptr, false, true, true);
    EXPECT_FALSE(gen.hasTicks());
    // Hundreds of decades: no label hundreds of digits long.
    gen.setup(1.0, 1e300, 300, nullptr, false, true, true);
    ASSERT_TRUE(gen.hasTicks());
    EXPECT_LE(gen.longestLabel().length(), 20u);
}

TEST(AxisTickGen, MeasuresWithAPlainFont)
{
    const wxFont font(wxFontInfo(10));
    auto metrics = std::make_shared<kelm::gui::wx::AxisTickGenMetricsWxFont>(font);
    // Measuring must work outside begin() and end() too, and give the same size as between them.
    const wxSize outside = metrics->textExtent(L"0000");
    metrics->begin();
    const wxSize inside = metrics->textExtent(L"0000");
    metrics->end();
    EXPECT_GT(inside.GetWidth(), 0);
    EXPECT_EQ(inside, outside);
    // Measured labels far wider than the tick spacing are thinned out.
    AxisTickGen gen;
    gen.setLabelSpacing(40, 40);
    gen.setAutoDecimals(true);
    gen.setup(0.0, 10.0, 400, metrics, false, true, false);
    const int width = metrics->textExtent(L"10").GetWidth();
    // The width depends on the installed font, so no fixed skip can be expected. The test checks
    // instead that each tick is labelled exactly when the label and its clearance fit into 40
    // pixels.
    EXPECT_EQ(gen.labelSkip() == 1, width + AxisTickGen::LabelClearance <= 40) << width;
    // Without an override the spacing comes from the font's "00", never below 40 pixels: at
    // most ten steps on 400 pixels.
    AxisTickGen measured;
    measured.setFont(font);
    measured.setup(0.0, 100.0, 400, nullptr, false, true, false);
    EXPECT_TRUE(measured.hasTicks());
    // Ten steps at most over a range of 100 means a raw step of at least 10, and rounding goes
    // upwards.
    EXPECT_GE(measured.majorStep(), 10.0);
}
