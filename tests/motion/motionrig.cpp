// The motion tests' rig.
#include "motionrig.h"

#include <utility>

namespace steptrace::test {

// Switches back to decimal after the address, since std::hex would otherwise stick to the stream:
// {13, 0x378, 12} prints as "13 0x378 12".
std::ostream& operator<<(std::ostream& out, const TraceLine& line) {
    return out << line.time << " 0x" << std::hex << line.address << std::dec << " " << line.value;
}

std::vector<TraceLine> dataWrites(std::initializer_list<std::pair<std::int64_t, int>> writes) {
    std::vector<TraceLine> lines;
    for (const auto& [time, value] : writes) {
        lines.push_back({time, kDataRegister, static_cast<std::uint16_t>(value)});
    }
    return lines;
}

// Members are built in the order of the class, not of this list: the clock before the bus that
// asks it for the time, the timers before motion.
MotionRig::MotionRig(RigOptions options)
    : bus([this] { return clock.now(); }, options.keepWrites),
      port(machine.run, options.factory != nullptr ? *options.factory : simulatedFactory),
      motion(machine, {*pollTimer, *xTimer, *yTimer}, port) {
    if (options.activationReset) {
        machine.settings.activationReset();
    }
}

// Halts first, so no run continues over the replaced records. If preparePlot throws, commitPlot is
// never entered.
void MotionRig::load(std::string_view plotText) {
    LoadDisplay display;
    motion.haltAxes();
    commitPlot(preparePlot(plotText, machine.plot.table, machine.settings.speed_factor),
               machine.plot, display);
}

std::vector<TraceLine> MotionRig::trace() const {
    std::vector<TraceLine> lines;
    for (const PortWrite& write : bus.writes()) {
        lines.push_back({write.time, write.address, write.value});
    }
    return lines;
}

}  // namespace steptrace::test
