// The drawing window's preview and trail: the next run's preview, the run drawn over it,
// its progress and caption, and the path it drew.
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "plot/plotloader.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/jobpreview.h"
#include "ui/drawing/runprogress.h"

namespace steptrace::ui {

// The machine as it stands, for the twin of the next run: the head and the data register, and
// the axis waits a previous run or a stop left behind.
TwinStart DrawingWindow::twinStart() {
    const std::pair<bool, bool> kept =
        hooks_.keptAxisWaits ? hooks_.keptAxisWaits() : std::pair{false, false};
    std::optional<TwinStart> start;
    withMachine([&] { start.emplace(plotter_, kept.first, kept.second); });
    return *start;
}

void DrawingWindow::plotLoaded() {
    // A job's run loads its files one after another: the preview and the trail are the whole
    // job's already.
    if (live_ && !jobPath_.isEmpty() && hooks_.loadedJob && hooks_.loadedJob() == jobPath_) return;
    const QString file = hooks_.loadedFile ? hooks_.loadedFile() : QString();
    setWindowTitle(file.isEmpty() ? QStringLiteral("Steptrace \u2014 Drawing")
                                  : QStringLiteral("Steptrace \u2014 Drawing \u2014 %1").arg(file));
    dropImport();
    startOver();
}

void DrawingWindow::startOver() {
    endContinuation();
    live_ = false;
    runShown_ = false;
    endRunPath();
    runPath_.reset();
    View->clearTrail();
    Figures->clearProgress();
    startPreview();
    refresh();
}

void DrawingWindow::plotEdited() {
    startPreview();
    refresh();
}

// The twin starts from the machine's true state: the table as it stands, the data register
// and status byte, the head, the speed and the kept axis waits, so that the preview is the
// next run's, the second and third runs of a plot included.
void DrawingWindow::startPreview() {
    const TwinStart start = twinStart();
    jobPath_ = hooks_.loadedJob ? hooks_.loadedJob() : QString();
    jobError_.clear();
    if (!jobPath_.isEmpty()) {
        startJobPreview(start);
        if (!imported_) showLoaded();
        return;
    }
    withMachine([&] {
        if (machine_.plot.table.end_position <= 0) {
            preview_.clear();
        } else {
            preview_.start(machine_, start);
        }
    });
    if (!imported_) showLoaded();
}

// The twin over the whole job, from the machine as it stands with the job's first file loaded
// as a load loads it; the files after it are read now, so the preview is of the job as it is.
void DrawingWindow::startJobPreview(const TwinStart& start) {
    try {
        std::vector<PreviewFile> files =
            readPreviewFiles(QFile::encodeName(jobPath_).toStdString());
        auto first = std::make_unique<Machine>();
        withMachine([&] { *first = machine_; });
        LoadDisplay display;
        commitPlot(
            preparePlot(files.front().plotText, first->plot.table, first->settings.speed_factor),
            first->plot, display);
        preview_.startJob(*first, start, std::move(files));
    } catch (const std::exception& error) {
        preview_.clear();
        jobError_ = QString::fromLocal8Bit(error.what());
    }
}

void DrawingWindow::showPreview() {
    if (!imported_) showLoaded();
}

void DrawingWindow::showLoaded() {
    std::int32_t endPosition = 0;
    PlotterGeometry geometry;
    withMachine([&] {
        endPosition = machine_.plot.table.end_position;
        geometry = plotter_.geometry();
    });
    const std::int32_t records = recordsBelow(endPosition);
    const bool job = !jobPath_.isEmpty();
    if (endPosition <= 0 && !job) {
        View->setPreviewPath({});
        Figures->showNoPlot();
    } else if (const std::optional<TwinRun>& run = preview_.result()) {
        View->setPreviewPath(run->path);
        showJob(*run);
        Figures->showPreview(*run, job ? static_cast<std::int32_t>(run->records.size()) : records,
                             geometry);
    } else if (!jobError_.isEmpty()) {
        View->setPreviewPath({});
        Figures->showNoPlot();
    } else {
        View->setPreviewPath({});
        Figures->showComputing(preview_.recordsDone(), records);
    }
    updateCaption();
}

// A job's layers in their colours and its pen changes marked on them; nothing for a plot file.
void DrawingWindow::showJob(const TwinRun& run) {
    const std::vector<FileMark>& marks = preview_.marks();
    std::vector<PenChange> changes = penChanges(run, marks);
    std::vector<DrawingView::ColouredPath> paths;
    // A job that names no pen draws as one plot does.
    const bool pens = std::any_of(marks.begin(), marks.end(),
                                  [](const FileMark& mark) { return mark.pen.has_value(); });
    if (pens) {
        for (JobLayer& layer : jobLayers(run, marks)) {
            paths.push_back({layer.colour, std::move(layer.path)});
        }
    }
    if (!changes.empty()) {
        paths.push_back(penChangeMarkers(changes, markerSizeFor(run), kPenChangeColour));
    }
    View->setColouredPaths(paths);
    Figures->showJob(marks.size(), penChangeText(changes));
    if (!penChangeTips_) penChangeTips_ = new PenChangeTips(*View);
    penChangeTips_->setChanges(std::move(changes));
}

void DrawingWindow::showFromRecord(const FromRecordPreview& preview) {
    showFromRecordView(preview);
}

void DrawingWindow::showFromRecordView(const FromRecordPreview& preview) {
    const PathVertex recordStart{preview.originX + preview.toX, preview.originY + preview.toY,
                                 false, preview.recordStartMs};
    std::vector<PathVertex> done;
    std::vector<PathVertex> rest{recordStart};
    for (const PathVertex& vertex : preview.path) {
        (vertex.timeMs <= preview.recordStartMs ? done : rest).push_back(vertex);
    }
    View->setPreviewPath(rest);
    View->setFromRecord(done,
                        QLineF(preview.originX + preview.fromX, preview.originY + preview.fromY,
                               recordStart.x, recordStart.y));
    Figures->showFromRecord(preview.record, preview.durationMs);
}

// The dialog closed: the whole plot again, or the run from a record going on.
void DrawingWindow::endFromRecord() {
    if (continuation_) {
        showFromRecordView(continuation_->preview);
        return;
    }
    View->clearFromRecord();
    Figures->clearFromRecord();
    if (imported_) {
        showImport();
    } else {
        showLoaded();
    }
}

void DrawingWindow::endContinuation() {
    if (!continuation_) return;
    continuation_.reset();
    View->clearFromRecord();
    Figures->clearFromRecord();
}

void DrawingWindow::runStarted() {
    endContinuation();
    dropImport();
    View->clearTrail();
    TrailPoint head{};
    withMachine([&] { head = {plotter_.x(), plotter_.y(), plotter_.penDown()}; });
    View->appendTrail(head);
    startRunPath();
    live_ = true;
    runShown_ = true;
    stopped_ = false;
    runStartMs_ = nowMs();
    runStartTimelineMs_ = hooks_.timelineMs ? hooks_.timelineMs() : 0;
    runElapsedMs_ = 0;
    refresh();
}

void DrawingWindow::runStartedFromRecord(const FromRecordPreview& preview) {
    runStarted();
    Continuation continuation;
    continuation.preview = preview;
    continuation.twin.records = std::move(continuation.preview.records);
    continuation.twin.endMs =
        continuation.twin.records.empty() ? 0 : continuation.twin.records.back().endMs;
    continuation.travelMs = std::max<std::int64_t>(
        0, preview.durationMs - (continuation.twin.endMs - preview.recordStartMs));
    continuation_ = std::move(continuation);
    showFromRecordView(continuation_->preview);
    refresh();
}

void DrawingWindow::runStopped() {
    // The last look: the head where "stop" left it, and the elapsed time at the stop.
    stopped_ = live_;
    refresh();
    live_ = false;
    endContinuation();
    endRunPath();
    // The next run starts from where this one left the machine.
    startPreview();
}

void DrawingWindow::showProgress(std::int32_t position, std::int32_t endPosition) {
    const std::int32_t records = recordsBelow(endPosition);
    std::int32_t record = std::clamp(recordsBelow(position) + 1, 1, std::max(1, records));
    std::int64_t timeLeftMs = -1;
    std::int32_t permille = -1;
    const std::int64_t runMs = hooks_.timelineMs ? runTimelineMs_ : runElapsedMs_;
    if (continuation_) {
        // Told on the continuation's timeline: its travel and pen settle, then the
        // uninterrupted run's from the record's start on.
        const Continuation& c = *continuation_;
        if (position < positionsFor(c.preview.record - 1)) {
            record = c.preview.record;
            timeLeftMs = std::max<std::int64_t>(0, c.preview.durationMs - runMs);
        } else {
            timeLeftMs = runProgress(c.twin, position, endPosition,
                                     c.preview.recordStartMs + runMs - c.travelMs)
                             .timeLeftMs;
        }
        permille =
            c.preview.durationMs > 0
                ? static_cast<std::int32_t>(std::clamp<std::int64_t>(
                      (c.preview.durationMs - timeLeftMs) * 1000 / c.preview.durationMs, 0, 1000))
                : 1000;
    } else if (const std::optional<TwinRun>& twin = preview_.result()) {
        const RunProgress progress =
            jobProgress(*twin, preview_.marks(), position, endPosition, runMs);
        timeLeftMs = progress.timeLeftMs;
        permille = progress.permille;
    }
    Figures->showProgress(record, records, runElapsedMs_, timeLeftMs, permille);
    const std::vector<FileMark>& marks = preview_.marks();
    if (!continuation_ && !marks.empty()) Figures->showFile(fileAt(marks, runMs), marks.size());
    if (hooks_.timing) Figures->showTiming(hooks_.timing());
}

void DrawingWindow::updateCaption() {
    if (imported_) {
        View->setCaption(QStringLiteral("Imported drawing %1 \u00b7 not loaded")
                             .arg(QFileInfo(imported_->sourcePath).fileName()));
        return;
    }
    QString caption = kind_ == PlotterKind::Simulated
                          ? QStringLiteral("Simulated plotter")
                          : QStringLiteral("Commanded path: the bytes written to the port");
    if (!jobError_.isEmpty()) {
        caption += QStringLiteral(" \u00b7 no preview of the job: ") + jobError_;
    } else if (preview_.computing() && runActive()) {
        caption += QStringLiteral(" \u00b7 the preview waits for the run to end");
    } else {
        // After a run, the next run's preview is computed under the finished run's trail.
        if (preview_.computing()) caption += QStringLiteral(" \u00b7 computing the preview\u2026");
        if (runShown_ && !live_) {
            caption +=
                stopped_ ? QStringLiteral(" \u00b7 stopped") : QStringLiteral(" \u00b7 run ended");
        } else if (live_) {
            caption += hooks_.runPaused && hooks_.runPaused() ? QStringLiteral(" \u00b7 paused")
                                                              : QStringLiteral(" \u00b7 drawing");
        }
    }
    View->setCaption(caption);
}

// The run's steps are recorded from "Start plotter" to the run's end; ticks run inside the
// gate, so the recorder is only ever reached through it.
void DrawingWindow::startRunPath() {
    withMachine([&] {
        runPath_.emplace(plotter_, machine_.plot.table.cursor, [this] { return nowMs(); });
        plotter_.setStepObserver(&*runPath_);
    });
    recordingRun_ = true;
}

void DrawingWindow::endRunPath() {
    if (!recordingRun_) return;
    withMachine([&] { plotter_.setStepObserver(nullptr); });
    recordingRun_ = false;
}

std::vector<PathVertex> DrawingWindow::runPath() {
    std::vector<PathVertex> path;
    withMachine([&] {
        if (runPath_) path = runPath_->path();
    });
    return path;
}

}  // namespace steptrace::ui
