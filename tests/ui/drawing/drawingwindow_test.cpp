// The drawing window beside the main window: preview, figures, live run, stop, settings,
// opening, export.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/svg/document.h"
#include "convert/svg/viewbox.h"
#include "plot/plotloader.h"
#include "plotter/twinrun.h"
#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

// The square of the issue: sides of 51 and 50 steps by the tick rules, a pen-up diagonal, and
// a last stroke that ends at (4041, 3046) after 5247 ms.
const std::string kSquare = "PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;PU+50,+50;PD+30,+40;";

QPolygonF polyline(std::initializer_list<QPointF> points) {
    return QPolygonF(points);
}

using DrawingWindowTest = DrawingFixture;

TEST_F(DrawingWindowTest, TitleHasTheEmDash) {
    EXPECT_EQ(drawing.windowTitle(), QStringLiteral("Steptrace \u2014 Drawing"));
}

TEST_F(DrawingWindowTest, PreviewOfTheSquareFollowsTheHandWorkedPath) {
    load(kSquare);
    const std::vector<QPolygonF> down = {
        polyline({{4000, 3000}, {4051, 3000}, {4051, 3051}, {4001, 3051}, {4001, 3001}}),
        polyline({{4026, 3026}, {4041, 3046}})};
    const std::vector<QPolygonF> up = {polyline({{4001, 3001}, {4026, 3026}})};
    EXPECT_EQ(drawing.View->previewStrokes(true), down);
    EXPECT_EQ(drawing.View->previewStrokes(false), up);

    EXPECT_EQ(drawing.Figures->RunTime->text(), QStringLiteral("0:00:05"));
    EXPECT_EQ(drawing.Figures->Records->text(), QStringLiteral("6"));
    EXPECT_EQ(drawing.Figures->PenDownSteps->text(), QStringLiteral("237"));
    EXPECT_EQ(drawing.Figures->PenUpSteps->text(), QStringLiteral("50"));
    EXPECT_TRUE(drawing.Figures->DrawingSize->text().startsWith(QStringLiteral("51 \u00d7 51")));
    EXPECT_EQ(drawing.Figures->Warning->text(), QString());
    // The preview ran on a copy: the machine and the plotter are as the load left them.
    EXPECT_EQ(plotter.x(), 4000);
    EXPECT_EQ(plotter.penDownSteps(), 0);
}

// 300 records run past the first row of the table, whose column 255 holds none; the figures
// agree with a twin run of their own and with the count of the file's records.
TEST_F(DrawingWindowTest, FiguresOfAPlotLongerThanOneRowMatchItsOwnTwinRun) {
    std::string plot;
    for (int i = 0; i < 150; ++i) plot += "PD+7,+0;PU-7,+2;";
    load(plot);

    Machine copy;
    copy.settings = machine.settings;
    LoadDisplay display;
    commitPlot(preparePlot(plot, copy.plot.table, copy.settings.speed_factor), copy.plot, display);
    const TwinRun twin = runTwin(copy, PlotterGeometry{});
    const std::int64_t seconds = (twin.endMs + 500) / 1000;
    const QString hms = QStringLiteral("%1:%2:%3")
                            .arg(seconds / 3600)
                            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // The main window counts 301 positions: the first row's 255th holds no record.
    EXPECT_EQ(drawing.Figures->Records->text(), QStringLiteral("300 in 301 positions"));
    EXPECT_EQ(drawing.Figures->RunTime->text(), hms);
    EXPECT_EQ(drawing.Figures->PenDownSteps->text(), QString::number(twin.plotter.penDownSteps()));
    EXPECT_EQ(drawing.Figures->PenUpSteps->text(), QString::number(twin.plotter.penUpSteps()));
    std::size_t vertices = 0;
    for (bool penDown : {true, false}) {
        for (const QPolygonF& run : drawing.View->previewStrokes(penDown)) {
            vertices += run.size() - 1;
        }
    }
    EXPECT_EQ(vertices, twin.path.size() - 1);
}

// Records 1 to 4 take 1010 ms each; at 1200 ms the second side is being drawn.
TEST_F(DrawingWindowTest, RunShowsProgressTheHeadAndTheTrailOnTheSquare) {
    load(kSquare);
    form.Button1->click();
    runUntil(300);
    runUntil(700);
    runUntil(1200);

    EXPECT_TRUE(drawing.drawingRun());
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 2 of 6"));
    EXPECT_EQ(drawing.Figures->Elapsed->text(), QStringLiteral("0:00:01"));
    EXPECT_EQ(drawing.Figures->TimeLeft->text(), QStringLiteral("0:00:04"));
    EXPECT_EQ(drawing.Figures->Head->text(),
              QStringLiteral("%1, %2").arg(plotter.x()).arg(plotter.y()));
    EXPECT_EQ(drawing.Figures->Pen->text(), QStringLiteral("down"));
    EXPECT_EQ(drawing.Figures->Switches->text(), QStringLiteral("none"));

    const std::vector<TrailPoint>& trail = drawing.View->trail();
    ASSERT_EQ(trail.size(), 4u);
    EXPECT_EQ(trail[0], (TrailPoint{4000, 3000, true}));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(trail[i].y, 3000) << i;
        EXPECT_GT(trail[i].x, trail[i - 1].x) << i;
    }
    EXPECT_EQ(trail[3], (TrailPoint{4051, plotter.y(), true}));
    EXPECT_GT(plotter.y(), 3000);

    runUntil(6000);
    EXPECT_FALSE(drawing.drawingRun());
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 6 of 6"));
    EXPECT_EQ(drawing.Figures->TimeLeft->text(), QStringLiteral("0:00:00"));
    EXPECT_EQ(drawing.View->trail().back(), (TrailPoint{4041, 3046, true}));
    EXPECT_TRUE(drawing.View->caption().endsWith(QStringLiteral("run ended")));
}

// A refresh repaints only the pixels around the head and the trail's new pieces. What the
// screen shows after every refresh of a run must be what a repaint of the whole view shows:
// no head left behind, no piece of the trail missing, the switches and the caption current.
// Nor does a figure's text move the view.
TEST_F(DrawingWindowTest, EachRefreshLeavesTheScreenAsAWholeRepaintWouldShowIt) {
    drawing.resize(900, 700);
    ASSERT_TRUE(showActive(drawing));
    const QSize viewSize = drawing.View->size();
    // Long strokes in every direction with the pen up and down, from a start on the -X switch
    // (shown closed until the first step).
    load("PD+2000,+1000;PU-1000,+1500;PD+3000,-2500;PD+2000,+0;PU-3000,+800;PD+0,-2000;");
    applyGeometry({8000, 6000, 0, 3000});
    ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
    drawing.refresh();
    ASSERT_EQ(plotter.closedSwitches(), kSwitchMinusX);
    const std::int64_t endMs = drawing.preview().result()->endMs;
    form.Button1->click();
    constexpr int kRefreshes = 60;
    for (int i = 1; i <= kRefreshes; ++i) {
        runUntil(endMs * i / kRefreshes + 1);
        // The run's end starts the next run's preview: the last look is at that preview.
        if (i == kRefreshes) {
            ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
        }
        QApplication::processEvents();
        ASSERT_EQ(drawing.View->size(), viewSize);
        const QPoint viewAt = drawing.View->mapTo(&drawing, QPoint());
        const QImage screen = drawing.screen()
                                  ->grabWindow(drawing.winId(), viewAt.x(), viewAt.y(),
                                               viewSize.width(), viewSize.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage whole = drawing.View->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(screen.size(), whole.size());
        ASSERT_TRUE(screen == whole) << "refresh " << i << " of " << kRefreshes;
    }
    EXPECT_FALSE(drawing.drawingRun());
    EXPECT_EQ(plotter.closedSwitches(), 0);
}

TEST_F(DrawingWindowTest, StopFreezesTheRunAndANewRunStartsOver) {
    load(kSquare);
    form.Button1->click();
    runUntil(600);
    runUntil(1200);
    form.Button3->click();
    const std::size_t trailAtStop = drawing.View->trail().size();
    runUntil(3000);

    EXPECT_FALSE(drawing.drawingRun());
    EXPECT_EQ(drawing.View->trail().size(), trailAtStop);
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 2 of 6"));
    EXPECT_EQ(drawing.Figures->Elapsed->text(), QStringLiteral("0:00:01"));

    form.Button1->click();
    EXPECT_TRUE(drawing.drawingRun());
    ASSERT_EQ(drawing.View->trail().size(), 1u);
    EXPECT_EQ(drawing.View->trail()[0].x, plotter.x());
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 1 of 6"));
    EXPECT_EQ(drawing.Figures->Elapsed->text(), QStringLiteral("0:00:00"));

    load("PU+5,+5;");
    EXPECT_FALSE(drawing.drawingRun());
    EXPECT_TRUE(drawing.View->trail().empty());
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("\u2014"));
}

// The twin must never take the GUI thread from a run's ticks: a run started before the preview
// was done holds it until the run ends.
TEST_F(DrawingWindowTest, PreviewWaitsWhileARunIsActive) {
    loadWithoutWaiting(kSquare);
    form.Button1->click();
    QDeadlineTimer events(300);
    while (!events.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(drawing.preview().computing());
    EXPECT_EQ(drawing.preview().recordsDone(), 0u);
    EXPECT_TRUE(drawing.View->caption().endsWith(QStringLiteral("waits for the run to end")));

    form.Button3->click();
    EXPECT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
    EXPECT_EQ(drawing.Figures->RunTime->text(), QStringLiteral("0:00:05"));
}

// After "stop" in the second record, "X cw" turns that record to -X: the preview follows, from
// where the stop left the head, and the trail of the run stays.
TEST_F(DrawingWindowTest, DirectionOverrideRecomputesThePreview) {
    load("PD+100,+0;PD+100,+0;");
    form.Button1->click();
    runUntil(1500);
    form.Button3->click();
    const std::size_t trail = drawing.View->trail().size();
    form.RadioButton1->click();
    ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));

    const double x = plotter.x();
    ASSERT_GT(x, 4051);
    const std::vector<QPolygonF> down = {polyline({{x, 3000}, {x + 51, 3000}, {x + 1, 3000}})};
    EXPECT_EQ(drawing.View->previewStrokes(true), down);
    EXPECT_EQ(drawing.View->trail().size(), trail);
}

TEST_F(DrawingWindowTest, WheelZoomsAboutTheCursorDragPansAndFitRestores) {
    load(kSquare);
    drawing.show();
    const QTransform fitted = drawing.View->worldToWidget();
    const QPointF cursor(100, 80);
    const QPointF under = fitted.inverted().map(cursor);

    QWheelEvent wheel(cursor, drawing.View->mapToGlobal(cursor), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(drawing.View, &wheel);
    const QTransform zoomed = drawing.View->worldToWidget();
    EXPECT_NEAR(zoomed.m11(), fitted.m11() * 1.25 * 1.25, 1e-9);
    EXPECT_NEAR(QLineF(zoomed.map(under), cursor).length(), 0, 1e-6);

    const auto mouse = [this](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, drawing.View->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(drawing.View, &event);
    };
    mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {80, 30}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {80, 30}, Qt::NoButton);
    const QPointF moved = drawing.View->worldToWidget().map(under) - zoomed.map(under);
    EXPECT_NEAR(moved.x(), 30, 1e-6);
    EXPECT_NEAR(moved.y(), -20, 1e-6);

    drawing.FitButton->click();
    EXPECT_EQ(drawing.View->worldToWidget(), fitted);
}

struct SettingsCase {
    const char* name;
    PlotterGeometry geometry;
    const char* plot;
    const char* warning;  // the whole warning text
};

class DrawingSettingsTest : public DrawingFixture,
                            public ::testing::WithParamInterface<SettingsCase> {};

// The lost steps of the ignored corner are worked in the twin's own tests: each axis stalls for
// its last 70 steps.
TEST_P(DrawingSettingsTest, SettingsMoveThePlotterAndThePreviewWarns) {
    load(GetParam().plot);
    applyGeometry(GetParam().geometry);
    ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));

    EXPECT_EQ(plotter.geometry(), GetParam().geometry);
    EXPECT_EQ(plotter.x(), GetParam().geometry.startX);
    EXPECT_EQ(plotter.y(), GetParam().geometry.startY);
    EXPECT_EQ(drawing.Figures->Warning->text(), QString::fromUtf8(GetParam().warning));
    const QPointF first = drawing.View->previewStrokes(true).front().front();
    EXPECT_EQ(first, QPointF(GetParam().geometry.startX, GetParam().geometry.startY));
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, DrawingSettingsTest,
    ::testing::Values(SettingsCase{"InsideTheArea", {2000, 1000, 500, 500}, "PD+100,+0;", ""},
                      SettingsCase{"RunsIntoPlusX",
                                   {8000, 6000, 7990, 3000},
                                   "PD+100,+0;",
                                   "The plot touches a limit switch 1 time(s)."},
                      SettingsCase{"StartsOnMinusX",
                                   {8000, 6000, 0, 3000},
                                   "PD+10,+0;",
                                   "The head starts on a limit switch."},
                      SettingsCase{
                          "IgnoredCorner",
                          {8000, 6000, 10, 10},
                          "PD-200,-200;",
                          "The plot touches a limit switch 2 time(s).\n140 step(s) are lost at the "
                          "hard stops."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingWindowTest, HomePutsTheHeadBackToTheStartAndClearsTheTrail) {
    load("PD+100,+0;");
    form.Button1->click();
    runUntil(500);
    form.Button3->click();
    ASSERT_GT(plotter.x(), 4000);

    drawing.Settings->Home->click();
    EXPECT_EQ(plotter.x(), 4000);
    EXPECT_EQ(plotter.y(), 3000);
    EXPECT_TRUE(drawing.View->trail().empty());
    EXPECT_EQ(drawing.Figures->Head->text(), QStringLiteral("4000, 3000"));
}

TEST_F(DrawingWindowTest, SettingsAreLockedDuringARun) {
    load("PD+100,+0;");
    form.Button1->click();
    runUntil(100);
    EXPECT_FALSE(drawing.Settings->isEnabled());
    form.Button3->click();
    drawing.refresh();
    EXPECT_TRUE(drawing.Settings->isEnabled());
}

TEST_F(DrawingWindowTest, OpensByItselfWhenTheSimulatedPlotterIsInUse) {
    ASSERT_FALSE(drawing.isVisible());
    runUntil(10);  // the first status poll opens the port
    EXPECT_TRUE(waitUntil([this] { return drawing.isVisible(); }));
    EXPECT_EQ(drawing.plotterKind(), PlotterKind::Simulated);
    EXPECT_TRUE(drawing.View->caption().startsWith(QStringLiteral("Simulated plotter")));
}

// A real port in the simulated plotter's place: one whose writes go nowhere.
class SilentPort : public PortDevice {
public:
    void outWord(std::uint16_t, std::uint16_t) override {}
    std::uint8_t inByte(std::uint16_t) override { return 0x7F; }
};

class RealPorts : public PortDeviceFactory {
public:
    Opened open(std::uint16_t) override {
        return {std::make_unique<SilentPort>(), "/dev/parport0", {}};
    }
};

TEST_F(DrawingWindowTest, WithARealPortItShowsTheCommandedPathAndStaysClosed) {
    RealPorts real;
    devices.choose(real);
    load("PD+20,+0;");
    form.Button1->click();
    runUntil(1000);
    QApplication::processEvents();

    EXPECT_FALSE(drawing.isVisible());
    EXPECT_EQ(drawing.plotterKind(), PlotterKind::Commanded);
    EXPECT_TRUE(drawing.View->caption().startsWith(QStringLiteral("Commanded path")));
    // 21 X ticks from a raised phase: 11 rising edges.
    EXPECT_EQ(plotter.x(), 4000 + 11);
    EXPECT_EQ(drawing.Figures->Switches->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(bus.writeCount(), 0u);
}

TEST_F(DrawingWindowTest, StatusBarButtonOpensTheWindow) {
    form.DrawingButton->click();
    EXPECT_TRUE(drawing.isVisible());
}

TEST_F(DrawingWindowTest, ExportsTheWholeDrawingAsPngAndSvg) {
    load(kSquare);
    drawing.show();
    const QString png = dir.filePath(QStringLiteral("drawing.png"));
    const QString svg = dir.filePath(QStringLiteral("drawing.svg"));
    drawing.exportPng(png, 1000);
    drawing.exportSvg(svg, SvgSource::Preview);

    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Not the view's pixels: the chosen width, and the height the travel area's aspect gives.
    EXPECT_EQ(image.width(), 1000);
    EXPECT_EQ(image.size(), drawing.View->renderedSize(1000));
    // The drawing in steps, whatever the zoom: the view box takes in the hard stops.
    QFile exported(svg);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    const convert::svg::Document document =
        convert::svg::Document::parse(std::string_view(bytes.data(), bytes.size()), "drawing.svg");
    const std::optional<convert::svg::ViewBox> box =
        convert::svg::parseViewBox(document.root().attribute("viewBox"));
    ASSERT_TRUE(box.has_value());
    const PlotterGeometry& area = drawing.View->travelArea();
    EXPECT_TRUE(QRectF(box->x, box->y, box->width, box->height)
                    .contains(QRectF(-kHardStopOvertravel, -kHardStopOvertravel,
                                     area.width + 2 * kHardStopOvertravel,
                                     area.height + 2 * kHardStopOvertravel)));
}

TEST_F(DrawingWindowTest, ExportToAMissingFolderSaysWhereItCouldNotSave) {
    const QString png = dir.filePath(QStringLiteral("missing/drawing.png"));
    try {
        drawing.exportPng(png, 1000);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Could not save the drawing to " + png.toStdString());
    }
}

}  // namespace
}  // namespace steptrace::ui::test
