// The drawing window: preview, live trail, figures, settings and export.
#include "ui/drawing/drawingwindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "convert/plotfileoutput.h"
#include "plotter/pathsvg.h"
#include "text/messages.h"
#include "ui/drawing/importoptionsdialog.h"

namespace steptrace::ui {

DrawingWindow::DrawingWindow(const Machine& machine, PlotterModel& plotter, DrawingHooks hooks,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      machine_(machine),
      plotter_(plotter),
      hooks_(std::move(hooks)),
      gate_(hooks_.gate ? *hooks_.gate : directGate_),
      preview_(hooks_.runActive) {
    setObjectName(QStringLiteral("DrawingWindow"));
    setWindowTitle(QStringLiteral("Steptrace \u2014 Drawing"));
    createLayout();
    setDefaultDialogs();
    PlotterGeometry geometry;
    withMachine([&] { geometry = plotter_.geometry(); });
    Settings->showGeometry(geometry);
    View->setTravelArea(geometry);
    connect(&preview_, &PreviewComputer::finished, this, &DrawingWindow::showPreview);
    // The view samples the plotter on its own clock, never from a tick.
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &DrawingWindow::refresh);
    refreshTimer_.start();
    resize(860, 600);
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

    ImportButton = new QPushButton(QStringLiteral("Import drawing\u2026"));
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    SavePlotButton = new QPushButton(QStringLiteral("Save plot file\u2026"));
    SavePlotButton->setObjectName(QStringLiteral("SavePlotButton"));
    SavePlotButton->setEnabled(false);
    ImportInfo = new QLabel;
    ImportInfo->setObjectName(QStringLiteral("ImportInfo"));
    ImportInfo->setWordWrap(true);
    ImportInfo->setTextFormat(Qt::PlainText);
    ImportInfo->hide();

    // The side keeps one width, so that nothing it shows moves the view.
    auto* sidePanel = new QWidget;
    auto* side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    auto* imports = new QHBoxLayout;
    imports->addWidget(ImportButton);
    imports->addWidget(SavePlotButton);
    side->addLayout(imports);
    side->addWidget(ImportInfo);
    side->addWidget(Figures);
    side->addWidget(Settings);
    side->addStretch(1);
    side->addWidget(FitButton);
    auto* exports = new QHBoxLayout;
    exports->addWidget(ExportPngButton);
    exports->addWidget(ExportSvgButton);
    side->addLayout(exports);

    sidePanel->setFixedWidth(sidePanel->sizeHint().width());

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addWidget(sidePanel);

    connect(FitButton, &QPushButton::clicked, View, &DrawingView::fitToWindow);
    connect(ExportPngButton, &QPushButton::clicked, this, [this] {
        chooseExport(QStringLiteral("PNG image (*.png)"), &DrawingWindow::exportPng);
    });
    connect(ExportSvgButton, &QPushButton::clicked, this, [this] {
        chooseExport(QStringLiteral("SVG drawing (*.svg)"), &DrawingWindow::exportSvg);
    });
    connect(ImportButton, &QPushButton::clicked, this, &DrawingWindow::chooseImport);
    connect(SavePlotButton, &QPushButton::clicked, this, &DrawingWindow::chooseSave);
    connect(Settings, &PlotterSettings::applyRequested, this, &DrawingWindow::applySettings);
    connect(Settings, &PlotterSettings::homeRequested, this, &DrawingWindow::home);
}

std::int64_t DrawingWindow::nowMs() const {
    if (hooks_.clockMs) return hooks_.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DrawingWindow::withMachine(const std::function<void()>& action) {
    gate_.exclusive(action);
}

// The machine as it stands, for the twin of the next run: the head and the data register, and
// the axis waits a previous run or a stop left behind.
TwinStart DrawingWindow::twinStart() {
    const std::pair<bool, bool> kept =
        hooks_.keptAxisWaits ? hooks_.keptAxisWaits() : std::pair{false, false};
    std::optional<TwinStart> start;
    withMachine([&] { start.emplace(plotter_, kept.first, kept.second); });
    return *start;
}

void DrawingWindow::setDefaultDialogs() {
    importChooser_ = [this](double speedFactor) -> std::optional<ImportRequest> {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Import drawing"), QString(),
            QStringLiteral("Drawings (*.svg *.plt *.hpgl *.hpg);;SVG (*.svg);;"
                           "HPGL (*.plt *.hpgl *.hpg)"));
        if (path.isEmpty()) return std::nullopt;
        ImportOptionsDialog options(speedFactor, this);
        if (options.exec() != QDialog::Accepted) return std::nullopt;
        return ImportRequest{path, options.options()};
    };
    saveChooser_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save plot file"), suggested,
                                            QStringLiteral("Plot files (*.mind);;All files (*)"));
    };
    messageBox_ = [this](const QString& message) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
}

void DrawingWindow::plotLoaded() {
    dropImport();
    startOver();
}

void DrawingWindow::startOver() {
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

// The twin starts from the machine's true state: the table as it stands, the data register
// and status byte, the head, the speed and the kept axis waits, so that the preview is the
// next run's, the second and third runs of a plot included.
void DrawingWindow::startPreview() {
    const TwinStart start = twinStart();
    withMachine([&] {
        if (machine_.plot.table.end_position <= 0) {
            preview_.clear();
        } else {
            preview_.start(machine_, start);
        }
    });
    if (!imported_) showLoaded();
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
    if (endPosition <= 0) {
        View->setPreviewPath({});
        Figures->showNoPlot();
    } else if (const std::optional<TwinRun>& run = preview_.result()) {
        View->setPreviewPath(run->path);
        Figures->showPreview(*run, records, geometry);
    } else {
        View->setPreviewPath({});
        Figures->showComputing(preview_.recordsDone(), records);
    }
    updateCaption();
}

void DrawingWindow::importDrawing(const QString& path, const convert::ConvertOptions& options) {
    if (hooks_.runActive && hooks_.runActive()) return;
    PlotterGeometry geometry;
    withMachine([&] { geometry = plotter_.geometry(); });
    try {
        QElapsedTimer took;
        took.start();
        ImportedDrawing imported = ui::importDrawing(path, options, geometry);
        importMs_ = took.elapsed();
        imported_ = std::move(imported);
    } catch (const std::exception& error) {
        messageBox_(QString::fromLocal8Bit(error.what()));
        return;
    }
    live_ = false;
    runShown_ = false;
    View->clearTrail();
    Figures->clearProgress();
    showImport();
}

void DrawingWindow::showImport() {
    const convert::ConvertFigures& figures = imported_->converted.figures;
    PlotterGeometry geometry;
    withMachine([&] { geometry = plotter_.geometry(); });
    View->setPreviewPath(imported_->preview.path);
    Figures->showPreview(imported_->preview, imported_->records, geometry);
    ImportInfo->setText(QStringLiteral("Imported drawing, not loaded: %1\n"
                                       "%2 \u00d7 %3 mm, %4 \u00d7 %5 steps, %6 at speed %7\n"
                                       "Save it as a plot file, then load it with \"Load file\".\n"
                                       "(converted and previewed in %8 ms)")
                            .arg(QFileInfo(imported_->sourcePath).fileName())
                            .arg(figures.size_mm[0], 0, 'f', 1)
                            .arg(figures.size_mm[1], 0, 'f', 1)
                            .arg(figures.size_steps[0])
                            .arg(figures.size_steps[1])
                            .arg(formatDuration(figures.run_ms))
                            .arg(speedNameOf(imported_->speedFactor))
                            .arg(importMs_));
    ImportInfo->show();
    Figures->PlotBox->setTitle(QStringLiteral("Imported drawing (not loaded)"));
    SavePlotButton->setEnabled(true);
    updateCaption();
}

void DrawingWindow::dropImport() {
    if (!imported_) return;
    imported_.reset();
    ImportInfo->hide();
    Figures->PlotBox->setTitle(QStringLiteral("Loaded plot"));
    SavePlotButton->setEnabled(false);
    showLoaded();
}

void DrawingWindow::savePlotFile(const QString& path) {
    if (!imported_) return;
    try {
        convert::writePlotFile(QFile::encodeName(path).toStdString(),
                               imported_->converted.plotText);
    } catch (const std::exception& error) {
        messageBox_(QString::fromLocal8Bit(error.what()));
    }
}

void DrawingWindow::chooseImport() {
    double speedFactor = 0.0;
    withMachine([&] { speedFactor = machine_.settings.speed_factor; });
    if (speedFactor <= 0.0) speedFactor = 1.0;
    if (const std::optional<ImportRequest> request = importChooser_(speedFactor)) {
        importDrawing(request->path, request->options);
    }
}

void DrawingWindow::chooseSave() {
    if (!imported_) return;
    const QString path = saveChooser_(plotFileNameFor(imported_->sourcePath));
    if (!path.isEmpty()) savePlotFile(path);
}

void DrawingWindow::runStarted() {
    dropImport();
    View->clearTrail();
    TrailPoint head{};
    withMachine([&] { head = {plotter_.x(), plotter_.y(), plotter_.penDown()}; });
    View->appendTrail(head);
    live_ = true;
    runShown_ = true;
    runStartMs_ = nowMs();
    runStartTimelineMs_ = hooks_.timelineMs ? hooks_.timelineMs() : 0;
    runElapsedMs_ = 0;
    refresh();
}

void DrawingWindow::runStopped() {
    // The last look: the head where "stop" left it, and the elapsed time at the stop.
    refresh();
    live_ = false;
    // The next run starts from where this one left the machine.
    startPreview();
}

void DrawingWindow::portOpened(PlotterKind kind) {
    kind_ = kind;
    if (kind != PlotterKind::Simulated || openedByItself_) return;
    openedByItself_ = true;
    // Shown from the event loop once the tick that opened the port has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            setAttribute(Qt::WA_ShowWithoutActivating);
            show();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
        },
        Qt::QueuedConnection);
}

void DrawingWindow::refresh() {
    const bool runActive = hooks_.runActive && hooks_.runActive();
    const bool simulated = kind_ == PlotterKind::Simulated;
    HeadSnapshot head{};
    std::int32_t endPosition = 0;
    std::int32_t position = 0;
    withMachine([&] {
        head = {plotter_.x(), plotter_.y(), plotter_.penDown(), plotter_.closedSwitches()};
        endPosition = machine_.plot.table.end_position;
        position = machine_.plot.table.cursor.index();
    });
    View->setHead(head, simulated);
    Figures->showHead(head.x, head.y, head.penDown, head.closedSwitches, simulated);
    bool runEnded = false;
    if (live_) {
        const std::vector<TrailPoint>& trail = View->trail();
        if (trail.empty() || trail.back().x != head.x || trail.back().y != head.y) {
            View->appendTrail({head.x, head.y, head.penDown});
        }
        runElapsedMs_ = nowMs() - runStartMs_;
        if (hooks_.timelineMs) runTimelineMs_ = hooks_.timelineMs() - runStartTimelineMs_;
        // The run ended by itself or by a port failure.
        if (!runActive) {
            live_ = false;
            runEnded = true;
        }
    }
    if (runShown_) showProgress(position, endPosition);
    // The run changed the machine (the head, the step lines, directions a switch rewrote):
    // the preview is the next run's again.
    if (runEnded) startPreview();
    if (!runActive) preview_.resume();
    if (preview_.computing() && !imported_) {
        Figures->showComputing(preview_.recordsDone(), recordsBelow(endPosition));
    }
    Settings->setEnabled(!runActive);
    ImportButton->setEnabled(!runActive);
    updateCaption();
}

void DrawingWindow::showProgress(std::int32_t position, std::int32_t endPosition) {
    const std::int32_t records = recordsBelow(endPosition);
    const std::int32_t record = std::clamp(recordsBelow(position) + 1, 1, std::max(1, records));
    std::int64_t timeLeftMs = -1;
    if (const std::optional<TwinRun>& twin = preview_.result(); twin && runShown_) {
        // Within the running record the run's timeline counts; the twin's records bound it.
        std::int64_t twinNowMs = hooks_.timelineMs ? runTimelineMs_ : runElapsedMs_;
        const auto running =
            std::lower_bound(twin->records.begin(), twin->records.end(), position,
                             [](const TwinRecord& r, std::int32_t p) { return r.position < p; });
        if (running != twin->records.end() && running->position == position) {
            twinNowMs = std::clamp(twinNowMs, running->startMs, running->endMs);
        } else if (position >= endPosition) {
            twinNowMs = twin->endMs;
        }
        timeLeftMs = std::max<std::int64_t>(0, twin->endMs - twinNowMs);
    }
    Figures->showProgress(record, records, runElapsedMs_, timeLeftMs);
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
    const bool runActive = hooks_.runActive && hooks_.runActive();
    if (preview_.computing() && runActive) {
        caption += QStringLiteral(" \u00b7 the preview waits for the run to end");
    } else {
        // After a run, the next run's preview is computed under the finished run's trail.
        if (preview_.computing()) caption += QStringLiteral(" \u00b7 computing the preview\u2026");
        if (runShown_ && !live_) {
            caption += QStringLiteral(" \u00b7 run ended");
        } else if (live_) {
            caption += QStringLiteral(" \u00b7 drawing");
        }
    }
    View->setCaption(caption);
}

void DrawingWindow::applySettings() {
    if (hooks_.runActive && hooks_.runActive()) return;
    PlotterGeometry geometry;
    withMachine([&] {
        plotter_.setGeometry(Settings->geometry());
        geometry = plotter_.geometry();
    });
    Settings->showGeometry(geometry);
    View->setTravelArea(geometry);
    if (imported_) {
        imported_->preview =
            previewImported(imported_->converted.plotText, imported_->speedFactor, geometry);
    }
    startOver();
    if (imported_) showImport();
}

void DrawingWindow::home() {
    if (hooks_.runActive && hooks_.runActive()) return;
    withMachine([&] { plotter_.home(); });
    View->clearTrail();
    startPreview();
    refresh();
}

void DrawingWindow::exportPng(const QString& path) {
    const QImage image = View->grab().toImage();
    if (image.isNull() || !image.save(path, "PNG")) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(path).toStdString()));
    }
}

// The drawing itself, as vectors in steps: the travel area and the previewed path, whatever
// the zoom. Written by the same writer as steptrace-sim --svg.
void DrawingWindow::exportSvg(const QString& path) {
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (out) writePathSvg(out, View->previewPath(), View->travelArea());
    if (!out || !out.flush()) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(path).toStdString()));
    }
}

void DrawingWindow::chooseExport(const QString& filter,
                                 void (DrawingWindow::*write)(const QString&)) {
    const QString path = QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter);
    if (path.isEmpty()) return;
    try {
        (this->*write)(path);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, windowTitle(), QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace steptrace::ui
