// Scenario runs: each plot file under tests/fixtures/scenarios is loaded through the real
// loader and run from "Start plotter" at 0 ms; every port write must match its trace file.
//
// To add a scenario, put two files side by side in tests/fixtures/scenarios:
//   <name>.mind (or <name>.txt)  the plot, loaded at the default speed and port 0x378;
//   <name>.trace                 what the run writes, one line per write, in order:
//                                  <ms> <address> <value>     e.g. "13 0x378 12"
//                                and optionally, before the writes, status line events:
//                                  status <ms> <value>        e.g. "status 25 95"
//                                (the status register reads <value> from <ms> on, applied
//                                before the ticks due at that ms). Lines starting with "#"
//                                and blank lines are ignored.
// The run must end by reaching the plot's end; a second after that, nothing more may be
// written. The test picks the new files up on its next build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "motionrig.h"

namespace steptrace::test {
namespace {

namespace fs = std::filesystem;

const fs::path kScenarios = fs::path(STEPTRACE_FIXTURES) / "scenarios";
constexpr std::int64_t kLongestRun = 10'000'000;  // ms; a scenario that runs longer fails

struct StatusEvent {
    std::int64_t time;  // ms
    std::uint8_t value;
};

struct Scenario {
    std::string name;
    fs::path plot;
    fs::path trace;
};

struct ExpectedRun {
    std::vector<StatusEvent> events;
    std::vector<TraceLine> writes;
};

ExpectedRun readTrace(const fs::path& path) {
    std::ifstream in(path);
    ExpectedRun run;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        if (line.starts_with("status")) {
            std::string word;
            std::int64_t time = 0;
            int value = 0;
            fields >> word >> time >> value;
            run.events.push_back({time, static_cast<std::uint8_t>(value)});
            continue;
        }
        std::int64_t time = 0;
        std::string address;
        int value = 0;
        fields >> time >> address >> value;
        run.writes.push_back({time, static_cast<std::uint16_t>(std::stoi(address, nullptr, 0)),
                              static_cast<std::uint16_t>(value)});
    }
    return run;
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(kScenarios)) {
        const fs::path& trace = entry.path();
        if (trace.extension() != ".trace") continue;
        for (const char* extension : {".mind", ".txt"}) {
            fs::path plot = trace;
            plot.replace_extension(extension);
            if (fs::exists(plot)) found.push_back({trace.stem().string(), plot, trace});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Scenario& a, const Scenario& b) { return a.name < b.name; });
    return found;
}

class ScenarioTest : public testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, WritesItsTrace) {
    const Scenario& scenario = GetParam();
    const ExpectedRun expected = readTrace(scenario.trace);
    MotionRig rig;
    LoadDisplay display;
    loadPlotFile(scenario.plot.string(), rig.machine.plot, rig.machine.settings.speed_factor,
                 display, [&] { rig.motion.haltAxes(); });

    rig.motion.plot_diagram();
    for (const StatusEvent& event : expected.events) {
        rig.clock.advanceTo(event.time);
        rig.bus.setStatus(event.value);
    }
    while (rig.motion.phase() == RunPhase::Running && rig.clock.now() < kLongestRun &&
           rig.clock.step()) {
    }
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    rig.clock.runUntil(rig.clock.now() + 1000);

    EXPECT_EQ(rig.trace(), expected.writes);
}

INSTANTIATE_TEST_SUITE_P(Files, ScenarioTest, testing::ValuesIn(scenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace steptrace::test
