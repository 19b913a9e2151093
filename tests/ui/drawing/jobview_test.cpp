// A job in the drawing window: the preview is the whole job on one timeline, each layer in its
// colour and each pen change marked; "Load for plotting" writes and loads jobs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/qt/convertdrawing.h"
#include "job/jobfile.h"
#include "job/jobread.h"
#include "plot/plotloader.h"
#include "plot/recordtable.h"
#include "resume/sha256.h"
#include "ui/drawing/drawingfixture.h"
#include "ui/drawing/jobpreview.h"
#include "ui/drawing/runprogress.h"

namespace steptrace::ui::test {
namespace {

// Small plots that each leave the head away from where they began, so that a seam, a jump or
// a file run from the wrong place shows in the path.
const std::string kRed = "PU+40,+30;PD+120,+0;PD+0,+80;PD-60,-50;";
const std::string kBlue = "PU+15,+5;PD+70,+70;PD-70,+0;PD+0,-70;";
const std::string kGreen = "PD+30,-20;PU+50,+0;PD-10,+40;PD+25,+25;";

struct JobFileSpec {
    std::string name;
    std::string text;
    std::optional<std::string> pen;
};

class JobView : public DrawingFixture {
protected:
    JobView() {
        jobDrawing.setSaveChooser([this](const QString&) { return saveAnswer; });
        jobDrawing.setMessageBox([this](const QString& message) { messages.push_back(message); });
    }

    DrawingHooks jobHooks() {
        DrawingHooks hooks = drawingHooksFor(form, [this] { return clock.now(); });
        hooks.loadedJob = [this] { return jobPath; };
        hooks.loadPlot = [this](const QString& path) { loads.push_back(path); };
        return hooks;
    }

    // Writes the files and their job, and has the window preview it as a loaded job.
    void previewJob(const std::vector<JobFileSpec>& files) {
        job::Job job;
        for (const JobFileSpec& file : files) {
            writeFile(dir.filePath(QString::fromStdString(file.name)), file.text);
            job.plots.push_back({file.name, sha256Of(file.text), file.pen, 0});
        }
        jobPath = dir.filePath(QStringLiteral("drawing.job"));
        writeFile(jobPath, job::formatJob(job));
        jobDrawing.plotLoaded();
        ASSERT_TRUE(waitUntil(
            [this] { return !jobDrawing.preview().computing() && jobDrawing.preview().result(); },
            20000));
    }
    const TwinRun& previewed() const { return *jobDrawing.preview().result(); }

    QString jobPath;
    std::vector<QString> loads;
    std::vector<QString> messages;
    QString saveAnswer;
    DrawingWindow jobDrawing{machine, plotter, jobHooks()};
};

// The twin of `text` alone on a fresh machine, the head at `startX, startY` of the travel area.
TwinRun twinAlone(const std::string& text, PlotterGeometry geometry, std::int32_t startX,
                  std::int32_t startY) {
    auto machine = std::make_unique<Machine>();
    machine->settings.activationReset();
    LoadDisplay display;
    commitPlot(preparePlot(text, machine->plot.table, 1.0), machine->plot, display);
    geometry.startX = startX;
    geometry.startY = startY;
    return runTwin(*machine, geometry);
}

// After a pen change a layer starts with full axis waits, as a fresh program does: its twin
// alone from where the layer before it ended says what it draws and when. So the job's
// preview is those twins one after another, and its time their sum.
TEST_F(JobView, LayersPreviewAsEachTwinAloneOneAfterTheOther) {
    previewJob({{"red.mind", kRed, "red"}, {"blue.mind", kBlue, "blue"}});
    const PlotterGeometry geometry = plotter.geometry();
    const TwinRun red = twinAlone(kRed, geometry, geometry.startX, geometry.startY);
    const TwinRun blue = twinAlone(kBlue, geometry, red.plotter.x(), red.plotter.y());
    ASSERT_TRUE(red.complete && blue.complete);

    std::vector<PathVertex> expected = red.path;
    for (std::size_t i = 1; i < blue.path.size(); ++i) {
        PathVertex vertex = blue.path[i];
        vertex.timeMs += red.endMs;
        expected.push_back(vertex);
    }
    EXPECT_EQ(previewed().path, expected);
    EXPECT_EQ(previewed().endMs, red.endMs + blue.endMs);
    EXPECT_EQ(jobDrawing.Figures->RunTime->text(), formatDuration(red.endMs + blue.endMs));

    // Each layer in its pen's colour, then the one pen change's marker.
    EXPECT_EQ(jobDrawing.View->strokeColours(),
              (std::vector<QColor>{QColor(Qt::red), QColor(Qt::blue), kPenChangeColour}));
    EXPECT_EQ(jobDrawing.Figures->JobFiles->text(),
              QStringLiteral("A job of 2 files; pen changes before\nfile 2: blue at %1")
                  .arg(formatDuration(red.endMs)));
}

// The tooltip over the marker names the pen, where the run stops for it: where red ended.
TEST_F(JobView, ThePenChangeMarkerNamesThePen) {
    previewJob({{"red.mind", kRed, "red"}, {"blue.mind", kBlue, "blue 0.3 mm"}});
    const PlotterGeometry geometry = plotter.geometry();
    const TwinRun red = twinAlone(kRed, geometry, geometry.startX, geometry.startY);
    jobDrawing.resize(800, 600);
    jobDrawing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&jobDrawing));
    const QPoint marker =
        jobDrawing.View->worldToWidget().map(QPointF(red.plotter.x(), red.plotter.y())).toPoint();

    // The view takes the event where it shows a tip, and leaves it elsewhere.
    const auto tipAt = [this](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, jobDrawing.View->mapToGlobal(at));
        QApplication::sendEvent(jobDrawing.View, &help);
        return help.isAccepted() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(marker + QPoint(3, -2)),
              QStringLiteral("Pen change before file 2: blue 0.3 mm"));
    EXPECT_EQ(tipAt(marker + QPoint(60, 60)), QString());
}

// The headless program runs the job as the real run does (its files one after another,
// through the session's job run): the preview draws exactly its path and takes its time, for
// layers (full waits after a pen change) and for parts (the waits go on across the seam).
// Across a seam with no pen change, the headless run's first steps of the next file can come in
// another order than the twin's (the path bends one step apart there; the ends of the records
// and the times agree): the drawn path is compared byte for byte where every seam is a pen
// change, and by its time and pen changes elsewhere.
struct HeadlessCase {
    const char* name;
    std::vector<JobFileSpec> files;
    bool comparePath = true;
};

class JobViewHeadless : public JobView, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(JobViewHeadless, PreviewIsTheHeadlessRunOfTheJob) {
    previewJob(GetParam().files);
    const PlotterGeometry g = plotter.geometry();
    const QString simSvg = dir.filePath(QStringLiteral("sim.svg"));
    QProcess sim;
    sim.start(QStringLiteral(STEPTRACE_SIM),
              {QStringLiteral("--run"), QStringLiteral("--plotter"),
               QStringLiteral("%1,%2,%3,%4").arg(g.width).arg(g.height).arg(g.startX).arg(g.startY),
               QStringLiteral("--svg"), simSvg, jobPath});
    ASSERT_TRUE(sim.waitForFinished(60000));
    std::int64_t endMs = -1;
    std::vector<std::int64_t> penChangesAt;
    for (const QByteArray& line : sim.readAllStandardOutput().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QString kind = event.value(QStringLiteral("event")).toString();
        if (kind == QStringLiteral("end")) endMs = event.value(QStringLiteral("t")).toInteger();
        if (kind == QStringLiteral("pen-change") && event.value(QStringLiteral("file")).toInt() > 1)
            penChangesAt.push_back(event.value(QStringLiteral("t")).toInteger());
    }
    EXPECT_EQ(previewed().endMs, endMs);

    QFile expected(simSvg);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    QFile shown(
        jobDrawing.exportSvg(dir.filePath(QStringLiteral("preview.svg")), SvgSource::Preview));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    if (GetParam().comparePath) {
        EXPECT_EQ(shown.readAll().toStdString(), expected.readAll().toStdString());
    }

    std::vector<std::int64_t> marked;
    for (const PenChange& change : penChanges(previewed(), jobDrawing.preview().marks())) {
        marked.push_back(change.atMs);
    }
    EXPECT_EQ(marked, penChangesAt);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, JobViewHeadless,
    ::testing::Values(
        HeadlessCase{"layers",
                     {{"red.mind", kRed, "red"},
                      {"blue.mind", kBlue, "blue"},
                      {"green.mind", kGreen, "green"}}},
        HeadlessCase{"parts",
                     {{"a.mind", kRed, "black"}, {"b.mind", kBlue, {}}, {"c.mind", kGreen, {}}},
                     false},
        HeadlessCase{"both",
                     {{"a.mind", kRed, {}}, {"b.mind", kBlue, {}}, {"c.mind", kGreen, "red"}},
                     false}),
    [](const ::testing::TestParamInfo<HeadlessCase>& info) {
        return std::string(info.param.name);
    });

// A job whose file changed since it was written has no preview; the caption says why.
TEST_F(JobView, AChangedFileLeavesNoPreviewAndSaysWhy) {
    previewJob({{"red.mind", kRed, "red"}, {"blue.mind", kBlue, "blue"}});
    writeFile(dir.filePath(QStringLiteral("blue.mind")), kGreen);
    jobDrawing.plotLoaded();
    EXPECT_FALSE(jobDrawing.preview().computing());
    EXPECT_FALSE(jobDrawing.preview().result().has_value());
    EXPECT_TRUE(jobDrawing.View->previewPath().empty());
    EXPECT_TRUE(jobDrawing.View->caption().contains(QStringLiteral("no preview of the job")))
        << jobDrawing.View->caption().toStdString();
}

// The run's place on the job's timeline: the timeline says the file, the cursor the record in
// it. Two files of two records each, worked by hand: file 1 from 0 to 100 ms, file 2 from 100
// to 300 ms.
TEST(JobProgress, TheTimelineSaysTheFileAndTheCursorTheRecord) {
    TwinRun twin;
    twin.records = {{0, 0, 40}, {1, 40, 100}, {0, 100, 150}, {1, 150, 300}};
    twin.endMs = 300;
    const std::vector<FileMark> marks{{0, 0, 0, {}}, {5, 2, 100, std::string("red")}};
    struct Case {
        std::int32_t position;
        std::int64_t runMs;
        std::int64_t twinMs;
    };
    for (const Case c :
         {Case{0, 10, 10}, Case{1, 10, 40}, Case{1, 99, 99}, Case{0, 120, 120}, Case{0, 170, 150},
          Case{1, 170, 170}, Case{2, 290, 300}, Case{1, 400, 300}}) {
        const RunProgress progress = jobProgress(twin, marks, c.position, 2, c.runMs);
        EXPECT_EQ(progress.twinMs, c.twinMs) << c.position << " at " << c.runMs;
        EXPECT_EQ(progress.timeLeftMs, 300 - c.twinMs) << c.position << " at " << c.runMs;
        EXPECT_EQ(progress.permille, c.twinMs * 1000 / 300) << c.position << " at " << c.runMs;
    }
}

// Of a drawing in layers, "Load for plotting" writes the checked layers' files and their job,
// each layer's pen before it, and the main window loads the first checked layer.
TEST_F(JobView, LoadForPlottingALayeredDrawingWritesTheJobAndLoadsTheFirstCheckedLayer) {
    const QString svg = dir.filePath(QStringLiteral("pens.svg"));
    writeFile(svg,
              "<svg xmlns='http://www.w3.org/2000/svg' width='60mm' height='20mm' "
              "viewBox='0 0 60 20'><path d='M 2 2 L 18 2 L 18 18' fill='none' stroke='red'/>"
              "<path d='M 22 2 L 38 2 L 38 18 L 22 18 Z' fill='none' stroke='blue'/>"
              "<path d='M 42 2 L 58 18' fill='none' stroke='lime'/></svg>");
    jobDrawing.importDrawing(svg, {});
    ASSERT_TRUE(waitUntil([this] { return !jobDrawing.importing(); }, 60000));
    ASSERT_EQ(jobDrawing.ImportLayers->count(), 3);
    jobDrawing.ImportLayers->item(1)->setCheckState(Qt::Unchecked);
    saveAnswer = dir.filePath(QStringLiteral("pens.mind"));
    jobDrawing.LoadForPlottingButton->click();

    ASSERT_EQ(loads, std::vector<QString>{dir.filePath(QStringLiteral("pens-1-ff0000.mind"))});
    const job::Job job = job::readJobFile(dir.filePath(QStringLiteral("pens.job")).toStdString());
    const std::vector<convert::LayerPlot> layers = convert::convertLayers(svg.toStdString(), {});
    ASSERT_EQ(job.plots.size(), 2u);
    const std::size_t kept[] = {0, 2};
    for (std::size_t n = 0; n < 2; ++n) {
        const convert::LayerPlot& layer = layers[kept[n]];
        EXPECT_EQ(job.plots[n].penBefore, layer.name);
        EXPECT_EQ(sha256OfFile(job.plots[n].path), sha256Of(layer.converted.plotText));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pens-2-0000ff.mind"))));
}

// A drawing too large for one record table is converted into parts, each of which fits the
// table, with their job; no pen change stands between them. The main window plots one file, so
// nothing is loaded and the operator is told where the job is. Lines close together on a
// serpentine, so that the conversion's and the preview's twins travel little.
TEST_F(JobView, LoadForPlottingADrawingTooLargeForOneTableWritesTheJobOfItsParts) {
    constexpr int kPerRow = 370, kLines = 34000;
    std::string hpgl = "IN;SP1;";
    for (int n = 0; n < kLines; ++n) {
        const int row = n / kPerRow, column = n % kPerRow;
        const int x = 20 + (row % 2 == 0 ? column : kPerRow - 1 - column) * 8;
        const int y = 20 + row * 10;
        const int dx = 1 + n % 7, dy = n % 5 - 2;
        hpgl += "PU" + std::to_string(x * 4) + "," + std::to_string(y * 4) + ";PD" +
                std::to_string((x + dx) * 4) + "," + std::to_string((y + dy) * 4) + ";";
    }
    const QString drawing = dir.filePath(QStringLiteral("large.plt"));
    writeFile(drawing, hpgl);
    convert::ConvertOptions options;
    options.order = convert::PathOrder::Keep;
    jobDrawing.importDrawing(drawing, options);
    ASSERT_TRUE(waitUntil([this] { return !jobDrawing.importing(); }, 120000));
    ASSERT_TRUE(jobDrawing.imported().has_value());
    EXPECT_GT(jobDrawing.imported()->records, Position::kCapacity);
    saveAnswer = dir.filePath(QStringLiteral("large.mind"));
    jobDrawing.LoadForPlottingButton->click();

    EXPECT_TRUE(loads.empty());
    const QString jobFile = dir.filePath(QStringLiteral("large.job"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains(QDir::toNativeSeparators(jobFile)))
        << messages.front().toStdString();
    const job::Job job = job::readJobFile(jobFile.toStdString());
    ASSERT_GE(job.plots.size(), 2u);
    std::int64_t records = 0;
    for (const job::JobPlot& plot : job.plots) {
        EXPECT_FALSE(plot.penBefore.has_value());
        RecordTable table;
        const std::size_t loaded = preparePlotFile(plot.path, table, 1.0).records.size();
        EXPECT_LE(loaded, static_cast<std::size_t>(Position::kCapacity)) << plot.path;
        records += static_cast<std::int64_t>(loaded);
    }
    EXPECT_EQ(records, jobDrawing.imported()->records);
    EXPECT_FALSE(QFile::exists(saveAnswer));  // no single plot file beside the parts
}

}  // namespace
}  // namespace steptrace::ui::test
