// The vertices of an AGG path as plain values, shared by the outline tests.
#pragma once

#include <agg_path_storage.h>

#include <vector>

namespace pathtest {

struct Vertex
{
    double x;
    double y;
    unsigned command;
};

inline std::vector<Vertex> verticesOf(const agg::path_storage& path)
{
    std::vector<Vertex> vertices;
    for (unsigned i = 0; i < path.total_vertices(); ++i) {
        Vertex v{};
        v.command = path.vertex(i, &v.x, &v.y);
        vertices.push_back(v);
    }
    return vertices;
}

}
