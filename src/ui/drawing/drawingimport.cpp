// Importing a drawing: convert, then the twin of the plot on a scratch machine.
#include "ui/drawing/drawingimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    imported.converted = convert::convertDrawing(QFile::encodeName(path).toStdString(), options);
    const std::unique_ptr<Machine> machine =
        scratchMachine(imported.converted.plotText, options.speedFactor);
    imported.records = recordsBelow(machine->plot.table.end_position);
    imported.preview = runTwin(*machine, geometry);
    return imported;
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
