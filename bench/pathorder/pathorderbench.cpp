// Path-order benchmark: the pen-up travel (from the start through every path and back) and
// the time of each order, on generated drawings and on the drawing files named on the command
// line (HPGL files, placed as steptrace-convert places them by default). For five public HPGL files
// the figures of vpype 1.15's `linemerge linesort --two-opt` are printed beside ours.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "convert/hpglreader.h"
#include "convert/pathorder.h"

namespace {

using namespace steptrace::convert;
using Clock = std::chrono::steady_clock;

// vpype's pen-up travel in mm, by file name stem, at the converter's default placement.
const std::map<std::string, double> kVpypeTwoOpt_mm = {
    {"VK2BEA__HPGL-Plotter__HPGL_Cassini", 4066.9},
    {"VK2BEA__HPGL-Plotter__HPGL_DSN-antenna", 3480.8},
    {"h42i__monoplots__noten", 6624.1},
    {"jwilk-archive__hpgl2ps__test2h", 1261.5},
    {"jwilk-archive__hpgl2ps__test3h", 865.3},
};

// `count` straight lines of up to 20 mm, scattered over 250 x 180 mm.
DrawingMm randomLines(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(10, 240), y(10, 170), reach(-10, 10);
    DrawingMm drawing;
    for (int p = 0; p < count; ++p) {
        const PointMm from{x(random), y(random)};
        drawing.paths.push_back({from, {from.x_mm + reach(random), from.y_mm + reach(random)}});
    }
    return drawing;
}

// A grid of small squares drawn column by column, each square a closed path.
DrawingMm squares(int side) {
    DrawingMm drawing;
    for (int column = 0; column < side; ++column) {
        for (int row = 0; row < side; ++row) {
            const double x = 5 + column * 3.0, y = 5 + row * 3.0;
            drawing.paths.push_back({{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}, {x, y}});
        }
    }
    return drawing;
}

struct Measured {
    double penUp_mm;
    double ms;      // wall time
    double cpu_ms;  // this thread's processor time: what a machine of its own would take
};

double threadCpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

Measured measure(const DrawingMm& drawing, PathOrder order) {
    const Clock::time_point start = Clock::now();
    const double startCpu_ms = threadCpu_ms();
    const DrawingMm ordered = orderPaths(drawing, order);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return {penUpTravelOf(ordered), ms, threadCpu_ms() - startCpu_ms};
}

void report(const std::string& name, const DrawingMm& drawing, double vpype_mm) {
    const Measured keep = measure(drawing, PathOrder::Keep);
    const Measured nearest = measure(drawing, PathOrder::Nearest);
    const Measured shortest = measure(drawing, PathOrder::Shortest);
    std::printf(
        "%-40s %6zu paths  keep %10.1f  nearest %10.1f  shortest %10.1f mm (%6.0f ms, processor "
        "%6.0f ms)",
        name.c_str(), drawing.paths.size(), keep.penUp_mm, nearest.penUp_mm, shortest.penUp_mm,
        shortest.ms, shortest.cpu_ms);
    if (vpype_mm > 0) {
        std::printf("  vpype 2-opt %8.1f mm, ours %.3f x", vpype_mm, shortest.penUp_mm / vpype_mm);
    }
    std::printf("\n");
}

// An HPGL file as steptrace-convert places it by default: its (0, 0) at the start, moved
// right or up just far enough to lie ahead of it.
DrawingMm placedHpgl(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DrawingMm drawing = readHpgl(text, path, 0.1);
    const ExtentMm extent = extentOf(drawing);
    return moved(drawing, std::max(0.0, -extent.minX_mm), std::max(0.0, -extent.minY_mm));
}

}  // namespace

int main(int argc, char* argv[]) {
    report("10,000 random lines", randomLines(2026, 10000), 0);
    report("1,000 random lines", randomLines(7, 1000), 0);
    report("100 random lines", randomLines(11, 100), 0);
    report("40 x 40 squares, column by column", squares(40), 0);
    double ours_mm = 0.0, theirs_mm = 0.0;
    for (int i = 1; i < argc; ++i) {
        const std::string stem = std::filesystem::path(argv[i]).stem().string();
        const auto vpype = kVpypeTwoOpt_mm.find(stem);
        const DrawingMm drawing = placedHpgl(argv[i]);
        report(stem, drawing, vpype == kVpypeTwoOpt_mm.end() ? 0.0 : vpype->second);
        if (vpype != kVpypeTwoOpt_mm.end()) {
            ours_mm += penUpTravelOf(orderPaths(drawing, PathOrder::Shortest));
            theirs_mm += vpype->second;
        }
    }
    if (theirs_mm > 0) {
        std::printf("over the files with vpype's figures: ours %.1f mm, vpype %.1f mm, %.3f x\n",
                    ours_mm, theirs_mm, ours_mm / theirs_mm);
    }
    return 0;
}
