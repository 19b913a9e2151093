// One tick of an axis step timer: limit switches, the step toggle and the port write.
//
// The X and Y axes differ only in which fields they use, their step bit and the limit-switch
// values they react to, so both run the same code over a small description of the axis.
#pragma once

#include <array>
#include <cstdint>

#include "motion/runstate.h"
#include "plot/machinesettings.h"
#include "plot/recordtable.h"
#include "port/datalines.h"

namespace steptrace {

class PortAccess;

// A status byte that reverses an axis: the direction bits it writes into the record.
struct LimitSwitch {
    std::int32_t status_byte;  // whole status register value (0..255)
    std::int32_t dir;          // direction bits, already in their output-byte place
};

struct Axis {
    std::int32_t Record::*dir;
    std::int32_t Record::*steps;
    std::int32_t Record::*interval;  // ms between ticks
    std::int32_t RunState::*ticks;
    std::int32_t RunState::*phase;
    std::int32_t RunState::*step_level;
    std::int32_t RunState::*done;
    std::int32_t stepBit;               // the axis's step line in the output byte
    std::int32_t dirBit;                // the axis's direction line in the output byte
    std::array<LimitSwitch, 3> limits;  // tested in this order
};

// Limit switches: PAPER END low (95) turns X counter-clockwise, SELECT low (111) and
// BUSY+SELECT low (239) clockwise.
inline constexpr Axis kXAxis{.dir = &Record::Xdir,
                             .steps = &Record::Xsteps,
                             .interval = &Record::Xinterval,
                             .ticks = &RunState::Xticks,
                             .phase = &RunState::Xphase,
                             .step_level = &RunState::Xstep_level,
                             .done = &RunState::Xdone,
                             .stepBit = kXStepLine,
                             .dirBit = kXDirectionLine,
                             .limits = {{{95, 0}, {111, kXDirectionLine}, {239, kXDirectionLine}}}};

// Limit switches: ACK low (63) turns Y clockwise, BUSY low (255) and BUSY+SELECT low (239)
// counter-clockwise.
inline constexpr Axis kYAxis{.dir = &Record::Ydir,
                             .steps = &Record::Ysteps,
                             .interval = &Record::Yinterval,
                             .ticks = &RunState::Yticks,
                             .phase = &RunState::Yphase,
                             .step_level = &RunState::Ystep_level,
                             .done = &RunState::Ydone,
                             .stepBit = kYStepLine,
                             .dirBit = kYDirectionLine,
                             .limits = {{{63, kYDirectionLine}, {255, 0}, {239, 0}}}};

// Whether the axis can make a tick of `record`: a count to make and an interval to wait.
inline bool axisCanTick(const Axis& axis, const Record& record) {
    return record.*axis.steps >= 1 && record.*axis.interval >= 1;
}

// One tick of `axis` on `record`, the record at the cursor. A limit-switch value in
// `run.status_byte` rewrites the record's direction first, even when the axis has nothing to
// count; an axis with a count toggles its step level and writes dir | step | pen to
// `portBase`. Returns true when this tick made the record's last tick for the axis.
// With `dirSetupUs` > 0, a write that would change the axis's direction line together with its
// rising step edge is preceded by one that changes only the direction, `dirSetupUs` before.
// Throws PortError when a write fails. Allocates nothing.
bool stepAxis(const Axis& axis, Record& record, RunState& run, const MachineSettings& settings,
              PortAccess& port);

}  // namespace steptrace
