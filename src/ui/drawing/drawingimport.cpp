// Importing a drawing: convert, then the twin of the plot on a scratch machine.
#include "ui/drawing/drawingimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "motion/machine.h"
#include "plot/machinesettings.h"
#include "plot/plotloader.h"
#include "ui/drawing/drawingfigures.h"

namespace steptrace::ui {

namespace {

// A machine of its own with the plot loaded as "Load file" loads it at that speed.
std::unique_ptr<Machine> scratchMachine(const std::string& plotText, double speedFactor) {
    auto machine = std::make_unique<Machine>();
    machine->settings.activationReset();
    machine->settings.speed_factor = speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(plotText, machine->plot.table, speedFactor), machine->plot, display);
    return machine;
}

}  // namespace

TwinRun previewImported(const std::string& plotText, double speedFactor,
                        const PlotterGeometry& geometry) {
    return runTwin(*scratchMachine(plotText, speedFactor), geometry);
}

ImportedDrawing importDrawing(const QString& path, const convert::ConvertOptions& options,
                              const PlotterGeometry& geometry) {
    ImportedDrawing imported;
    imported.sourcePath = path;
    imported.speedFactor = options.speedFactor;
    // The conversion checks its plot on the twin, and the preview runs it once more; then the
    // same for the layers.
    convert::ConvertOptions converting = options;
    converting.progress = convert::progressPart(options.progress, 0.0, 0.4);
    imported.converted = convert::convertDrawing(QFile::encodeName(path).toStdString(), converting);
    const std::unique_ptr<Machine> machine =
        scratchMachine(imported.converted.plotText, options.speedFactor);
    imported.records = recordsBelow(machine->plot.table.end_position);
    TwinRunner runner(*machine, geometry);
    constexpr std::size_t kSliceTicks = 1 << 16;
    while (!runner.runFor(kSliceTicks)) {
        convert::reportProgress(
            options.progress,
            0.4 + 0.1 * double(runner.result().records.size()) / std::max(imported.records, 1));
    }
    imported.preview = runner.takeResult();

    converting.progress = convert::progressPart(options.progress, 0.5, 0.9);
    const std::vector<convert::LayerPlot> layers =
        convert::convertLayers(QFile::encodeName(path).toStdString(), converting);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        convert::reportProgress(options.progress, 0.9 + 0.1 * double(i) / layers.size());
        const std::string& plotText = layers[i].converted.plotText;
        imported.layers.push_back({layers[i].name, layerColour(layers[i].name, i), plotText,
                                   previewImported(plotText, options.speedFactor, geometry).path});
    }
    return imported;
}

QColor layerColour(const std::string& name, std::size_t index) {
    const QColor named = QColor::fromString(QString::fromStdString(name));
    if (name.starts_with('#') && named.isValid()) return named;
    static const QColor kDistinct[] = {QColor(0x1f77b4), QColor(0xd62728), QColor(0x2ca02c),
                                       QColor(0x9467bd), QColor(0xff7f0e), QColor(0x8c564b)};
    return kDistinct[index % std::size(kDistinct)];
}

QString plotFileNameFor(const QString& drawingPath) {
    const QFileInfo drawing(drawingPath);
    return drawing.dir().filePath(drawing.completeBaseName() + QStringLiteral(".mind"));
}

QString speedNameOf(double speedFactor) {
    for (const NamedSpeed& speed : kNamedSpeeds) {
        if (speed.factor == speedFactor) return QString::fromLatin1(speed.name);
    }
    return QStringLiteral("normal");
}

}  // namespace steptrace::ui
