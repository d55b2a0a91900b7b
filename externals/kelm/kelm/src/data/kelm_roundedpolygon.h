// Closed polygons whose corners are rounded by circular arcs, as vector paths for filling
// and stroking.
#pragma once

#include <agg_basics.h>
#include <agg_path_storage.h>

#include <cstddef>

namespace kelm {

// Replaces path's content with the closed outline of the corners. Each corner becomes an
// arc of radius at most radius, tangent to both edges, in eight segments. Fewer than three
// points or a radius of 0 or less give the plain polygon.
void addRoundedPolygon(const agg::point_d* points, std::size_t count, double radius, agg::path_storage& path);

// Eight line-to vertices along the arc from start to end (radians, counter-clockwise); the
// last lies at end.
void addArc(agg::path_storage& path, double centreX, double centreY, double start, double end, double radius);

} // namespace kelm
