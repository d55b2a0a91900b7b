#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace kelm::gui::wx;

TEST(ZoomedWindowGeometry, FitViewZoomsAndCentres)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { wxSize client, content; double zoom, x, y; } cases[] = {
        {{400, 400}, {800, 480}, 0.5, 0, 80},
        {{640, 600}, {320, 240}, 2, 0, 60},
        {{1000, 100}, {100, 100}, 1, 450, 0},
        {{640, 600}, {0, 0}, 1, 320, 300},     // nothing to fit: zoom 1, half the client
        {{640, 600}, {-5, -9}, 1, 320, 300},
        {{0, 0}, {800, 480}, 1, -400, -240},   // no client: zoom 1
        {{0, 0}, {0, 0}, 1, 0, 0},
        {{640, 600}, {0, 100}, 6, 320, 0},
    };
    for (const auto& c : cases) {
        const ZoomedView view = fitView(c.client, c.content);
        EXPECT_DOUBLE_EQ(view.zoom, c.zoom) << c.client.x << "x" << c.client.y << " " << c.content.x;
        EXPECT_DOUBLE_EQ(view.offsetX, c.x) << c.client.x << " " << c.content.x;
        EXPECT_DOUBLE_EQ(view.offsetY, c.y) << c.client.y << " " << c.content.y;
    }
    for (const double zoom : {0.0, -2.0, std::nan(""), inf, -inf})
        EXPECT_EQ(usableZoom(zoom), 1.0) << zoom;
    EXPECT_EQ(usableZoom(0.25), 0.25);
}

TEST(ZoomedWindowGeometry, SizesAndOffsets)
{
    EXPECT_EQ(scaledContentSize({800, 480}, 2), wxSize(1600, 960));
    EXPECT_EQ(scaledContentSize({3, 3}, 0.5), wxSize(2, 2));   // rounded up
    EXPECT_EQ(scaledContentSize({800, 480}, std::nan("")), wxSize(800, 480));
    EXPECT_EQ(scaledContentSize({-8, 4}, 2), wxSize(0, 8));
    EXPECT_EQ(scaledContentSize({800, 480}, 1e300), wxSize(INT_MAX, INT_MAX));

    EXPECT_EQ(zoomedVirtualSize({1000, 1000}, {800, 480}, 2), wxSize(1600, 1000));
    EXPECT_EQ(zoomedVirtualSize({-5, -5}, {0, 0}, 2), wxSize(0, 0));

    struct Case { int client, content; double zoom; int want; } cases[] = {
        {1000, 800, 2, 0}, {1000, 480, 2, 20}, {1001, 480, 2, 20}, {100, 100, 1, 0}, {0, 0, 1, 0}, {-4, 2, 1, 0},
        {600, 240, -1, 180},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centringOffset(c.client, c.content, c.zoom), c.want) << c.client << " " << c.content;
}

TEST(ZoomedWindowGeometry, CoordinateMapsTruncate)
{
    const ZoomedView view{2.0, 10.5, 20.0};
    EXPECT_EQ(contentToView(wxRect(3, 4, 5, 6), view), wxRect(16, 28, 10, 12));
    EXPECT_EQ(contentToView(wxRect(1, 1, 1, 1), ZoomedView{0.75, 0, 0}), wxRect(0, 0, 0, 0));
    // Scrolled right by 100 pixels at zoom 2: 50 more content pixels.
    EXPECT_EQ(viewToContent(wxPoint(30, 40), wxPoint(0, 0), view), wxPoint(9, 10));
    EXPECT_EQ(viewToContent(wxPoint(30, 40), wxPoint(-100, 0), view), wxPoint(59, 10));
    EXPECT_EQ(viewToContent(wxPoint(30, 40), wxPoint(0, 0), ZoomedView{0, 0, 0}), wxPoint(30, 40));
}
