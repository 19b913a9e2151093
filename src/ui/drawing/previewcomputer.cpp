// The twin run for the preview, in slices on the GUI thread.
#include "ui/drawing/previewcomputer.h"

#include <QElapsedTimer>
#include <exception>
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
    startJob(loaded, start, {});
}

void PreviewComputer::startJob(const Machine& loaded, const TwinStart& start,
                               std::vector<PreviewFile> files) {
    result_.reset();
    files_ = std::move(files);
    marks_.clear();
    if (!files_.empty()) marks_.push_back({0, 0, 0, files_.front().pen});
    runner_ = std::make_unique<TwinRunner>(loaded, start);
    slice_.start();
}

void PreviewComputer::clear() {
    slice_.stop();
    runner_.reset();
    result_.reset();
    files_.clear();
    marks_.clear();
}

// A file of the job is done: the next one goes on from there, as the job run goes on. False
// when there is none, or it does not load; the preview then ends with what ran.
bool PreviewComputer::startNextFile() {
    const std::size_t next = marks_.size();
    if (next == 0 || next >= files_.size() || !runner_->result().complete) return false;
    const TwinRun& sofar = runner_->result();
    const FileMark mark{sofar.path.empty() ? 0 : sofar.path.size() - 1, sofar.records.size(),
                        sofar.endMs, files_[next].pen};
    try {
        if (!runner_->startNextFile(files_[next].plotText, mark.pen.has_value())) return false;
    } catch (const std::exception&) {
        return false;
    }
    marks_.push_back(mark);
    return true;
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
    if (!done || startNextFile()) return;
    slice_.stop();
    result_ = runner_->takeResult();
    runner_.reset();
    emit finished();
}

}  // namespace steptrace::ui
