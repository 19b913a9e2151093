// Fill benchmark: for each SVG file named on the command line, the conversion (read, pipeline,
// twin check) with fills as outlines, hatched, and hatched with occlusion: the time, the hatch
// lines (pen-down segments at the hatch angle), the paths and the records; and the totals.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "convert/converterror.h"
#include "convert/pipeline.h"
#include "convert/svg/svgreader.h"

namespace {

using namespace steptrace::convert;
using Clock = std::chrono::steady_clock;

struct Figures {
    double ms = 0;
    long hatchLines = 0, paths = 0, records = 0;
    // Set only after reading and conversion have both succeeded, so a ConvertError at either step
    // leaves it false.
    bool ok = false;
};

// Counts a segment when its offset across the hatch direction is under a millionth of its length.
// The absolute value makes both drawing directions count. At 45 degrees, (3, 3) gives 0 and
// counts; (3, 2) gives about 0.71 against a limit of 3.6e-6 and does not. An outline edge at that
// angle counts too.
long segmentsAtAngle(const DrawingMm& drawing, double angle_deg) {
    const double a = angle_deg * std::numbers::pi / 180;
    long count = 0;
    for (const PolylineMm& path : drawing.paths) {
        for (std::size_t i = 1; i < path.size(); ++i) {
            const double dx = path[i].x_mm - path[i - 1].x_mm, dy = path[i].y_mm - path[i - 1].y_mm;
            const double length = std::hypot(dx, dy);
            if (length > 0 && std::abs(-dx * std::sin(a) + dy * std::cos(a)) < 1e-6 * length)
                ++count;
        }
    }
    return count;
}

Figures measure(const std::string& path, const ConvertOptions& options) {
    Figures figures;
    const Clock::time_point start = Clock::now();
    try {
        const DrawingMm drawing = readSvg(path, options);
        // Counted on the drawing as readSvg returns it, before convertDrawingMm. The walk falls
        // inside the measured time, but only for the hatched modes.
        figures.hatchLines = options.fill.mode == FillMode::Hatch
                                 ? segmentsAtAngle(drawing, options.fill.angle_deg)
                                 : 0;
        const ConvertedPlot plot = convertDrawingMm(drawing, options, path);
        figures.paths = plot.figures.paths;
        figures.records = plot.figures.records;
        figures.ok = true;
    } catch (const ConvertError&) {
    }
    // Runs after a caught error as well, so ms then holds the time up to the failure.
    figures.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    ConvertOptions outline;
    outline.origin = PlotOrigin::Drawing;
    // Each set of options copies the one before and changes one setting, so the differences
    // between neighbouring columns come from that setting alone.
    ConvertOptions hatch = outline;
    hatch.fill.mode = FillMode::Hatch;
    ConvertOptions occlude = hatch;
    occlude.occlude = true;
    Figures total[3];
    int files = 0;
    std::printf("%-60s %9s %9s %9s %7s %7s %7s %8s %8s\n", "file", "ms", "hatch ms", "occl ms",
                "lines", "paths", "h paths", "records", "h rec");
    for (int i = 1; i < argc; ++i) {
        const Figures f[3] = {measure(argv[i], outline), measure(argv[i], hatch),
                              measure(argv[i], occlude)};
        // A file enters the totals only if all three conversions succeeded and hatching produced
        // lines, which keeps the three sums over the same files.
        if (!f[0].ok || !f[1].ok || !f[2].ok || f[1].hatchLines == 0) continue;
        ++files;
        for (int k = 0; k < 3; ++k) {
            total[k].ms += f[k].ms;
            total[k].hatchLines += f[k].hatchLines;
            total[k].paths += f[k].paths;
            total[k].records += f[k].records;
        }
        // The occluded run shows only its time here; its record count appears in the totals alone.
        std::printf("%-60s %9.1f %9.1f %9.1f %7ld %7ld %7ld %8ld %8ld\n",
                    std::filesystem::path(argv[i]).filename().string().substr(0, 60).c_str(),
                    f[0].ms, f[1].ms, f[2].ms, f[1].hatchLines, f[0].paths, f[1].paths,
                    f[0].records, f[1].records);
    }
    // With no file counted the outline time is 0, and the ratio prints as 0.00 instead of dividing
    // by zero.
    std::printf(
        "%d files with fills: %.0f ms outline, %.0f ms hatched (%.2fx), %.0f ms with "
        "occlusion; %ld hatch lines; paths %ld -> %ld; records %ld -> %ld (%ld occluded)\n",
        files, total[0].ms, total[1].ms, total[0].ms > 0 ? total[1].ms / total[0].ms : 0.0,
        total[2].ms, total[1].hatchLines, total[0].paths, total[1].paths, total[0].records,
        total[1].records, total[2].records);
}
