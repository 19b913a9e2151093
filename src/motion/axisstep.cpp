// One tick of an axis step timer.
#include "motion/axisstep.h"

#include <chrono>

#include "motion/portaccess.h"

namespace steptrace {
namespace {

// Spins: the wait is a few µs, far below what a sleep can keep.
void busyWait(std::int32_t us) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// A stepper driver latches the direction line on the step's rising edge and needs it settled a
// little before (0.2 to 0.65 µs for chip drivers, about 5 µs for opto-isolated ones). Where
// `output` raises the axis's step line and changes its direction line, the direction goes out
// first on its own, every other line as last written.
void leadWithDirection(const Axis& axis, std::int32_t output, RunState& run,
                       const MachineSettings& settings, PortAccess& port) {
    const std::int32_t before = run.output_value;
    const bool rising = (output & axis.stepBit) != 0 && (before & axis.stepBit) == 0;
    if (settings.dir_setup_us <= 0 || !rising || ((output ^ before) & axis.dirBit) == 0) return;
    run.output_value = (before & ~axis.dirBit) | (output & axis.dirBit);
    port.outPort(settings.port_base, static_cast<std::uint16_t>(run.output_value));
    busyWait(settings.dir_setup_us);
}

}  // namespace

bool stepAxis(const Axis& axis, Record& record, RunState& run, const MachineSettings& settings,
              PortAccess& port) {
    // The switch reverses the axis in the table itself, so the new direction holds for the
    // rest of this record and for later runs of the same plot.
    for (const LimitSwitch& limit : axis.limits) {
        if (run.status_byte == limit.status_byte) {
            record.*axis.dir = limit.dir;
        }
    }
    if (record.*axis.steps < 1) {
        return false;
    }
    ++(run.*axis.ticks);
    if (run.*axis.phase == 1) {
        run.*axis.step_level = axis.stepBit;
        run.*axis.phase = 0;
    } else {
        run.*axis.step_level = 0;
        run.*axis.phase = 1;
    }
    // The whole register is replaced: this axis's direction goes out with its own rising
    // edge, and the other axis's lines drop to 0.
    const std::int32_t output = record.*axis.dir | run.*axis.step_level | record.pen_bits;
    leadWithDirection(axis, output, run, settings, port);
    run.output_value = output;
    port.outPort(settings.port_base, static_cast<std::uint16_t>(run.output_value));
    return record.*axis.steps * settings.tick_multiplier == run.*axis.ticks;
}

}  // namespace steptrace
