// The drawing window: preview, live trail, figures, settings and export.
#include "ui/drawingwindow.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/messages.h"

namespace steptrace::ui {

// Shows the twin's path, the plotter's head and the trail of a run, and keeps the figures beside
// them up to date. Loads, edits and applied settings restart the twin computation, whose finished
// signal brings its path into the view; separately, a timer calls refresh, which samples the
// plotter model. live_ holds while a run is being drawn and lets refresh extend the trail and the
// elapsed time, while runShown_ outlasts it so that the last progress stays until the next load.
// The preview pauses during a run, and refresh resumes it once no run is active. Settings and Home
// do nothing during a run.
DrawingWindow::DrawingWindow(const Machine& machine, PlotterModel& plotter, DrawingHooks hooks,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      machine_(machine),
      plotter_(plotter),
      hooks_(std::move(hooks)),
      preview_(hooks_.runActive) {
    // preview_ has been given a copy of hooks_.runActive by now, which works only because hooks_
    // is declared before preview_ in the class.
    setObjectName(QStringLiteral("DrawingWindow"));
    setWindowTitle(QStringLiteral("Steptrace \u2014 Drawing"));
    createLayout();
    Settings->showGeometry(plotter_.geometry());
    View->setTravelArea(plotter_.geometry());
    connect(&preview_, &PreviewComputer::finished, this, &DrawingWindow::showPreview);
    // The view samples the plotter on its own clock, never from a tick.
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &DrawingWindow::refresh);
    refreshTimer_.start();
    resize(860, 600);
    // This already calls the runActive hook, so the hook must be usable when the window is
    // constructed.
    refresh();
}

void DrawingWindow::createLayout() {
    View = new DrawingView;
    Figures = new DrawingFigures;
    Settings = new PlotterSettings;
    FitButton = new QPushButton(QStringLiteral("Fit to window"));
    FitButton->setObjectName(QStringLiteral("FitButton"));
    ExportPngButton = new QPushButton(QStringLiteral("Export PNG\u2026"));
    ExportPngButton->setObjectName(QStringLiteral("ExportPngButton"));
    ExportSvgButton = new QPushButton(QStringLiteral("Export SVG\u2026"));
    ExportSvgButton->setObjectName(QStringLiteral("ExportSvgButton"));

    auto* side = new QVBoxLayout;
    side->addWidget(Figures);
    side->addWidget(Settings);
    side->addStretch(1);
    side->addWidget(FitButton);
    auto* exports = new QHBoxLayout;
    exports->addWidget(ExportPngButton);
    exports->addWidget(ExportSvgButton);
    side->addLayout(exports);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addLayout(side);

    connect(FitButton, &QPushButton::clicked, View, &DrawingView::fitToWindow);
    connect(ExportPngButton, &QPushButton::clicked, this, [this] {
        chooseExport(QStringLiteral("PNG image (*.png)"), &DrawingWindow::exportPng);
    });
    connect(ExportSvgButton, &QPushButton::clicked, this, [this] {
        chooseExport(QStringLiteral("SVG drawing (*.svg)"), &DrawingWindow::exportSvg);
    });
    connect(Settings, &PlotterSettings::applyRequested, this, &DrawingWindow::applySettings);
    connect(Settings, &PlotterSettings::homeRequested, this, &DrawingWindow::home);
}

// Only differences between two readings are used, so the clock's origin does not matter. The
// fallback is a steady clock, so a change of the wall clock cannot bend the elapsed time.
std::int64_t DrawingWindow::nowMs() const {
    if (hooks_.clockMs) return hooks_.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DrawingWindow::plotLoaded() {
    // Both flags drop before the refresh below; otherwise it would add the head to the cleared
    // trail or show the old run's progress again.
    live_ = false;
    runShown_ = false;
    View->clearTrail();
    Figures->clearProgress();
    startPreview();
    refresh();
}

void DrawingWindow::plotEdited() {
    startPreview();
    refresh();
}

void DrawingWindow::startPreview() {
    // A table without records has no twin to run. Clearing the computer also stops a computation
    // still going on for the plot before.
    if (machine_.plot.table.end_position <= 0) {
        preview_.clear();
        View->setPreviewPath({});
        Figures->showNoPlot();
        return;
    }
    // The old path goes at once, since the new one arrives only after the last slice and the old
    // one would pass for the new plot until then.
    View->setPreviewPath({});
    preview_.start(machine_, plotter_.geometry());
    Figures->showComputing(0, recordsBelow(machine_.plot.table.end_position));
}

void DrawingWindow::showPreview() {
    const std::optional<TwinRun>& run = preview_.result();
    if (!run) return;
    View->setPreviewPath(run->path);
    Figures->showPreview(*run, recordsBelow(machine_.plot.table.end_position), plotter_.geometry());
    updateCaption();
}

void DrawingWindow::runStarted() {
    View->clearTrail();
    // The trail is seeded with the head's place because refresh adds a point only when the head
    // has moved; without it the first stroke would lack its beginning.
    View->appendTrail({plotter_.x(), plotter_.y(), plotter_.penDown()});
    // The run must already be active by the runActive hook at this point: the refresh below clears
    // live_ again if the hook says otherwise.
    live_ = true;
    runShown_ = true;
    runStartMs_ = nowMs();
    runElapsedMs_ = 0;
    refresh();
}

void DrawingWindow::runStopped() {
    // The last look: the head where "stop" left it, and the elapsed time at the stop.
    refresh();
    // This comes after the refresh, which takes the last trail point and the elapsed time only
    // while live_ holds.
    live_ = false;
}

void DrawingWindow::portOpened(PlotterKind kind) {
    // The kind is stored even when no window opens, because the caption and the head display
    // depend on it.
    kind_ = kind;
    if (kind != PlotterKind::Simulated || openedByItself_) return;
    openedByItself_ = true;
    // Shown from the event loop once the tick that opened the port has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The window appears without taking the keyboard focus from the one in use. The
            // attribute is taken back so that a later show on request activates the window as
            // usual.
            setAttribute(Qt::WA_ShowWithoutActivating);
            show();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
        },
        Qt::QueuedConnection);
}

void DrawingWindow::refresh() {
    const bool runActive = hooks_.runActive && hooks_.runActive();
    const bool simulated = kind_ == PlotterKind::Simulated;
    const HeadSnapshot head{plotter_.x(), plotter_.y(), plotter_.penDown(),
                            plotter_.closedSwitches()};
    View->setHead(head, simulated);
    Figures->showHead(head.x, head.y, head.penDown, head.closedSwitches, simulated);
    if (live_) {
        const std::vector<TrailPoint>& trail = View->trail();
        // A point is added only when the position changes. A pen that moves while the head stands
        // still adds none; the next point carries the pen's state at that time.
        if (trail.empty() || trail.back().x != head.x || trail.back().y != head.y) {
            View->appendTrail({head.x, head.y, head.penDown});
        }
        // The time is taken before live_ is cleared below, so the frozen figure includes this last
        // look.
        runElapsedMs_ = nowMs() - runStartMs_;
        // The run ended by itself or by a port failure.
        if (!runActive) live_ = false;
    }
    // Progress is also renewed after the run has ended, so the time left can still appear when the
    // twin finishes later than the run.
    if (runShown_) showProgress();
    // Called on each look without a run, as resume does nothing when no computation exists or its
    // slices are already going.
    if (!runActive) preview_.resume();
    if (preview_.computing()) {
        Figures->showComputing(preview_.recordsDone(),
                               recordsBelow(machine_.plot.table.end_position));
    }
    Settings->setEnabled(!runActive);
    updateCaption();
}

void DrawingWindow::showProgress() {
    const RecordTable& table = machine_.plot.table;
    const std::int32_t records = recordsBelow(table.end_position);
    const std::int32_t position = table.cursor.index();
    // The running record counts from 1. If recordsBelow gives 10 in a table of 10, the sum 11 is
    // held to 10. The inner max keeps the upper bound at 1 for an empty table, since clamp needs
    // its bounds in order.
    const std::int32_t record = std::clamp(recordsBelow(position) + 1, 1, std::max(1, records));
    // It stays -1 as long as no finished twin can tell the time left.
    std::int64_t timeLeftMs = -1;
    if (const std::optional<TwinRun>& twin = preview_.result()) {
        // Within the running record the run's clock counts; the twin's timeline bounds it.
        std::int64_t twinNowMs = runElapsedMs_;
        // Finds the twin's record at the run's position. With a record from 20000 to 30000 ms in a
        // twin of 60000, a run clock of 32000 is held to 30000 and leaves 30000.
        const auto running =
            std::lower_bound(twin->records.begin(), twin->records.end(), position,
                             [](const TwinRecord& r, std::int32_t p) { return r.position < p; });
        if (running != twin->records.end() && running->position == position) {
            twinNowMs = std::clamp(twinNowMs, running->startMs, running->endMs);
        } else if (position >= table.end_position) {
            twinNowMs = twin->endMs;
        }
        // Where no record matched, the run's clock is used unbounded and may be past the twin's
        // end; the time left then stops at 0.
        timeLeftMs = std::max<std::int64_t>(0, twin->endMs - twinNowMs);
    }
    Figures->showProgress(record, records, runElapsedMs_, timeLeftMs);
}

void DrawingWindow::updateCaption() {
    QString caption = kind_ == PlotterKind::Simulated
                          ? QStringLiteral("Simulated plotter")
                          : QStringLiteral("Commanded path: the bytes written to the port");
    // A computation in progress takes precedence over the run's state, so during a run with an
    // unfinished preview the caption tells of the waiting preview.
    if (preview_.computing()) {
        caption += hooks_.runActive && hooks_.runActive()
                       ? QStringLiteral(" \u00b7 the preview waits for the run to end")
                       : QStringLiteral(" \u00b7 computing the preview\u2026");
    } else if (runShown_ && !live_) {
        caption += QStringLiteral(" \u00b7 run ended");
    } else if (live_) {
        caption += QStringLiteral(" \u00b7 drawing");
    }
    View->setCaption(caption);
}

void DrawingWindow::applySettings() {
    // The boxes are disabled only at the next refresh after a run starts, so the run is checked
    // here as well.
    if (hooks_.runActive && hooks_.runActive()) return;
    plotter_.setGeometry(Settings->geometry());
    // The boxes are filled from what the plotter now holds, which also ends their pending state.
    Settings->showGeometry(plotter_.geometry());
    View->setTravelArea(plotter_.geometry());
    // A trail and preview made with the old geometry no longer fit, so everything starts over as
    // after a load.
    plotLoaded();
}

void DrawingWindow::home() {
    if (hooks_.runActive && hooks_.runActive()) return;
    plotter_.home();
    // The trail led to where the head was before. The progress figures of the last run stay, as
    // runShown_ is untouched.
    View->clearTrail();
    refresh();
}

void DrawingWindow::exportPng(const QString& path) {
    // The PNG is the widget as it is on screen, at its present size.
    const QImage image = View->grab().toImage();
    if (image.isNull() || !image.save(path, "PNG")) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(path).toStdString()));
    }
}

void DrawingWindow::exportSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(View->size());
    // With the view box equal to the size, one unit of the view is one unit of the SVG.
    svg.setViewBox(QRect(QPoint(), View->size()));
    svg.setTitle(windowTitle());
    QPainter painter;
    if (!painter.begin(&svg)) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(path).toStdString()));
    }
    View->paintDrawing(painter, View->size(), false);
    // The painter must end before the file is looked at, because the generator completes its
    // output then.
    painter.end();
    // Painting reports no write error here, so a file that is absent or empty is taken as the
    // failure.
    if (QFileInfo(path).size() == 0) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(path).toStdString()));
    }
}

void DrawingWindow::chooseExport(const QString& filter,
                                 void (DrawingWindow::*write)(const QString&)) {
    const QString path = QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    try {
        (this->*write)(path);
    } catch (const std::exception& error) {
        // An exception must not leave a slot for Qt's event loop, so it ends here as a message.
        // The decoding matches the exporters, which put the path into the text in the local
        // encoding.
        QMessageBox::warning(this, windowTitle(), QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace steptrace::ui
