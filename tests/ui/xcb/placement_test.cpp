// Both windows on a small screen, on a bare X server and under a window manager's frames: the
// drawing window covers no control of the main window, both stay on the screen, the drawing
// window's own controls stay whole, also when an imported drawing makes its side panel taller,
// and the run's progress shows without scrolling; the view's caption fits the view, and on a
// full HD screen the side panel does not scroll at the start. The screen's size is the X
// server's; the test runs at several. With STEPTRACE_SCREENSHOTS set to a folder, the screen is
// saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <string>

#include "motion/machine.h"
#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "port/simulatedport.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/drawingwiring.h"
#include "ui/mainwindow/tform1.h"
#include "ui/scheduledform.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

std::string describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
           std::to_string(r.x()) + "+" + std::to_string(r.y());
}

QRect globalRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

void saveScreen(const QString& name) {
    const QString folder = qEnvironmentVariable("STEPTRACE_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("%1-%2x%3.png")
                                                         .arg(name)
                                                         .arg(screen->geometry().width())
                                                         .arg(screen->geometry().height())));
}

class SmallScreen : public ::testing::Test {
protected:
    SmallScreen() {
        bus.attach(&plotter);
        connectDrawingWindow(form, drawing, ports);
        // As the program shows it: a line under the port notice where no priority is granted.
        form.setPriorityNotice(QString::fromStdString(schedule.schedule().report().priority.why));
        schedule.start();
    }
    // No tick runs while the plotter is taken away and the windows go.
    ~SmallScreen() override {
        schedule.schedule().shutDown();
        bus.attach(nullptr);
    }

    // Every control of the main window lies on the screen and outside the drawing window;
    // every control of the drawing window lies whole inside it; both are on the screen.
    void expectBothWhole() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect drawingFrame = drawing.frameGeometry();
        EXPECT_TRUE(screen.contains(form.frameGeometry())) << describe(form.frameGeometry());
        EXPECT_TRUE(screen.contains(drawingFrame)) << describe(drawingFrame);
        int controls = 0;
        for (const QWidget* control : form.findChildren<QWidget*>()) {
            if (!control->isVisible() || control->isWindow()) continue;
            ++controls;
            const QRect r = globalRect(*control);
            EXPECT_FALSE(r.intersects(drawingFrame))
                << control->objectName().toStdString() << " at " << describe(r)
                << " is under the drawing window at " << describe(drawingFrame);
        }
        EXPECT_GE(controls, 26);
        // The side panel's upper part may scroll; the buttons below it and the scroller itself
        // lie whole in the window.
        const QRect drawingClient = globalRect(drawing);
        const QWidget* scroller = drawing.findChild<QWidget*>(QStringLiteral("SidePanelScroller"));
        ASSERT_NE(scroller, nullptr);
        for (const QWidget* control : {scroller, static_cast<const QWidget*>(drawing.FitButton),
                                       static_cast<const QWidget*>(drawing.ExportPngButton),
                                       static_cast<const QWidget*>(drawing.ExportSvgButton),
                                       static_cast<const QWidget*>(drawing.View)}) {
            EXPECT_TRUE(drawingClient.contains(globalRect(*control)))
                << control->objectName().toStdString() << " at " << describe(globalRect(*control))
                << " is cut by the drawing window's edge at " << describe(drawingClient);
        }
        expectProgressInSight();
    }

    // The caption as shown fits the view, whatever its width.
    void expectRoomForTheView() {
        const QString shown = drawing.View->shownCaption();
        EXPECT_LE(drawing.View->fontMetrics().horizontalAdvance(shown), drawing.View->width() - 16)
            << shown.toStdString();
    }

    // On a screen 1080 pixels high the side panel shows whole at the start.
    void expectNoScrollingOnATallScreen() {
        if (QGuiApplication::primaryScreen()->geometry().height() < 1080) return;
        const auto* scroller = drawing.findChild<QScrollArea*>(QStringLiteral("SidePanelScroller"));
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0)
            << "the side panel scrolls in a window " << drawing.height() << " high";
    }

    // How far the run has come shows without scrolling the side panel.
    void expectProgressInSight() {
        const auto* scroller = drawing.findChild<QScrollArea*>(QStringLiteral("SidePanelScroller"));
        ASSERT_NE(scroller, nullptr);
        const QRect shown = globalRect(*scroller->viewport());
        for (const QWidget* figure : {static_cast<const QWidget*>(drawing.Figures->Progress),
                                      static_cast<const QWidget*>(drawing.Figures->Elapsed),
                                      static_cast<const QWidget*>(drawing.Figures->TimeLeft)}) {
            EXPECT_TRUE(shown.contains(globalRect(*figure)))
                << figure->objectName().toStdString() << " at " << describe(globalRect(*figure))
                << " is outside the side panel's sight at " << describe(shown);
        }
    }

    Machine machine;
    PlotterModel plotter;
    SimulatedBus bus;
    SimulatedPortFactory simulated{bus};
    CommandedPortFactory ports{simulated, plotter};
    ProgramSchedule schedule;
    TForm1 form{machine, schedule.formTimers(), ports};
    DrawingWindow drawing{machine, plotter, drawingHooksFor(form)};
};

// As the program starts: the main window, then the drawing window placed beside it, which the
// simulated plotter's port opens by itself.
TEST_F(SmallScreen, NeitherWindowCoversTheOtherNorLeavesTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    form.show();
    placeBeside(form, drawing);
    ASSERT_TRUE(waitUntil(
        [this] {
            return drawing.isVisible() && drawing.windowHandle()->isExposed() &&
                   form.windowHandle()->isExposed();
        },
        10'000));
    waitUntil([] { return false; }, 300);
    saveScreen(QStringLiteral("start"));
    expectBothWhole();
    expectRoomForTheView();
    expectNoScrollingOnATallScreen();

    // The import's notes make the side panel taller; the window stays on the screen.
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("square.svg"));
    writeFile(svg,
              "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='20mm' "
              "viewBox='0 0 20 20'><path d='M 2 2 L 18 2 L 18 18 L 2 18 Z'/></svg>");
    drawing.importDrawing(svg, {});
    ASSERT_TRUE(waitUntil([&] { return !drawing.importing(); }, 60000));
    ASSERT_TRUE(drawing.imported().has_value());
    waitUntil([] { return false; }, 300);
    saveScreen(QStringLiteral("imported"));
    expectBothWhole();
    expectRoomForTheView();
}

}  // namespace
}  // namespace steptrace::ui::test
