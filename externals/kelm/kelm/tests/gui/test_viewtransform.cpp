#include "gui/layout/kelm_gui_viewtransform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace kelm::gui::wx;

namespace {

std::vector<wxPoint> points(std::initializer_list<wxPoint> list)
{
    return std::vector<wxPoint>(list);
}

std::string text(const std::vector<wxPoint>& polygon)
{
    std::string out;
    for (const wxPoint& p : polygon)
        out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
}

} // namespace

TEST(ViewTransform, FitUsesTheMarginOnlyWhenBothSidesExceedIt)
{
    struct Case
    {
        wxSize page, client;
        double scale, x, y;
    } cases[] = {
        {{320, 240}, {660, 500}, 2.0, 10, 10},        // usable 640 x 480
        {{800, 480}, {1000, 700}, 1.225, 10, 56},     // 980 / 800 beats 680 / 480
        {{320, 240}, {15, 15}, 15.0 / 320, 0, 1.875}, // no margin: the whole client
        {{320, 240}, {20, 500}, 20.0 / 320, 0, 242.5}, // a side equal to the margin: no margin
        {{320, 240}, {21, 500}, 1.0 / 320, 10, 249.625},
    };
    for (const Case& c : cases) {
        const std::optional<ViewTransform> fit = fitTransform(c.page, c.client, 20);
        ASSERT_TRUE(fit.has_value()) << c.client.x << "x" << c.client.y;
        EXPECT_DOUBLE_EQ(fit->scale, c.scale) << c.client.x << "x" << c.client.y;
        // (1000 − 1.225 × 800) × 0.5 is 10 to the last few bits.
        EXPECT_NEAR(fit->offsetX, c.x, 1e-9) << c.client.x << "x" << c.client.y;
        EXPECT_NEAR(fit->offsetY, c.y, 1e-9) << c.client.x << "x" << c.client.y;
    }
    // Nothing to fit into, or nothing to fit: no transform, never a scale at or below 0.
    for (const wxSize client : {wxSize(0, 0), wxSize(0, 300), wxSize(-5, 300), wxSize(300, -1)})
        EXPECT_FALSE(fitTransform({320, 240}, client, 20).has_value()) << client.x << "x" << client.y;
    EXPECT_FALSE(fitTransform({0, 240}, {660, 500}, 20).has_value());
}

TEST(ViewTransform, ClientAndPageCoordinates)
{
    const ViewTransform view{2.0, 10, 10};
    const wxPoint origin(-30, 0);
    EXPECT_EQ(clientToPage(wxPoint(71, 31), origin, view), wxPoint(45, 10));
    EXPECT_EQ(clientToPage(wxPoint(9, 9), wxPoint(0, 0), view), wxPoint(0, 0)) << "truncated towards 0";
    EXPECT_EQ(pageToPaint(wxRect(5, 5, 10, 10), view), wxRect(20, 20, 20, 20));
    EXPECT_EQ(pageToClient(wxRect(5, 5, 10, 10), origin, view), wxRect(-10, 20, 20, 20));
    EXPECT_EQ(clientToPage(wxRect(20, 20, 21, 21), wxPoint(0, 0), view), wxRect(5, 5, 10, 10));
    EXPECT_EQ(clientToPage(wxRect(-10, 20, 20, 20), origin, view), wxRect(5, 5, 10, 10));

    // A fractional scale truncates each term of the rectangle on its own.
    const ViewTransform fit{1.225, 10, 56};
    EXPECT_EQ(pageToPaint(wxRect(3, 3, 3, 3), fit), wxRect(13, 59, 3, 3));
    // A point is multiplied by 1 / scale and a rectangle divided by the scale: 49 × (1 / 49)
    // is a rounding error below 1.
    const ViewTransform fortyNine{49.0, 0, 0};
    EXPECT_EQ(clientToPage(wxPoint(49, 98), wxPoint(0, 0), fortyNine), wxPoint(0, 1));
    EXPECT_EQ(clientToPage(wxRect(49, 98, 49, 49), wxPoint(0, 0), fortyNine), wxRect(1, 2, 1, 1));
}

TEST(ViewTransform, MapsSaturateInsteadOfOverflowing)
{
    const ViewTransform huge{16.0, 0, 0};
    EXPECT_EQ(pageToPaint(wxRect(INT_MAX / 2, INT_MIN / 2, INT_MAX, 1), huge),
              wxRect(INT_MAX, INT_MIN, INT_MAX, 16));
    EXPECT_EQ(pageToClient(wxRect(INT_MAX / 32, 0, 1, 1), wxPoint(INT_MAX, 0), huge).x, INT_MAX);
    const ViewTransform zero{0.0, 0, 0};
    EXPECT_EQ(clientToPage(wxPoint(5, -5), wxPoint(0, 0), zero), wxPoint(INT_MAX, INT_MIN));
    EXPECT_EQ(clientToPage(wxPoint(0, 0), wxPoint(0, 0), zero), wxPoint(0, 0)) << "0 / 0 is no number: 0";
    EXPECT_EQ(saturatingInt(std::nan("")), 0);
    EXPECT_EQ(saturatingInt(-2.7), -2);
    EXPECT_EQ(saturatingInt(1e300), INT_MAX);
}

TEST(ViewTransform, OutlinePolygonStartsOffsetAlongThePerimeter)
{
    const wxRect rect(0, 0, 100, 50);
    struct Case
    {
        std::int32_t offset;
        std::vector<wxPoint> want;
    } cases[] = {
        {0, points({{0, 0}, {99, 0}, {99, 49}, {0, 49}, {0, 0}})},
        // The right side's first corner: the side lengths are w, h, w, h.
        {100, points({{99, 0}, {99, 49}, {0, 49}, {0, 0}, {99, 0}})},
        // Inside the top side: the start point twice.
        {40, points({{39, 0}, {99, 0}, {99, 49}, {0, 49}, {0, 0}, {39, 0}})},
        // Inside the bottom side, going left: 160 − 150 = 10 of 100 from (99, 49).
        {160, points({{90, 49}, {0, 49}, {0, 0}, {99, 0}, {99, 49}, {90, 49}})},
        // Inside the left side, going up: 275 − 250 = 25 of 50 from (0, 49).
        {275, points({{0, 25}, {0, 0}, {99, 0}, {99, 49}, {0, 49}, {0, 25}})},
        // The offset goes round the perimeter of 300.
        {300, points({{0, 0}, {99, 0}, {99, 49}, {0, 49}, {0, 0}})},
        {-50, points({{0, 49}, {0, 0}, {99, 0}, {99, 49}, {0, 49}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(selectionOutlinePolygon(rect, c.offset)), text(c.want)) << c.offset;

    // The clock's highest offset behaves as 65535 mod 300 = 135.
    EXPECT_EQ(text(selectionOutlinePolygon(rect, 65535)), text(selectionOutlinePolygon(rect, 135)));

    // A 1 x 1 gauge grown by its margin to 3 x 3 is still closed, whatever the offset.
    for (std::int32_t offset = 0; offset < 12; ++offset) {
        const std::vector<wxPoint> small = selectionOutlinePolygon(wxRect(4, 4, 3, 3), offset);
        ASSERT_GE(small.size(), 5U) << offset;
        EXPECT_EQ(small.front(), small.back()) << offset;
    }
    EXPECT_TRUE(selectionOutlinePolygon(wxRect(0, 0, 0, 5), 0).empty());
    EXPECT_TRUE(selectionOutlinePolygon(wxRect(0, 0, 5, -1), 0).empty());
}

TEST(ViewTransform, OutlineOffsetAdvancesOneDashEvery300Ms)
{
    struct Case
    {
        std::int64_t ms;
        std::int32_t offset;
    } cases[] = {
        {0, 0}, {74, 0}, {75, 1}, {299, 3}, {300, 4}, {4915200, 0}, {4915275, 1},
        // A 32-bit millisecond reading at its end.
        {0xFFFFFFFF, static_cast<std::int32_t>((0xFFFFFFFFLL * 4 / 300) % 65536)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectionOutlineOffset(c.ms), c.offset) << c.ms;
}

TEST(ViewTransform, HandlesSurroundTheFrameInTheirOrder)
{
    EXPECT_EQ(ResizeHandles::handleSize(100), 7);
    EXPECT_EQ(ResizeHandles::handleSize(200), 13);
    EXPECT_EQ(ResizeHandles::handleSize(150), 10);

    ResizeHandles handles;
    EXPECT_TRUE(handles.isEmpty());
    EXPECT_EQ(handles.hitTest(wxPoint(0, 0)), 0U) << "nothing is hit without a frame";

    handles.update(wxRect(100, 100, 50, 40), 7);
    EXPECT_EQ(handles.frame(), wxRect(100, 100, 50, 40));
    EXPECT_EQ(handles.frameLine(), wxRect(97, 97, 56, 46));
    struct Want
    {
        std::uint32_t edges;
        wxRect rect;
    } want[] = {
        {0x1, {121, 94, 7, 7}},    {0x10, {94, 116, 7, 7}},   {0x100, {121, 139, 7, 7}}, {0x1000, {149, 116, 7, 7}},
        {0x11, {94, 94, 7, 7}},    {0x110, {94, 139, 7, 7}},  {0x1100, {149, 139, 7, 7}}, {0x1001, {149, 94, 7, 7}},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(handles.handles()[i].edges, want[i].edges) << i;
        EXPECT_EQ(handles.handles()[i].rect, want[i].rect) << i;
    }
    EXPECT_EQ(handles.hitTest(wxPoint(96, 96)), 0x11U);
    EXPECT_EQ(handles.hitTest(wxPoint(155, 145)), 0x1100U);
    EXPECT_EQ(handles.hitTest(wxPoint(125, 120)), 0U) << "the middle of the frame is no handle";

    // Overlapping handles of a tiny frame: the first in the order wins.
    handles.update(wxRect(10, 10, 3, 3), 7);
    EXPECT_EQ(handles.hitTest(wxPoint(10, 10)), 0x1U);

    // At 192 DPI.
    handles.update(wxRect(100, 100, 50, 40), ResizeHandles::handleSize(200));
    EXPECT_EQ(handles.handles()[6].rect, wxRect(149, 139, 13, 13));
    EXPECT_EQ(handles.handles()[4].rect, wxRect(88, 88, 13, 13));
    EXPECT_EQ(handles.frameLine(), wxRect(94, 94, 62, 52));

    handles.clear();
    EXPECT_EQ(handles.hitTest(wxPoint(96, 96)), 0U);
}

TEST(ViewTransform, EachHandleHasItsSizingCursor)
{
    struct Case
    {
        std::uint32_t edges;
        wxStockCursor cursor;
    } cases[] = {
        {0x1, wxCURSOR_SIZENS},      {0x100, wxCURSOR_SIZENS},    {0x10, wxCURSOR_SIZEWE},
        {0x1000, wxCURSOR_SIZEWE},   {0x11, wxCURSOR_SIZENWSE},   {0x1100, wxCURSOR_SIZENWSE},
        {0x110, wxCURSOR_SIZENESW},  {0x1001, wxCURSOR_SIZENESW}, {0, wxCURSOR_ARROW},
        {0x1111, wxCURSOR_ARROW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resizeHandleCursor(c.edges), c.cursor) << std::hex << c.edges;
}

TEST(ViewTransform, ZoomStepsAndLimits)
{
    struct Case
    {
        int from, in, out;
    } cases[] = {
        {95, 105, 85}, {105, 155, 95}, {150, 200, 100}, {100, 150, 90}, {10, 20, 0}, {1590, 1640, 1540},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoomInPercent(c.from), c.in) << c.from;
        EXPECT_EQ(zoomOutPercent(c.from), c.out) << c.from;
    }
    EXPECT_EQ(limitZoomPercent(0), 10);
    EXPECT_EQ(limitZoomPercent(1640), 1600);
    EXPECT_EQ(limitZoomPercent(250.5), 250.5);
    EXPECT_EQ(limitZoomPercent(std::nan("")), 10);
    EXPECT_EQ(limitZoomPercent(-std::numeric_limits<double>::infinity()), 10);

    // A percentage turned into a scale shows as the same percentage again.
    for (int percent = 10; percent <= 1600; ++percent)
        ASSERT_EQ(zoomPercentOfScale(percent / 100.0), percent);
    EXPECT_EQ(zoomPercentOfScale(1.2259), 122);
    EXPECT_EQ(zoomPercentOfScale(std::nan("")), 0);
}

TEST(ViewTransform, TheSliderIsLogarithmicOver10To1000Percent)
{
    EXPECT_DOUBLE_EQ(zoomSliderFraction(10), 0.0);
    EXPECT_DOUBLE_EQ(zoomSliderFraction(100), 0.5);
    EXPECT_DOUBLE_EQ(zoomSliderFraction(1000), 1.0);
    EXPECT_NEAR(zoomSliderFraction(250), 0.699, 0.0005);
    EXPECT_GT(zoomSliderFraction(1600), 1.0) << "the slider's end; the control clamps";
    EXPECT_EQ(zoomSliderFraction(0), 0.0);
    EXPECT_EQ(zoomSliderFraction(-5), 0.0);
    for (const int percent : {10, 25, 100, 250, 999, 1000})
        EXPECT_EQ(zoomSliderPercent(zoomSliderFraction(percent)), percent) << percent;
    EXPECT_EQ(zoomSliderPercent(0.25), 31);
    EXPECT_EQ(checkerboardTileSize(100), 16);
    EXPECT_EQ(checkerboardTileSize(200), 32);
    EXPECT_EQ(checkerboardTileSize(150), 24);
}
