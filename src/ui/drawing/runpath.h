// The path a run draws, exact to the step, for the export of what the run actually drew.
//
// The window's trail is sampled at its refresh rate and cuts corners; this records every step
// the plotter model makes, and ends a straight piece where a record ends, as the twin does, so
// that a run that went as planned records the preview's path.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plot/recordtable.h"
#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"

namespace steptrace::ui {

class RunPathRecorder : public PlotterStepObserver {
public:
    // Begins at the plotter's head; `cursor` is the record table's, read at every step.
    RunPathRecorder(const PlotterModel& plotter, const Position& cursor,
                    std::function<std::int64_t()> clock);

    void onStep(const PlotterStep& step) override;
    void onDot(std::int32_t x, std::int32_t y) override { recorder_.onDot(x, y); }
    // The path so far, the piece in progress ended where the head stands.
    std::vector<PathVertex> path() const;

private:
    PathRecorder recorder_;
    const Position& cursor_;
    std::int32_t record_;  // position index of the record the last step belonged to
};

}  // namespace steptrace::ui
