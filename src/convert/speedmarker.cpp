// Writing and reading the speed marker of a converted plot file.
#include "convert/speedmarker.h"

#include <charconv>

namespace steptrace::convert {

namespace {

// Puts the speed factor into one text line and reads it back, both sides sharing this prefix so
// that they cannot drift apart.
constexpr std::string_view kMarker = "# rate ";

}  // namespace

std::string speedMarker(double speedFactor) {
    char digits[32];
    // Without a format or precision, to_chars writes the shortest digits that read back as the
    // same double, whatever the locale.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, speedFactor);
    return std::string(kMarker) + std::string(digits, end) + "\r\n";
}

std::optional<double> markedSpeed(std::string_view plotText) {
    if (!plotText.starts_with(kMarker)) return std::nullopt;
    const std::string_view rest = plotText.substr(kMarker.size());
    double speedFactor = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), speedFactor);
    // The negated comparison also refuses NaN, which from_chars can read.
    if (error != std::errc() || !(speedFactor > 0.0)) return std::nullopt;
    const std::string_view after = rest.substr(static_cast<std::size_t>(end - rest.data()));
    // The number must fill the rest of its line: "1.2" at the end of the text is accepted, "1.2x"
    // is not.
    if (!after.empty() && after.front() != '\r' && after.front() != '\n') return std::nullopt;
    return speedFactor;
}

}  // namespace steptrace::convert
