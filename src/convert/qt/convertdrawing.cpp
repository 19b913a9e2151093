// Choosing the reader by extension, then the pipeline.
#include "convert/qt/convertdrawing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert/converterror.h"
#include "convert/hpglreader.h"
#include "convert/layers.h"
#include "convert/qt/svgreader.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// A folder opens like a file on Linux and reads as nothing; it is refused by name.
void checkNotAFolder(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw ConvertError(messages::cannotReadDrawing(path, std::strerror(EISDIR)));
    }
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConvertError(messages::cannotReadDrawing(path, std::strerror(errno)));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ConvertError(messages::cannotReadDrawing(path, std::strerror(errno)));
    return text;
}

}  // namespace

DrawingFormat drawingFormatOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".svg") return DrawingFormat::Svg;
    if (extension == ".plt" || extension == ".hpgl" || extension == ".hpg")
        return DrawingFormat::Hpgl;
    throw ConvertError(messages::unknownDrawingFormat(path));
}

namespace {

// The drawing as its reader gives it; what the reader ignored is added to `ignored`.
DrawingMm readDrawing(const std::string& path, const ConvertOptions& options,
                      std::vector<std::string>* ignored) {
    const DrawingFormat format = drawingFormatOf(path);
    checkNotAFolder(path);
    return format == DrawingFormat::Svg
               ? readSvg(path, options)
               : readHpgl(readText(path), path, options.tolerance_mm, ignored);
}

}  // namespace

ConvertedPlot convertDrawing(const std::string& path, const ConvertOptions& options) {
    std::vector<std::string> ignored;
    DrawingMm drawing = readDrawing(path, options, &ignored);
    if (options.layer) drawing = layerOf(drawing, *options.layer, path);
    ConvertedPlot converted = convertDrawingMm(std::move(drawing), options, path);
    converted.ignored = std::move(ignored);
    return converted;
}

std::vector<LayerPlot> convertLayers(const std::string& path, const ConvertOptions& options) {
    std::vector<std::string> ignored;
    const DrawingMm drawing = placed(readDrawing(path, options, &ignored), options);
    ConvertOptions asPlaced = options;
    asPlaced.orientation = {};
    asPlaced.fit_mm.reset();
    asPlaced.origin = PlotOrigin::Page;
    std::vector<LayerPlot> plots;
    for (const std::string& name : layerNamesOf(drawing)) {
        plots.push_back({name, convertDrawingMm(layerOf(drawing, name, path), asPlaced, path)});
        plots.back().converted.ignored = ignored;
    }
    if (plots.empty()) throw ConvertError(messages::nothingToDraw(path));
    return plots;
}

}  // namespace steptrace::convert
