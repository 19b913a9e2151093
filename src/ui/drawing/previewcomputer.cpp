// The twin run for the preview, in slices on the GUI thread.
#include "ui/drawing/previewcomputer.h"

#include <QElapsedTimer>
#include <utility>

namespace steptrace::ui {

namespace {

// Ticks between looks at the slice's clock: a few hundred microseconds of twin.
constexpr std::size_t kTicksPerLook = 4096;

}  // namespace

PreviewComputer::PreviewComputer(std::function<bool()> runActive, QObject* parent)
    : QObject(parent), runActive_(std::move(runActive)) {
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, &PreviewComputer::runSlice);
}

PreviewComputer::~PreviewComputer() = default;

void PreviewComputer::start(const Machine& loaded, const TwinStart& start) {
    result_.reset();
    runner_ = std::make_unique<TwinRunner>(loaded, start);
    slice_.start();
}

void PreviewComputer::clear() {
    slice_.stop();
    runner_.reset();
    result_.reset();
}

void PreviewComputer::resume() {
    if (runner_ && !slice_.isActive()) slice_.start();
}

std::size_t PreviewComputer::recordsDone() const {
    return runner_ ? runner_->result().records.size() : 0;
}

void PreviewComputer::runSlice() {
    if (!runner_) {
        slice_.stop();
        return;
    }
    // A run started: the twin waits, and the window resumes it when the run ends.
    if (runActive_ && runActive_()) {
        slice_.stop();
        return;
    }
    QElapsedTimer sliceClock;
    sliceClock.start();
    bool done = false;
    while (!done && sliceClock.elapsed() < kSliceMs) done = runner_->runFor(kTicksPerLook);
    if (!done) return;
    slice_.stop();
    result_ = runner_->takeResult();
    runner_.reset();
    emit finished();
}

}  // namespace steptrace::ui
