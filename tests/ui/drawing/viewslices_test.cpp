// A big plot's zoom and pan paint the new picture in slices while the last one shows moved:
// once the slices are done the view shows the same pixels as a view that painted everything
// at once, whatever happened in between (trail growing, zooms, drags, keys, a resize).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "ui/drawing/drawingview.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

// A random walk of pen-up and pen-down pieces with one pen-down run longer than a preview
// stroke may be, and a dot.
std::vector<PathVertex> walk() {
    std::vector<PathVertex> path{{4000, 3000, false, 0}};
    unsigned seed = 7;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 1; i < 3000; ++i) {
        const PathVertex& last = path.back();
        const bool penDown = i < 1500 || next(10) != 0;
        const int dx = i == 2000 ? 0 : next(61) - 30;
        const int dy = i == 2000 ? 0 : next(61) - 30;
        path.push_back({last.x + dx, last.y + dy, penDown, i * 10});
    }
    return path;
}

// The head as the window samples it: every third vertex, the pen as the vertex has it.
std::vector<TrailPoint> trailOf(const std::vector<PathVertex>& path) {
    std::vector<TrailPoint> trail;
    for (std::size_t i = 0; i < path.size(); i += 3) {
        trail.push_back({path[i].x, path[i].y, path[i].penDown});
    }
    return trail;
}

void wheel(DrawingView& view, QPointF at, int delta) {
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

void drag(DrawingView& view, QPoint from, QPoint by) {
    const auto send = [&view](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + by / 2, Qt::LeftButton);
    send(QEvent::MouseMove, from + by, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

void key(DrawingView& view, int which) {
    QKeyEvent event(QEvent::KeyPress, which, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// A 400 x 300 view of `path`, the whole of it run, on the screen.
void showWithItsTrail(DrawingView& view, const std::vector<PathVertex>& path) {
    view.resize(400, 300);
    view.setPreviewPath(path);
    for (const TrailPoint& point : trailOf(path)) view.appendTrail(point);
    view.show();
}

QImage picture(DrawingView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the operator does, in order; each step is done to both views.
const std::vector<std::function<void(DrawingView&)>> kSteps = {
    [](DrawingView& v) { wheel(v, QPointF(130, 90), 120); },
    [](DrawingView& v) { drag(v, QPoint(200, 150), QPoint(37, -21)); },
    [](DrawingView& v) { wheel(v, QPointF(300, 200), 240); },
    [](DrawingView& v) { key(v, Qt::Key_Left); },
    [](DrawingView& v) { wheel(v, QPointF(50, 250), -360); },
    [](DrawingView& v) { v.resize(430, 290); },
    [](DrawingView& v) { key(v, Qt::Key_Plus); },
};

TEST(ViewSlices, TheNewPictureEqualsOnePaintOfEverything) {
    const std::vector<PathVertex> path = walk();
    const std::vector<TrailPoint> trail = trailOf(path);
    ASSERT_GT(trail.size(), 3 * DrawingView::kTrailChunk);

    // Sliced: one stroke or trail chunk a repaint, the trail growing meanwhile.
    DrawingView sliced;
    sliced.resize(400, 300);
    sliced.setPreviewPath(path);
    sliced.show();
    picture(sliced);
    sliced.setSliceBudgetMs(0);
    std::size_t appended = 0;
    bool leftPending = false;
    for (const auto& step : kSteps) {
        step(sliced);
        picture(sliced);
        leftPending = leftPending || sliced.renderPending();
        // Some of the trail arrives while the picture is under way, some after.
        for (int repaint = 0; repaint < 40 && appended < trail.size(); ++repaint) {
            for (int i = 0; i < 7 && appended < trail.size(); ++i)
                sliced.appendTrail(trail[appended++]);
            picture(sliced);
        }
    }
    while (appended < trail.size()) sliced.appendTrail(trail[appended++]);
    ASSERT_TRUE(leftPending) << "no step was painted in slices";
    for (int slice = 0; sliced.renderPending() && slice < 100000; ++slice) picture(sliced);
    ASSERT_FALSE(sliced.renderPending());

    // At once: the whole trail, then each picture painted in one go.
    DrawingView whole;
    whole.resize(400, 300);
    whole.setPreviewPath(path);
    whole.setSliceBudgetMs(-1);
    whole.show();
    picture(whole);
    for (const TrailPoint& point : trail) whole.appendTrail(point);
    for (const auto& step : kSteps) {
        step(whole);
        picture(whole);
    }
    ASSERT_EQ(sliced.worldToWidget(), whole.worldToWidget());

    const QImage a = picture(sliced);
    const QImage b = picture(whole);
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "of " << a.width() * a.height() << " pixels";
}

// While the new picture is under way the last one shows where the drag moved it, not a blank
// view: the pixels away from the edges are the last picture's, trail included, moved by the
// drag.
TEST(ViewSlices, TheLastPictureFollowsTheDragMeanwhile) {
    const std::vector<PathVertex> path = walk();
    DrawingView view;
    showWithItsTrail(view, path);
    const QImage before = picture(view);
    view.setSliceBudgetMs(0);
    const QPoint by(23, -17);
    drag(view, QPoint(200, 150), by);
    const QImage meanwhile = picture(view);
    ASSERT_TRUE(view.renderPending());
    int differing = 0;
    int compared = 0;
    // The switches, the head and the start are painted live at their new places too; the
    // travel area's inside away from them is the last picture's.
    for (int y = 40; y < 260; ++y) {
        for (int x = 60; x < 340; ++x) {
            ++compared;
            differing += meanwhile.pixel(x + by.x(), y + by.y()) != before.pixel(x, y);
        }
    }
    EXPECT_LT(differing, compared / 100) << "of " << compared << " pixels";
}

// A step's repaint only moves the last picture, however much a slice may paint: the new one
// starts at the next repaint, so a step costs a copy whatever the plot's size.
TEST(ViewSlices, AStepsRepaintPaintsNoSlice) {
    const std::vector<PathVertex> path = walk();
    DrawingView view;
    showWithItsTrail(view, path);
    picture(view);
    view.setSliceBudgetMs(1e6);
    const std::vector<std::function<void(DrawingView&)>> steps = {
        [](DrawingView& v) { wheel(v, QPointF(130, 90), 120); },
        [](DrawingView& v) { drag(v, QPoint(200, 150), QPoint(37, -21)); },
        [](DrawingView& v) { key(v, Qt::Key_Left); },
        [](DrawingView& v) { v.resize(430, 290); },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i](view);
        picture(view);
        EXPECT_TRUE(view.renderPending()) << "step " << i;
        picture(view);
        EXPECT_FALSE(view.renderPending()) << "step " << i;
    }
}

}  // namespace
}  // namespace steptrace::ui::test
