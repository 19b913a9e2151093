// A job in the drawing window: its files read for the preview, where each begins on the twin's
// one timeline, and how the layers and pen changes are drawn over it.
//
// The preview of a job is one twin run over all its files, each started where the one before
// it ended, as the job run goes from file to file: the parts of a drawing join without a seam,
// and a file after a pen change starts with full axis waits, the change itself taking no time
// on the timeline (the run holds its timeline while the operator changes the pen).
#pragma once

#include <QColor>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotter/twinrun.h"
#include "ui/drawing/drawingview.h"

namespace steptrace::ui {

// One file of a job as the preview runs it.
struct PreviewFile {
    std::string name;                // the file's name, without its folder
    std::string plotText;            // its lines joined, as a load reads them
    std::optional<std::string> pen;  // the pen put in before it; none: it runs on at once
};

// The files of the job at `path`, each checked against its SHA-256. Throws what reading the job
// or a file throws (FileError, job::JobError).
std::vector<PreviewFile> readPreviewFiles(const std::string& path);

// Where one file of a job begins on the twin's run of the whole job.
struct FileMark {
    std::size_t firstVertex = 0;  // of TwinRun::path: the head's place as the file starts
    std::size_t firstRecord = 0;  // of TwinRun::records
    std::int64_t startMs = 0;     // on the job's timeline
    std::optional<std::string> pen;
};

// A layer of the job: the files from one pen to the next, drawn in one colour.
struct JobLayer {
    std::string pen;  // empty: the job names no pen for its first files
    QColor colour;
    std::vector<PathVertex> path;  // from where its first file starts, without a seam
};

// The layers of `run` as `marks` cut it.
std::vector<JobLayer> jobLayers(const TwinRun& run, const std::vector<FileMark>& marks);

// The places where the run stops for the operator to change the pen: every file after the
// first that names a pen.
struct PenChange {
    std::size_t file = 0;  // counted from 0
    std::string pen;
    std::int32_t x = 0, y = 0;  // the head, steps
    std::int64_t atMs = 0;      // on the job's timeline
};
std::vector<PenChange> penChanges(const TwinRun& run, const std::vector<FileMark>& marks);

// A small diamond around each pen change, `sizeSteps` across, as lines the view draws in
// `colour`.
DrawingView::ColouredPath penChangeMarkers(const std::vector<PenChange>& changes,
                                           std::int32_t sizeSteps, const QColor& colour);
// The markers' size for `run`: a small part of the drawing, so that they show at any scale the
// drawing fits the view at.
std::int32_t markerSizeFor(const TwinRun& run);
inline const QColor kPenChangeColour{0xd0, 0x00, 0xd0};

// The colour a pen's name gives ("red", "#ff0000", "black 0.3 mm"), else layer `index`'s.
QColor penColour(const std::string& pen, std::size_t index);

// The pen changes as the figures list them, one a line: "file 2: red at 0:01:23".
QString penChangeText(const std::vector<PenChange>& changes);

// The file of `marks` that the job's timeline is in at `runMs`: the last one started by then.
std::size_t fileAt(const std::vector<FileMark>& marks, std::int64_t runMs);

}  // namespace steptrace::ui
