#include "gui/grid/kelm_gui_gridaxis.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui;

namespace {

// A stored-size axis with the given entry sizes.
template <class Axis>
std::unique_ptr<Axis> storedAxis(const std::vector<int>& sizes)
{
    auto axis = std::make_unique<Axis>();
    axis->setCount(static_cast<int>(sizes.size()));
    axis->setSizes(sizes.data(), sizes.size());
    return axis;
}

std::unique_ptr<GridAxisAutoVariable> autoAxis(int available, int count)
{
    auto axis = std::make_unique<GridAxisAutoVariable>();
    axis->setAvailable(available);
    axis->setCount(count);
    return axis;
}

// Rounded: the auto axis computes its sizes through weight fractions.
std::vector<long> sizesOf(const GridAxis& axis)
{
    std::vector<long> sizes;
    for (int i = 0; i < axis.count(); ++i)
        sizes.push_back(std::lround(axis.size(i)));
    return sizes;
}

std::vector<int> endsOf(const GridAxis& axis)
{
    std::vector<int> ends;
    for (int i = 1; i <= axis.count(); ++i)
        ends.push_back(axis.position(i));
    return ends;
}

} // namespace

TEST(GridAxis, DefaultsOfEveryKind)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<GridAxis>()> make;
        bool uniform;
        float defaultSize;
        int minTotal;
        int maxTotal;
    } cases[] = {
        {"fixed", [] { return std::make_unique<GridAxisFixed>(); }, true, 16.0f, 0, INT_MAX},
        {"variable resize", [] { return std::make_unique<GridAxisVariableResize>(); }, false, 120.0f, -1, -1},
        {"variable", [] { return std::make_unique<GridAxisVariable>(); }, false, 120.0f, -1, -1},
        {"auto", [] { return std::make_unique<GridAxisAutoVariable>(); }, false, 20.0f, -1, -1},
    };
    for (const auto& c : cases) {
        const auto axis = c.make();
        EXPECT_EQ(axis->isUniform(), c.uniform) << c.name;
        EXPECT_EQ(axis->defaultSize(), c.defaultSize) << c.name;
        EXPECT_EQ(axis->sizeHint(), c.defaultSize) << c.name;
        EXPECT_EQ(axis->minimum(), 10.0f) << c.name;
        EXPECT_EQ(axis->lineWidth(), 0) << c.name;
        EXPECT_EQ(axis->count(), 0) << c.name;
        EXPECT_EQ(axis->minTotal(), c.minTotal) << c.name;
        EXPECT_EQ(axis->maxTotal(), c.maxTotal) << c.name;
    }
    EXPECT_EQ(GridAxisVariableResize().referenceExtent(), 200);
    EXPECT_EQ(GridAxisAutoVariable().available(), 20.0);
    EXPECT_EQ(GridAxisAutoVariable().total(), 20);
}

TEST(GridAxis, NewEntriesAreResizableOnlyWhereTheKindSaysSo)
{
    GridAxisVariable variable;
    variable.setCount(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(variable.isResizable(i)) << i;
    variable.setResizable(1, true);
    variable.setResizable(7, true);   // beyond the flags: ignored
    EXPECT_FALSE(variable.isResizable(0));
    EXPECT_TRUE(variable.isResizable(1));
    EXPECT_FALSE(variable.isResizable(2));
    EXPECT_FALSE(variable.isResizable(7));
    EXPECT_FALSE(variable.isResizable(-1));
    // Growing the count adds cleared flags and keeps the set one.
    variable.setCount(5);
    EXPECT_TRUE(variable.isResizable(1));
    EXPECT_FALSE(variable.isResizable(4));

    GridAxisVariableResize resize;
    resize.setCount(3);
    resize.setResizable(0, false);   // no effect on this kind
    for (int i : {-1, 0, 2, 3, 1000})
        EXPECT_TRUE(resize.isResizable(i)) << i;

    auto automatic = autoAxis(300, 3);
    automatic->setResizable(2, true);
    EXPECT_TRUE(automatic->isResizable(2));
    automatic->setCount(2);   // the flag stays stored but the entry is not in use
    EXPECT_FALSE(automatic->isResizable(2));
}

TEST(GridAxis, IndexAtAnswersOutsideTheEntriesWithMinusOneOrCount)
{
    GridAxisFixed fixed;
    fixed.setCount(3);   // 16 each: total 48
    const auto stored = storedAxis<GridAxisVariableResize>({50, 50, 50});
    const auto automatic = autoAxis(300, 3);
    struct Case
    {
        const GridAxis* axis;
        const char* name;
        int pos;
        int want;
    } cases[] = {
        {&fixed, "fixed", INT_MIN, -1}, {&fixed, "fixed", -1, -1}, {&fixed, "fixed", 0, 0},
        {&fixed, "fixed", 15, 0}, {&fixed, "fixed", 16, 1}, {&fixed, "fixed", 47, 2},
        {&fixed, "fixed", 48, 3}, {&fixed, "fixed", INT_MAX, 3},
        {stored.get(), "stored", -1, -1}, {stored.get(), "stored", 0, 0}, {stored.get(), "stored", 49, 0},
        {stored.get(), "stored", 50, 1}, {stored.get(), "stored", 149, 2}, {stored.get(), "stored", 150, 3},
        {stored.get(), "stored", INT_MAX, 3},
        {automatic.get(), "auto", -1, -1}, {automatic.get(), "auto", 0, 0}, {automatic.get(), "auto", 99, 0},
        {automatic.get(), "auto", 100, 1}, {automatic.get(), "auto", 299, 2}, {automatic.get(), "auto", 300, 3},
        {automatic.get(), "auto", INT_MAX, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.axis->indexAt(c.pos), c.want) << c.name << " at " << c.pos;
}

TEST(GridAxis, IndexesOutsideTheEntriesNeverReachPastTheStorage)
{
    const auto stored = storedAxis<GridAxisVariable>({50, 50, 50});
    stored->setCount(2);   // the third end stays stored
    const auto automatic = autoAxis(300, 3);
    automatic->setCount(2);
    GridAxisFixed fixed;
    fixed.setCount(3);
    for (GridAxis* axis : std::initializer_list<GridAxis*>{stored.get(), automatic.get(), &fixed}) {
        for (int i : {INT_MIN, -5, -1, 3, 4, 1000, INT_MAX}) {
            SCOPED_TRACE(i);
            (void)axis->size(i);
            (void)axis->position(i);
            (void)axis->relativeSize(i);
            (void)axis->storedSize(i);
            (void)axis->isResizable(i);
            axis->setResizable(i, true);
            const float before = axis->size(0);
            if (!axis->isUniform()) {
                EXPECT_FALSE(axis->setSize(i, 30.0f));
                EXPECT_EQ(axis->size(0), before);
            }
        }
    }
    // The stored-size axis answers from its stored ends: past them, the last one.
    EXPECT_EQ(stored->position(-3), 0);
    EXPECT_EQ(stored->position(3), 150);
    EXPECT_EQ(stored->position(10), 150);
    EXPECT_EQ(stored->size(2), 50.0f);
    EXPECT_EQ(stored->size(3), 0.0f);
    EXPECT_EQ(stored->total(), 100);
    // Huge fixed positions saturate instead of wrapping.
    EXPECT_EQ(fixed.position(INT_MAX), INT_MAX);
    EXPECT_EQ(fixed.position(INT_MIN), INT_MIN);
}

TEST(GridAxis, ExtremeSizesSaturateInsteadOfOverflowing)
{
    // Widths read back from settings may be anything.
    const auto stored = storedAxis<GridAxisVariableResize>({INT_MAX, INT_MAX, -7});
    EXPECT_EQ(endsOf(*stored), (std::vector<int>{INT_MAX, INT_MAX, INT_MAX}));
    EXPECT_EQ(stored->offsetFromEnd(-5), INT_MIN);
    EXPECT_EQ(stored->indexAt(INT_MAX - 1), 0);
    EXPECT_TRUE(stored->setSize(0, 1e30f));
    EXPECT_EQ(stored->position(1), INT_MAX);
    (void)stored->snapToLine(INT_MIN);
    (void)stored->isOnLine(INT_MAX);

    GridAxisFixed fixed;
    fixed.setCount(1000);
    fixed.setDefaultSize(3e9f);
    EXPECT_EQ(fixed.total(), INT_MAX);
    EXPECT_EQ(fixed.offsetFromEnd(INT_MIN), INT_MAX);
    (void)fixed.snapToLine(INT_MAX);

    const auto automatic = autoAxis(INT_MAX, 2);
    const int weights[] = {INT_MAX, INT_MAX};
    automatic->setSizes(weights, 2);
    EXPECT_EQ(automatic->position(2), INT_MAX);
    EXPECT_EQ(automatic->indexAt(INT_MAX / 2 + 1), 1);
    (void)automatic->offsetFromEnd(INT_MIN);
}

// A NaN or infinite size is no size: the fixed axis falls back to its minimum, the stored and
// auto axes refuse it or take the share as 0, and no kind answers a non-finite size after it.
TEST(GridAxis, NonFiniteSizesLeaveEveryKindUsable)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;

    GridAxisFixed fixed;
    fixed.setCount(3);
    EXPECT_TRUE(fixed.setSize(0, nan));
    EXPECT_EQ(fixed.size(1), 10.0f) << "the minimum, as for any size below it";
    EXPECT_EQ(fixed.total(), 30);

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<GridAxis>()> make;
        std::function<bool(GridAxis&)> apply;
        bool result;
        std::vector<long> sizes;
    } cases[] = {
        {"stored, NaN size", [] { return storedAxis<GridAxisVariableResize>({100, 100, 100}); },
         [nan](GridAxis& a) { return a.setSize(1, nan); }, false, {100, 100, 100}},
        {"stored, NaN share", [] { return storedAxis<GridAxisVariableResize>({100, 100, 100}); },
         [nan](GridAxis& a) {
             const float f[] = {0.5f, nan, 0.25f};
             return a.setRelativeSizes(f, 3);
         }, true, {100, 0, 50}},
        {"stored, infinite share", [] { return storedAxis<GridAxisVariable>({100, 100, 100}); },
         [inf](GridAxis& a) {
             const float f[] = {inf, 0.5f};
             return a.setRelativeSizes(f, 2);
         }, true, {0, 100, 200}},   // the third entry is not given
        {"auto, NaN size", [] { return std::unique_ptr<GridAxis>(autoAxis(300, 3)); },
         [nan](GridAxis& a) { return a.setSize(0, nan); }, false, {100, 100, 100}},
        {"auto, NaN weight", [] { return std::unique_ptr<GridAxis>(autoAxis(300, 3)); },
         [nan](GridAxis& a) {
             const float f[] = {1.0f, nan, 1.0f};
             return a.setRelativeSizes(f, 3);
         }, true, {150, 0, 150}},
        {"auto, infinite weight", [] { return std::unique_ptr<GridAxis>(autoAxis(300, 3)); },
         [inf](GridAxis& a) {
             const float f[] = {inf};
             return a.setRelativeSizes(f, 1);
         }, true, {0, 150, 150}},
    };
    for (const auto& c : cases) {
        const auto axis = c.make();
        EXPECT_EQ(c.apply(*axis), c.result) << c.name;
        EXPECT_EQ(sizesOf(*axis), c.sizes) << c.name;
        for (int i = -1; i <= axis->count(); ++i) {
            EXPECT_TRUE(std::isfinite(axis->size(i))) << c.name << ", entry " << i;
            EXPECT_TRUE(std::isfinite(axis->relativeSize(i))) << c.name << ", entry " << i;
        }
        EXPECT_EQ(axis->indexAt(0), c.sizes[0] > 0 ? 0 : 1) << c.name;
    }
}

// The row axis of a huge model: every query at the far ends of int stays defined and
// consistent (positions saturate, entries past the largest position are empty).
TEST(GridAxisFixed, CountNearIntMaxAnswersEveryQuery)
{
    GridAxisFixed fixed;
    fixed.setCount(INT_MAX);
    fixed.setLineWidth(1);
    EXPECT_EQ(fixed.total(), INT_MAX);
    EXPECT_EQ(fixed.position(INT_MAX / 16), INT_MAX / 16 * 16);
    EXPECT_EQ(fixed.size(INT_MAX - 1), 0.0f);
    struct Case
    {
        int pos;
        int index;
    } cases[] = {{INT_MIN, -1}, {-1, -1}, {0, 0}, {31, 1}, {INT_MAX - 1, (INT_MAX - 1) / 16}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(fixed.indexAt(c.pos), c.index);
        const int d = fixed.offsetFromEnd(c.pos);
        const int snapped = fixed.snapToLine(c.pos);
        (void)fixed.isOnLine(c.pos);
        if (c.index >= 0 && c.index < INT_MAX / 16) {
            EXPECT_EQ(d, fixed.position(c.index + 1) - c.pos);
            EXPECT_EQ(std::abs(snapped - c.pos), d) << "as far from pos as the entry's end";
        }
    }
    fixed.setFillAvailable(true);
    fixed.setAvailable(INT_MAX);
    EXPECT_GT(fixed.size(0), 0.0f);
    EXPECT_EQ(fixed.indexAt(0), 0);
}

TEST(GridAxis, NegativeCountIsNoEntries)
{
    GridAxisFixed fixed;
    GridAxisVariable variable;
    GridAxisAutoVariable automatic;
    for (GridAxis* axis : std::initializer_list<GridAxis*>{&fixed, &variable, &automatic}) {
        axis->setCount(-4);
        EXPECT_EQ(axis->count(), 0);
        EXPECT_EQ(axis->indexAt(5), 0);
    }
    EXPECT_EQ(variable.total(), 0);
    EXPECT_EQ(fixed.total(), 0);
}

TEST(GridAxisFixed, SizeSettersKeepOneCommonSizeAtLeastTheMinimum)
{
    GridAxisFixed axis;
    axis.setCount(8);
    EXPECT_TRUE(axis.setSize(5, 3.0f));
    for (int i : {0, 5, 7})
        EXPECT_EQ(axis.size(i), 10.0f) << i;
    EXPECT_EQ(axis.total(), 80);

    const float fractions[] = {0.5f, 0.5f};
    EXPECT_FALSE(axis.setRelativeSizes(fractions, 2));
    EXPECT_EQ(axis.size(0), 10.0f);

    const int pixels[] = {24, 3, 3};
    EXPECT_TRUE(axis.setSizes(pixels, 3));   // only the first value counts
    EXPECT_EQ(axis.size(1), 24.0f);
    const int tiny[] = {2};
    EXPECT_TRUE(axis.setSizes(tiny, 1));
    EXPECT_EQ(axis.size(1), 10.0f);
    EXPECT_TRUE(axis.setSizes(nullptr, 0));
    EXPECT_EQ(axis.size(1), 10.0f);
}

TEST(GridAxisFixed, FillSharesTheExtentWithinItsBounds)
{
    struct Case
    {
        bool fill;
        int count;
        int minTotal;
        int maxTotal;
        int extent;
        float want;
    } cases[] = {
        {true, 4, 0, INT_MAX, 100, 25.0f},
        {true, 3, 0, INT_MAX, 100, 100.0f / 3.0f},
        {true, 4, 200, INT_MAX, 100, 50.0f},   // raised to the lower bound
        {true, 4, 0, 60, 100, 15.0f},          // lowered to the upper bound
        {true, 0, 0, INT_MAX, 100, 16.0f},     // no entries: unchanged
        {false, 4, 0, INT_MAX, 100, 16.0f},    // fill off: unchanged
    };
    for (const auto& c : cases) {
        GridAxisFixed axis;
        axis.setFillAvailable(c.fill);
        axis.setCount(c.count);
        axis.setMinTotal(c.minTotal);
        axis.setMaxTotal(c.maxTotal);
        axis.setAvailable(c.extent);
        EXPECT_FLOAT_EQ(axis.defaultSize(), c.want) << c.count << " entries, extent " << c.extent;
    }
}

TEST(GridAxisVariableResize, LoweringTheCountKeepsTheStoredEnds)
{
    const auto axis = storedAxis<GridAxisVariableResize>({50, 50, 50, 50});
    axis->setCount(2);
    EXPECT_EQ(axis->total(), 100);
    EXPECT_EQ(axis->indexAt(120), 2);
    axis->setCount(4);
    EXPECT_EQ(sizesOf(*axis), (std::vector<long>{50, 50, 50, 50}));
    // Entries never stored before get the default size after the last stored end.
    axis->setCount(6);
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{50, 100, 150, 200, 320, 440}));
}

TEST(GridAxisVariable, CountGrowsWithTheDefaultSize)
{
    GridAxisVariable axis;
    axis.setDefaultSize(33.3f);
    axis.setCount(3);
    // A float running sum, truncated per end: 33, 66, 99 (not 33 + 33 + 33 rounded per entry).
    EXPECT_EQ(endsOf(axis), (std::vector<int>{33, 66, 99}));
    axis.setDefaultSize(10.0f);   // existing entries keep their size
    EXPECT_EQ(axis.total(), 99);
    axis.resetSizes(25.0f);
    EXPECT_EQ(endsOf(axis), (std::vector<int>{25, 50, 75}));
    EXPECT_EQ(axis.defaultSize(), 25.0f);
}

TEST(GridAxisVariableResize, SetSizeMovesTheLaterEntries)
{
    const auto axis = storedAxis<GridAxisVariableResize>({50, 50, 50});
    EXPECT_TRUE(axis->setSize(1, 80.0f));
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{50, 130, 180}));
    EXPECT_FALSE(axis->setSize(3, 10.0f));
    EXPECT_FALSE(axis->setSize(-1, 10.0f));
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{50, 130, 180}));
    // No minimum here: the grid clamps before it asks.
    EXPECT_TRUE(axis->setSize(0, 2.0f));
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{2, 82, 132}));
}

TEST(GridAxisVariableResize, SetSizeShiftsStoredEndsBeyondTheCount)
{
    const auto axis = storedAxis<GridAxisVariableResize>({50, 50, 50});
    axis->setCount(1);
    EXPECT_TRUE(axis->setSize(0, 70.0f));
    axis->setCount(3);
    EXPECT_EQ(sizesOf(*axis), (std::vector<long>{70, 50, 50}));
}

TEST(GridAxisVariableResize, SetSizesChangesOnlyTheFirstEntriesAndStoresBelowTheMinimum)
{
    const auto axis = storedAxis<GridAxisVariableResize>({50, 50, 50, 50});
    const int pixels[] = {5, 30};
    EXPECT_TRUE(axis->setSizes(pixels, 2));
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{5, 35, 150, 200}));
    // More values than entries: the extra ones are ignored.
    const int many[] = {10, 10, 10, 10, 10, 10};
    const auto two = storedAxis<GridAxisVariableResize>({50, 50});
    EXPECT_TRUE(two->setSizes(many, 6));
    EXPECT_EQ(endsOf(*two), (std::vector<int>{10, 20}));
}

TEST(GridAxisVariableResize, RelativeSizesAreSharesOfTheReferenceExtent)
{
    const auto axis = storedAxis<GridAxisVariableResize>({50, 50, 50});
    const float fractions[] = {0.25f, 0.5f};
    EXPECT_TRUE(axis->setRelativeSizes(fractions, 2));
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{50, 150, 150}));
    axis->setAvailable(400);
    EXPECT_TRUE(axis->setRelativeSizes(fractions, 2));
    EXPECT_EQ(endsOf(*axis), (std::vector<int>{100, 300, 150}));
    EXPECT_FLOAT_EQ(axis->relativeSize(0), 100.0f / 150.0f);
    EXPECT_EQ(axis->storedSize(1), 300.0f);
}

TEST(GridAxisVariableResize, EndAtAndLineHits)
{
    const auto axis = storedAxis<GridAxisVariableResize>({50, 50, 50});
    axis->setLineWidth(2);
    struct Case
    {
        int pos;
        int end;
        bool onLine;
        int snap;
    } cases[] = {
        {-1, 50, false, 0}, {0, 50, false, 50}, {47, 50, false, 50}, {48, 50, true, 50},
        {49, 50, true, 50}, {50, 100, false, 100}, {99, 100, true, 100}, {149, 150, true, 150},
        {150, 150, false, 150}, {400, 150, false, 150},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(axis->endAt(c.pos), c.end) << c.pos;
        EXPECT_EQ(axis->offsetFromEnd(c.pos), c.pos - c.end) << c.pos;
        EXPECT_EQ(axis->isOnLine(c.pos), c.onLine) << c.pos;
        if (c.pos < axis->total()) {
            EXPECT_EQ(axis->snapToLine(c.pos), c.snap) << c.pos;
        }
    }
    EXPECT_EQ(GridAxisVariableResize().endAt(10), 0);
}

TEST(GridAxisFixed, OffsetsAndSnapMirrorAroundTheEntryMiddle)
{
    GridAxisFixed axis;
    axis.setCount(3);   // ends 16, 32, 48
    struct Case
    {
        int pos;
        int offset;
        int snap;
    } cases[] = {
        {-1, 1, 0},    // before the axis
        {3, 13, 16},   // far from the end: pos + distance, the end itself
        {14, 2, 12},   // near the end: pos - distance
        {16, 16, 32},
        {48, 16, 64},  // at the total: an entry's worth past it
        {60, 12, 72},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(axis.offsetFromEnd(c.pos), c.offset) << c.pos;
        EXPECT_EQ(axis.snapToLine(c.pos), c.snap) << c.pos;
    }
}

TEST(GridAxisAutoVariable, SetSizeMovesTheLineBetweenTwoEntries)
{
    struct Case
    {
        const char* name;
        std::function<bool(GridAxisAutoVariable&)> apply;
        bool result;
        std::vector<long> sizes;
    } cases[] = {
        {"new entries", [](GridAxisAutoVariable&) { return true; }, true, {100, 100, 100}},
        {"grow the first", [](GridAxisAutoVariable& a) { return a.setSize(0, 150.0f); }, true, {150, 50, 100}},
        {"next keeps its minimum", [](GridAxisAutoVariable& a) { return a.setSize(0, 200.0f); }, true, {190, 10, 100}},
        {"shrink the middle", [](GridAxisAutoVariable& a) { return a.setSize(1, 40.0f); }, true, {100, 40, 160}},
        {"the last entry", [](GridAxisAutoVariable& a) { return a.setSize(2, 50.0f); }, false, {100, 100, 100}},
        {"before the first", [](GridAxisAutoVariable& a) { return a.setSize(-1, 50.0f); }, false, {100, 100, 100}},
        {"weights", [](GridAxisAutoVariable& a) {
             const int w[] = {1, 2, 3, 9};   // the fourth has no entry
             return a.setSizes(w, 4);
         }, true, {50, 100, 150}},
        {"fractions", [](GridAxisAutoVariable& a) {
             const float f[] = {2.0f};
             return a.setRelativeSizes(f, 1);
         }, true, {150, 75, 75}},
    };
    for (const auto& c : cases) {
        const auto axis = autoAxis(300, 3);
        EXPECT_EQ(c.apply(*axis), c.result) << c.name;
        EXPECT_EQ(sizesOf(*axis), c.sizes) << c.name;
        EXPECT_EQ(axis->total(), 300) << c.name;
        EXPECT_EQ(axis->position(3), 300) << c.name;
    }
}

TEST(GridAxisAutoVariable, NothingAvailableMeansNoSizes)
{
    const auto axis = autoAxis(0, 3);
    EXPECT_FALSE(axis->setSize(0, 50.0f));
    EXPECT_EQ(sizesOf(*axis), (std::vector<long>{0, 0, 0}));
    EXPECT_EQ(axis->total(), 0);
    EXPECT_EQ(axis->indexAt(0), 3);
    EXPECT_EQ(axis->offsetFromEnd(7), 7);
    EXPECT_FALSE(axis->isOnLine(0));
    // No entries at all: positions stay 0 instead of dividing by a zero weight sum.
    const auto empty = autoAxis(300, 0);
    EXPECT_EQ(empty->position(2), 0);
    EXPECT_EQ(empty->relativeSize(0), 0.0f);
    EXPECT_EQ(empty->indexAt(10), 0);
}

TEST(GridAxisAutoVariable, StoredWeightsOutliveALowerCount)
{
    const auto axis = autoAxis(300, 3);
    const int weights[] = {1, 2, 3};
    axis->setSizes(weights, 3);
    axis->setCount(2);
    EXPECT_EQ(sizesOf(*axis), (std::vector<long>{100, 200}));
    axis->setAvailable(350);
    axis->setCount(4);   // the third weight comes back, the new fourth is 1.0
    EXPECT_EQ(sizesOf(*axis), (std::vector<long>{50, 100, 150, 50}));
    EXPECT_EQ(axis->storedSize(2), 3.0f);
}

TEST(GridAxisAutoVariable, LineHitsAndEnds)
{
    const auto axis = autoAxis(300, 3);
    axis->setLineWidth(1);
    struct Case
    {
        int pos;
        int offset;
        bool onLine;
        int snap;
    } cases[] = {
        {0, -100, false, 100}, {50, -50, false, 100}, {98, -2, false, 100}, {99, -1, true, 100},
        {100, -100, false, 200}, {299, -1, true, 300}, {300, 0, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(axis->offsetFromEnd(c.pos), c.offset) << c.pos;
        EXPECT_EQ(axis->isOnLine(c.pos), c.onLine) << c.pos;
        if (c.pos < 300) {
            EXPECT_EQ(axis->snapToLine(c.pos), c.snap) << c.pos;
        }
    }
}
