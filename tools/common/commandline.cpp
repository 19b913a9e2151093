// The option values every tool reads alike.
#include "common/commandline.h"

#include <string>

#include "plot/machinesettings.h"

namespace steptrace::tools {

namespace {

// Turns the text of the port and speed options into numbers, throwing a UsageError that lists the
// accepted values otherwise. This one filter decides about "normal" for both the speed lookup and
// its error list, so the two agree.
bool taken(std::string_view name, NormalSpeed normal) {
    return normal == NormalSpeed::Taken || name != "normal";
}

// "high, medium or slow": the speeds taken, as the usage error lists them.
std::string speedNames(NormalSpeed normal) {
    std::string names;
    std::string_view last;
    for (const NamedSpeed& speed : kNamedSpeeds) {
        if (!taken(speed.name, normal)) continue;
        // Each name is held back one round, so the final one can follow " or ": at "slow", `names`
        // grows from "high" to "high, medium".
        if (!last.empty()) names += (names.empty() ? "" : ", ") + std::string(last);
        last = speed.name;
    }
    return names + " or " + std::string(last);
}

}  // namespace

std::uint16_t portBaseOf(std::string_view name) {
    // Names are compared as text, not parsed, so "0x378" or "3Bc" is refused.
    if (name == "378") return 0x378;
    if (name == "3BC" || name == "3bc") return 0x3BC;
    if (name == "278") return 0x278;
    if (name == "268") return 0x268;
    throw UsageError("bad value '" + std::string(name) + "' for --port (378, 3BC, 278 or 268)");
}

double speedFactorOf(std::string_view name, NormalSpeed normal) {
    for (const NamedSpeed& speed : kNamedSpeeds) {
        // A refused "normal" matches nothing here and ends in the same error as an unknown name.
        if (name == speed.name && taken(name, normal)) return speed.factor;
    }
    throw UsageError("bad value '" + std::string(name) + "' for --speed (" + speedNames(normal) +
                     ")");
}

}  // namespace steptrace::tools
