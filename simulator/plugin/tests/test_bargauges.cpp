/*
 * Sets up the four bar kinds through numbered records, gives them values and checks which pixels
 * they paint or which fields they keep. placeBar() supplies the geometry and scale that most
 * drawing tests share, setValue() the reading, and dynamicPixels() and staticPixels() return the
 * painted coordinates as comparable sets. With a height of 100 and a bottom edge at row 110, the
 * expected rows follow from the scale by simple arithmetic. The remaining tests send refused,
 * extreme or very fine scales and check that the bar keeps its state or its fill.
 */
#include "system/vzve9_bargauges.h"

#include "gaugekinds_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace gaugekinds;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A bar of 20 x 100 at (10, 10) (bottom edge 110) on the scale lowest..highest by step.
void placeBar(vzve9::Bar& bar, double lowest, double highest, double step)
{
    // The position goes before the size because a width is checked against the x already held, as
    // the geometry test below shows.
    u16(bar, 1022, 10);
    u16(bar, 1023, 10);
    u16(bar, 1020, 20);
    u16(bar, 1021, 100);
    // The step goes before the ends, since an end that crosses the other pushes it away by one
    // step. The highest goes before the lowest, so that the lowest is not measured against the
    // initial highest of 1.
    f64(bar, 1035, step);
    f64(bar, 1006, highest);
    f64(bar, 1005, lowest);
}

class BarGaugeTest : public GaugeKindTest
{
};

int topRow(const Pixels& pixels)
{
    // Lies below any row of the layer. An empty set returns it unchanged, so callers check for
    // emptiness first.
    int top = 10000;
    for (const auto& p : pixels)
        top = std::min(top, p.second);
    return top;
}

}   // namespace

TEST_F(BarGaugeTest, StraightBarFillsWholeSegmentsOnly)
{
    // A segment is 100 x step / span rows high. With a highest of 10 and a step of 1 that is 10
    // rows, so the value 1.0 reaches up to 110 - 10 = 100. With a step of 3 it is 30 rows, and
    // 8.99 fills trunc(8.99 / 3) = 2 segments, up to 110 - 60 = 50.
    struct Case
    {
        double highest, step, value;
        int top;   // topmost painted row; 0 for nothing painted
    } const cases[] = {
        {10, 1, 1.0, 100},     // exactly one step: one segment, rows 100 to 110
        {10, 1, 0.999, 0},     // a little less: none
        {10, 3, 10.0, 20},     // trunc(10 / 3) = 3 segments at most
        {10, 3, 8.99, 50},     // two
        {10, 1, Inf, 10},      // clamped to the highest: every segment
        {10, 1, -Inf, 0},      // clamped to the lowest
        {10, 1, NaN, 0},
        {10, 1, 1e300, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new bar for each case, because the check before setValue() needs one that has had no
        // value.
        vzve9::VSBar bar(0, 3);
        placeBar(bar, 0, c.highest, c.step);
        u8(bar, 6049, 1);   // flat start: plain rectangles
        EXPECT_TRUE(dynamicPixels(bar).empty()) << "no value yet";
        bar.setValue(c.value, 0, 1);
        const Pixels drawn = dynamicPixels(bar);
        if (c.top == 0) {
            EXPECT_TRUE(drawn.empty());
        } else {
            ASSERT_FALSE(drawn.empty());
            EXPECT_EQ(topRow(drawn), c.top);
        }
    }
}

TEST_F(BarGaugeTest, VerticalPointerIsXoredAndHorizontalPointerIsNot)
{
    // Neither black nor white, so the XOR result 0xEDCBA9 differs from the ground, from plain
    // white and from an empty layer.
    constexpr std::uint32_t Ground = 0x123456;
    vzve9::VSBar vertical(0, 3);
    vzve9::HSBar horizontal(0, 4);
    for (vzve9::Bar* bar : std::vector<vzve9::Bar*>{&vertical, &horizontal}) {
        placeBar(*bar, 0, 10, 1);
        u16(*bar, 1034, 0xFFFF);
        u8(*bar, 6012, 1);
        bar->setValue(5, 0, 1);
    }
    vzve9::lcd_select_layer(2);
    // The draws go straight to the layer and not through dynamicPixels(), because the second one
    // has to land on top of the first.
    back->fill(Ground);
    vertical.drawDynamic();
    // The value 5 on 0 to 10 lies 50 rows above the bottom edge at 110, so the pointer crosses row
    // 60.
    const Pixels once = back->painted(Ground);
    ASSERT_FALSE(once.empty());
    // XOR of white over the ground.
    EXPECT_EQ(back->pixel(15, 60), Ground ^ 0xFFFFFF);
    vertical.drawDynamic();
    EXPECT_TRUE(back->painted(Ground).empty()) << "a second XOR draw restores the layer";

    back->fill(Ground);
    // Two draws before the check: an XOR pointer would have cancelled itself and left the bare
    // ground.
    horizontal.drawDynamic();
    horizontal.drawDynamic();
    // x = 10 + |trunc(5 x 20 / -10)| = 20: plainly white, twice or not.
    EXPECT_EQ(back->pixel(20, 60), 0xFFFFFFu);
    EXPECT_FALSE(back->painted(Ground).empty());
}

TEST_F(BarGaugeTest, CentreZeroFillsBetweenTheCentreAndTheValue)
{
    // Segments are 10 rows high and the centre value 5 sits at row 60. 7.2 is cut to segment 7, so
    // the fill runs from 110 - 50 = 60 up to 110 - 70 = 40. 2.0 starts at 110 - 20 = 90 and runs
    // up to the centre. 5.5 is cut to 5, which leaves nothing between.
    struct Case
    {
        double value;
        int top, bottom;   // rows painted; top 0 for nothing
    } const cases[] = {
        {5.5, 0, 0},      // in the centre segment
        {5.0, 0, 0},
        {7.2, 40, 60},    // segments 5 and 6
        {2.0, 60, 90},    // segments 2 to 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        vzve9::VSBar bar(0, 3);
        placeBar(bar, 0, 10, 1);
        // Makes the fill start at the centre of the scale and not at its lowest end.
        u8(bar, 6013, 1);
        bar.setValue(c.value, 0, 1);
        const Pixels drawn = dynamicPixels(bar);
        if (c.top == 0) {
            EXPECT_TRUE(drawn.empty());
            // The rows of an empty set mean nothing, so the comparisons below are skipped.
            continue;
        }
        ASSERT_FALSE(drawn.empty());
        int bottom = 0;
        for (const auto& p : drawn)
            bottom = std::max(bottom, p.second);
        EXPECT_EQ(topRow(drawn), c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TEST_F(BarGaugeTest, WedgeBarsIgnoreTheStraightBarsSwitches)
{
    // Each kind comes as a pair that differs only in the three switches set below, so equal
    // drawings show that the switches have no effect.
    vzve9::VTBar vPlain(0, 1), vSwitched(0, 1);
    vzve9::HTBar hPlain(0, 2), hSwitched(0, 2);
    for (vzve9::Bar* bar : std::vector<vzve9::Bar*>{&vPlain, &vSwitched, &hPlain, &hSwitched})
        placeBar(*bar, 0, 10, 1);
    for (vzve9::Bar* bar : std::vector<vzve9::Bar*>{&vSwitched, &hSwitched})
        for (std::uint16_t id : {6012, 6013, 6049})
            u8(*bar, id, 1);
    for (vzve9::Bar* bar : std::vector<vzve9::Bar*>{&vPlain, &vSwitched, &hPlain, &hSwitched})
        bar->setValue(7.5, 0, 1);
    const Pixels vDrawn = dynamicPixels(vPlain);
    // Without this, two bars that painted nothing would also compare equal.
    ASSERT_FALSE(vDrawn.empty());
    EXPECT_EQ(dynamicPixels(vSwitched), vDrawn);
    EXPECT_EQ(staticPixels(vSwitched), staticPixels(vPlain));
    const Pixels hDrawn = dynamicPixels(hPlain);
    ASSERT_FALSE(hDrawn.empty());
    EXPECT_EQ(dynamicPixels(hSwitched), hDrawn);
    EXPECT_EQ(staticPixels(hSwitched), staticPixels(hPlain));
}

TEST_F(BarGaugeTest, BarGeometryIsCheckedAgainstTheFieldsAsTheyAre)
{
    vzve9::VSBar widthFirst(0, 3);
    // The order of the records decides the outcome. A width of 795 fits beside x = 0, and the x of
    // 10 that follows is still taken, although the two then add up to 805. Sent the other way
    // round, the width is refused and stays at its initial 10.
    u16(widthFirst, 1020, 795);   // against x = 0
    u16(widthFirst, 1022, 10);
    EXPECT_EQ(widthFirst.width, 795);
    EXPECT_EQ(widthFirst.x, 10);

    vzve9::VSBar xFirst(0, 3);
    u16(xFirst, 1022, 10);
    u16(xFirst, 1020, 795);   // 10 + 795 > 800
    EXPECT_EQ(xFirst.width, 10);

    // A refused record must leave every field at its initial value: position 0, 0 and size 10 by
    // 10. The bar is new for each row, so no row depends on an earlier one.
    struct Case
    {
        std::uint16_t id, value;
        std::int16_t x, y, width, height;
    } const refused[] = {
        {1020, 9, 0, 0, 10, 10},        // narrower than 10
        {1020, 801, 0, 0, 10, 10},
        {1021, 471, 0, 0, 10, 10},      // y 0 + 471 fits; taken below
        {1022, 0xFFFF, 0, 0, 10, 10},   // -1 as unsigned
        {1022, 801, 0, 0, 10, 10},
        {1023, 0xFFFF, 0, 0, 10, 10},
        {1023, 471, 0, 0, 10, 10},      // 480 - height 10
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
        vzve9::HSBar bar(0, 4);
        u16(bar, c.id, c.value);
        EXPECT_EQ(bar.x, c.x);
        EXPECT_EQ(bar.y, c.y);
        EXPECT_EQ(bar.width, c.width);
        // The height row is the exception in the table: 0 + 471 fits within 480 rows, so the
        // height is stored.
        EXPECT_EQ(bar.height, c.id == 1021 ? 471 : c.height);
    }

    vzve9::VTBar scale(0, 1);
    // Neither zero nor a negative step is taken, so the initial step of 1 remains.
    f64(scale, 1035, 0);
    f64(scale, 1035, -2);
    EXPECT_EQ(scale.step, 1.0);
    f64(scale, 1035, 2);
    f64(scale, 1005, 5);   // above the highest 1: the highest moves a step away
    // 5 + 2 = 7, and the centre is worked out again as (5 + 7) / 2 = 6.
    EXPECT_EQ(scale.highest, 7.0);
    EXPECT_EQ(scale.centreValue, 6.0);
    f64(scale, 1006, 3);   // below the lowest: the lowest moves
    // 3 - 2 = 1, the same rule in the other direction.
    EXPECT_EQ(scale.lowest, 1.0);
    // The value is limited to the scale as it now stands, 1 to 3.
    scale.setValue(100, 0, 0);
    EXPECT_EQ(scale.currentValue, 3.0);
}

TEST_F(BarGaugeTest, BarsStayInsideTheLayerWhateverTheScale)
{
    // Pathological scales draw at most a bounded number of segments, all cut to the layer.
    for (double step : {1e-300, 1e300}) {
        for (std::int16_t code : {1, 2, 3, 4}) {
            std::unique_ptr<vzve9::Bar> bar;
            switch (code) {
            case 1: bar = std::make_unique<vzve9::VTBar>(0, code); break;
            case 2: bar = std::make_unique<vzve9::HTBar>(0, code); break;
            case 3: bar = std::make_unique<vzve9::VSBar>(0, code); break;
            default: bar = std::make_unique<vzve9::HSBar>(0, code); break;
            }
            // These sizes fit because x and y are still 0.
            u16(*bar, 1020, 790);
            u16(*bar, 1021, 470);
            f64(*bar, 1035, step);
            // The two ends are each finite, but their distance of 2e308 is beyond a double and
            // becomes infinite. Dividing by the tiny step overflows as well.
            f64(*bar, 1006, 1e308);
            f64(*bar, 1005, -1e308);
            bar->setValue(1e308, 0, 1);
            staticPixels(*bar);
            dynamicPixels(*bar);
            u8(*bar, 6088, 0);
            // Draws once more with the fill starting at the centre.
            u8(*bar, 6013, 1);
            dynamicPixels(*bar);
        }
    }
}

// Scale ends and steps that are no finite number leave the scale as it was: a bar of 0 to 10 by
// 1 keeps filling 5 segments at 5 (rows 60 to 110), whatever arrives among them.
TEST_F(BarGaugeTest, ScaleRecordsThatAreNoFiniteNumberAreRefused)
{
    struct Case
    {
        const char* name;
        std::uint16_t id;
        double payload;
    } const cases[] = {
        {"lowest NaN", 1005, NaN},   {"lowest -inf", 1005, -Inf}, {"lowest inf", 1005, Inf},
        {"highest NaN", 1006, NaN},  {"highest inf", 1006, Inf},  {"highest -inf", 1006, -Inf},
        {"step inf", 1035, Inf},     {"step NaN", 1035, NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vzve9::VSBar bar(0, 3);
        placeBar(bar, 0, 10, 1);
        u8(bar, 6049, 1);
        // Sent after a good scale, so a refusal shows as 0, 10 and 1 staying in place and not as a
        // return to the initial scale.
        f64(bar, c.id, c.payload);
        EXPECT_EQ(bar.lowest, 0.0);
        EXPECT_EQ(bar.highest, 10.0);
        EXPECT_EQ(bar.step, 1.0);
        EXPECT_EQ(bar.centreValue, 5.0);
        // The drawing is checked besides the fields: 5 segments of 10 rows reach from 110 up to
        // row 60.
        bar.setValue(5, 0, 1);
        const Pixels drawn = dynamicPixels(bar);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(topRow(drawn), 60);
    }
}

// A scale of far more steps than a bar has pixels still fills to the value: 0 to 10000 by 1 at
// 6000 covers what 0 to 100 by 1 at 60 covers, for every kind, and from the centre too.
TEST_F(BarGaugeTest, ScalesOfManyStepsFillToTheValue)
{
    struct Extent
    {
        // The limits start inside out, so the first pixel sets all four. An empty set leaves right
        // at -1, which the ASSERT_GE below catches.
        int left = 10000, top = 10000, right = -1, bottom = -1;
        bool operator==(const Extent&) const = default;
    };
    const auto extent = [](const Pixels& pixels) {
        Extent e;
        for (const auto& [px, py] : pixels) {
            e.left = std::min(e.left, px);
            e.right = std::max(e.right, px);
            e.top = std::min(e.top, py);
            e.bottom = std::max(e.bottom, py);
        }
        return e;
    };
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each call builds
        // a new bar, so the two scales share no state.
        std::unique_ptr<vzve9::Bar> (*make)();
        bool centreZero;
        double fewValue, manyValue;
    } const cases[] = {
        {"VTBar", [] { return std::unique_ptr<vzve9::Bar>(new vzve9::VTBar(0, 1)); }, false, 60, 6000},
        {"HTBar", [] { return std::unique_ptr<vzve9::Bar>(new vzve9::HTBar(0, 2)); }, false, 60, 6000},
        {"VSBar", [] { return std::unique_ptr<vzve9::Bar>(new vzve9::VSBar(0, 3)); }, false, 60, 6000},
        {"HSBar", [] { return std::unique_ptr<vzve9::Bar>(new vzve9::HSBar(0, 4)); }, false, 60, 6000},
        {"VSBar centre", [] { return std::unique_ptr<vzve9::Bar>(new vzve9::VSBar(0, 3)); }, true, 80, 8000},
        {"HSBar centre", [] { return std::unique_ptr<vzve9::Bar>(new vzve9::HSBar(0, 4)); }, true, 80, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extent extents[2];
        // Index 0 is the scale of 100 steps and index 1 that of 10000. The values lie at the same
        // fraction of both, 60 or 80 percent, so the painted extents must agree. On the fine scale
        // one pixel of a vertical bar stands for 100 steps.
        for (int many = 0; many < 2; ++many) {
            std::unique_ptr<vzve9::Bar> bar = c.make();
            placeBar(*bar, 0, many ? 10000 : 100, 1);
            u8(*bar, 6049, 1);
            u8(*bar, 6013, c.centreZero ? 1 : 0);
            bar->setValue(many ? c.manyValue : c.fewValue, 0, 1);
            extents[many] = extent(dynamicPixels(*bar));
        }
        // Only the first extent needs this check: once it is known to hold pixels, an empty second
        // one fails the comparisons.
        ASSERT_GE(extents[0].right, 0);
        // The edges are compared one by one, so a failure names the side that moved.
        EXPECT_EQ(extents[1].left, extents[0].left);
        EXPECT_EQ(extents[1].top, extents[0].top);
        EXPECT_EQ(extents[1].right, extents[0].right);
        EXPECT_EQ(extents[1].bottom, extents[0].bottom);
    }
}
