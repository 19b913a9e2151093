// Leaving out segments already drawn, over a hash set of segments between rounded points.
#include "convert/dedupe.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace steptrace::convert {

namespace {

constexpr double kMatch_mm = 0.001;  // points this close are one point

struct Spot {
    std::int64_t x, y;
    bool operator==(const Spot&) const = default;
    bool operator<(const Spot& other) const { return x < other.x || (x == other.x && y < other.y); }
};

Spot spotOf(PointMm point) {
    return {std::llround(point.x_mm / kMatch_mm), std::llround(point.y_mm / kMatch_mm)};
}

struct Segment {
    Spot low, high;  // its ends in a fixed order, so that either direction matches
    bool operator==(const Segment&) const = default;
};

struct SegmentHash {
    std::size_t operator()(const Segment& s) const {
        std::uint64_t h = 1469598103934665603ULL;
        for (const std::int64_t value : {s.low.x, s.low.y, s.high.x, s.high.y}) {
            h = (h ^ static_cast<std::uint64_t>(value)) * 1099511628211ULL;
        }
        return static_cast<std::size_t>(h);
    }
};

class DrawnSegments {
public:
    // Whether a–b was drawn before; it is drawn from now on.
    bool drawnBefore(PointMm a, PointMm b) {
        Spot low = spotOf(a), high = spotOf(b);
        if (high < low) std::swap(low, high);
        return !drawn_.insert({low, high}).second;
    }

private:
    std::unordered_set<Segment, SegmentHash> drawn_;
};

bool sameSpot(PointMm a, PointMm b) {
    return spotOf(a) == spotOf(b);
}

// `path` cut into the pieces not drawn before, added to `out`.
void addNewPieces(const PolylineMm& path, const std::string* layer, DrawnSegments& drawn,
                  DrawingMm& out) {
    const auto add = [&](PolylineMm piece) {
        out.paths.push_back(std::move(piece));
        if (layer) out.layers.push_back(*layer);
    };
    bool moved = false;
    PolylineMm piece;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (sameSpot(path[i - 1], path[i])) continue;
        moved = true;
        if (drawn.drawnBefore(path[i - 1], path[i])) {
            if (piece.size() > 1) add(std::move(piece));
            piece.clear();
            continue;
        }
        if (piece.empty()) piece.push_back(path[i - 1]);
        piece.push_back(path[i]);
    }
    if (piece.size() > 1) add(std::move(piece));
    // A path that never leaves its spot is a dot.
    if (!moved && !path.empty() && !drawn.drawnBefore(path.front(), path.front())) add(path);
}

}  // namespace

DrawingMm withoutRepeats(DrawingMm drawing) {
    DrawnSegments drawn;
    DrawingMm out;
    out.clipped_mm = drawing.clipped_mm;
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        const std::string* layer = p < drawing.layers.size() ? &drawing.layers[p] : nullptr;
        addNewPieces(drawing.paths[p], layer, drawn, out);
    }
    return out;
}

}  // namespace steptrace::convert
