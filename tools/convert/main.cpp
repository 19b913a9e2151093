// steptrace-convert: an SVG or HPGL drawing in, a plot file that lands exactly out, and one
// JSON line with its figures.
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/converterror.h"
#include "convert/layers.h"
#include "convert/plotfileoutput.h"
#include "convert/qt/convertdrawing.h"
#include "layerjob.h"
#include "options.h"
#include "text/messages.h"
#include "text/outputfiles.h"

namespace {

constexpr const char* kUsage =
    "usage: steptrace-convert [--steps-per-mm N] [--fit W,H] [--origin page|drawing]\n"
    "                         [--page W,H] [--margin MM] [--align centre|bottom-left|\n"
    "                         bottom-right|top-left|top-right]\n"
    "                         [--tolerance MM] [--text outline|stroke]\n"
    "                         [--fill outline|hatch[:SPACING[,ANGLE]]] [--occlude]\n"
    "                         [--order keep|nearest|shortest] [--dedupe] [--merge MM]\n"
    "                         [--simplify MM] [--min-length MM] [--drop-dots]\n"
    "                         [--multipass N] [--reloop] [--speed high|medium|slow|normal]\n"
    "                         [--rotate 90|180|270] [--mirror x|y] [--verbose]\n"
    "                         [--layers | --layer NAME] [-o OUT] INPUT\n";

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInternal = 3;

// Figures in millimetres to a thousandth: more digits would only show rounding noise.
double rounded(double mm) {
    return std::round(mm * 1000.0) / 1000.0;
}

nlohmann::ordered_json figuresEvent(const steptrace::convert::ConvertFigures& f) {
    nlohmann::ordered_json event = {
        {"event", "converted"},
        {"records", f.records},
        {"paths", f.paths},
        {"size_mm", {rounded(f.size_mm[0]), rounded(f.size_mm[1])}},
        {"size_steps", {f.size_steps[0], f.size_steps[1]}},
        {"pen_down_mm", rounded(f.penDown_mm)},
        {"pen_up_mm", rounded(f.penUp_mm)},
        {"clipped_mm", rounded(f.clipped_mm)},
        {"run_ms", f.run_ms},
    };
    if (f.moved_mm[0] != 0.0 || f.moved_mm[1] != 0.0) {
        event["moved_mm"] = {rounded(f.moved_mm[0]), rounded(f.moved_mm[1])};
    }
    return event;
}

// With --verbose: the commands the reader read and ignored, on one line of standard error.
void reportIgnored(const std::vector<std::string>& ignored) {
    if (ignored.empty()) return;
    std::cerr << "steptrace-convert: read and ignored:";
    for (std::size_t i = 0; i < ignored.size(); ++i) {
        std::cerr << (i == 0 ? " " : ", ") << ignored[i];
    }
    std::cerr << '\n';
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace steptrace::convert;

    // A conversion cut short leaves no temporary file behind.
    steptrace::removeStagedFilesOnSignals();
    CommandLine line;
    try {
        line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "steptrace-convert: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    }

    try {
        if (!line.layers) {
            checkPlotIsNotTheDrawing(line.output, line.input);
            const ConvertedPlot converted = convertDrawing(line.input, line.options);
            writePlotFile(line.output, converted.plotText);
            std::cout << figuresEvent(converted.figures).dump() << '\n';
            if (line.verbose) reportIgnored(converted.ignored);
            return 0;
        }
        const std::vector<LayerPlot> layers = convertLayers(line.input, line.options);
        std::vector<PlotFileText> files;
        for (std::size_t n = 0; n < layers.size(); ++n) {
            files.push_back(
                {layerFileName(line.output, n + 1, layers[n].name), layers[n].converted.plotText});
            checkPlotIsNotTheDrawing(files.back().path, line.input);
        }
        const std::string jobFile = layerJobFileName(line.output);
        checkPlotIsNotTheDrawing(jobFile, line.input);
        writeLayerFiles(line.output, files);
        for (std::size_t n = 0; n < layers.size(); ++n) {
            nlohmann::ordered_json event = figuresEvent(layers[n].converted.figures);
            event["layer"] = layers[n].name;
            event["file"] = files[n].path;
            std::cout << event.dump() << '\n';
        }
        // The job last, once every file it names is written.
        std::vector<std::string> paths;
        for (const PlotFileText& file : files) paths.push_back(file.path);
        writePlotFile(jobFile, layerJobText(layers, paths, line.input));
        std::cout << nlohmann::ordered_json{{"event", "job"},
                                            {"job", jobFile},
                                            {"layers", layers.size()}}
                         .dump()
                  << '\n';
        if (line.verbose) reportIgnored(layers.front().converted.ignored);
    } catch (const ConvertError& error) {
        std::cerr << "steptrace-convert: " << error.what() << '\n';
        return kExitBadInput;
    } catch (const ConvertInternalError& error) {
        std::cerr << "steptrace-convert: " << error.what() << '\n';
        return kExitInternal;
    } catch (const std::exception& error) {
        // A fault of the converter, never of the input: one line all the same.
        std::cerr << "steptrace-convert: "
                  << steptrace::messages::converterInternalError(error.what()) << '\n';
        return kExitInternal;
    }
    return 0;
}
