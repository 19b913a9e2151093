// Agreement benchmark: every SVG of a folder converted and rendered by rsvg-convert, an
// independent renderer, at the same scale; one line per file (agree, disagree or refused, with
// the figures) and a summary.
//
//   svgagreement_bench FOLDER [--keep DIR]
//
// With --keep, each render and the plotted lines are written to DIR as NAME.render.png and
// NAME.plot.png, to look at a verdict by eye.
//
// The render's strokes get round joins and caps, as a round pen draws them: a stroke then
// paints just what lies within half its width of its centreline, which is what the comparison
// allows a plotted line (a miter's tip would count as an edge nobody plots).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

#include "agreement.h"
#include "convert/converterror.h"
#include "convert/qt/convertdrawing.h"

namespace {

using namespace steptrace;

constexpr double kStepsPerMm = 10.0;  // one step is one pixel of the render
constexpr double kTolerance_px = 3.0;
// rsvg-convert draws 96 px to the inch: this zoom makes a pixel 1 / kStepsPerMm mm.
constexpr double kZoom = kStepsPerMm * 25.4 / 96.0;

struct Tally {
    int converted = 0, refused = 0, failed = 0, unrendered = 0, agree = 0, disagree = 0;
};

// The user style sheet that gives every stroke round joins and caps.
QString writeRoundPenStyle(const QString& folder) {
    const QString path = folder + QStringLiteral("/roundpen.css");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("* { stroke-linejoin: round !important; stroke-linecap: round !important; }\n");
    return path;
}

// The render of `svg`, or a null image when rsvg-convert cannot draw it.
QImage render(const QString& svg, const QString& style, const QString& png) {
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("--accept-language=en"), QStringLiteral("--stylesheet"), style,
                QStringLiteral("--zoom"), QString::number(kZoom, 'g', 10), QStringLiteral("-o"),
                png, svg});
    if (!rsvg.waitForFinished(60000) || rsvg.exitCode() != 0) return {};
    return QImage(png);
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

void measure(const QFileInfo& file, const QString& scratch, const QString& style,
             const QString& keep, Tally& tally) {
    const std::string name = file.fileName().toStdString();
    convert::ConvertOptions options;
    options.steps_per_mm = kStepsPerMm;
    convert::ConvertedPlot plot;
    try {
        plot = convert::convertDrawing(file.filePath().toStdString(), options);
    } catch (const convert::ConvertError& error) {
        ++tally.refused;
        std::printf("%-60s refused   %s\n", name.c_str(), error.what());
        return;
    } catch (const std::exception& error) {
        ++tally.failed;
        std::printf("%-60s FAILED    %s\n", name.c_str(), error.what());
        return;
    }
    ++tally.converted;
    const QImage image = render(file.filePath(), style, scratch + QStringLiteral("/render.png"));
    if (image.isNull()) {
        ++tally.unrendered;
        std::printf("%-60s unrendered (rsvg-convert could not draw it)\n", name.c_str());
        return;
    }
    const auto pieces = bench::plottedPieces(plot.plotText, 1.0);
    const bench::Agreement agreement = bench::compare(image, pieces, kTolerance_px);
    ++(agreement.agrees ? tally.agree : tally.disagree);
    std::printf("%-60s %-9s edges %6ld missed %5.1f %% | plotted %6ld stray %5.1f %%\n",
                name.c_str(), agreement.agrees ? "agree" : "disagree", agreement.edgePixels,
                100 * agreement.missedFraction(), agreement.plottedPixels,
                100 * agreement.strayFraction());
    if (!keep.isEmpty()) {
        image.save(keep + "/" + file.completeBaseName() + ".render.png");
        drawnLines(pieces, image.size()).save(keep + "/" + file.completeBaseName() + ".plot.png");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QStringLiteral("--keep"))) {
        std::fprintf(stderr, "usage: svgagreement_bench FOLDER [--keep DIR]\n");
        return 2;
    }
    const QString keep = args.size() == 4 ? args[3] : QString();
    QTemporaryDir scratch;
    Tally tally;
    const QFileInfoList files =
        QDir(args[1]).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    const QString style = writeRoundPenStyle(scratch.path());
    for (const QFileInfo& file : files) measure(file, scratch.path(), style, keep, tally);
    std::printf(
        "\n%lld files: %d converted, %d refused, %d failed | of the converted: %d agree, %d "
        "disagree, %d not rendered (%.1f %% of all files agree)\n",
        static_cast<long long>(files.size()), tally.converted, tally.refused, tally.failed,
        tally.agree, tally.disagree, tally.unrendered,
        files.isEmpty() ? 0.0 : 100.0 * tally.agree / files.size());
    return 0;
}
