// Where a path's markers go: its vertices, each with the direction of the path there.
#pragma once

#include <vector>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

enum class VertexKind { Start, Mid, End };

struct MarkerVertex {
    Vec at;
    double angle_deg = 0.0;  // the path's direction there (bisecting a corner)
    VertexKind kind = VertexKind::Mid;
};

// The vertices of `path` in order: the first is the start, the last the end, those between
// are mid vertices.
std::vector<MarkerVertex> markerVertices(const PathData& path);

}  // namespace steptrace::convert::svg
