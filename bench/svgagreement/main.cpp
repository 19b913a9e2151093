// Agreement benchmark: every SVG of a folder converted, and rendered at the same scale by two
// independent renderers, rsvg-convert and resvg; one line per file (agree, disagree or refused
// against each, with the figures), a summary per renderer, and the files the two judge apart.
//
//   svgagreement_bench FOLDER [--keep DIR] [--resvg PREFIX]
//
// resvg is the npm package @resvg/resvg-js, installed under PREFIX (build/resvg unless given:
// npm install --prefix build/resvg @resvg/resvg-js) and run by resvgrender.js over the whole
// folder up front. Without it the benchmark says so and compares with rsvg-convert only.
//
// With --keep, each render and the plotted lines are written to DIR as NAME.rsvg.png,
// NAME.resvg.png and NAME.plot.png, to look at a verdict by eye.
//
// The renders' strokes get round joins and caps, as a round pen draws them: a stroke then
// paints just what lies within half its width of its centreline, which is what the comparison
// allows a plotted line (a miter's tip would count as an edge nobody plots).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <exception>

#include "agreement.h"
#include "convert/converterror.h"
#include "convert/qt/convertdrawing.h"

namespace {

using namespace steptrace;

constexpr double kStepsPerMm = 10.0;  // one step is one pixel of the render
constexpr double kTolerance_px = 3.0;
// Both renderers draw 96 px to the inch: this zoom makes a pixel 1 / kStepsPerMm mm.
constexpr double kZoom = kStepsPerMm * 25.4 / 96.0;
const QString kZoomText = QString::number(kZoom, 'g', 10);

enum Verdict { kAgree, kDisagree, kUnrendered };

// One renderer's figures over the folder.
struct Tally {
    const char* name;
    int agree = 0, disagree = 0, unrendered = 0;
};

struct Totals {
    int converted = 0, refused = 0, failed = 0;
    std::array<Tally, 2> renderers{Tally{"rsvg-convert"}, Tally{"resvg"}};
    QStringList judgedApart;  // agree with one renderer and not with the other
};

// The user style sheet that gives every stroke round joins and caps.
QString writeRoundPenStyle(const QString& folder) {
    const QString path = folder + QStringLiteral("/roundpen.css");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("* { stroke-linejoin: round !important; stroke-linecap: round !important; }\n");
    return path;
}

// The rsvg-convert render of `svg`, or a null image when it cannot draw it.
QImage renderRsvg(const QString& svg, const QString& style, const QString& png) {
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("--accept-language=en"), QStringLiteral("--stylesheet"), style,
                QStringLiteral("--zoom"), kZoomText, QStringLiteral("-o"), png, svg});
    if (!rsvg.waitForFinished(60000) || rsvg.exitCode() != 0) return {};
    return QImage(png);
}

// Renders every file with resvg into `folder` (NAME.png); false when resvg is not installed.
bool renderAllWithResvg(const QFileInfoList& files, const QString& prefix, const QString& folder) {
    QStringList args{QStringLiteral(STEPTRACE_RESVG_SCRIPT), prefix, kZoomText, folder};
    for (const QFileInfo& file : files) args << file.filePath();
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"), args);
    if (!node.waitForFinished(-1) || node.exitStatus() != QProcess::NormalExit ||
        node.exitCode() == 3) {
        std::printf(
            "resvg: not installed under %s (npm install --prefix %s @resvg/resvg-js); "
            "comparing with rsvg-convert only\n\n",
            qPrintable(prefix), qPrintable(prefix));
        return false;
    }
    return true;
}

// resvg rounds the image's size to the nearest pixel where rsvg-convert rounds it up; both put
// the page's top-left corner at the image's. The plot is laid over the image from its lower-left
// corner, so a render one row short would stand a pixel off: it is padded to rsvg-convert's size
// with copies of its last column and row, so that the padding makes no edge of its own.
QImage paddedTo(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty() || image.size() == size) return image;
    const int w = image.width(), h = image.height();
    QImage padded(size.expandedTo(image.size()), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    for (int x = w; x < padded.width(); ++x) painter.drawImage(x, 0, image, w - 1, 0, 1, h);
    painter.end();
    const QImage lastRow = padded.copy(0, h - 1, padded.width(), 1);
    painter.begin(&padded);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = h; y < padded.height(); ++y) painter.drawImage(0, y, lastRow);
    return padded;
}

QImage drawnLines(const std::vector<bench::PlottedPiece>& pieces, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    for (const bench::PlottedPiece& piece : pieces) {
        painter.drawLine(QPointF(piece.from.x, size.height() - 1 - piece.from.y),
                         QPointF(piece.to.x, size.height() - 1 - piece.to.y));
    }
    return image;
}

// One renderer's verdict on the plot, printed as a column of the file's line.
Verdict judge(const QImage& image, const std::vector<bench::PlottedPiece>& pieces, Tally& tally) {
    if (image.isNull()) {
        ++tally.unrendered;
        std::printf(" | %-12s unrendered                          ", tally.name);
        return kUnrendered;
    }
    const bench::Agreement agreement = bench::compare(image, pieces, kTolerance_px);
    ++(agreement.agrees ? tally.agree : tally.disagree);
    std::printf(" | %-12s %-9s missed %5.1f %% stray %5.1f %%", tally.name,
                agreement.agrees ? "agree" : "disagree", 100 * agreement.missedFraction(),
                100 * agreement.strayFraction());
    return agreement.agrees ? kAgree : kDisagree;
}

struct Setup {
    QString scratch, style, resvgRenders, keep;  // resvgRenders empty: no resvg
};

void measure(const QFileInfo& file, const Setup& setup, Totals& totals) {
    const std::string name = file.fileName().toStdString();
    convert::ConvertOptions options;
    options.steps_per_mm = kStepsPerMm;
    convert::ConvertedPlot plot;
    try {
        plot = convert::convertDrawing(file.filePath().toStdString(), options);
    } catch (const convert::ConvertError& error) {
        ++totals.refused;
        std::printf("%-60s refused   %s\n", name.c_str(), error.what());
        return;
    } catch (const std::exception& error) {
        ++totals.failed;
        std::printf("%-60s FAILED    %s\n", name.c_str(), error.what());
        return;
    }
    ++totals.converted;
    const QString base = file.completeBaseName();
    const QImage rsvgImage =
        renderRsvg(file.filePath(), setup.style, setup.scratch + QStringLiteral("/render.png"));
    const std::array<QImage, 2> images{
        rsvgImage,
        setup.resvgRenders.isEmpty()
            ? QImage()
            : paddedTo(QImage(setup.resvgRenders + "/" + base + ".png"), rsvgImage.size())};
    const auto pieces = bench::plottedPieces(plot.plotText, 1.0);
    std::printf("%-60s", name.c_str());
    const Verdict rsvg = judge(images[0], pieces, totals.renderers[0]);
    const Verdict resvg =
        setup.resvgRenders.isEmpty() ? kUnrendered : judge(images[1], pieces, totals.renderers[1]);
    std::printf("\n");
    if (rsvg != kUnrendered && resvg != kUnrendered && rsvg != resvg)
        totals.judgedApart << QStringLiteral("%1 (%2 rsvg-convert)")
                                  .arg(file.fileName(),
                                       rsvg == kAgree ? "agrees with" : "disagrees with");
    if (!setup.keep.isEmpty()) {
        const QString stem = setup.keep + "/" + base;
        if (!images[0].isNull()) images[0].save(stem + ".rsvg.png");
        if (!images[1].isNull()) images[1].save(stem + ".resvg.png");
        drawnLines(pieces, images[0].isNull() ? images[1].size() : images[0].size())
            .save(stem + ".plot.png");
    }
}

void printSummary(qsizetype files, const Totals& totals, bool withResvg) {
    std::printf("\n%lld files: %d converted, %d refused, %d failed\n",
                static_cast<long long>(files), totals.converted, totals.refused, totals.failed);
    for (const Tally& tally : totals.renderers) {
        if (&tally == &totals.renderers[1] && !withResvg) {
            std::printf("%-12s not installed\n", tally.name);
            continue;
        }
        std::printf(
            "%-12s of the converted: %d agree, %d disagree, %d not rendered (%.1f %% of all "
            "files agree)\n",
            tally.name, tally.agree, tally.disagree, tally.unrendered,
            files == 0 ? 0.0 : 100.0 * tally.agree / files);
    }
    if (!withResvg) return;
    std::printf("judged apart by the two renderers: %lld\n",
                static_cast<long long>(totals.judgedApart.size()));
    for (const QString& line : totals.judgedApart) std::printf("  %s\n", qPrintable(line));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    Setup setup;
    QString resvgPrefix = QStringLiteral(STEPTRACE_RESVG_PREFIX);
    for (const QString& option : {QStringLiteral("--keep"), QStringLiteral("--resvg")}) {
        const qsizetype at = args.indexOf(option);
        if (at < 2 || at + 1 >= args.size()) continue;
        (option == QStringLiteral("--keep") ? setup.keep : resvgPrefix) = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: svgagreement_bench FOLDER [--keep DIR] [--resvg PREFIX]\n");
        return 2;
    }
    QTemporaryDir scratch;
    setup.scratch = scratch.path();
    setup.style = writeRoundPenStyle(scratch.path());
    const QFileInfoList files =
        QDir(args[1]).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    const QString resvgFolder = scratch.path() + QStringLiteral("/resvg");
    QDir().mkpath(resvgFolder);
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        std::printf(
            "rsvg-convert: not installed (Debian: librsvg2-bin); nothing is rendered by it\n");
    const bool withResvg = renderAllWithResvg(files, resvgPrefix, resvgFolder);
    if (withResvg) setup.resvgRenders = resvgFolder;
    Totals totals;
    for (const QFileInfo& file : files) measure(file, setup, totals);
    printSummary(files.size(), totals, withResvg);
    return 0;
}
