// "Import drawing…": a drawing converted to a plot and previewed on a machine of its own, so the
// operator sees it before it is saved and loaded.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/qt/convertdrawing.h"
#include "plotter/twinrun.h"

namespace steptrace::ui {

// One pen's part of an imported drawing, placed as the whole drawing is.
struct ImportedLayer {
    std::string name;                  // the pen colour ("#rrggbb"), a layer's label, or "pen<n>"
    QColor colour;                     // the colour the preview draws it in
    convert::ConvertedPlot converted;  // its plot or parts, from the same start as the others
    std::vector<PathVertex> preview;   // the twin's path of that plot over the import's geometry
};

struct ImportedDrawing {
    QString sourcePath;                 // the drawing file
    double speedFactor = 1.0;           // the speed the plot was made for
    convert::ConvertedPlot converted;   // the plot text (or its parts) and the converter's figures
    std::int32_t records = 0;           // as the tables hold them, over all the parts
    TwinRun preview;                    // the twin of the plot over `geometry`, from its start
    std::vector<ImportedLayer> layers;  // in the order they are first drawn
};

// Converts the drawing at `path` and runs the twin of the result on a scratch machine loaded at
// `options.speedFactor`; the program's machine is not involved. A drawing or layer too large
// for one record table comes in parts, run one after another on the twin as a job runs them.
// Throws convert::ConvertError for a drawing that cannot be converted. `options.progress` hears
// of the conversion and the preview's twin run both; convert::ConvertCancelled when it answers
// false. Safe on any thread.
ImportedDrawing importDrawing(const QString& path, const convert::ConvertOptions& options,
                              const PlotterGeometry& geometry);

// The colour the preview draws layer number `index` (from 0) named `name` in: the pen colour
// the name gives, else one of a few distinct colours.
QColor layerColour(const std::string& name, std::size_t index);

// The twin of an imported plot (its parts one after another) over another travel area.
TwinRun previewImported(const convert::ConvertedPlot& plot, double speedFactor,
                        const PlotterGeometry& geometry);

// The plot file's name the save dialog suggests: the drawing's, ending in .mind.
QString plotFileNameFor(const QString& drawingPath);

// The name of the speed `speedFactor` stands for; "normal" for any other factor.
QString speedNameOf(double speedFactor);

}  // namespace steptrace::ui
