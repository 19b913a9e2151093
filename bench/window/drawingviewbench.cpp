// The drawing view on a big plot half run: what one wheel step and a 10-move drag cost with
// their repaints, and how long until the view is sharp again after them.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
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

double msSince(const QElapsedTimer& timer, qint64 startNs) {
    return static_cast<double>(timer.nsecsElapsed() - startNs) / 1e6;
}

void wheel(DrawingView& view, QPointF at, int delta) {
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

void mouse(DrawingView& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Runs the events until the view has nothing left to bring up to date.
double msUntilSharp(DrawingView& view, QElapsedTimer& timer) {
    const qint64 start = timer.nsecsElapsed();
    while (view.renderPending()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return msSince(timer, start);
}

// Twelve wheel steps and six 10-move drags, each with its repaints, then the events until
// the view is sharp again.
void measure(DrawingView& view, const char* mode) {
    QElapsedTimer timer;
    timer.start();
    msUntilSharp(view, timer);
    const auto report = [mode](const char* name, std::vector<double> steps, double sharp) {
        std::sort(steps.begin(), steps.end());
        std::printf("%-14s %-24s %7.2f ms %7.2f ms %7.2f ms %11.2f ms\n", mode, name, steps.front(),
                    steps[steps.size() / 2], steps.back(), sharp);
    };
    std::vector<double> wheels;
    double wheelSharp = 0;
    for (int i = 0; i < 12; ++i) {
        const qint64 start = timer.nsecsElapsed();
        wheel(view, QPointF(300 + 10 * i, 250), i < 6 ? 120 : -120);
        view.repaint();
        wheels.push_back(msSince(timer, start));
        wheelSharp = std::max(wheelSharp, msUntilSharp(view, timer));
    }
    report("wheel step + repaint", wheels, wheelSharp);
    std::vector<double> drags;
    double dragSharp = 0;
    for (int i = 0; i < 6; ++i) {
        const qint64 start = timer.nsecsElapsed();
        QPointF at(400, 300);
        mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (int move = 0; move < 10; ++move) {
            at += QPointF(i % 2 ? -7 : 7, 5);
            mouse(view, QEvent::MouseMove, at, Qt::LeftButton);
            view.repaint();
        }
        mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
        drags.push_back(msSince(timer, start));
        dragSharp = std::max(dragSharp, msUntilSharp(view, timer));
    }
    report("10-move drag + repaints", drags, dragSharp);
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
    std::printf("%-14s %-24s %10s %10s %10s %14s\n", "painted", "", "min", "median", "max",
                "until sharp");
    // Each step painting the whole picture at once, as every step did before the slices.
    view.setSliceBudgetMs(-1);
    measure(view, "whole at once");
    view.setSliceBudgetMs(8);
    measure(view, "in slices");
    return 0;
}
