// The data bytes the twin writes for a plot file: its run on the virtual clock and the
// simulated plotter, from the settings the activation reset gives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"

namespace steptrace::test {

inline std::vector<int> twinBytes(const std::string& plotFile, double speedFactor = 1.0) {
    Machine machine;
    machine.settings.activationReset();
    machine.settings.speed_factor = speedFactor;
    VirtualClock clock;
    SimulatedBus bus({}, true);
    SimulatedPortFactory ports(bus);
    PortAccess port(machine.run, ports);
    const std::unique_ptr<TickTimer> poll = clock.createTimer();
    const std::unique_ptr<TickTimer> x = clock.createTimer();
    const std::unique_ptr<TickTimer> y = clock.createTimer();
    MotionControl motion(machine, {*poll, *x, *y}, port);
    LoadDisplay display;
    loadPlotFile(plotFile, machine.plot, machine.settings.speed_factor, display, [] {});
    motion.plot_diagram();
    while (motion.phase() == RunPhase::Running && clock.step()) {
    }
    std::vector<int> bytes;
    for (const PortWrite& write : bus.writes()) bytes.push_back(write.value);
    return bytes;
}

}  // namespace steptrace::test
