// Choosing the reader by extension, then the pipeline.
#include "convert/qt/convertdrawing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "convert/converterror.h"
#include "convert/drawingfile.h"
#include "convert/hpglreader.h"
#include "convert/layers.h"
#include "convert/svg/svgreader.h"
#include "text/messages.h"

namespace steptrace::convert {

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

// HPGL has no page: its (0, 0) goes at the start, as on a plotter whose pen starts at its
// origin, so that files drawn for one sheet register. Many programs draw around the origin,
// though, or below it; such a drawing moves right or up just far enough, as its lower-left
// corner would under --origin drawing, since a plot never goes behind its start.
DrawingMm withinHpglReach(DrawingMm drawing, std::array<double, 2>& moved_mm) {
    const ExtentMm extent = extentOf(drawing);
    if (extent.empty) return drawing;
    moved_mm = {std::max(0.0, -extent.minX_mm), std::max(0.0, -extent.minY_mm)};
    return moved(std::move(drawing), moved_mm[0], moved_mm[1]);
}

// The drawing as its reader gives it; what the reader ignored is added to `ignored`.
DrawingMm readDrawing(const std::string& path, const ConvertOptions& options,
                      std::vector<std::string>* ignored, std::array<double, 2>& moved_mm) {
    const DrawingFormat format = drawingFormatOf(path);
    if (format == DrawingFormat::Svg) return readSvg(path, options);
    return withinHpglReach(readHpgl(readDrawingBytes(path), path, options.tolerance_mm, ignored),
                           moved_mm);
}

}  // namespace

ConvertedPlot convertDrawing(const std::string& path, const ConvertOptions& options) {
    std::vector<std::string> ignored;
    std::array<double, 2> moved_mm{};
    DrawingMm drawing = readDrawing(path, options, &ignored, moved_mm);
    if (options.layer) drawing = layerOf(drawing, *options.layer, path);
    ConvertedPlot converted = convertDrawingMm(std::move(drawing), options, path);
    converted.ignored = std::move(ignored);
    converted.figures.moved_mm = moved_mm;
    return converted;
}

std::vector<LayerPlot> convertLayers(const std::string& path, const ConvertOptions& options) {
    std::vector<std::string> ignored;
    std::array<double, 2> moved_mm{};
    const DrawingMm drawing = placed(readDrawing(path, options, &ignored, moved_mm), options);
    ConvertOptions asPlaced = options;
    asPlaced.orientation = {};
    asPlaced.fit_mm.reset();
    asPlaced.page_mm.reset();
    asPlaced.margin_mm = 0.0;
    asPlaced.align.reset();
    asPlaced.origin = PlotOrigin::Page;
    std::vector<LayerPlot> plots;
    for (const std::string& name : layerNamesOf(drawing)) {
        plots.push_back({name, convertDrawingMm(layerOf(drawing, name, path), asPlaced, path)});
        plots.back().converted.ignored = ignored;
        plots.back().converted.figures.moved_mm = moved_mm;
    }
    if (plots.empty()) throw ConvertError(messages::nothingToDraw(path));
    return plots;
}

}  // namespace steptrace::convert
