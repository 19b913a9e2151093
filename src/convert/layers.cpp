// A drawing's layers.
#include "convert/layers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

std::vector<std::string> layerNamesOf(const DrawingMm& drawing) {
    std::vector<std::string> names;
    for (const std::string& layer : drawing.layers) {
        if (std::find(names.begin(), names.end(), layer) == names.end()) names.push_back(layer);
    }
    return names;
}

DrawingMm layerOf(const DrawingMm& drawing, const std::string& name, const std::string& source) {
    DrawingMm layer;
    layer.clipped_mm = drawing.clipped_mm;
    for (std::size_t i = 0; i < drawing.paths.size() && i < drawing.layers.size(); ++i) {
        if (drawing.layers[i] != name) continue;
        layer.paths.push_back(drawing.paths[i]);
        layer.layers.push_back(name);
    }
    if (layer.paths.empty()) {
        throw ConvertError(messages::noSuchLayer(source, name, layerNamesOf(drawing)));
    }
    return layer;
}

std::string fileNamePart(const std::string& name) {
    std::string part;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') part += c;
    }
    return part;
}

std::string layerFileName(const std::string& output, std::size_t n, const std::string& name) {
    std::filesystem::path stem(output);
    if (stem.extension() == ".mind") stem.replace_extension();
    return stem.string() + "-" + std::to_string(n) + "-" + fileNamePart(name) + ".mind";
}

}  // namespace steptrace::convert
