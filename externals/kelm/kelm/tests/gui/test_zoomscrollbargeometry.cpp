/*
 * Checks the arithmetic behind a vertical scroll bar whose thumb can be moved and resized, so that
 * it sets both the start and the length of a view. The first tests build views from fractions and
 * clamp them, the next turn a view into pixel rectangles and hit parts, and the last turn a pixel
 * drag back into a view. The functions take plain values and keep no state, so the tests can run
 * in any order.
 */
#include "gui/layout/kelm_gui_wx_zoomscrollbargeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace kelm::gui::wx;

namespace {

constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();
constexpr ZoomLengthBounds NoBounds{};

// Sets only the client size. The pixels expected below also rest on values not set here: a 1-pixel
// side edge, 6-pixel grips and a 17-pixel minimum thumb.
ZoomBarMetrics bar(int width, int height)
{
    ZoomBarMetrics metrics;
    metrics.client = wxSize(width, height);
    return metrics;
}

} // namespace

TEST(ZoomBarView, RelativeViewsClampZoomAndPosition)
{
    const double nan = std::nan("");
    // The length is total × zoom, and the start is the position's share of total - length. Zoom 1
    // on Max64 is the delicate row: double(Max64) rounds up to 2^63, which no longer fits the
    // integer, so the result has to be capped.
    struct Case { double zoom, position; std::int64_t total; ZoomView want; } cases[] = {
        {0, 0, 256, {0, 1, 256}},            // never an empty window
        {2, 5, 256, {0, 256, 256}},          // fractions above 1 show everything
        {0.5, 1, 256, {128, 128, 256}},
        {0.25, 0.5, 100, {37, 25, 100}},     // trunc((100 - 25) × 0.5)
        {-3, -1, 100, {0, 1, 100}},
        {nan, nan, 100, {0, 100, 100}},      // NaN zoom shows all, NaN position is the top
        {0.5, nan, 100, {0, 50, 100}},
        {0.5, 0.5, 0, {0, 0, 0}},
        {0.5, 0.5, -7, {0, 0, 0}},
        {1, 1, Max64, {0, Max64, Max64}},
        {0.5, 1, Max64, {Max64 - std::int64_t(0.5 * double(Max64)), std::int64_t(0.5 * double(Max64)), Max64}},
    };
    for (const auto& c : cases) {
        const ZoomView got = relativeView(c.zoom, c.position, c.total, NoBounds);
        EXPECT_EQ(got, c.want) << c.zoom << " " << c.position << " " << c.total;
        EXPECT_GE(got.start, 0);
        EXPECT_LE(got.start, got.total - got.length);
    }
}

TEST(ZoomBarView, LengthBoundsTheMaximumWins)
{
    // A negative bound means no limit. The maximum has the last word, so with {10, 8} a length of
    // 5 ends at 8, not 10.
    struct Case { std::int64_t length; ZoomLengthBounds bounds; std::int64_t want; } cases[] = {
        {5, {-1, -1}, 5}, {5, {10, -1}, 10}, {50, {-1, 20}, 20}, {5, {10, 8}, 8}, {0, {0, -1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampLength(c.length, c.bounds), c.want) << c.length;
    EXPECT_EQ(relativeView(1, 0, 256, {-1, 64}), (ZoomView{0, 64, 256}));
    // The bounds act before the start is derived: with a length of 16 the last position is 256 -
    // 16 = 240, not 255.
    EXPECT_EQ(relativeView(0, 1, 256, {16, -1}), (ZoomView{240, 16, 256}));
}

TEST(ZoomBarView, NormalizedViewsStayInsideTheTotal)
{
    // The start is limited by the corrected length, so {95, 10, 100} starts at 100 - 10 = 90. With
    // Max64 for both, the sum start + length would overflow.
    struct Case { ZoomView in; ZoomView want; } cases[] = {
        {{-5, 10, 100}, {0, 10, 100}},
        {{95, 10, 100}, {90, 10, 100}},
        {{0, -4, 100}, {0, 1, 100}},
        {{0, 500, 100}, {0, 100, 100}},
        {{3, 1, -1}, {0, 0, 0}},
        {{Max64, Max64, Max64}, {0, Max64, Max64}},
        {{std::numeric_limits<std::int64_t>::min(), 1, Max64}, {0, 1, Max64}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedView(c.in, NoBounds), c.want) << c.in.start << " " << c.in.length << " " << c.in.total;
}

TEST(ZoomBarView, FractionsAndPixelConversion)
{
    // Neither fraction may divide by zero: total 0 counts as fully shown, and a view without room
    // to move is at position 0.
    EXPECT_DOUBLE_EQ(zoomFraction({0, 0, 0}), 1.0);
    EXPECT_DOUBLE_EQ(zoomFraction({0, 64, 256}), 0.25);
    EXPECT_DOUBLE_EQ(positionFraction({0, 256, 256}), 0.0);
    EXPECT_DOUBLE_EQ(positionFraction({96, 64, 256}), 0.5);

    EXPECT_EQ(pixelsToUnits({0, 100, 1100}, 5, 16), 312);   // (1100 - 100) × 5 / 16
    // 312.5 is cut toward zero in both directions, so equal moves up and down cancel out.
    EXPECT_EQ(pixelsToUnits({0, 100, 1100}, -5, 16), -312);
    EXPECT_EQ(pixelsToUnits({0, 100, 1100}, 5, 0), 0);     // a bar without width
    EXPECT_EQ(pixelsToUnits({0, 100, 1100}, 5, -3), 0);
    EXPECT_EQ(pixelsToUnits({0, 1, Max64}, Max64, 1), Max64);   // saturates

    EXPECT_EQ(steppedStart({990, 100, 1100}, 5, 16), 1000);   // stops at the end
    EXPECT_EQ(steppedStart({10, 100, 1100}, -5, 16), 0);
    // The step itself is huge here, so adding it to the start must not wrap before the result is
    // cut to total - length.
    EXPECT_EQ(steppedStart({Max64 - 2, 1, Max64}, 5, 1), Max64 - 1);
}

TEST(ZoomBarGeometry, ThumbGripsAndHitTest)
{
    ZoomBarMetrics metrics = bar(16, 217);   // 200 pixels to share out
    // Start and length each give 250 × 200 / 1000 = 50 pixels. The 17 held back are added to the
    // height, so the thumb covers rows 50 to 116.
    const ZoomView view{250, 250, 1000};
    EXPECT_EQ(zoomThumbRect(view, metrics), wxRect(1, 50, 14, 67));
    EXPECT_EQ(zoomGripRect(view, metrics, true), wxRect(1, 50, 14, 6));
    EXPECT_EQ(zoomGripRect(view, metrics, false), wxRect(1, 111, 14, 6));
    EXPECT_EQ(zoomPartRect(view, metrics, ZoomBarThumb), wxRect(1, 56, 14, 55));
    EXPECT_TRUE(zoomPartRect(view, metrics, ZoomBarTrack).IsEmpty());

    // With total 0 the thumb fills the bar.
    EXPECT_EQ(zoomThumbRect({0, 0, 0}, metrics), wxRect(1, 0, 14, 217));

    metrics.crossMargin = 2;
    EXPECT_EQ(zoomThumbRect(view, metrics), wxRect(3, 50, 10, 67));
    metrics.crossMargin = 0;

    // The points sit on both sides of each boundary: the grips take rows 50 to 55 and 111 to 116,
    // and row 117 is the first past the thumb.
    struct Case { wxPoint point; bool grips; int want; } cases[] = {
        {{5, 10}, true, ZoomBarTrack},      {{5, 150}, true, ZoomBarTrack},
        {{5, 50}, true, ZoomBarStartGrip},  {{5, 55}, true, ZoomBarStartGrip},
        {{5, 56}, true, ZoomBarThumb},      {{5, 110}, true, ZoomBarThumb},
        {{5, 111}, true, ZoomBarEndGrip},   {{5, 116}, true, ZoomBarEndGrip},
        {{5, 117}, true, ZoomBarTrack},     {{0, 80}, true, ZoomBarTrack},   // the 1-pixel edge
        {{5, 50}, false, ZoomBarThumb},     {{5, 116}, false, ZoomBarThumb},
    };
    for (const auto& c : cases) {
        metrics.hasGrips = c.grips;
        EXPECT_EQ(zoomHitTest(view, metrics, c.point), c.want) << c.point.x << "," << c.point.y << " " << c.grips;
    }

    // Huge totals keep the thumb inside the bar.
    const wxRect huge = zoomThumbRect({Max64 / 2, Max64 / 4, Max64}, bar(16, 217));
    // Max64 is odd, so Max64 / 2 is just under half and the result is cut to 99. Rounding through
    // double would give exactly half, and 100.
    EXPECT_EQ(huge.y, 99);
    EXPECT_EQ(huge.height, 49 + 17);
}

TEST(ZoomBarDrag, PartsMoveTheViewByTheirRules)
{
    constexpr int Height = 217;   // s = 200
    constexpr int MinThumb = 17;
    const ZoomView view{250, 250, 1000};
    // The view's two edges, 250 and 250 + 250. A grip moves one of them and measures the length
    // from the other.
    const ZoomDragStart drag{250, 500};
    // One pixel is worth 1000 / 200 = 5 units, so 40 pixels move the thumb by 200. In the last row
    // the start still stops at 499, and the minimum then pushes the end from 500 to 599.
    struct Case { int part; int dy; ZoomLengthBounds bounds; ZoomView want; } cases[] = {
        {ZoomBarThumb, 40, {}, {450, 250, 1000}},
        {ZoomBarThumb, -400, {}, {0, 250, 1000}},
        {ZoomBarThumb, 400, {}, {750, 250, 1000}},          // stops at the end
        {ZoomBarStartGrip, -20, {}, {150, 350, 1000}},
        {ZoomBarStartGrip, 1000, {}, {499, 1, 1000}},       // past the end keeps one unit
        {ZoomBarStartGrip, -1000, {}, {0, 500, 1000}},
        {ZoomBarEndGrip, 20, {}, {250, 350, 1000}},
        {ZoomBarEndGrip, 1000, {}, {250, 750, 1000}},       // at most the total
        {ZoomBarEndGrip, 1000, {-1, 300}, {250, 300, 1000}},   // stops growing at the maximum
        {ZoomBarEndGrip, -1000, {}, {250, 1, 1000}},        // an end before the start: one unit
        {ZoomBarStartGrip, 1000, {100, -1}, {499, 100, 1000}},   // a minimum keeps its length
    };
    for (const auto& c : cases) {
        const auto got = draggedView(view, c.part, c.dy, Height, MinThumb, drag, c.bounds);
        ASSERT_TRUE(got.has_value()) << c.part << " " << c.dy;
        EXPECT_EQ(*got, c.want) << c.part << " " << c.dy;
    }
    EXPECT_FALSE(draggedView(view, ZoomBarTrack, 40, Height, MinThumb, drag, {}).has_value());
}

TEST(ZoomBarDrag, ABarNoTallerThanTheThumbIgnoresDrags)
{
    const ZoomView view{250, 250, 1000};
    // Height minus thumb is what the drag is divided by, so both zero and negative differences
    // have to give no view.
    for (const int height : {17, 10, 0, -5})
        for (const int part : {ZoomBarThumb, ZoomBarStartGrip, ZoomBarEndGrip})
            EXPECT_FALSE(draggedView(view, part, 30, height, 17, {250, 500}, {}).has_value()) << height;
}

TEST(ZoomBarDrag, HugeTotalsSaturate)
{
    const ZoomView view{0, 1, Max64};
    const auto end = draggedView(view, ZoomBarEndGrip, 1000000, 217, 17, {0, 1}, {});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, (ZoomView{0, Max64, Max64}));
    // A saturated upward move must still stop at start 0 with the length unchanged, which is the
    // view it began with.
    const auto thumb = draggedView(view, ZoomBarThumb, -1000000, 217, 17, {0, 1}, {});
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(*thumb, view);
}
