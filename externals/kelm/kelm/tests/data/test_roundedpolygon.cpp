#include "data/kelm_roundedpolygon.h"
#include "test_pathvertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using pathtest::Vertex;
using pathtest::verticesOf;

bool isClose(unsigned command)
{
    return agg::is_end_poly(command) && agg::is_closed(command);
}

constexpr double Tolerance = 1e-9;

const agg::point_d Square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

std::vector<agg::point_d> reversed(std::vector<agg::point_d> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

} // namespace

TEST(RoundedPolygon, SquareWithRadiusTwo)
{
    agg::path_storage path;
    kelm::addRoundedPolygon(Square, 4, 2.0, path);
    const std::vector<Vertex> v = verticesOf(path);
    ASSERT_EQ(v.size(), 37u);   // 4 x (tangent point + 8 arc vertices) and the close
    EXPECT_TRUE(isClose(v[36].command));

    // Per corner: the tangent point 2 along the edge from the previous corner, then the arc
    // ending 2 along the edge to the next one, every arc vertex 2 from the arc centre.
    struct Corner { double t1x, t1y, t2x, t2y, cx, cy; } corners[] = {
        {0, 2, 2, 0, 2, 2},
        {8, 0, 10, 2, 8, 2},
        {10, 8, 8, 10, 8, 8},
        {2, 10, 0, 8, 2, 8},
    };
    for (int c = 0; c < 4; ++c) {
        const Corner& want = corners[c];
        const Vertex& t1 = v[c * 9];
        EXPECT_EQ(t1.command, c == 0 ? unsigned(agg::path_cmd_move_to) : unsigned(agg::path_cmd_line_to)) << c;
        EXPECT_NEAR(t1.x, want.t1x, Tolerance) << c;
        EXPECT_NEAR(t1.y, want.t1y, Tolerance) << c;
        for (int k = 1; k <= 8; ++k) {
            const Vertex& a = v[c * 9 + k];
            EXPECT_EQ(a.command, unsigned(agg::path_cmd_line_to)) << c << ' ' << k;
            EXPECT_NEAR(std::hypot(a.x - want.cx, a.y - want.cy), 2.0, Tolerance) << c << ' ' << k;
        }
        EXPECT_NEAR(v[c * 9 + 8].x, want.t2x, Tolerance) << c;
        EXPECT_NEAR(v[c * 9 + 8].y, want.t2y, Tolerance) << c;
        // The arc bulges toward the corner: its middle vertex lies on the diagonal.
        const Vertex& middle = v[c * 9 + 4];
        EXPECT_NEAR(std::hypot(middle.x - want.cx, middle.y - want.cy), 2.0, Tolerance);
        EXPECT_NEAR(std::fabs(middle.x - want.cx), std::sqrt(2.0), Tolerance) << c;
    }
}

TEST(RoundedPolygon, LargeRadiusMeetsAtTheMiddleOfTheShortEdge)
{
    const agg::point_d rectangle[] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    agg::path_storage path;
    kelm::addRoundedPolygon(rectangle, 4, 100.0, path);
    const std::vector<Vertex> v = verticesOf(path);
    ASSERT_EQ(v.size(), 37u);
    // Reduced to 2 (half the short edge): corner 0's tangent point is the middle of the left
    // edge, and corner 3's arc ends there too.
    EXPECT_NEAR(v[0].x, 0.0, Tolerance);
    EXPECT_NEAR(v[0].y, 2.0, Tolerance);
    EXPECT_NEAR(v[35].x, 0.0, Tolerance);
    EXPECT_NEAR(v[35].y, 2.0, Tolerance);
    // Along the long edge the tangent points stay 2 from their corners.
    EXPECT_NEAR(v[8].x, 2.0, Tolerance);
    EXPECT_NEAR(v[9].x, 8.0, Tolerance);
}

TEST(RoundedPolygon, RepeatedPointSkipsOnlyItsTwoCorners)
{
    const agg::point_d points[] = {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
    agg::path_storage path;
    kelm::addRoundedPolygon(points, 5, 2.0, path);
    const std::vector<Vertex> v = verticesOf(path);
    ASSERT_EQ(v.size(), 28u);   // three rounded corners and the close
    EXPECT_TRUE(isClose(v[27].command));
    for (const Vertex& vertex : v)
        EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
}

TEST(RoundedPolygon, SkippedFirstCornerStillStartsWithMoveTo)
{
    const agg::point_d points[] = {{0, 0}, {0, 0}, {10, 0}, {10, 10}};
    agg::path_storage path;
    kelm::addRoundedPolygon(points, 4, 1.0, path);
    const std::vector<Vertex> v = verticesOf(path);
    ASSERT_EQ(v.size(), 19u);   // corners 0 and 1 skipped
    EXPECT_EQ(v[0].command, unsigned(agg::path_cmd_move_to));
}

TEST(RoundedPolygon, StraightCornersStayFinite)
{
    // Corner 1 lies on the line from corner 0 to corner 2; corner 3 doubles back on itself.
    const agg::point_d points[] = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 5}};
    agg::path_storage path;
    kelm::addRoundedPolygon(points, 5, 1.0, path);
    const std::vector<Vertex> v = verticesOf(path);
    ASSERT_FALSE(v.empty());
    EXPECT_TRUE(isClose(v.back().command));
    for (const Vertex& vertex : v)
        EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
}

TEST(RoundedPolygon, PlainPolygons)
{
    const agg::point_d points[] = {{1, 2}, {3, 4}, {5, 0}};
    struct Case { std::size_t count; double radius; std::size_t wantVertices; } cases[] = {
        {3, 0.0, 4},      // radius 0: the plain closed triangle
        {3, -1.0, 4},
        {3, std::nan(""), 4},
        {2, 5.0, 3},      // too few points to round
        {1, 5.0, 2},
        {0, 5.0, 0},      // nothing, not even the close
    };
    for (const auto& c : cases) {
        agg::path_storage path;
        path.move_to(99, 99);   // emptied first
        kelm::addRoundedPolygon(points, c.count, c.radius, path);
        const std::vector<Vertex> v = verticesOf(path);
        ASSERT_EQ(v.size(), c.wantVertices) << c.count << ' ' << c.radius;
        if (v.empty())
            continue;
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(v[i].command, i == 0 ? unsigned(agg::path_cmd_move_to) : unsigned(agg::path_cmd_line_to));
            EXPECT_EQ(v[i].x, points[i].x);
            EXPECT_EQ(v[i].y, points[i].y);
        }
        EXPECT_TRUE(isClose(v.back().command));
    }
}

// A rounded corner replaces only the tip of its corner: the tangent point and all eight arc
// vertices lie within the tangent distance of the corner, whichever way round the polygon
// runs and whether the corner is convex or reflex. An arc that sweeps the long way round
// leaves that disc and loops across the shape.
TEST(RoundedPolygon, ArcsTakeTheShortWayInEitherDirectionAndAtReflexCorners)
{
    const std::vector<agg::point_d> square(std::begin(Square), std::end(Square));
    // An L: every edge at least 4 long, one reflex corner at (4, 4).
    const std::vector<agg::point_d> ell = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    struct Case
    {
        const char* name;
        std::vector<agg::point_d> points;
    };
    const Case cases[] = {
        {"square counter-clockwise", square},
        {"square clockwise", reversed(square)},
        {"L counter-clockwise", ell},
        {"L clockwise", reversed(ell)},
    };
    constexpr double Radius = 1.0;
    // Right-angled corners: the tangent distance equals the radius.
    constexpr double TangentDistance = Radius;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agg::path_storage path;
        kelm::addRoundedPolygon(c.points.data(), c.points.size(), Radius, path);
        const std::vector<Vertex> v = verticesOf(path);
        ASSERT_EQ(v.size(), c.points.size() * 9 + 1);
        std::vector<std::size_t> strayCorners;
        for (std::size_t corner = 0; corner < c.points.size(); ++corner) {
            const agg::point_d& p = c.points[corner];
            const bool strays = std::any_of(v.begin() + corner * 9, v.begin() + corner * 9 + 9, [&](const Vertex& vertex) {
                return std::hypot(vertex.x - p.x, vertex.y - p.y) > TangentDistance + Tolerance;
            });
            if (strays)
                strayCorners.push_back(corner);
        }
        EXPECT_EQ(strayCorners, std::vector<std::size_t>{});
    }
}

TEST(RoundedPolygon, AddArcAppendsEightVerticesEndingAtTheEndAngle)
{
    agg::path_storage path;
    path.move_to(3, 1);
    kelm::addArc(path, 1.0, 1.0, 0.0, std::numbers::pi / 2.0, 2.0);
    const std::vector<Vertex> v = verticesOf(path);
    ASSERT_EQ(v.size(), 9u);
    for (std::size_t k = 1; k <= 8; ++k) {
        const double angle = std::numbers::pi / 2.0 * static_cast<double>(k) / 8.0;
        EXPECT_EQ(v[k].command, unsigned(agg::path_cmd_line_to));
        EXPECT_NEAR(v[k].x, 1.0 + 2.0 * std::cos(angle), Tolerance) << k;
        EXPECT_NEAR(v[k].y, 1.0 + 2.0 * std::sin(angle), Tolerance) << k;
    }
    EXPECT_NEAR(v[8].x, 1.0, Tolerance);
    EXPECT_NEAR(v[8].y, 3.0, Tolerance);
}
