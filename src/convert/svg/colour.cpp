// Reading CSS colours.
#include "convert/svg/colour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "convert/svg/numbers.h"

namespace steptrace::convert::svg {

namespace {

// The CSS named colours a drawing program writes most; others read as black, the SVG default.
constexpr std::pair<std::string_view, unsigned> kNamed[] = {
    {"black", 0x000000},       {"white", 0xffffff},     {"red", 0xff0000},
    {"green", 0x008000},       {"blue", 0x0000ff},      {"yellow", 0xffff00},
    {"cyan", 0x00ffff},        {"aqua", 0x00ffff},      {"magenta", 0xff00ff},
    {"fuchsia", 0xff00ff},     {"gray", 0x808080},      {"grey", 0x808080},
    {"silver", 0xc0c0c0},      {"maroon", 0x800000},    {"olive", 0x808000},
    {"lime", 0x00ff00},        {"teal", 0x008080},      {"navy", 0x000080},
    {"purple", 0x800080},      {"orange", 0xffa500},    {"brown", 0xa52a2a},
    {"pink", 0xffc0cb},        {"gold", 0xffd700},      {"violet", 0xee82ee},
    {"indigo", 0x4b0082},      {"darkgreen", 0x006400}, {"darkblue", 0x00008b},
    {"darkred", 0x8b0000},     {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3},
    {"darkgray", 0xa9a9a9},    {"darkgrey", 0xa9a9a9},  {"seagreen", 0x2e8b57},
    {"skyblue", 0x87ceeb},     {"steelblue", 0x4682b4}, {"crimson", 0xdc143c},
    {"coral", 0xff7f50},       {"salmon", 0xfa8072},    {"tomato", 0xff6347},
    {"khaki", 0xf0e68c},       {"chocolate", 0xd2691e}, {"royalblue", 0x4169e1},
    {"forestgreen", 0x228b22},
};

// Gives -1 for anything but a hex digit, which fromHex takes as the sign to refuse the whole
// colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Colour> fromHex(std::string_view digits) {
    std::vector<int> v;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v.push_back(d);
    }
    // A short form doubles each digit, and 17 times a digit does that: f80 gives 255, 136 and 0,
    // the same as ff8800. A fourth digit is the alpha, so 8 gives 136 / 255, about 0.53.
    if (v.size() == 3 || v.size() == 4) {
        return Colour{v[0] * 17, v[1] * 17, v[2] * 17, v.size() == 4 ? v[3] * 17 / 255.0 : 1.0};
    }
    // Two digits a channel, the high one first: a5 is 10 * 16 + 5 = 165. Any count of digits other
    // than 3, 4, 6 or 8 is refused.
    if (v.size() == 6 || v.size() == 8) {
        return Colour{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5],
                      v.size() == 8 ? (v[6] * 16 + v[7]) / 255.0 : 1.0};
    }
    return std::nullopt;
}

// Clamped before rounding, so values out of range, such as 300 or -20, end at 255 or 0 rather than
// failing.
int channel(double value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// One channel of an HSL colour, from 0 to 1, where t is the hue shifted for that channel. Over the
// circle it rises from p to q in the first sixth, stays at q up to a half, falls back to p by two
// thirds and stays there. The shift is a third at most, so a single turn brings t back into range.
double hueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// rgb(), rgba(), hsl() and hsla() with commas or spaces, percentages where they may be.
std::optional<Colour> fromFunction(std::string_view name, std::string_view arguments) {
    std::vector<std::pair<double, bool>> values;  // number, is a percentage
    NumberScanner scanner(arguments);
    while (const std::optional<double> value = scanner.number()) {
        const bool percent = scanner.peek() == '%';
        if (percent) scanner.advance();
        values.emplace_back(*value, percent);
        scanner.skipSeparator();
        // The slash may stand before the alpha, as in "255 0 0 / 50%". It is accepted after any
        // value, since only the number of values is checked.
        if (scanner.peek() == '/') {
            scanner.advance();
            scanner.skipSpaces();
        }
    }
    // The loop also ends at text that is not a number, so the end test is what refuses trailing
    // rubbish. Three values leave the colour opaque; a fourth is the alpha, where 50% and 0.5 mean
    // the same.
    if (!scanner.atEnd() || (values.size() != 3 && values.size() != 4)) return std::nullopt;
    double alpha = 1.0;
    if (values.size() == 4)
        alpha = std::clamp(values[3].second ? values[3].first / 100 : values[3].first, 0.0, 1.0);
    if (name == "rgb" || name == "rgba") {
        // Each channel decides for itself whether it is a percentage, so the two kinds may be
        // mixed: 20% gives 51 and 100% gives 255.
        const auto value = [&](int i) {
            return channel(values[i].second ? values[i].first * 2.55 : values[i].first);
        };
        return Colour{value(0), value(1), value(2), alpha};
    }
    // fmod keeps the sign of its input, so a full turn is added before the second one: -90 becomes
    // 270, then 0.75 of the circle.
    const double hue = std::fmod(std::fmod(values[0].first, 360) + 360, 360) / 360;
    const double saturation = std::clamp(values[1].first / 100, 0.0, 1.0);
    const double lightness = std::clamp(values[2].first / 100, 0.0, 1.0);
    // q is the strongest channel and p the weakest, with the lightness halfway between. For
    // hsl(120, 100%, 25%) q is 0.5 and p is 0; red and blue fall on p and green on q, which gives
    // 0, 128, 0, the named green.
    const double q = lightness < 0.5 ? lightness * (1 + saturation)
                                     : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return Colour{channel(255 * hueToChannel(p, q, hue + 1.0 / 3)),
                  channel(255 * hueToChannel(p, q, hue)),
                  channel(255 * hueToChannel(p, q, hue - 1.0 / 3)), alpha};
}

}  // namespace

std::string Colour::hex() const {
    // Holds exactly '#', six digits and the closing zero. The masks keep each channel to two
    // digits, so the text is never cut short; the alpha is not written.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", red & 0xff, green & 0xff, blue & 0xff);
    return text;
}

// Tries the forms in turn: hex, transparent, a function, a listed name, then any other plain word.
// No value means the text is not a colour. The word none has no case of its own and comes back as
// a colour through the last rule, so a caller that gives it a meaning must test for it first.
std::optional<Colour> parseColour(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return fromHex(text.substr(1));
    // Names and functions are matched in lower case, so "Red" and "RGB(...)" read too.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "transparent") return Colour{0, 0, 0, 0.0};
    // The arguments are what lies between the first '(' and the final ')': in "rgb(1,2,3)" the
    // bracket is at 3 and the length 10, so 10 - 3 - 2 = 5 characters are taken.
    const std::size_t open = lower.find('(');
    if (open != std::string::npos && lower.back() == ')') {
        const std::string name(trimmed(std::string_view(lower).substr(0, open)));
        if (name == "rgb" || name == "rgba" || name == "hsl" || name == "hsla")
            return fromFunction(name,
                                std::string_view(lower).substr(open + 1, lower.size() - open - 2));
        // Other functions are refused here, before the rule for unknown words.
        return std::nullopt;
    }
    for (const auto& [name, rgb] : kNamed) {
        if (lower == name)
            return Colour{static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xff),
                          static_cast<int>(rgb & 0xff), 1.0};
    }
    // Any other word: a CSS name this reader does not list; painted, in black's layer.
    if (std::all_of(lower.begin(), lower.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return Colour{};
    // What is left holds a digit, a sign or a space, and so cannot be a colour name.
    return std::nullopt;
}

}  // namespace steptrace::convert::svg
