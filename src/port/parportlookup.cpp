// Finding the Linux parallel port that sits at a base I/O address, from what /proc lists.
#include "port/parportlookup.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>

namespace steptrace {

namespace {

// N of a "parportN" entry; nothing for other names (such as "default").
std::optional<unsigned> parportNumber(std::string_view name) {
    constexpr std::string_view prefix = "parport";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// The first decimal value of a base-addr file; nothing when it does not start with one.
std::optional<std::uint16_t> firstBaseAddress(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const char* begin = line.data();
    const char* end = line.data() + line.size();
    while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    const bool ended = stop == end || *stop == ' ' || *stop == '\t';
    if (error != std::errc() || !ended || value > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<unsigned> parseHex(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> findParportDevice(std::uint16_t base, const std::string& procRoot,
                                             const std::string& devRoot) {
    std::error_code error;
    std::filesystem::directory_iterator entries(std::filesystem::path(procRoot) / "sys/dev/parport",
                                                error);
    if (error) return std::nullopt;

    // Directory order is arbitrary: take the lowest N so the choice never changes.
    std::optional<unsigned> found;
    for (const auto& entry : entries) {
        const std::optional<unsigned> number = parportNumber(entry.path().filename().string());
        if (!number || (found && *found < *number)) continue;
        if (firstBaseAddress(entry.path() / "base-addr") == base) found = number;
    }
    if (!found) return std::nullopt;
    return (std::filesystem::path(devRoot) / ("parport" + std::to_string(*found))).string();
}

bool parportRangeListed(std::uint16_t base, const std::string& procRoot) {
    std::ifstream in(std::filesystem::path(procRoot) / "ioports");
    std::string line;
    while (std::getline(in, line)) {
        // "<first>-<last> : <owner>", indented by nesting depth.
        const std::string_view text(line);
        const std::size_t start = text.find_first_not_of(' ');
        const std::size_t dash = text.find('-', start);
        const std::size_t colon = text.find(" : ", dash);
        if (start == std::string_view::npos || dash == std::string_view::npos ||
            colon == std::string_view::npos)
            continue;
        const std::optional<unsigned> first = parseHex(text.substr(start, dash - start));
        const std::string_view owner = text.substr(colon + 3);
        if (first == base && owner.starts_with("parport")) return true;
    }
    return false;
}

}  // namespace steptrace
