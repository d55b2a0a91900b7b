#include "data/kelm_roundedpolygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm {

namespace {

constexpr int ArcSegments = 8;
constexpr double MinLength = 1e-8;

struct Vec
{
    double x;
    double y;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double length(Vec a) { return std::hypot(a.x, a.y); }

// The first vertex of the outline starts it even when corner 0 is skipped: a line-to with
// no move-to before it would draw from the origin.
void addVertex(agg::path_storage& path, Vec at)
{
    if (path.total_vertices() == 0)
        path.move_to(at.x, at.y);
    else
        path.line_to(at.x, at.y);
}

void addPlainPolygon(const agg::point_d* points, std::size_t count, agg::path_storage& path)
{
    for (std::size_t i = 0; i < count; ++i)
        addVertex(path, {points[i].x, points[i].y});
}

void addRoundedCorner(Vec previous, Vec corner, Vec next, double radius, agg::path_storage& path)
{
    const double lengthA = length(previous - corner);
    const double lengthB = length(next - corner);
    if (lengthA <= MinLength || lengthB <= MinLength)
        return;
    const Vec uA = (previous - corner) * (1.0 / lengthA);
    const Vec uB = (next - corner) * (1.0 / lengthB);
    const double cosine = std::clamp(uA.x * uB.x + uA.y * uB.y, -1.0, 1.0);
    const double theta = std::acos(cosine);
    const double t = std::tan(theta / 2.0);
    const Vec bisector = uA + uB;
    const double bisectorLength = length(bisector);
    // A straight-through corner (edges opposite) or a spike (edges on top of each other)
    // has no tangent circle: its centre and tangent distance would divide by zero.
    if (!(t > MinLength) || bisectorLength <= MinLength) {
        addVertex(path, corner);
        return;
    }

    const double r = std::min(std::min(lengthA, lengthB) * 0.5 * t, radius);
    const double d = r / t;
    const Vec t1 = corner + uA * d;
    const Vec t2 = corner + uB * d;
    addVertex(path, t1);

    const Vec centre = corner + bisector * (r / std::sin(theta / 2.0) / bisectorLength);
    const double start = std::atan2(t1.y - centre.y, t1.x - centre.x);
    const double end = std::atan2(t2.y - centre.y, t2.x - centre.x);
    // The short way round: the corner's arc turns by less than half a circle whichever way
    // the outline runs and whether the corner is convex or reflex.
    const double sweep = std::remainder(end - start, 2.0 * std::numbers::pi);
    addArc(path, centre.x, centre.y, start, start + sweep, r);
}

} // namespace

void addArc(agg::path_storage& path, double centreX, double centreY, double start, double end, double radius)
{
    for (int k = 1; k <= ArcSegments; ++k) {
        const double angle = start + (end - start) * k / ArcSegments;
        path.line_to(centreX + radius * std::cos(angle), centreY + radius * std::sin(angle));
    }
}

void addRoundedPolygon(const agg::point_d* points, std::size_t count, double radius, agg::path_storage& path)
{
    path.remove_all();
    if (count < 3 || !(radius > 0.0)) {
        addPlainPolygon(points, count, path);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const agg::point_d& a = points[(i + count - 1) % count];
            const agg::point_d& p = points[i];
            const agg::point_d& b = points[(i + 1) % count];
            addRoundedCorner({a.x, a.y}, {p.x, p.y}, {b.x, b.y}, radius, path);
        }
    }
    // Adds the end-polygon command only after a vertex command.
    path.close_polygon();
}

} // namespace kelm
