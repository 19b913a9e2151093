// steptrace-sim --realtime: the virtual run's lines, released in real time, then how the run
// kept its schedule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/rtkitbus.h"
#include "simrunner.h"

namespace steptrace::simtest {
namespace {

struct RealTimeCase {
    const char* name;
    std::vector<std::string> args;  // before the plot file
    std::string plot;
};

void PrintTo(const RealTimeCase& c, std::ostream* out) {
    *out << c.name;
}

std::string ties(int times) {
    std::string plot;
    for (int i = 0; i < times; ++i) plot += "PD+10,+10;PU-10,-10;";
    return plot;
}

class SimRealTime : public ::testing::TestWithParam<RealTimeCase> {};

// Every line the virtual run prints, the same in every field and in the same order; then one
// timing line whose figures hold together.
TEST_P(SimRealTime, PrintsTheVirtualRunThenItsTiming) {
    const RealTimeCase& c = GetParam();
    ScratchDir dir;
    const std::string plot = dir.write("plot.mind", c.plot);
    std::vector<std::string> args = c.args;
    args.push_back(plot);
    const SimResult virtualRun = runSim(args);
    args.insert(args.begin(), "--realtime");
    const SimResult realRun = runSim(args);
    ASSERT_EQ(virtualRun.exitStatus, 0) << virtualRun.errors;
    ASSERT_EQ(realRun.exitStatus, 0) << realRun.errors;

    ASSERT_EQ(realRun.lines.size(), virtualRun.lines.size() + 1);
    const std::vector<std::string> before(realRun.lines.begin(), realRun.lines.end() - 1);
    EXPECT_EQ(before, virtualRun.lines);
    const nlohmann::json& timing = realRun.events.back();
    EXPECT_EQ(timing["event"], "timing");
    const bool runs = std::find(c.args.begin(), c.args.end(), "--run") != c.args.end();
    EXPECT_EQ(timing["ticks"].get<long>() > 0, runs);
    EXPECT_LE(timing["late_p50_us"].get<long>(), timing["late_p99_us"].get<long>());
    EXPECT_LE(timing["late_p99_us"].get<long>(), timing["late_max_us"].get<long>());
    EXPECT_GE(timing["shifts"].get<long>(), 0);
    EXPECT_GE(timing["behind_ms"].get<double>(), 0.0);
    // The priority as read at the end: a real-time policy has a priority and what granted it;
    // an ordinary one has neither, and says why.
    const bool realTime = timing["policy"] == "SCHED_FIFO" || timing["policy"] == "SCHED_RR";
    EXPECT_TRUE(realTime || timing["policy"] == "SCHED_OTHER") << timing["policy"];
    EXPECT_EQ(timing["priority"].get<int>() > 0, realTime);
    EXPECT_EQ(timing["granted_by"].is_string(), realTime);
    EXPECT_EQ(timing.contains("priority_note"), !realTime);
    if (timing["granted_by"] == "direct") {
        EXPECT_EQ(timing["policy"], "SCHED_FIFO");
    }
    if (timing["granted_by"] == "rtkit") {
        EXPECT_EQ(timing["policy"], "SCHED_RR");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimRealTime,
    ::testing::Values(RealTimeCase{"ties", {"--run", "--trace"}, ties(6)},
                      RealTimeCase{"stop_and_status",
                                   {"--run", "--trace", "--stop-at", "300", "--status",
                                    "0=127,40=111,200=127"},
                                   ties(8)},
                      RealTimeCase{"until_with_plotter",
                                   {"--run", "--trace", "--until", "250", "--plotter",
                                    "200,200,180,180", "--summary"},
                                   ties(8)},
                      RealTimeCase{"pauses",
                                   {"--run", "--trace", "--pause-at", "45", "--resume-at", "160",
                                    "--pause-at", "200", "--resume-at", "201", "--summary"},
                                   ties(6)},
                      RealTimeCase{"from_record",
                                   {"--run", "--trace", "--from-record", "4", "--origin",
                                    "4013,2991", "--summary"},
                                   ties(4)},
                      RealTimeCase{"dir_setup",
                                   {"--run", "--trace", "--dir-setup-us", "5", "--summary"},
                                   "PD+3,+4;PU-3,-4;PD-5,+2;PU+5,-2;"},
                      RealTimeCase{"no_run", {"--records"}, "PD+3,+4;PU-3,-4;"}),
    [](const auto& info) { return std::string(info.param.name); });

// As a desktop user meets it: the tool run as the user nobody, with RealtimeKit on the bus,
// runs at RealtimeKit's priority and says so.
TEST(SimRealTimePriority, AnOrdinaryUserRunsAtRealtimeKitsPriority) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody and to grant";
    test::RtkitBus bus;
    bus.startRealtimeKit();
    // A folder nobody can reach, whatever the work tree's.
    char pattern[] = "/tmp/steptrace-nobody-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    std::filesystem::copy_file(STEPTRACE_SIM, dir / "steptrace-sim");
    std::ofstream(dir / "plot.mind") << ties(4);
    const std::string command =
        "setpriv --reuid=nobody --regid=nogroup --clear-groups env "
        "DBUS_SYSTEM_BUS_ADDRESS='" +
        bus.address() + "' " + (dir / "steptrace-sim").string() + " --realtime --run " +
        (dir / "plot.mind").string();
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string last;
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) last = line;
    EXPECT_EQ(::pclose(out), 0);
    std::filesystem::remove_all(dir);
    const nlohmann::json timing = nlohmann::json::parse(last);
    EXPECT_EQ(timing["event"], "timing");
    EXPECT_EQ(timing["policy"], "SCHED_RR");
    EXPECT_EQ(timing["priority"], 10);
    EXPECT_EQ(timing["granted_by"], "rtkit");
}

}  // namespace
}  // namespace steptrace::simtest
