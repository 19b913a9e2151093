// The drawing view on a big plot half run: what one wheel step and one drag move cost with
// their repaints, and each frame after them until the view is sharp again.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "ui/drawing/drawingview.h"

namespace {

using steptrace::PathVertex;
using steptrace::ui::DrawingView;
using steptrace::ui::TrailPoint;

constexpr int kRecords = 60000;
constexpr int kRecordsPerPolyline = 150;
constexpr std::int64_t kRunMs = 4 * 3600 * 1000 + 30 * 60 * 1000;  // 4 h 30 min
constexpr std::int64_t kRefreshMs = 33;                            // the window's refresh

// Lissajous figures around the travel area's centre, moves of 2 to 20 steps, a pen-up jump
// to the next figure every 150 records: the shape of a converted drawing.
std::vector<PathVertex> bigPreview() {
    std::vector<PathVertex> path{{4000, 3000, false, 0}};
    double t = 0;
    unsigned seed = 12345;
    for (int i = 0; i < kRecords; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double random = static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
        const bool travel = i % kRecordsPerPolyline == 0;
        t += travel ? 0.02 : (2.0 + 18.0 * random) / 7500.0;
        const double phase = 0.37 * (i / kRecordsPerPolyline);
        path.push_back(
            {4000 + static_cast<std::int32_t>(std::lround(2500 * std::sin(3 * t + phase))),
             3000 + static_cast<std::int32_t>(std::lround(2000 * std::sin(4 * t))), !travel,
             kRunMs * (i + 1) / kRecords});
    }
    return path;
}

// The head sampled at the window's refresh rate for the first half of the run.
std::vector<TrailPoint> halfTrail(const std::vector<PathVertex>& path) {
    std::vector<TrailPoint> trail;
    std::size_t piece = 1;
    for (std::int64_t t = 0; t <= kRunMs / 2; t += kRefreshMs) {
        while (piece + 1 < path.size() && path[piece].timeMs < t) ++piece;
        const PathVertex& a = path[piece - 1];
        const PathVertex& b = path[piece];
        const double f = std::clamp(
            static_cast<double>(t - a.timeMs) / std::max<std::int64_t>(1, b.timeMs - a.timeMs), 0.0,
            1.0);
        const TrailPoint point{static_cast<std::int32_t>(std::lround(a.x + f * (b.x - a.x))),
                               static_cast<std::int32_t>(std::lround(a.y + f * (b.y - a.y))),
                               b.penDown};
        if (trail.empty() || trail.back().x != point.x || trail.back().y != point.y) {
            trail.push_back(point);
        }
    }
    return trail;
}

// The wall time and the GUI thread's CPU time of each piece of work measured: on a loaded
// machine the wall time waits for the other processes, the CPU time is the work's own.
struct Costs {
    std::vector<double> wallMs, cpuMs;
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class Stopwatch {
public:
    Stopwatch() : cpuMs_(threadCpuMs()) { wall_.start(); }
    void addTo(Costs& costs) const {
        costs.wallMs.push_back(static_cast<double>(wall_.nsecsElapsed()) / 1e6);
        costs.cpuMs.push_back(threadCpuMs() - cpuMs_);
    }

private:
    QElapsedTimer wall_;
    double cpuMs_;
};

void wheel(DrawingView& view, QPointF at, int delta) {
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

void mouse(DrawingView& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Repaints until the view has nothing left to bring up to date, each repaint a frame (a slice
// of the new picture over the last one moved).
void repaintUntilSharp(DrawingView& view, Costs& frames) {
    QApplication::processEvents();
    while (view.renderPending()) {
        const Stopwatch watch;
        view.repaint();
        watch.addTo(frames);
    }
}

void report(const char* mode, const char* name, const Costs& costs) {
    const auto line = [&](const char* kind, std::vector<double> times) {
        if (times.empty()) return;
        std::sort(times.begin(), times.end());
        std::printf("%-14s %-22s %-4s %6zu %8.2f ms %8.2f ms %8.2f ms %8.2f ms\n", mode, name, kind,
                    times.size(), times.front(), times[times.size() / 2],
                    times[times.size() * 9 / 10], times.back());
    };
    line("wall", costs.wallMs);
    line("cpu", costs.cpuMs);
}

// `wheelSteps` wheel steps and `drags` 10-move drags, each step and each move with its repaint,
// each followed by the frames until the view is sharp again.
void measure(DrawingView& view, const char* mode, int wheelSteps, int drags) {
    Costs frames;
    repaintUntilSharp(view, frames);
    frames = {};
    Costs wheels;
    for (int i = 0; i < wheelSteps; ++i) {
        const Stopwatch watch;
        wheel(view, QPointF(300 + 10 * i, 250), i < wheelSteps / 2 ? 120 : -120);
        view.repaint();
        watch.addTo(wheels);
        repaintUntilSharp(view, frames);
    }
    Costs moves;
    for (int i = 0; i < drags; ++i) {
        QPointF at(400, 300);
        mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (int move = 0; move < 10; ++move) {
            const Stopwatch watch;
            at += QPointF(i % 2 ? -7 : 7, 5);
            mouse(view, QEvent::MouseMove, at, Qt::LeftButton);
            view.repaint();
            watch.addTo(moves);
        }
        mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
        repaintUntilSharp(view, frames);
    }
    report(mode, "wheel step + repaint", wheels);
    report(mode, "drag move + repaint", moves);
    report(mode, "frame until sharp", frames);
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

}  // namespace

int drawingViewBench() {
    const std::vector<PathVertex> preview = bigPreview();
    const std::vector<TrailPoint> trail = halfTrail(preview);
    DrawingView view;
    view.resize(800, 600);
    view.setPreviewPath(preview);
    for (const TrailPoint& point : trail) view.appendTrail(point);
    view.show();
    QApplication::processEvents();
    view.repaint();
    std::printf("Drawing view 800x600: preview of %zu vertices, trail of %zu points (half run)\n",
                preview.size(), trail.size());
    std::printf("load average %.1f\n", loadAverage());
    std::printf("%-14s %-22s %-4s %6s %11s %11s %11s %11s\n", "painted", "", "", "count", "min",
                "median", "p90", "max");
    // Each step painting the whole picture at once, as every step did before the slices.
    view.setSliceBudgetMs(-1);
    measure(view, "whole at once", 4, 1);
    view.setSliceBudgetMs(8);
    measure(view, "in slices", 12, 6);
    std::printf("load average %.1f\n", loadAverage());
    return 0;
}
