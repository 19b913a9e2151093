// The head's path as straight pieces, for previews, drawings and the live view.
//
// A staircase of single steps is kept as the straight piece it approximates: a piece ends
// where the pen changes, where an axis reverses, and where the caller marks a boundary (the
// end of a record). So a plot of n records keeps about n vertices, not one per step.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plotter/plottermodel.h"

namespace steptrace {

// The end of one straight piece of the path; the piece runs from the vertex before it.
struct PathVertex {
    std::int32_t x, y;    // steps
    bool penDown;         // the piece ending here was drawn
    std::int64_t timeMs;  // when the piece ended

    bool operator==(const PathVertex&) const = default;
};

class PathRecorder : public PlotterStepObserver {
public:
    // Begins at the head's present position; `clock` stamps the vertices (ms).
    PathRecorder(const PlotterModel& plotter, std::function<std::int64_t()> clock);

    void onStep(const PlotterStep& step) override;
    // A dot is a pen-down piece of length 0.
    void onDot(std::int32_t x, std::int32_t y) override;
    // Ends the piece in progress here, if the head has moved since it began.
    void markBoundary();

    // path()[0] is where the recording began; its penDown means nothing.
    const std::vector<PathVertex>& path() const { return path_; }

private:
    void endPiece(std::int32_t x, std::int32_t y);

    std::function<std::int64_t()> clock_;
    std::vector<PathVertex> path_;
    std::int32_t x_, y_;           // the head after the last step
    std::int64_t pieceSteps_ = 0;  // steps in the piece in progress
    bool piecePenDown_ = false;
    std::int32_t lastDx_ = 0;  // the piece's direction per axis so far: -1, 0 or 1
    std::int32_t lastDy_ = 0;
};

}  // namespace steptrace
