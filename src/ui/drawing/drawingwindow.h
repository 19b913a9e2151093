// "Steptrace — Drawing": the plot as the plotter will draw it and as it is drawing it.
//
// The window reads the machine and the plotter model; it never changes the machine and never
// drives the timing. After every load it computes the preview (the twin run) in slices while
// no run is active; during a run it samples the plotter at its own refresh rate and draws the
// trail over the preview. See docs/drawing.md.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "motion/machine.h"
#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "plotter/twinrun.h"
#include "resume/fromrecordpreview.h"
#include "session/conversionjob.h"
#include "timing/handlergate.h"
#include "timing/realtimeschedule.h"
#include "ui/drawing/drawingexport.h"
#include "ui/drawing/drawingfigures.h"
#include "ui/drawing/drawingimport.h"
#include "ui/drawing/drawingview.h"
#include "ui/drawing/importworker.h"
#include "ui/drawing/penchangetips.h"
#include "ui/drawing/plottersettings.h"
#include "ui/drawing/previewcomputer.h"
#include "ui/drawing/runpath.h"

class QAction;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;

namespace steptrace::ui {

// What the window asks of the program that runs the plot.
struct DrawingHooks {
    // A run is going on: the axes are armed, or the run is paused. A paused run is a run: the
    // settings, "Home" and the import stay locked and the preview waits for its end.
    std::function<bool()> runActive;
    std::function<bool()> runPaused;        // the run is paused; none: runs are never paused
    std::function<std::int64_t()> clockMs;  // the run's clock; none: the steady clock
    // Where the machine and the plotter are reached while handlers may run elsewhere; none:
    // the handlers run on the window's own thread.
    HandlerGate* gate = nullptr;
    // Whether the X and Y timers hold a halted wait, which the next run's first tick finishes.
    std::function<std::pair<bool, bool>()> keptAxisWaits;
    // The run's timeline (ms) and how the run keeps it; none where runs are not timed.
    std::function<std::int64_t()> timelineMs;
    std::function<TimingReport()> timing;
    std::function<QString()> loadedFile;  // the loaded plot file's name; none: not shown
    // The path of the job file loaded, whose first file the machine holds; empty or none: a
    // plot file is loaded. The preview then runs over the whole job.
    std::function<QString()> loadedJob;
    std::function<void(const QString&)> loadPlot;  // loads a plot file as "Load file" does
    // Gives the machine the pen-settle time (ms) of "Apply"; none: the box only shows it.
    std::function<void(std::int32_t)> setPenSettleMs;
    // Gives the machine the direction setup time (µs) of "Apply"; none: the box only shows it.
    std::function<void(std::int32_t)> setDirSetupUs;
};

// What "Export SVG…" writes: the preview of the next run, or the path the last run drew.
enum class SvgSource { Preview, RunPath };

// What "Import drawing…" asks of the operator: the drawing file and the conversion's options.
struct ImportRequest {
    QString path;
    convert::ConvertOptions options;
};

class DrawingWindow : public QWidget {
    Q_OBJECT
public:
    // `machine` and `plotter` must outlive the window. The plotter is the model behind the
    // port: the simulated plotter itself, or the model the written bytes are copied to.
    DrawingWindow(const Machine& machine, PlotterModel& plotter, DrawingHooks hooks,
                  QWidget* parent = nullptr);
    ~DrawingWindow() override;

    // Refreshes per second at most while the window shows the plotter.
    static constexpr int kRefreshIntervalMs = 33;

    DrawingView* View = nullptr;
    DrawingFigures* Figures = nullptr;
    PlotterSettings* Settings = nullptr;
    QPushButton* FitButton = nullptr;
    // Pauses and resumes the run through the main window's action (setPauseAction); hidden
    // until then.
    QPushButton* PauseButton = nullptr;
    QPushButton* ExportPngButton = nullptr;
    QPushButton* ExportSvgButton = nullptr;
    // The PNG's width in pixels, one item per choice; the SVG's source.
    QMenu* ExportPngMenu = nullptr;
    QMenu* ExportSvgMenu = nullptr;
    QAction* ExportSvgPreview = nullptr;
    QAction* ExportSvgRunPath = nullptr;
    QPushButton* ImportButton = nullptr;
    QPushButton* SavePlotButton = nullptr;
    QPushButton* LoadForPlottingButton = nullptr;
    QLabel* ImportInfo = nullptr;
    // The imported drawing's layers in their colours, each with a check box: the preview draws
    // the checked ones, and the plot files are saved for them.
    QListWidget* ImportLayers = nullptr;
    // Shown while an import is under way.
    QProgressBar* ImportProgress = nullptr;
    QPushButton* CancelImportButton = nullptr;

    // The dialogs of the import, replaceable so that tests answer them without a modal loop.
    // `speedFactor` is the speed to offer first; the save chooser gets the suggested name; an
    // empty answer or none cancels.
    using ImportChooser = std::function<std::optional<ImportRequest>(double speedFactor)>;
    using SaveChooser = std::function<QString(const QString& suggested)>;
    using MessageBox = std::function<void(const QString& message)>;
    void setImportChooser(ImportChooser chooser) { importChooser_ = std::move(chooser); }
    void setSaveChooser(SaveChooser chooser) { saveChooser_ = std::move(chooser); }
    void setMessageBox(MessageBox box) { messageBox_ = std::move(box); }
    // The button takes the action's caption and triggers it.
    void setPauseAction(QAction* pause);
    // The export's save dialog: its title, the path it starts at and its filter; the answer as
    // the save chooser's.
    using ExportChooser = std::function<QString(const QString& title, const QString& startPath,
                                                const QString& filter)>;
    void setExportChooser(ExportChooser chooser) { exportChooser_ = std::move(chooser); }

    const PreviewComputer& preview() const { return preview_; }
    PlotterKind plotterKind() const { return kind_; }
    bool drawingRun() const { return live_; }
    // The imported drawing on show, until a load or a run shows the loaded plot again.
    const std::optional<ImportedDrawing>& imported() const { return imported_; }

    // Starts converting the drawing on a worker thread; once done, its preview shows in place
    // of the loaded plot's, and a drawing that cannot be converted is reported in the message
    // box. Refused while a run is active or another import is under way.
    void importDrawing(const QString& path, const convert::ConvertOptions& options);
    bool importing() const { return importWorker_.busy(); }
    // "Cancel": the import under way stops and nothing of it is shown.
    void cancelImport() { importWorker_.cancel(); }
    // Writes the imported plot to `path` and says where; a failure is reported in the message
    // box. Whether it was written. A drawing of more than one layer is written as one plot file
    // per checked layer, OUT-<n>-<name>.mind beside `path` (OUT is `path` without ".mind"), and
    // their job OUT.job; a drawing or layer too large for one table as its parts
    // (OUT-part<k>.mind, OUT-<n>-<name>-part<k>.mind) in that job.
    bool savePlotFile(const QString& path);

    // The widths "Export PNG…" offers, in pixels; the height keeps the drawing's aspect.
    static constexpr int kPngWidths[] = {1000, 2000, 4000};

    // Write the whole drawing, whatever the view shows, to `path` with the format's extension
    // added where it is missing; the path written. Throw std::runtime_error with the message
    // on failure.
    QString exportPng(const QString& path, int widthPx);
    QString exportSvg(const QString& path, SvgSource source);
    // The path the last run drew, step by step; empty before a run and after a load.
    std::vector<PathVertex> runPath();
    // The dialogs, then the export.
    void choosePngExport(int widthPx);
    void chooseSvgExport(SvgSource source);

public slots:
    // A load succeeded: the trail and progress start over and the preview is computed anew.
    void plotLoaded();
    // The loaded records changed in place: the preview is computed anew, the trail stays.
    void plotEdited();
    // "Start plotter": the trail starts over at the head.
    void runStarted();
    // A run from a record began: the trail starts over at the head, and until the run ends the
    // view shows the travel and the rest of the plot, and the progress counts from the record.
    void runStartedFromRecord(const steptrace::FromRecordPreview& preview);
    // "stop": the trail and progress stay as they are.
    void runStopped();
    // The port device of a base was opened (called inside a tick): the simulated plotter opens
    // the window, once; a real port labels the path as commanded.
    void portOpened(PlotterKind kind);
    // One look at the plotter: the head, the trail, the progress. The refresh timer calls it.
    void refresh();
    // While the dialog of "Start from record…" is open: the plot from the record on as the
    // preview, what comes before it faded, the pen-up travel to it dashed, and its time.
    void showFromRecord(const steptrace::FromRecordPreview& preview);
    // The dialog closed: the preview of the whole plot again.
    void endFromRecord();
    // "Apply": the plotter takes the settings' travel area and start, the preview follows; the
    // machine takes the pen-settle time.
    void applySettings();
    // "Home": the simulated head goes back to the start.
    void home();
    // "Import drawing…" and "Save plot file…": the dialogs, then the work.
    void chooseImport();
    void chooseSave();
    // "Load for plotting": saves the imported plot where the operator chooses, then loads it.
    void chooseLoadForPlotting();

private:
    void createLayout();
    QWidget* createSidePanel();
    void createImportControls(QVBoxLayout& panel);
    void createExportControls(QHBoxLayout& row);
    void setDefaultDialogs();
    void setDefaultImportDialogs();
    PlotterGeometry showSettings();
    bool runActive() const;
    void startOver();
    void startPreview();
    void startJobPreview(const TwinStart& start);
    void showJob(const TwinRun& run);
    void showPreview();
    void showLoaded();
    void showImport();
    void dropImport();
    void importEnded(ImportOutcome outcome);
    void listLayers();
    void showLayers();
    // What a save wrote: the plot files, and the job that runs them when there is one.
    struct SavedImport {
        std::vector<QString> files;
        QString job;
        QString loadable;  // the file the main window loads: the first checked layer's, when whole
    };
    // The files a save to `output` writes, each with the pen put in before it.
    std::vector<convert::JobEntry> importFiles(const std::string& output) const;
    // Writes what savePlotFile writes for `path`; throws std::runtime_error with the message.
    SavedImport writeImport(const QString& path);
    void showProgress(std::int32_t position, std::int32_t endPosition);
    void showFromRecordView(const steptrace::FromRecordPreview& preview);
    void endContinuation();
    void updateCaption();
    void chooseExport(const ExportFormat& format, QString& lastFolder,
                      const std::function<QString(const QString&)>& write);
    QString exportBaseName() const;
    void startRunPath();
    void endRunPath();
    std::int64_t nowMs() const;
    void withMachine(const std::function<void()>& action);
    TwinStart twinStart();

    const Machine& machine_;
    PlotterModel& plotter_;
    DrawingHooks hooks_;
    DirectGate directGate_;
    HandlerGate& gate_;
    PreviewComputer preview_;
    QTimer refreshTimer_;
    PlotterKind kind_ = PlotterKind::Simulated;
    bool openedByItself_ = false;
    bool live_ = false;            // a run is being drawn
    bool runShown_ = false;        // the trail and progress belong to a run since the last load
    bool stopped_ = false;         // that run was ended by "stop"
    std::int64_t runStartMs_ = 0;  // on the run's clock
    std::int64_t runStartTimelineMs_ = 0;  // on the run's timeline
    std::int64_t runElapsedMs_ = 0;        // frozen when the run ends
    std::int64_t runTimelineMs_ = 0;       // the run's time on its timeline, frozen when it ends
    // A run from a record, while it goes on: what it does, the uninterrupted run's records and
    // end for its progress, and how long its travel and pen settle take before the record.
    struct Continuation {
        FromRecordPreview preview;
        TwinRun twin;
        std::int64_t travelMs = 0;
    };
    std::optional<Continuation> continuation_;
    QString jobPath_;   // the job on show; empty: a plot file
    QString jobError_;  // why that job has no preview
    PenChangeTips* penChangeTips_ = nullptr;
    std::optional<ImportedDrawing> imported_;
    std::int64_t importMs_ = 0;  // how long the conversion and its preview took
    QString lastSaved_;          // the plot file of the last save that the main window loads
    QString lastSavedJob_;       // the job the last save wrote, if any
    std::size_t lastSavedFiles_ = 0;  // the plot files it names
    ImportWorker importWorker_;
    ImportChooser importChooser_;
    SaveChooser saveChooser_;
    MessageBox messageBox_;
    ExportChooser exportChooser_;
    QString pngFolder_;  // the folder of the last export of its kind; empty: none yet
    QString svgFolder_;
    std::optional<RunPathRecorder> runPath_;  // the last run's, since its start
    bool recordingRun_ = false;               // runPath_ is the plotter's step observer
};

}  // namespace steptrace::ui
