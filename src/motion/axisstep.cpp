// One tick of an axis step timer.
#include "motion/axisstep.h"

#include "motion/portaccess.h"

namespace steptrace {

bool stepAxis(const Axis& axis, Record& record, RunState& run, std::int32_t tickMultiplier,
              PortAccess& port, std::uint16_t portBase) {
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
    run.output_value = record.*axis.dir | run.*axis.step_level | record.pen_bits;
    port.outPort(portBase, static_cast<std::uint16_t>(run.output_value));
    return record.*axis.steps * tickMultiplier == run.*axis.ticks;
}

}  // namespace steptrace
