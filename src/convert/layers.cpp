// A drawing's layers.
#include "convert/layers.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "convert/converterror.h"
#include "convert/earlieroutput.h"
#include "text/messages.h"

namespace steptrace::convert {

// Splits a drawing by the layer name held for each path, and names, recognises and removes the
// plot files made per layer. A drawing's paths and layers are parallel lists: entry i of one
// belongs to entry i of the other. layerFileName builds a file name and isLayerFileOf tests for
// the same form, so the two must change together.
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
    // Stops at the shorter list, so a path without a layer entry is left out.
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
        // isalnum is undefined for a negative char, which a byte beyond ASCII can be, hence the
        // cast.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') part += c;
    }
    return part;
}

std::string layerFileName(const std::string& output, std::size_t n, const std::string& name) {
    // Names that reduce to the same part, such as "pen 1" and "pen1", still differ by their
    // number.
    return outputStem(output) + "-" + std::to_string(n) + "-" + fileNamePart(name) + ".mind";
}

namespace {

// Whether `name` is a layer file name of `stem`: "<stem>-<n>-<part>.mind", n a number from 1
// without leading zeros, part as fileNamePart leaves a name.
bool isLayerFileOf(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(".mind")) return false;
    // "out-2-pen1.mind" with stem "out" leaves "-2-pen1"; 5 is the length of ".mind".
    name = name.substr(stem.size(), name.size() - stem.size() - 5);
    if (name.size() < 3 || name[0] != '-' || name[1] < '1' || name[1] > '9') return false;
    const std::size_t dash = name.find('-', 1);
    if (dash == std::string_view::npos) return false;
    const std::string_view number = name.substr(1, dash - 1);
    // The part may be empty, as fileNamePart can drop every character, and may hold dashes itself.
    const std::string_view part = name.substr(dash + 1);
    const auto isPart = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    };
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::all_of(part.begin(), part.end(), isPart);
}

}  // namespace

void removeOtherLayerFiles(const std::string& output, const std::vector<std::string>& written) {
    removeEarlierFiles(output, isLayerFileOf, written);
}

}  // namespace steptrace::convert
