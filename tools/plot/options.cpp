// Parsing the command line of steptrace-plot.
#include "options.h"

#include <string_view>

#include "plot/machinesettings.h"

namespace steptrace::plot {

namespace {

double speedFactorOf(std::string_view name) {
    for (const NamedSpeed& speed : kNamedSpeeds) {
        if (name == speed.name && name != "normal") return speed.factor;
    }
    throw UsageError("bad value '" + std::string(name) + "' for --speed (high, medium or slow)");
}

std::uint16_t portBaseOf(std::string_view name) {
    // The bases of the "Port setting" menu items, named as the menu names them.
    if (name == "378") return 0x378;
    if (name == "3BC" || name == "3bc") return 0x3BC;
    if (name == "278") return 0x278;
    if (name == "268") return 0x268;
    throw UsageError("bad value '" + std::string(name) + "' for --port (378, 3BC, 278 or 268)");
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool portGiven = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 == args.size()) throw UsageError("missing value for " + arg);
            return args[++i];
        };
        if (arg == "--port") {
            options.portBase = portBaseOf(value());
            portGiven = true;
        } else if (arg == "--device") {
            options.device = value();
        } else if (arg == "--speed") {
            options.speedFactor = speedFactorOf(value());
        } else if (arg == "--simulated") {
            options.simulated = true;
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (options.device && portGiven) throw UsageError("--port and --device exclude each other");
    if (options.device && options.simulated)
        throw UsageError("--simulated and --device exclude each other");
    if (files.size() != 1) throw UsageError("one PLOTFILE is needed");
    options.plotFile = files.front();
    return options;
}

}  // namespace steptrace::plot
