// Folding the head's steps into straight pieces.
#include "plotter/pathrecorder.h"

#include <utility>

namespace steptrace {

PathRecorder::PathRecorder(const PlotterModel& plotter, std::function<std::int64_t()> clock)
    : clock_(std::move(clock)), x_(plotter.x()), y_(plotter.y()) {
    // The path is never empty: this first vertex is where the first piece starts.
    path_.push_back({x_, y_, false, clock_()});
}

void PathRecorder::onStep(const PlotterStep& step) {
    if (step.lost) return;
    const std::int32_t dx = step.toX - step.fromX;
    const std::int32_t dy = step.toY - step.fromY;
    // Zeros are ignored, so a staircase of +X, +Y, +X stays one piece, while +X, +Y, -X ends it
    // before the third step.
    const bool reverses =
        (dx != 0 && lastDx_ != 0 && dx != lastDx_) || (dy != 0 && lastDy_ != 0 && dy != lastDy_);
    if (pieceSteps_ > 0 && (step.penDown != piecePenDown_ || reverses)) {
        // The old piece ends where this step began. The call also clears the piece's step count
        // and directions, so the step is then counted as the first of a new piece.
        endPiece(step.fromX, step.fromY);
    }
    if (pieceSteps_ == 0) piecePenDown_ = step.penDown;
    if (dx != 0) lastDx_ = dx;
    if (dy != 0) lastDy_ = dy;
    ++pieceSteps_;
    x_ = step.toX;
    y_ = step.toY;
}

void PathRecorder::onDot(std::int32_t x, std::int32_t y) {
    markBoundary();
    path_.push_back({x, y, true, clock_()});
}

void PathRecorder::markBoundary() {
    if (pieceSteps_ > 0) endPiece(x_, y_);
}

void PathRecorder::endPiece(std::int32_t x, std::int32_t y) {
    path_.push_back({x, y, piecePenDown_, clock_()});
    pieceSteps_ = 0;
    lastDx_ = lastDy_ = 0;
}

}  // namespace steptrace
