// A drawing's layers.
#include "convert/layers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>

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

namespace {

// Whether `name` is a layer file name of `stem`: "<stem>-<n>-<part>.mind", n a number from 1
// without leading zeros, part as fileNamePart leaves a name.
bool isLayerFileOf(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(".mind")) return false;
    name = name.substr(stem.size(), name.size() - stem.size() - 5);
    if (name.size() < 3 || name[0] != '-' || name[1] < '1' || name[1] > '9') return false;
    const std::size_t dash = name.find('-', 1);
    if (dash == std::string_view::npos) return false;
    const std::string_view number = name.substr(1, dash - 1);
    const std::string_view part = name.substr(dash + 1);
    const auto isPart = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    };
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::all_of(part.begin(), part.end(), isPart);
}

}  // namespace

void removeOtherLayerFiles(const std::string& output, const std::vector<std::string>& written) {
    std::filesystem::path stem(output);
    if (stem.extension() == ".mind") stem.replace_extension();
    const std::filesystem::path folder = stem.has_parent_path() ? stem.parent_path() : ".";
    std::set<std::string> kept;
    for (const std::string& file : written) {
        kept.insert(std::filesystem::path(file).filename().string());
    }
    std::error_code failed;
    std::vector<std::filesystem::path> earlier;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        // Only plain files: a link or anything else is not one this program wrote.
        std::error_code unknown;
        if (entry.symlink_status(unknown).type() != std::filesystem::file_type::regular) continue;
        if (isLayerFileOf(name, stem.filename().string()) && !kept.contains(name)) {
            earlier.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& file : earlier) std::filesystem::remove(file, failed);
}

}  // namespace steptrace::convert
