// steptrace-convert: an SVG or HPGL drawing in, a plot file that lands exactly out, and one
// JSON line with its figures.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "convert/converterror.h"
#include "convert/earlieroutput.h"
#include "convert/layers.h"
#include "convert/plotfileoutput.h"
#include "convert/qt/convertdrawing.h"
#include "options.h"
#include "session/conversionjob.h"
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

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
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

// The files of a drawing in parts, as the JSON line lists them.
nlohmann::ordered_json partsList(const std::vector<steptrace::convert::PlotFileText>& files,
                                 const steptrace::convert::ConvertFigures& figures) {
    nlohmann::ordered_json parts = nlohmann::ordered_json::array();
    for (std::size_t n = 0; n < files.size(); ++n) {
        parts.push_back({{"file", files[n].path}, {"records", figures.partRecords[n]}});
    }
    return parts;
}

// One drawing: OUT.mind, or when it comes in parts, the parts and their job.
void convertWhole(const steptrace::convert::CommandLine& line) {
    using namespace steptrace::convert;
    checkPlotIsNotTheDrawing(line.output, line.input);
    const ConvertedPlot converted = convertDrawing(line.input, line.options);
    const std::string jobFile = jobFileName(line.output);
    if (converted.parts.empty()) {
        writePlotFile(line.output, converted.plotText);
        removeEarlierDrawingFiles(line.output, jobFile, {line.output, line.input});
        std::cout << figuresEvent(converted.figures).dump() << '\n';
    } else {
        const std::vector<PlotFileText> files = plotFilesOf(line.output, converted);
        for (const PlotFileText& file : files) checkPlotIsNotTheDrawing(file.path, line.input);
        checkPlotIsNotTheDrawing(jobFile, line.input);
        writePlotFiles(files);
        std::vector<JobEntry> entries;
        for (const PlotFileText& file : files) entries.push_back({file, std::nullopt});
        // The job last, once every file it names is written.
        writePlotFile(jobFile, jobText(entries, "the parts of " + fileName(line.input)));
        std::vector<std::string> written{jobFile, line.input};
        for (const PlotFileText& file : files) written.push_back(file.path);
        removeEarlierDrawingFiles(line.output, jobFile, written);
        nlohmann::ordered_json event = figuresEvent(converted.figures);
        event["job"] = jobFile;
        event["parts"] = partsList(files, converted.figures);
        std::cout << event.dump() << '\n';
    }
    if (line.verbose) reportIgnored(converted.ignored);
}

// One plot per layer, each in parts when it needs them, and the job of them all with the
// layer's pen before its first file.
void convertLayered(const steptrace::convert::CommandLine& line) {
    using namespace steptrace::convert;
    const std::vector<LayerPlot> layers = convertLayers(line.input, line.options);
    std::vector<std::vector<PlotFileText>> layerFiles;
    std::vector<PlotFileText> files;
    std::vector<JobEntry> entries;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        layerFiles.push_back(
            plotFilesOf(layerFileName(line.output, n + 1, layers[n].name), layers[n].converted));
        // The pen goes before the layer's first file; its parts run on without a stop.
        std::optional<std::string> pen = penName(layers[n].name, n + 1);
        for (const PlotFileText& file : layerFiles.back()) {
            checkPlotIsNotTheDrawing(file.path, line.input);
            entries.push_back({file, std::exchange(pen, std::nullopt)});
            files.push_back(file);
        }
    }
    const std::string jobFile = jobFileName(line.output);
    checkPlotIsNotTheDrawing(jobFile, line.input);
    writeLayerFiles(line.output, files);
    for (std::size_t n = 0; n < layers.size(); ++n) {
        const ConvertedPlot& converted = layers[n].converted;
        nlohmann::ordered_json event = figuresEvent(converted.figures);
        event["layer"] = layers[n].name;
        if (converted.parts.empty()) {
            event["file"] = layerFiles[n].front().path;
        } else {
            event["parts"] = partsList(layerFiles[n], converted.figures);
        }
        std::cout << event.dump() << '\n';
    }
    // The job last, once every file it names is written.
    writePlotFile(jobFile, jobText(entries, "the layers of " + fileName(line.input)));
    // The layers' parts are layer files, which writeLayerFiles keeps to this run's.
    removeEarlierDrawingFiles(line.output, jobFile, {jobFile, line.input});
    std::cout << nlohmann::ordered_json{{"event", "job"},
                                        {"job", jobFile},
                                        {"layers", layers.size()}}
                     .dump()
              << '\n';
    if (line.verbose) reportIgnored(layers.front().converted.ignored);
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

    // The tool writes a job of parts where one table is not enough.
    line.options.parts = true;
    try {
        if (line.layers) {
            convertLayered(line);
        } else {
            convertWhole(line);
        }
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
