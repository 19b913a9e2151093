// A job's files for the preview, and its layers and pen changes drawn over the twin's run.
#include "ui/drawing/jobpreview.h"

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "session/checkedjob.h"
#include "text/textfile.h"
#include "ui/drawing/drawingfigures.h"
#include "ui/drawing/drawingimport.h"

namespace steptrace::ui {

// Turns a job and the twin's run of it into what the preview shows. The job's files are read in
// order with the pen each names; the FileMarks then cut the run's single path into coloured layers
// and give the place and time of each pen change. Those changes feed both the diamond markers and
// the text list. The functions share no state: each works from its arguments alone.
std::vector<PreviewFile> readPreviewFiles(const std::string& path) {
    const job::Job job = readCheckedJob(path);
    std::vector<PreviewFile> files;
    for (const job::JobPlot& plot : job.plots) {
        files.push_back({std::filesystem::path(plot.path).filename().string(),
                         joinLines(readFileBytes(plot.path)), plot.penBefore});
    }
    return files;
}

std::vector<JobLayer> jobLayers(const TwinRun& run, const std::vector<FileMark>& marks) {
    std::vector<JobLayer> layers;
    for (std::size_t file = 0; file < marks.size(); ++file) {
        // A file that names no pen stays in the layer before it; the first file opens a layer
        // either way.
        if (file > 0 && !marks[file].pen) continue;
        std::size_t end = run.path.size();
        for (std::size_t next = file + 1; next < marks.size(); ++next) {
            if (marks[next].pen) {
                // The vertex where the next layer starts belongs to both layers, as it ends this
                // one's last piece. With marks at 0 and 10 in a path of 20, the layers hold
                // vertices 0 to 10 and 10 to 19.
                end = marks[next].firstVertex + 1;
                break;
            }
        }
        const std::size_t first = std::min(marks[file].firstVertex, end);
        JobLayer layer;
        layer.pen = marks[file].pen.value_or(std::string());
        layer.colour = penColour(layer.pen, layers.size());
        layer.path.assign(
            run.path.begin() + static_cast<std::ptrdiff_t>(first),
            run.path.begin() + static_cast<std::ptrdiff_t>(std::min(end, run.path.size())));
        // The layer starts where the head stands: no piece leads to its first vertex.
        if (!layer.path.empty()) layer.path.front().penDown = false;
        layers.push_back(std::move(layer));
    }
    return layers;
}

std::vector<PenChange> penChanges(const TwinRun& run, const std::vector<FileMark>& marks) {
    std::vector<PenChange> changes;
    // The first file's pen is in before the run starts, so it is no change. A mark at or past the
    // path's end has no vertex to take a place from and is left out.
    for (std::size_t file = 1; file < marks.size(); ++file) {
        if (!marks[file].pen || marks[file].firstVertex >= run.path.size()) continue;
        const PathVertex& at = run.path[marks[file].firstVertex];
        changes.push_back({file, *marks[file].pen, at.x, at.y, marks[file].startMs});
    }
    return changes;
}

DrawingView::ColouredPath penChangeMarkers(const std::vector<PenChange>& changes,
                                           std::int32_t sizeSteps, const QColor& colour) {
    // At least 1, so that a size of 0 or 1 still gives a diamond and not a point.
    const std::int32_t r = std::max(1, sizeSteps / 2);
    DrawingView::ColouredPath markers{colour, {}};
    for (const PenChange& change : changes) {
        const std::int32_t x = change.x, y = change.y;
        // Pen up to the right corner, then four drawn sides back to it. For r = 2 around (100,
        // 50): (102, 50), (100, 52), (98, 50), (100, 48), (102, 50).
        markers.path.push_back({x + r, y, false, change.atMs});
        for (const auto& [dx, dy] : {std::pair{0, r}, {-r, 0}, {0, -r}, {r, 0}}) {
            markers.path.push_back({x + dx, y + dy, true, change.atMs});
        }
    }
    return markers;
}

std::int32_t markerSizeFor(const TwinRun& run) {
    constexpr std::int32_t kLeast = 4;  // steps
    if (run.path.empty()) return kLeast;
    const auto [minX, maxX] = std::minmax_element(
        run.path.begin(), run.path.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(
        run.path.begin(), run.path.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    // A fortieth of the longer side: 8000 by 2000 steps gives 200. Below 160 steps the division
    // falls under kLeast, which then holds.
    return std::max(kLeast, std::max(maxX->x - minX->x, maxY->y - minY->y) / 40);
}

QColor penColour(const std::string& pen, std::size_t index) {
    // Only the text before the first space counts: "black 0.3 mm" is looked up as "black". An
    // empty or unknown word falls through to the layer's colour.
    const QString first = QString::fromStdString(pen).section(QLatin1Char(' '), 0, 0);
    if (!first.isEmpty() && QColor::isValidColorName(first)) return QColor::fromString(first);
    return layerColour(pen, index);
}

QString penChangeText(const std::vector<PenChange>& changes) {
    QStringList lines;
    for (const PenChange& change : changes) {
        lines << QStringLiteral("file %1: %2 at %3")
                     .arg(change.file + 1)
                     .arg(QString::fromStdString(change.pen))
                     .arg(formatDuration(change.atMs));
    }
    return lines.join(QLatin1Char('\n'));
}

std::size_t fileAt(const std::vector<FileMark>& marks, std::int64_t runMs) {
    // Relies on marks in order of startMs. With starts 0, 5000, 5000 and 9000, 5000 ms gives file
    // 2, the later of the two that start together. No marks, or a time before the second start,
    // gives 0.
    std::size_t file = 0;
    while (file + 1 < marks.size() && marks[file + 1].startMs <= runMs) ++file;
    return file;
}

}  // namespace steptrace::ui
