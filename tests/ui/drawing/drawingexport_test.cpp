// The drawing window's exports: the whole drawing as a PNG of a chosen width, the preview or
// the path the run drew as SVG, the extension added, and where the dialogs start.
#include "ui/drawing/drawingexport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sstream>
#include <string>
#include <vector>

#include "plot/plotloader.h"
#include "plotter/pathsvg.h"
#include "plotter/twinrun.h"
#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

struct SuffixCase {
    const char* path;
    const char* suffix;
    const char* expected;
};

class WithSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(WithSuffixTest, AddsAMissingExtension) {
    EXPECT_EQ(withSuffix(QString::fromUtf8(GetParam().path), QString::fromUtf8(GetParam().suffix)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WithSuffixTest,
    ::testing::Values(SuffixCase{"/tmp/square", "png", "/tmp/square.png"},
                      SuffixCase{"/tmp/square.png", "png", "/tmp/square.png"},
                      SuffixCase{"/tmp/square.PNG", "png", "/tmp/square.PNG"},
                      SuffixCase{"/tmp/my.square", "svg", "/tmp/my.square.svg"},
                      SuffixCase{"/tmp/square.svg", "png", "/tmp/square.svg.png"},
                      SuffixCase{"/tmp/a.dir/square", "svg", "/tmp/a.dir/square.svg"}));

std::string readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

std::string pathSvg(const std::vector<PathVertex>& path, const PlotterGeometry& geometry) {
    std::ostringstream out;
    writePathSvg(out, path, geometry);
    return out.str();
}

// Whether a pixel within two of `at` is painted: neither the paper nor the ground around it.
bool paintedNear(const QImage& image, QPoint at) {
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!image.rect().contains(p)) continue;
            const QRgb rgb = image.pixel(p);
            if (rgb != qRgb(0xFF, 0xFF, 0xFF) && rgb != qRgb(0xE8, 0xE8, 0xE8)) return true;
        }
    }
    return false;
}

using DrawingExportTest = DrawingFixture;

// The travel area of 8000 x 6000 steps and its hard stops 20 steps out make 8040 x 6040 steps;
// the image keeps 30 pixels left and right for "-X" and "+X", 24 over the area for "+Y" and 22
// under it for "-Y".
struct PngCase {
    int width;
    int height;  // 6040 * (width - 60) / 8040 + 46, rounded
};

TEST_F(DrawingExportTest, PngIsTheWholeDrawingAtTheChosenWidthWhateverTheView) {
    // Out to the right, then up and back left: the drawing's extremes lie inside the area.
    load("PD+6000,+0;PD+0,+4000;PD-9000,+0;");
    drawing.resize(700, 500);
    drawing.show();
    ASSERT_TRUE(waitUntil([this] { return drawing.View->width() > 200; }));
    const std::vector<PathVertex>& path = drawing.View->previewPath();
    ASSERT_GE(path.size(), 4u);

    for (const PngCase size : {PngCase{864, 650}, PngCase{1000, 752}, PngCase{2000, 1503}}) {
        const QString file = drawing.exportPng(dir.filePath(QStringLiteral("whole")), size.width);
        EXPECT_EQ(file, dir.filePath(QStringLiteral("whole.png")));
        const QImage image(file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(size.width, size.height)) << size.width;
        // Every corner of the path is painted where the hand-worked mapping puts it.
        const double scale = (size.width - 60) / 8040.0;
        for (const PathVertex& vertex : path) {
            const QPoint at(static_cast<int>(30 + (vertex.x + 20) * scale),
                            static_cast<int>(24 + (6020 - vertex.y) * scale));
            EXPECT_TRUE(paintedNear(image, at))
                << size.width << ": (" << vertex.x << ", " << vertex.y << ")";
        }
        // Far from every line the paper shows.
        const QPoint blank(static_cast<int>(30 + 1020 * scale),
                           static_cast<int>(24 + 1020 * scale));
        EXPECT_FALSE(paintedNear(image, blank)) << size.width;
    }

    // Zoomed into a corner and moved away, the view shows little of the drawing; the export
    // is the same image.
    const QImage fitted(drawing.exportPng(dir.filePath(QStringLiteral("fitted.png")), 1000));
    drawing.View->zoomAbout(QPointF(10, 10), 8);
    drawing.View->panBy(0.7, -0.4);
    const QImage zoomed(drawing.exportPng(dir.filePath(QStringLiteral("zoomed.png")), 1000));
    EXPECT_EQ(zoomed, fitted);
}

TEST_F(DrawingExportTest, SvgOfTheRunIsThePathItDrewAndThePreviewsBeforeIt) {
    const std::string plot = "PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;PU+50,+50;PD+30,+40;";
    load(plot);
    // The reference: the twin run of a machine of its own, loaded from the same text.
    Machine copy;
    copy.settings = machine.settings;
    LoadDisplay display;
    commitPlot(preparePlot(plot, copy.plot.table, copy.settings.speed_factor), copy.plot, display);
    const TwinRun twin = runTwin(copy, PlotterGeometry{});
    const std::string expected = pathSvg(twin.path, PlotterGeometry{});

    EXPECT_TRUE(drawing.runPath().empty());
    const QString preview =
        drawing.exportSvg(dir.filePath(QStringLiteral("preview")), SvgSource::Preview);
    EXPECT_EQ(preview, dir.filePath(QStringLiteral("preview.svg")));
    EXPECT_EQ(readAll(preview), expected);

    form.Button1->click();
    runUntil(clock.now() + twin.endMs + 1000);
    ASSERT_FALSE(drawing.drawingRun());
    const QString run =
        drawing.exportSvg(dir.filePath(QStringLiteral("run.svg")), SvgSource::RunPath);
    EXPECT_EQ(readAll(run), pathSvg(drawing.runPath(), PlotterGeometry{}));
    EXPECT_EQ(readAll(run), expected);

    // A load forgets the run.
    load(plot);
    EXPECT_TRUE(drawing.runPath().empty());
}

TEST_F(DrawingExportTest, SvgOfAStoppedRunEndsWhereTheHeadStopped) {
    load("PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;");
    form.Button1->click();
    runUntil(clock.now() + 1500);
    form.Button3->click();
    const std::vector<PathVertex> path = drawing.runPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front().x, 4000);
    EXPECT_EQ(path.front().y, 3000);
    // The first side whole, the second begun.
    EXPECT_EQ(path[1].x, 4051);
    EXPECT_EQ(path[1].y, 3000);
    EXPECT_EQ(path.back().x, plotter.x());
    EXPECT_EQ(path.back().y, plotter.y());
    EXPECT_GT(plotter.y(), 3000);
    // Steps after the stop are no longer the run's.
    runUntil(clock.now() + 5000);
    const std::vector<PathVertex> later = drawing.runPath();
    ASSERT_EQ(later.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_EQ(later[i].x, path[i].x) << i;
        EXPECT_EQ(later[i].y, path[i].y) << i;
        EXPECT_EQ(later[i].penDown, path[i].penDown) << i;
    }
}

struct DialogCase {
    const char* name;
    const char* title;
    QStandardPaths::StandardLocation firstFolder;
    const char* suffix;
    bool png;
};

class ExportDialogTest : public DrawingFixture, public ::testing::WithParamInterface<DialogCase> {
protected:
    void exportOnce() {
        if (GetParam().png) {
            drawing.ExportPngMenu->actions().front()->trigger();
        } else {
            drawing.ExportSvgPreview->trigger();
        }
    }
};

TEST_P(ExportDialogTest, HasItsTitleStartsInTheUsersFolderThenTheLastAndAddsTheExtension) {
    load("PD+30,+40;");
    QStringList titles, starts;
    QTemporaryDir chosen;
    drawing.setExportChooser([&](const QString& title, const QString& start, const QString&) {
        titles << title;
        starts << start;
        return QDir(chosen.path()).filePath(QStringLiteral("mine"));
    });
    drawing.setMessageBox([](const QString& message) { FAIL() << message.toStdString(); });

    exportOnce();
    exportOnce();

    const QString title = QString::fromUtf8(GetParam().title);
    EXPECT_EQ(titles, QStringList({title, title}));
    QString first = QStandardPaths::writableLocation(GetParam().firstFolder);
    if (first.isEmpty()) first = QDir::homePath();
    const QString name = QStringLiteral("plot0.") + QString::fromUtf8(GetParam().suffix);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], QDir(first).filePath(name));
    EXPECT_EQ(starts[1], QDir(chosen.path()).filePath(name));
    EXPECT_TRUE(QFile::exists(
        QDir(chosen.path())
            .filePath(QStringLiteral("mine.") + QString::fromUtf8(GetParam().suffix))));
    EXPECT_FALSE(QFile::exists(QDir(chosen.path()).filePath(QStringLiteral("mine"))));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportDialogTest,
    ::testing::Values(
        DialogCase{"Png", "Export PNG", QStandardPaths::PicturesLocation, "png", true},
        DialogCase{"Svg", "Export SVG", QStandardPaths::DocumentsLocation, "svg", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingExportTest, PngMenuOffersItsWidthsWithTheHeightsOfTheDrawing) {
    QMenu& menu = *drawing.ExportPngMenu;
    emit menu.aboutToShow();
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << action->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("1000 \u00d7 752 pixels\u2026"),
                                  QStringLiteral("2000 \u00d7 1503 pixels\u2026"),
                                  QStringLiteral("4000 \u00d7 3006 pixels\u2026")}));
}

}  // namespace
}  // namespace steptrace::ui::test
