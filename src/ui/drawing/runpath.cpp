// Recording a run's path, piece by piece and record by record.
#include "ui/drawing/runpath.h"

#include <utility>

namespace steptrace::ui {

RunPathRecorder::RunPathRecorder(const PlotterModel& plotter, const Position& cursor,
                                 std::function<std::int64_t()> clock)
    : recorder_(plotter, std::move(clock)), cursor_(cursor), record_(cursor.index()) {}

void RunPathRecorder::onStep(const PlotterStep& step) {
    // The first step of a new record: the last record's piece ends where it left the head.
    if (cursor_.index() != record_) {
        recorder_.markBoundary();
        record_ = cursor_.index();
    }
    recorder_.onStep(step);
}

std::vector<PathVertex> RunPathRecorder::path() const {
    PathRecorder ended = recorder_;
    ended.markBoundary();
    return ended.path();
}

}  // namespace steptrace::ui
