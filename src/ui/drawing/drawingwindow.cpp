// The drawing window: its layout, its look at the plotter on its own clock, and the machine
// reached through the gate. Its preview, import, export and settings have files of their own.
#include "ui/drawing/drawingwindow.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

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
    showSettings();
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
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addWidget(createSidePanel());
    connect(Settings, &PlotterSettings::applyRequested, this, &DrawingWindow::applySettings);
    connect(Settings, &PlotterSettings::homeRequested, this, &DrawingWindow::home);
}

// The side keeps one width, so that nothing it shows moves the view. On a short screen its
// upper part scrolls; "Fit to window" and the exports stay in view below it.
QWidget* DrawingWindow::createSidePanel() {
    auto* upperPanel = new QWidget;
    auto* upper = new QVBoxLayout(upperPanel);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->addWidget(Figures);
    createImportControls(*upper);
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

    PauseButton = new QPushButton(QStringLiteral("Pause"));
    PauseButton->setObjectName(QStringLiteral("PauseButton"));
    PauseButton->hide();
    FitButton = new QPushButton(QStringLiteral("Fit to window"));
    FitButton->setObjectName(QStringLiteral("FitButton"));
    FitButton->setToolTip(QStringLiteral(
        "Shows the whole drawing and the travel to it from the start (0 in the view)"));
    connect(FitButton, &QPushButton::clicked, View, &DrawingView::fitToWindow);
    auto* sidePanel = new QWidget;
    sidePanel->setObjectName(QStringLiteral("SidePanel"));
    auto* side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(scroller, 1);
    side->addWidget(PauseButton);
    side->addWidget(FitButton);
    auto* exports = new QHBoxLayout;
    createExportControls(*exports);
    side->addLayout(exports);
    return sidePanel;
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

std::int64_t DrawingWindow::nowMs() const {
    if (hooks_.clockMs) return hooks_.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DrawingWindow::withMachine(const std::function<void()>& action) {
    gate_.exclusive(action);
}

void DrawingWindow::setDefaultDialogs() {
    setDefaultImportDialogs();
    exportChooser_ = [this](const QString& title, const QString& startPath, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, startPath, filter);
    };
    messageBox_ = [this](const QString& message) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
}

// A paused run is a run: everything locked during a run stays locked while it is paused.
bool DrawingWindow::runActive() const {
    return hooks_.runActive && hooks_.runActive();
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
    const bool active = runActive();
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
        if (!active) {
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
    if (!active) preview_.resume();
    if (preview_.computing() && !imported_) {
        Figures->showComputing(preview_.recordsDone(), recordsBelow(endPosition));
    }
    Settings->setEnabled(!active);
    ImportButton->setEnabled(!active && !importing());
    updateCaption();
}

}  // namespace steptrace::ui
