// Writing plot files whole: one, or all the layers of a drawing or none of them.
#include "convert/plotfileoutput.h"

#include "convert/converterror.h"
#include "convert/layers.h"
#include "text/messages.h"
#include "text/outputfiles.h"

namespace steptrace::convert {

namespace {

// Rethrows an OutputError as a ConvertError that names `path` and keeps the error's own text.
void stage(StagedFiles& files, const std::string& path, const std::string& text) {
    try {
        files.stage(path, text);
    } catch (const OutputError& error) {
        throw ConvertError(messages::cannotWritePlot(path, error.what()));
    }
}

// Commits everything staged in `files`; `path` serves only to name a plot in the error message.
void commit(StagedFiles& files, const std::string& path) {
    try {
        files.commit();
    } catch (const OutputError& error) {
        throw ConvertError(messages::cannotWritePlot(path, error.what()));
    }
}

}  // namespace

void writePlotFile(const std::string& path, const std::string& text) {
    StagedFiles files;
    stage(files, path, text);
    commit(files, path);
}

void writePlotFiles(const std::vector<PlotFileText>& plots) {
    // Without this return, an empty list would reach plots.front() below, which is undefined on an
    // empty vector.
    if (plots.empty()) return;
    StagedFiles files;
    // Every plot is staged before the one commit: if the third of five fails here, the exception
    // leaves before commit is called.
    for (const PlotFileText& plot : plots) stage(files, plot.path, plot.text);
    commit(files, plots.front().path);
}

void writeLayerFiles(const std::string& output, const std::vector<PlotFileText>& layers) {
    // This comes first because a failed write throws, and the removal below is then never reached.
    writePlotFiles(layers);
    std::vector<std::string> written;
    for (const PlotFileText& layer : layers) written.push_back(layer.path);
    removeOtherLayerFiles(output, written);
}

// Only compares the two paths and writes nothing, so it protects the drawing only when called
// before the plot is written.
void checkPlotIsNotTheDrawing(const std::string& plotPath, const std::string& drawingPath) {
    if (sameFile(plotPath, drawingPath)) throw ConvertError(messages::plotIsTheDrawing(plotPath));
}

}  // namespace steptrace::convert
