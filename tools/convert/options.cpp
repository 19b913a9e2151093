// Parsing steptrace-convert's options.
#include "options.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "plot/machinesettings.h"

namespace steptrace::convert {

namespace {

double positiveNumber(const std::string& option, const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0.0) {
        throw UsageError("bad value '" + text + "' for " + option + " (a positive number)");
    }
    return value;
}

double speedFactorOf(const std::string& name) {
    for (const NamedSpeed& speed : kNamedSpeeds) {
        if (name == speed.name) return speed.factor;
    }
    throw UsageError("bad value '" + name + "' for --speed (high, medium, slow or normal)");
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--steps-per-mm") {
            line.options.steps_per_mm = positiveNumber(arg, value());
        } else if (arg == "--fit") {
            const std::string& text = value();
            const std::size_t comma = text.find(',');
            if (comma == std::string::npos)
                throw UsageError("bad value '" + text + "' for --fit (W,H)");
            line.options.fit_mm =
                std::array<double, 2>{positiveNumber(arg, text.substr(0, comma)),
                                      positiveNumber(arg, text.substr(comma + 1))};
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
            const std::string& order = value();
            if (order == "keep") {
                line.options.order = PathOrder::Keep;
            } else if (order == "nearest") {
                line.options.order = PathOrder::Nearest;
            } else {
                throw UsageError("bad value '" + order + "' for --order (keep or nearest)");
            }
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
            line.options.speedFactor = speedFactorOf(value());
        } else if (arg == "--layers") {
            line.layers = true;
        } else if (arg == "--layer") {
            line.options.layer = value();
        } else if (arg == "--rotate") {
            const std::string& turn = value();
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
            throw UsageError("unknown option '" + arg + "'");
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.size() != 1) throw UsageError("give exactly one INPUT drawing");
    if (line.layers && line.options.layer) throw UsageError("give --layers or --layer, not both");
    line.input = inputs.front();
    if (line.output.empty()) {
        line.output = std::filesystem::path(line.input).replace_extension(".mind").string();
    }
    return line;
}

}  // namespace steptrace::convert
