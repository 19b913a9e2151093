// The drawing window: preview, live trail, figures, settings and export.
#include "ui/drawing/drawingwindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "convert/layers.h"
#include "convert/plotfileoutput.h"
#include "plotter/pathsvg.h"
#include "text/messages.h"
#include "ui/drawing/importoptionsdialog.h"
#include "ui/drawing/runprogress.h"

namespace steptrace::ui {

DrawingWindow::DrawingWindow(const Machine& machine, PlotterModel& plotter, DrawingHooks hooks,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      machine_(machine),
      plotter_(plotter),
      hooks_(std::move(hooks)),
      gate_(hooks_.gate ? *hooks_.gate : directGate_),
      preview_(hooks_.runActive),
      importWorker_([this](int permille) { ImportProgress->setValue(permille); },
                    [this](ImportOutcome outcome) { importEnded(std::move(outcome)); }) {
    setObjectName(QStringLiteral("DrawingWindow"));
    setWindowTitle(QStringLiteral("Steptrace \u2014 Drawing"));
    createLayout();
    setDefaultDialogs();
    PlotterGeometry geometry;
    std::int32_t settleMs = 0;
    std::int32_t dirSetupUs = 0;
    withMachine([&] {
        geometry = plotter_.geometry();
        settleMs = machine_.settings.pen_settle_ms;
        dirSetupUs = machine_.settings.dir_setup_us;
    });
    Settings->showGeometry(geometry);
    Settings->showPenSettle(settleMs);
    Settings->showDirSetup(dirSetupUs);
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
    PauseButton = new QPushButton(QStringLiteral("Pause"));
    PauseButton->setObjectName(QStringLiteral("PauseButton"));
    PauseButton->hide();
    ExportPngButton = new QPushButton(QStringLiteral("Export PNG\u2026"));
    ExportPngButton->setObjectName(QStringLiteral("ExportPngButton"));
    ExportSvgButton = new QPushButton(QStringLiteral("Export SVG\u2026"));
    ExportSvgButton->setObjectName(QStringLiteral("ExportSvgButton"));

    ImportButton = new QPushButton(QStringLiteral("Import drawing\u2026"));
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    SavePlotButton = new QPushButton(QStringLiteral("Save plot file\u2026"));
    SavePlotButton->setObjectName(QStringLiteral("SavePlotButton"));
    SavePlotButton->setEnabled(false);
    LoadForPlottingButton = new QPushButton(QStringLiteral("Load for plotting"));
    LoadForPlottingButton->setObjectName(QStringLiteral("LoadForPlottingButton"));
    LoadForPlottingButton->setEnabled(false);
    ImportInfo = new QLabel;
    ImportInfo->setObjectName(QStringLiteral("ImportInfo"));
    ImportInfo->setWordWrap(true);
    ImportInfo->setTextFormat(Qt::PlainText);
    ImportInfo->hide();
    ImportLayers = new QListWidget;
    ImportLayers->setObjectName(QStringLiteral("ImportLayers"));
    ImportLayers->setMaximumHeight(110);
    ImportLayers->hide();
    ImportProgress = new QProgressBar;
    ImportProgress->setObjectName(QStringLiteral("ImportProgress"));
    ImportProgress->setRange(0, 1000);
    ImportProgress->setTextVisible(false);
    ImportProgress->hide();
    CancelImportButton = new QPushButton(QStringLiteral("Cancel"));
    CancelImportButton->setObjectName(QStringLiteral("CancelImportButton"));
    CancelImportButton->hide();

    // The side keeps one width, so that nothing it shows moves the view. On a short screen its
    // upper part scrolls; "Fit to window" and the exports stay in view below it.
    auto* upperPanel = new QWidget;
    auto* upper = new QVBoxLayout(upperPanel);
    upper->setContentsMargins(0, 0, 0, 0);
    auto* imports = new QHBoxLayout;
    imports->addWidget(ImportButton);
    imports->addWidget(SavePlotButton);
    imports->addWidget(LoadForPlottingButton);
    upper->addLayout(imports);
    auto* importing = new QHBoxLayout;
    importing->addWidget(ImportProgress, 1);
    importing->addWidget(CancelImportButton);
    upper->addLayout(importing);
    upper->addWidget(ImportInfo);
    upper->addWidget(ImportLayers);
    upper->addWidget(Figures);
    upper->addWidget(Settings);
    upper->addStretch(1);
    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("SidePanelScroller"));
    scroller->setWidget(upperPanel);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedWidth(upperPanel->sizeHint().width() +
                            scroller->verticalScrollBar()->sizeHint().width());

    auto* sidePanel = new QWidget;
    auto* side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(scroller, 1);
    side->addWidget(PauseButton);
    side->addWidget(FitButton);
    auto* exports = new QHBoxLayout;
    exports->addWidget(ExportPngButton);
    exports->addWidget(ExportSvgButton);
    side->addLayout(exports);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addWidget(sidePanel);

    FitButton->setToolTip(QStringLiteral(
        "Shows the whole drawing and the travel to it from the start (0 in the view)"));
    connect(FitButton, &QPushButton::clicked, View, &DrawingView::fitToWindow);
    createExportMenus();
    connect(ImportButton, &QPushButton::clicked, this, &DrawingWindow::chooseImport);
    connect(CancelImportButton, &QPushButton::clicked, this, &DrawingWindow::cancelImport);
    connect(ImportLayers, &QListWidget::itemChanged, this, &DrawingWindow::showLayers);
    connect(SavePlotButton, &QPushButton::clicked, this, &DrawingWindow::chooseSave);
    connect(LoadForPlottingButton, &QPushButton::clicked, this,
            &DrawingWindow::chooseLoadForPlotting);
    connect(Settings, &PlotterSettings::applyRequested, this, &DrawingWindow::applySettings);
    connect(Settings, &PlotterSettings::homeRequested, this, &DrawingWindow::home);
}

void DrawingWindow::setPauseAction(QAction* pause) {
    const auto follow = [this, pause] {
        PauseButton->setText(pause->iconText() + QStringLiteral(" (F8)"));
        PauseButton->setEnabled(pause->isEnabled());
    };
    follow();
    connect(pause, &QAction::changed, PauseButton, follow);
    connect(PauseButton, &QPushButton::clicked, pause, &QAction::trigger);
    PauseButton->show();
}

DrawingWindow::~DrawingWindow() {
    // By now no tick runs: the program stops its timers before its windows go.
    if (recordingRun_) plotter_.setStepObserver(nullptr);
}

// Each export button opens its choices: the PNG's size, the SVG's source.
void DrawingWindow::createExportMenus() {
    ExportPngButton->setToolTip(
        QStringLiteral("The whole drawing as an image, at the width chosen"));
    ExportPngMenu = new QMenu(ExportPngButton);
    for (const int width : kPngWidths) {
        QAction* action = ExportPngMenu->addAction(QString());
        action->setData(width);
        connect(action, &QAction::triggered, this, [this, width] { choosePngExport(width); });
    }
    // The heights follow the drawing, which may have changed since the menu was last open.
    connect(ExportPngMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : ExportPngMenu->actions()) {
            const QSize size = View->renderedSize(action->data().toInt());
            action->setText(
                QStringLiteral("%1 \u00d7 %2 pixels\u2026").arg(size.width()).arg(size.height()));
        }
    });
    ExportPngButton->setMenu(ExportPngMenu);

    ExportSvgButton->setToolTip(
        QStringLiteral("The whole drawing as vectors: the preview, or the path the last run "
                       "drew"));
    ExportSvgMenu = new QMenu(ExportSvgButton);
    ExportSvgPreview = ExportSvgMenu->addAction(QStringLiteral("The preview\u2026"));
    ExportSvgRunPath = ExportSvgMenu->addAction(QStringLiteral("The path the run drew\u2026"));
    connect(ExportSvgPreview, &QAction::triggered, this,
            [this] { chooseSvgExport(SvgSource::Preview); });
    connect(ExportSvgRunPath, &QAction::triggered, this,
            [this] { chooseSvgExport(SvgSource::RunPath); });
    connect(ExportSvgMenu, &QMenu::aboutToShow, this,
            [this] { ExportSvgRunPath->setEnabled(runPath().size() > 1); });
    ExportSvgButton->setMenu(ExportSvgMenu);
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
                                            QStringLiteral("Plot file (*.mind);;All files (*)"));
    };
    exportChooser_ = [this](const QString& title, const QString& startPath, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, startPath, filter);
    };
    messageBox_ = [this](const QString& message) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
}

void DrawingWindow::plotLoaded() {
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

void DrawingWindow::importDrawing(const QString& path, const convert::ConvertOptions& options) {
    if (hooks_.runActive && hooks_.runActive()) return;
    PlotterGeometry geometry;
    withMachine([&] { geometry = plotter_.geometry(); });
    if (!importWorker_.start(path, options, geometry)) return;
    ImportButton->setEnabled(false);
    ImportProgress->setValue(0);
    ImportProgress->show();
    CancelImportButton->show();
}

void DrawingWindow::importEnded(ImportOutcome outcome) {
    ImportProgress->hide();
    CancelImportButton->hide();
    ImportButton->setEnabled(!(hooks_.runActive && hooks_.runActive()));
    if (outcome.cancelled) return;
    if (!outcome.imported) {
        messageBox_(outcome.error);
        return;
    }
    // A run that began meanwhile keeps the view: the import is not shown over it.
    if (hooks_.runActive && hooks_.runActive()) return;
    importMs_ = outcome.elapsedMs;
    imported_ = std::move(outcome.imported);
    listLayers();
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
    ImportInfo->setText(
        QStringLiteral("Imported drawing, not loaded: %1\n"
                       "%2 \u00d7 %3 mm, %4 \u00d7 %5 steps, %6 at speed %7\n"
                       "\"Load for plotting\" saves it as a plot file and loads it.\n"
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
    showLayers();
    Figures->PlotBox->setTitle(QStringLiteral("Imported drawing (not loaded)"));
    SavePlotButton->setEnabled(true);
    LoadForPlottingButton->setEnabled(static_cast<bool>(hooks_.loadPlot));
    updateCaption();
}

void DrawingWindow::dropImport() {
    if (!imported_) return;
    imported_.reset();
    ImportInfo->hide();
    ImportLayers->clear();
    ImportLayers->hide();
    View->setColouredPaths({});
    Figures->PlotBox->setTitle(QStringLiteral("Loaded plot"));
    SavePlotButton->setEnabled(false);
    LoadForPlottingButton->setEnabled(false);
    showLoaded();
}

// Each layer in its colour, checked, as a list item.
void DrawingWindow::listLayers() {
    const QSignalBlocker quiet(ImportLayers);
    ImportLayers->clear();
    for (const ImportedLayer& layer : imported_->layers) {
        QPixmap swatch(12, 12);
        swatch.fill(layer.colour);
        auto* item = new QListWidgetItem(QIcon(swatch), QString::fromStdString(layer.name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setForeground(layer.colour);
        ImportLayers->addItem(item);
    }
}

// The checked layers drawn in their colours.
void DrawingWindow::showLayers() {
    if (!imported_) return;
    std::vector<DrawingView::ColouredPath> paths;
    for (int i = 0; i < ImportLayers->count(); ++i) {
        if (ImportLayers->item(i)->checkState() != Qt::Checked) continue;
        const ImportedLayer& layer = imported_->layers[static_cast<std::size_t>(i)];
        paths.push_back({layer.colour, layer.preview});
    }
    View->setColouredPaths(paths);
    ImportLayers->setVisible(!imported_->layers.empty());
}

std::vector<QString> DrawingWindow::writeImport(const QString& path) {
    const std::vector<ImportedLayer>& layers = imported_->layers;
    if (layers.size() <= 1) {
        convert::writePlotFile(QFile::encodeName(path).toStdString(),
                               imported_->converted.plotText);
        return {path};
    }
    const std::string output = QFile::encodeName(path).toStdString();
    std::vector<convert::PlotFileText> files;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        if (ImportLayers->item(static_cast<int>(n))->checkState() != Qt::Checked) continue;
        files.push_back(
            {convert::layerFileName(output, n + 1, layers[n].name), layers[n].plotText});
    }
    if (files.empty()) throw std::runtime_error("No layer is checked: nothing was saved.");
    // All the checked layers or none; the layers of an earlier save there go.
    convert::writeLayerFiles(output, files);
    std::vector<QString> written;
    for (const convert::PlotFileText& file : files) {
        written.push_back(QFile::decodeName(QByteArray::fromStdString(file.path)));
    }
    return written;
}

bool DrawingWindow::savePlotFile(const QString& path) {
    if (!imported_) return false;
    std::vector<QString> written;
    try {
        written = writeImport(path);
    } catch (const std::exception& error) {
        messageBox_(QString::fromLocal8Bit(error.what()));
        return false;
    }
    for (const QString& file : written) {
        ImportInfo->setText(ImportInfo->text() +
                            QStringLiteral("\nSaved as %1").arg(QDir::toNativeSeparators(file)));
    }
    lastSaved_ = written.front();
    return true;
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

void DrawingWindow::chooseLoadForPlotting() {
    if (!imported_ || !hooks_.loadPlot) return;
    const QString path = saveChooser_(plotFileNameFor(imported_->sourcePath));
    // A drawing of layers loads the first layer saved.
    if (!path.isEmpty() && savePlotFile(path)) hooks_.loadPlot(lastSaved_);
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
    // Before anything is loaded no plot has set the pen: the data register's 0 says nothing.
    Figures->showHead(head.x, head.y, head.penDown, endPosition > 0 || runShown_,
                      head.closedSwitches, simulated);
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
    // Once the run is over its figures stay as its last look left them: the preview that
    // follows is the next run's.
    if (live_ || runEnded) showProgress(position, endPosition);
    // The run changed the machine (the head, the step lines, directions a switch rewrote):
    // the preview is the next run's again.
    if (runEnded) {
        endContinuation();
        endRunPath();
        startPreview();
    }
    if (!runActive) preview_.resume();
    if (preview_.computing() && !imported_) {
        Figures->showComputing(preview_.recordsDone(), recordsBelow(endPosition));
    }
    Settings->setEnabled(!runActive);
    ImportButton->setEnabled(!runActive && !importing());
    updateCaption();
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
        const RunProgress progress = runProgress(*twin, position, endPosition, runMs);
        timeLeftMs = progress.timeLeftMs;
        permille = progress.permille;
    }
    Figures->showProgress(record, records, runElapsedMs_, timeLeftMs, permille);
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
            caption +=
                stopped_ ? QStringLiteral(" \u00b7 stopped") : QStringLiteral(" \u00b7 run ended");
        } else if (live_) {
            caption += hooks_.runPaused && hooks_.runPaused() ? QStringLiteral(" \u00b7 paused")
                                                              : QStringLiteral(" \u00b7 drawing");
        }
    }
    View->setCaption(caption);
}

void DrawingWindow::applySettings() {
    if (hooks_.runActive && hooks_.runActive()) return;
    if (const QString problem = Settings->problem(); !problem.isEmpty()) {
        messageBox_(problem);
        return;
    }
    if (hooks_.setPenSettleMs) hooks_.setPenSettleMs(Settings->penSettleMs());
    if (hooks_.setDirSetupUs) hooks_.setDirSetupUs(Settings->dirSetupUs());
    PlotterGeometry geometry;
    std::int32_t settleMs = 0;
    std::int32_t dirSetupUs = 0;
    withMachine([&] {
        plotter_.setGeometry(Settings->geometry());
        geometry = plotter_.geometry();
        settleMs = machine_.settings.pen_settle_ms;
        dirSetupUs = machine_.settings.dir_setup_us;
    });
    Settings->showGeometry(geometry);
    Settings->showPenSettle(settleMs);
    Settings->showDirSetup(dirSetupUs);
    View->setTravelArea(geometry);
    if (imported_) {
        imported_->preview =
            previewImported(imported_->converted.plotText, imported_->speedFactor, geometry);
        for (ImportedLayer& layer : imported_->layers) {
            layer.preview = previewImported(layer.plotText, imported_->speedFactor, geometry).path;
        }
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

QString DrawingWindow::exportPng(const QString& path, int widthPx) {
    const QString file = withSuffix(path, pngExport().suffix);
    const QImage image = View->renderImage(widthPx);
    if (image.isNull() || !image.save(file, "PNG")) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(file).toStdString()));
    }
    return file;
}

// The drawing itself, as vectors in steps: the travel area and the path, whatever the zoom.
// Written by the same writer as steptrace-sim --svg.
QString DrawingWindow::exportSvg(const QString& path, SvgSource source) {
    const QString file = withSuffix(path, svgExport().suffix);
    const std::vector<PathVertex> drawn =
        source == SvgSource::RunPath ? runPath() : View->previewPath();
    std::ofstream out(QFile::encodeName(file).toStdString(), std::ios::binary);
    if (out) writePathSvg(out, drawn, View->travelArea());
    if (!out || !out.flush()) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(file).toStdString()));
    }
    return file;
}

void DrawingWindow::choosePngExport(int widthPx) {
    chooseExport(pngExport(), pngFolder_,
                 [this, widthPx](const QString& path) { return exportPng(path, widthPx); });
}

void DrawingWindow::chooseSvgExport(SvgSource source) {
    chooseExport(svgExport(), svgFolder_,
                 [this, source](const QString& path) { return exportSvg(path, source); });
}

// The name of what is shown: the imported drawing's or the loaded plot's, else "drawing".
QString DrawingWindow::exportBaseName() const {
    QString name;
    if (imported_) {
        name = imported_->sourcePath;
    } else if (hooks_.loadedFile) {
        name = hooks_.loadedFile();
    }
    name = QFileInfo(name).completeBaseName();
    return name.isEmpty() ? QStringLiteral("drawing") : name;
}

void DrawingWindow::chooseExport(const ExportFormat& format, QString& lastFolder,
                                 const std::function<QString(const QString&)>& write) {
    const QString path = exportChooser_(
        format.title, exportStartPath(format, lastFolder, exportBaseName()), format.filter);
    if (path.isEmpty()) return;
    lastFolder = QFileInfo(path).absolutePath();
    try {
        write(path);
    } catch (const std::exception& error) {
        messageBox_(QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace steptrace::ui
