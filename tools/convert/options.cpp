// Parsing steptrace-convert's options.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace steptrace::convert {

namespace {

// from_chars stops at the first character it cannot use, so the end is compared too: "12mm" reads
// 12 but leaves "mm" and is refused. It ignores the locale, so the decimal sign is a point
// everywhere.
double positiveNumber(const std::string& option, const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan". A NaN compares false with everything and would slip
    // past `value <= 0.0`, so the isfinite test has to stay.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0.0) {
        throw UsageError("bad value '" + text + "' for " + option + " (a positive number)");
    }
    return value;
}

// A length of 0 or more, in mm.
double nonNegativeNumber(const std::string& option, const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The same strict reading as positiveNumber, except that 0 passes, which lets a length be
    // given explicitly as none.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0.0) {
        throw UsageError("bad value '" + text + "' for " + option + " (a number, 0 or more)");
    }
    return value;
}

int passesOf(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reading into an int makes "2.5" stop at the point and fail the end test; a number too large
    // for an int comes back as an error, not as a wrapped value.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 100) {
        throw UsageError("bad value '" + text + "' for --multipass (a whole number, 1 to 100)");
    }
    return value;
}

std::array<double, 2> sizeOf(const std::string& option, const std::string& text) {
    // Splits at the first comma and leaves the rest to positiveNumber. "210,297" gives 210 and
    // 297; "210," fails on its empty second half, and "1,2,3" fails because "2,3" is not one
    // number.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError("bad value '" + text + "' for " + option + " (W,H)");
    return {positiveNumber(option, text.substr(0, comma)),
            positiveNumber(option, text.substr(comma + 1))};
}

// Names match exactly, in lower case; both spellings of the centre give the same value.
Align alignOf(const std::string& name) {
    if (name == "centre" || name == "center") return Align::Centre;
    if (name == "bottom-left") return Align::BottomLeft;
    if (name == "bottom-right") return Align::BottomRight;
    if (name == "top-left") return Align::TopLeft;
    if (name == "top-right") return Align::TopRight;
    throw UsageError("bad value '" + name +
                     "' for --align (centre, bottom-left, bottom-right, top-left or top-right)");
}

// Margins and alignment lay the drawing out in a page or a fit box, and must leave room.
void checkLayout(const ConvertOptions& options) {
    // The page wins when both a page and a fit box are given, so the margin is then measured
    // against the page alone.
    const auto& box = options.page_mm ? options.page_mm : options.fit_mm;
    // A margin of 0 without a box passes, since it asks for nothing.
    if (!box && (options.margin_mm > 0.0 || options.align))
        throw UsageError("--margin and --align need --page or --fit");
    // The margin is taken from both sides, so twice its width must stay below the shorter side. On
    // a 210 by 297 page, 104 leaves 2 mm and passes, while 105 leaves nothing and is refused.
    if (box && 2 * options.margin_mm >= std::min((*box)[0], (*box)[1]))
        throw UsageError("--margin leaves no room on the page");
}

PathOrder orderOf(const std::string& name) {
    if (name == "keep") return PathOrder::Keep;
    if (name == "nearest") return PathOrder::Nearest;
    if (name == "shortest") return PathOrder::Shortest;
    throw UsageError("bad value '" + name + "' for --order (keep, nearest or shortest)");
}

// "outline", or "hatch" with an optional ":SPACING" in mm and ",ANGLE" in degrees.
FillStyle fillStyleOf(const std::string& text) {
    FillStyle style;
    // Returns the style untouched, so "outline" relies on the defaults of FillStyle.
    if (text == "outline") return style;
    // Asking for the colon as well keeps out words such as "hatchet" and guarantees the six
    // characters that substr(6) skips below.
    if (text != "hatch" && !text.starts_with("hatch:"))
        throw UsageError("bad value '" + text +
                         "' for --fill (outline or hatch[:SPACING[,ANGLE]])");
    style.mode = FillMode::Hatch;
    // A bare "hatch" keeps the default spacing and angle.
    if (text == "hatch") return style;
    const std::string rest = text.substr(6);
    const std::size_t comma = rest.find(',');
    // Without a comma, substr(0, npos) takes the whole rest. For "hatch:2,45" the rest is "2,45",
    // the spacing 2 and the angle 45; "hatch:" alone fails here on an empty number.
    style.spacing_mm = positiveNumber("--fill", rest.substr(0, comma));
    if (comma != std::string::npos) {
        const std::string angle = rest.substr(comma + 1);
        // The angle is read straight into the style and may be zero or negative. A bad one throws,
        // so a half-filled style never gets out.
        const auto [end, error] =
            std::from_chars(angle.data(), angle.data() + angle.size(), style.angle_deg);
        if (error != std::errc{} || end != angle.data() + angle.size() ||
            !std::isfinite(style.angle_deg))
            throw UsageError("bad value '" + angle + "' for --fill (an angle in degrees)");
    }
    return style;
}

}  // namespace

// One pass from left to right fills in the line, and a repeated option overwrites its earlier
// value. Rules that involve two options wait until after the loop, so options and INPUT may come
// in any order.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves `i` on to the option's value, so the loop does not read that value as an argument
        // of its own. Call it once per option. Whatever comes next is taken, even if it starts
        // with a dash: "-o --layers" names an output. `arg` stays bound to the option itself, so
        // messages still name it.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--steps-per-mm") {
            line.options.steps_per_mm = positiveNumber(arg, value());
        } else if (arg == "--fit") {
            line.options.fit_mm = sizeOf(arg, value());
        } else if (arg == "--page") {
            line.options.page_mm = sizeOf(arg, value());
        } else if (arg == "--margin") {
            line.options.margin_mm = nonNegativeNumber(arg, value());
        } else if (arg == "--align") {
            line.options.align = alignOf(value());
        } else if (arg == "--origin") {
            const std::string& origin = value();
            if (origin == "page") {
                line.options.origin = PlotOrigin::Page;
            } else if (origin == "drawing") {
                line.options.origin = PlotOrigin::Drawing;
            } else {
                throw UsageError("bad value '" + origin + "' for --origin (page or drawing)");
            }
        } else if (arg == "--tolerance") {
            line.options.tolerance_mm = positiveNumber(arg, value());
        } else if (arg == "--order") {
            line.options.order = orderOf(value());
        } else if (arg == "--dedupe") {
            line.options.dedupe = true;
        } else if (arg == "--merge") {
            line.options.merge_mm = nonNegativeNumber(arg, value());
        } else if (arg == "--simplify") {
            line.options.simplify_mm = nonNegativeNumber(arg, value());
        } else if (arg == "--min-length") {
            line.options.minLength_mm = nonNegativeNumber(arg, value());
        } else if (arg == "--drop-dots") {
            line.options.dropDots = true;
        } else if (arg == "--multipass") {
            line.options.passes = passesOf(value());
        } else if (arg == "--reloop") {
            line.options.reloop = true;
        } else if (arg == "--fill") {
            line.options.fill = fillStyleOf(value());
        } else if (arg == "--occlude") {
            line.options.occlude = true;
        } else if (arg == "--text") {
            const std::string& text = value();
            if (text == "outline") {
                line.options.text = TextStyle::Outline;
            } else if (text == "stroke") {
                line.options.text = TextStyle::SingleStroke;
            } else {
                throw UsageError("bad value '" + text + "' for --text (outline or stroke)");
            }
        } else if (arg == "--speed") {
            // Unlike steptrace-plot, which passes Refused, this tool takes "normal" as a speed as
            // well.
            line.options.speedFactor = tools::speedFactorOf(value(), tools::NormalSpeed::Taken);
        } else if (arg == "--layers") {
            line.layers = true;
        } else if (arg == "--layer") {
            line.options.layer = value();
        } else if (arg == "--rotate") {
            const std::string& turn = value();
            // Quarter turns, so "270" becomes 3. "0" is taken too, and -1 marks anything else for
            // the check below.
            const int turns = turn == "0"     ? 0
                              : turn == "90"  ? 1
                              : turn == "180" ? 2
                              : turn == "270" ? 3
                                              : -1;
            if (turns < 0)
                throw UsageError("bad value '" + turn + "' for --rotate (90, 180 or 270)");
            line.options.orientation.quarterTurns = turns;
        } else if (arg == "--mirror") {
            const std::string& axis = value();
            if (axis != "x" && axis != "y")
                throw UsageError("bad value '" + axis + "' for --mirror (x or y)");
            line.options.orientation.mirror = axis == "x" ? Mirror::X : Mirror::Y;
        } else if (arg == "--verbose") {
            line.verbose = true;
        } else if (arg == "-o") {
            line.output = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" has length 1 and so counts as an INPUT. A drawing whose name starts with
            // a dash has to be given with a path, as in "./-a.svg".
            throw UsageError("unknown option '" + arg + "'");
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.size() != 1) throw UsageError("give exactly one INPUT drawing");
    // Has to follow the loop: --margin may stand before the --page or --fit it depends on.
    checkLayout(line.options);
    if (line.layers && line.options.layer) throw UsageError("give --layers or --layer, not both");
    line.input = inputs.front();
    // An empty value for -o counts as no value. The default lands beside the drawing:
    // "art/map.svg" gives "art/map.mind".
    if (line.output.empty()) {
        line.output = std::filesystem::path(line.input).replace_extension(".mind").string();
    }
    return line;
}

}  // namespace steptrace::convert
