// Importing a drawing: convert, then the twin of the plot on a scratch machine.
#include "ui/drawing/drawingimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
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

// The plot's texts in the order they run: the one plot, or its parts.
std::vector<std::string> filesOf(const convert::ConvertedPlot& plot) {
    return plot.parts.empty() ? std::vector<std::string>{plot.plotText} : plot.parts;
}

// Every file of `plot` on one twin, each started as a job run starts the next file; `onSlice`
// hears the records run so far after every slice.
TwinRun twinOf(const convert::ConvertedPlot& plot, double speedFactor,
               const PlotterGeometry& geometry,
               const std::function<void(std::size_t records)>& onSlice = {}) {
    const std::vector<std::string> files = filesOf(plot);
    TwinRunner runner(*scratchMachine(files.front(), speedFactor), geometry);
    constexpr std::size_t kSliceTicks = 1 << 16;
    for (std::size_t file = 0;;) {
        while (!runner.runFor(kSliceTicks)) {
            if (onSlice) onSlice(runner.result().records.size());
        }
        if (++file == files.size() || !runner.startNextFile(files[file])) break;
    }
    return runner.takeResult();
}

}  // namespace

TwinRun previewImported(const convert::ConvertedPlot& plot, double speedFactor,
                        const PlotterGeometry& geometry) {
    return twinOf(plot, speedFactor, geometry);
}

ImportedDrawing importDrawing(const QString& path, const convert::ConvertOptions& options,
                              const PlotterGeometry& geometry) {
    ImportedDrawing imported;
    imported.sourcePath = path;
    imported.speedFactor = options.speedFactor;
    // The conversion checks its plot on the twin, and the preview runs it once more; then the
    // same for the layers.
    convert::ConvertOptions converting = options;
    converting.parts = true;
    converting.progress = convert::progressPart(options.progress, 0.0, 0.4);
    imported.converted = convert::convertDrawing(QFile::encodeName(path).toStdString(), converting);
    imported.records = 0;
    for (const std::string& file : filesOf(imported.converted)) {
        imported.records +=
            recordsBelow(scratchMachine(file, options.speedFactor)->plot.table.end_position);
    }
    imported.preview =
        twinOf(imported.converted, options.speedFactor, geometry, [&](std::size_t records) {
            convert::reportProgress(options.progress,
                                    0.4 + 0.1 * double(records) / std::max(imported.records, 1));
        });

    converting.progress = convert::progressPart(options.progress, 0.5, 0.9);
    const std::vector<convert::LayerPlot> layers =
        convert::convertLayers(QFile::encodeName(path).toStdString(), converting);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        convert::reportProgress(options.progress, 0.9 + 0.1 * double(i) / layers.size());
        const convert::ConvertedPlot& plot = layers[i].converted;
        imported.layers.push_back({layers[i].name, layerColour(layers[i].name, i), plot,
                                   previewImported(plot, options.speedFactor, geometry).path});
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
