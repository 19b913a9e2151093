// Vertices and their directions, from each segment's tangents at its ends.
#include "convert/svg/markers.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace steptrace::convert::svg {

namespace {

// Turns a path's commands into marker vertices, each with one angle. markerVertices walks the
// commands once and keeps two lists in step with the vertices: the direction arriving at each and
// the direction leaving it, which tangentsOf supplies segment by segment. The angles are worked
// out after the walk, because a vertex's leaving direction is known only once the next segment has
// been read.
std::optional<Vec> direction(Vec from, Vec to) {
    if (from.x == to.x && from.y == to.y) return std::nullopt;
    return Vec{to.x - from.x, to.y - from.y};
}

// The direction a segment leaves its start with and arrives at its end with.
struct Tangents {
    std::optional<Vec> out, in;
};

Tangents tangentsOf(Vec from, const PathCommand& command, Vec subpathStart) {
    switch (command.op) {
        case PathOp::Line:
            return {direction(from, command.p[0]), direction(from, command.p[0])};
        case PathOp::Close:
            return {direction(from, subpathStart), direction(from, subpathStart)};
        case PathOp::Cubic: {
            // A control point that coincides with its end gives no direction, so the next point
            // along is tried. Both results stay empty only when all four points coincide.
            std::optional<Vec> out = direction(from, command.p[0]);
            if (!out) out = direction(from, command.p[1]);
            if (!out) out = direction(from, command.p[2]);
            std::optional<Vec> in = direction(command.p[1], command.p[2]);
            if (!in) in = direction(command.p[0], command.p[2]);
            if (!in) in = direction(from, command.p[2]);
            return {out, in};
        }
        case PathOp::Move:
            break;
    }
    return {};
}

double degrees(Vec v) {
    return std::atan2(v.y, v.x) * 180.0 / std::numbers::pi;
}

// The direction halfway between arriving along `in` and leaving along `out`.
double bisector(const std::optional<Vec>& in, const std::optional<Vec>& out) {
    if (in && out) {
        const double a = degrees(*in), b = degrees(*out);
        double difference = b - a;
        while (difference > 180) difference -= 360;
        while (difference < -180) difference += 360;
        // The loops have brought the turn into -180 to 180, so the mean goes the shorter way
        // round: arriving at 170 and leaving at -170 gives -340, then 20, and so 180 rather than
        // 0.
        return a + difference / 2;
    }
    if (in) return degrees(*in);
    if (out) return degrees(*out);
    return 0.0;
}

}  // namespace

std::vector<MarkerVertex> markerVertices(const PathData& path) {
    std::vector<MarkerVertex> vertices;
    std::vector<std::optional<Vec>> arriving, leaving;  // per vertex
    Vec current, subpathStart;
    for (const PathCommand& command : path) {
        if (command.op == PathOp::Move) {
            vertices.push_back({command.p[0]});
            arriving.emplace_back();
            leaving.emplace_back();
            current = subpathStart = command.p[0];
            continue;
        }
        const Tangents tangents = tangentsOf(current, command, subpathStart);
        // Needs a vertex to be there already, so a path has to begin with a move.
        leaving.back() = tangents.out;
        // A close gets a vertex of its own, at the same point as its subpath's move.
        const Vec end = command.op == PathOp::Close ? subpathStart : command.end();
        vertices.push_back({end});
        arriving.push_back(tangents.in);
        leaving.emplace_back();
        current = end;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].angle_deg = bisector(arriving[i], leaving[i]);
    }
    if (!vertices.empty()) {
        vertices.front().kind = VertexKind::Start;
        vertices.back().kind = VertexKind::End;
    }
    return vertices;
}

}  // namespace steptrace::convert::svg
