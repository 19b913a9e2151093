// The drawing window's preview: the twin run of the loaded plot, computed a slice at a time on
// the GUI thread while no run is active.
//
// The twin runs the program's motion control on its own copy of the machine, so it shares
// nothing with a run. It still runs on the GUI thread, where all of the program's logic runs:
// each slice lasts a few milliseconds and then returns to the event loop, so the window stays
// responsive; while a run is active no slice runs at all, so the twin never delays a tick.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "motion/machine.h"
#include "plotter/twinrun.h"
#include "ui/drawing/jobpreview.h"

namespace steptrace::ui {

class PreviewComputer : public QObject {
    Q_OBJECT
public:
    // `runActive` says whether a run is going on; slices wait while it holds.
    explicit PreviewComputer(std::function<bool()> runActive, QObject* parent = nullptr);
    ~PreviewComputer() override;

    // Begins the twin of `loaded` anew from `start`, dropping any preview or computation
    // before it.
    void start(const Machine& loaded, const TwinStart& start);
    // The same for a job: `loaded` holds the first of `files`, and each of the others goes on
    // from where the one before it ends, on the same twin.
    void startJob(const Machine& loaded, const TwinStart& start, std::vector<PreviewFile> files);
    // Drops the preview, e.g. when nothing is loaded.
    void clear();
    // Goes on with a computation that waited for a run to end.
    void resume();

    bool computing() const { return runner_ != nullptr; }
    // Records the twin has finished so far, while computing.
    std::size_t recordsDone() const;
    // The finished twin run, if any.
    const std::optional<TwinRun>& result() const { return result_; }
    // Of a job, where each file begins on that run (up to a file that did not load); of a plot
    // file, none.
    const std::vector<FileMark>& marks() const { return marks_; }

    // How long one slice may keep the GUI thread (ms).
    static constexpr int kSliceMs = 8;

signals:
    void finished();

private:
    void runSlice();
    bool startNextFile();

    std::function<bool()> runActive_;
    QTimer slice_;
    std::unique_ptr<TwinRunner> runner_;
    std::optional<TwinRun> result_;
    std::vector<PreviewFile> files_;  // of a job; empty for a plot file
    std::vector<FileMark> marks_;     // of the files started so far
};

}  // namespace steptrace::ui
