// The drawing window's figures: what the twin predicts for the loaded plot, and how far a run
// has come.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "plotter/twinrun.h"
#include "timing/realtimeschedule.h"

namespace steptrace::ui {

// h:mm:ss, to the nearest second.
QString formatDuration(std::int64_t ms);
// How many records the positions below `index` hold: column 255 of every row holds none.
std::int32_t recordsBelow(std::int32_t index);
// The table positions `records` records take from the first on, as the main window counts
// them: the index of the first position after them.
std::int32_t positionsFor(std::int32_t records);

class DrawingFigures : public QWidget {
    Q_OBJECT
public:
    explicit DrawingFigures(QWidget* parent = nullptr);

    void showNoPlot();
    void showComputing(std::size_t recordsDone, std::int32_t records);
    void showPreview(const TwinRun& run, std::int32_t records, const PlotterGeometry& geometry);
    // `timeLeftMs` and `permille` (of the twin's run time) below 0: not known.
    void showProgress(std::int32_t record, std::int32_t records, std::int64_t elapsedMs,
                      std::int64_t timeLeftMs, std::int32_t permille);
    void clearProgress();
    // The time of a start from `record`: travel, pen settle and the rest of the plot; and
    // none.
    void showFromRecord(std::int32_t record, std::int64_t durationMs);
    void clearFromRecord();
    // A job of `files` files, its pen changes one a line; a plot file (files 0) hides them.
    void showJob(std::size_t files, const QString& penChanges);
    // The run is in file `file` (from 0) of `files`: the progress names it before the record.
    void showFile(std::size_t file, std::size_t files);
    // How the run keeps the preview's timeline.
    void showTiming(const TimingReport& report);
    // `penKnown` false: nothing has told the pen's state yet, it shows as "—".
    void showHead(std::int32_t x, std::int32_t y, bool penDown, bool penKnown,
                  std::uint8_t closedSwitches, bool showSwitches);

    // "Loaded plot", or what the figures are of when the window shows something else.
    QGroupBox* PlotBox = nullptr;
    QLabel* RunTime = nullptr;
    QLabel* Records = nullptr;
    QLabel* PenDownSteps = nullptr;
    QLabel* PenUpSteps = nullptr;
    QLabel* DrawingSize = nullptr;
    QLabel* Warning = nullptr;
    QLabel* FromRecord = nullptr;  // "From record k: m:ss", while that start is in view
    QLabel* JobFiles = nullptr;    // a job's files and pen changes; hidden for a plot file
    QLabel* Progress = nullptr;
    QProgressBar* ProgressBar = nullptr;  // per mille of the twin's run time
    QLabel* Timing = nullptr;
    QLabel* Elapsed = nullptr;
    QLabel* TimeLeft = nullptr;
    QLabel* Head = nullptr;
    QLabel* Pen = nullptr;
    QLabel* Switches = nullptr;

private:
    void showRecords(std::int32_t records);
    void showWidestTexts();
};

}  // namespace steptrace::ui
