// steptrace-plot on the stand-in ppdev device: the twin's bytes, the claim and the release on
// every way out, and the faults with their one line and exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ppdevstandin.h"
#include "common/twinbytes.h"
#include "plotrunner.h"
#include "text/messages.h"

namespace steptrace::plottest {
namespace {

using Calls = std::vector<std::string>;

// rfind with position 0 can match only at the start, so this is a prefix test: an entry such as
// "PPWDATA 16" counts, whatever value follows the name.
bool isWrite(const std::string& call) {
    return call.rfind("PPWDATA", 0) == 0;
}

// Gives each test its own temporary folder, made while the fixture is constructed and removed with
// everything in it by the destructor, so plots of different tests cannot meet.
class PlotTool : public testing::Test {
protected:
    // The name is fixed, so a second call within one test replaces the first plot. The stream is a
    // temporary that closes at the end of its statement, so the content is on file before the path
    // is returned.
    std::string plotFile(const std::string& content) {
        const std::string path = (std::filesystem::path(dir) / "plot.mind").string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // mkdtemp writes the folder's name over the X's, so the template has to be a writable array;
    // the string copies it before the array goes out of scope.
    std::string dir = [] {
        char folder[] = "/tmp/steptrace-plot-test-XXXXXX";
        return std::string(::mkdtemp(folder));
    }();
    ~PlotTool() override { std::filesystem::remove_all(dir); }
};

// Ties: both axes tick at the same milliseconds all through the diagonals.
TEST_F(PlotTool, PlotWithTiesWritesTheTwinsBytesBetweenClaimAndRelease) {
    test::PpdevStandin standin;
    const std::string plot = plotFile("PD+10,+10;PU-6,+6;PD+3,+4;");
    const PlotResult result = runPlot({"--device", standin.path(), "--speed", "high", plot});

    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    const std::vector<int> expected = test::twinBytes(plot, 0.6);
    // Keeps the comparison below from passing on two empty or very short lists.
    ASSERT_GT(expected.size(), 30u);
    EXPECT_EQ(standin.dataWritten(), expected);

    const Calls calls = standin.calls();
    ASSERT_GE(calls.size(), 4u);
    // ppdev takes the request for exclusive use only before the claim, so PPEXCL has to come this
    // early.
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 2), (Calls{"open", "PPEXCL"}));
    const auto firstWrite = std::find_if(calls.begin(), calls.end(), isWrite);
    ASSERT_NE(firstWrite, calls.end());
    EXPECT_EQ(firstWrite[-1], "PPCLAIM");
    // base() of a reverse iterator points one past the element found, so this is the call right
    // after the last write, not the write itself.
    const auto lastWrite = std::find_if(calls.rbegin(), calls.rend(), isWrite).base();
    EXPECT_EQ(*lastWrite, "PPRELEASE");
    EXPECT_EQ(calls.back(), "close");

    ASSERT_EQ(result.eventsNamed("end").size(), 1u);
    const nlohmann::json end = result.eventsNamed("end")[0];
    EXPECT_EQ(end["reason"], "done");
    EXPECT_EQ(end["writes"], expected.size());
    ASSERT_EQ(result.eventsNamed("timing").size(), 1u);
    const nlohmann::json timing = result.eventsNamed("timing")[0];
    EXPECT_GT(timing["ticks"].get<long>(), 0);
    // How late the ticks come depends on the machine, so only the order of the two figures is
    // checked, not a limit.
    EXPECT_LE(timing["late_p99_us"].get<long>(), timing["late_max_us"].get<long>());
    ASSERT_EQ(result.eventsNamed("port").size(), 1u);
    EXPECT_EQ(result.eventsNamed("port")[0]["device"], standin.path());
}

TEST_F(PlotTool, SigtermStopsWithThePenUpAndThePortReleased) {
    test::PpdevStandin standin;
    const std::string plot = plotFile("PD+400,+0;");  // 4 s at 10 ms a tick
    bool sent = false;
    const PlotResult result = runPlot({"--device", standin.path(), plot}, [&](int pid) {
        // Waiting for writes rather than for a time makes sure the run is under way; `sent` keeps
        // it to one signal, as the condition stays true afterwards.
        if (!sent && standin.dataWritten().size() >= 5) {
            ::kill(pid, SIGTERM);
            sent = true;
        }
    });

    EXPECT_EQ(result.exitStatus, 130) << result.errors;
    const std::vector<int> bytes = standin.dataWritten();
    // The five writes seen before the signal and at least one more for the pen-up.
    ASSERT_GE(bytes.size(), 6u);
    // The pen bit goes up; the step and direction bits stay as the last tick left them.
    EXPECT_EQ(bytes.back(), bytes.end()[-2] | 16);
    // Without this the check above would also pass with the pen already up, where setting bit 16
    // changes nothing.
    EXPECT_EQ(bytes.end()[-2] & 16, 0);
    const Calls calls = standin.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()), (Calls{"PPRELEASE", "close"}));
    ASSERT_EQ(result.eventsNamed("end").size(), 1u);
    EXPECT_EQ(result.eventsNamed("end")[0]["reason"], "stopped");
}

struct FaultCase {
    const char* name;
    const char* fault;
    std::size_t writes;  // that reach the device
};

// PlotTool already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlotToolFault : public PlotTool, public testing::WithParamInterface<FaultCase> {};

// "PD+3,+4;" takes 7 writes; with write-enodev:7 the second record fails at its first.
TEST_P(PlotToolFault, GivesItsOneLineExitsOneAndWritesNothingAfter) {
    test::PpdevStandin standin(GetParam().fault);
    const std::string plot = plotFile("PD+3,+4;PD+3,+0;");
    const PlotResult result = runPlot({"--device", standin.path(), plot});

    const std::string fault = GetParam().fault;
    // The last branch takes every other fault, so a new FaultCase needs its own branch unless it
    // too ends in ENODEV at record 2.
    const std::string line =
        fault == "open-eacces"   ? messages::portOpenRefused(standin.path(), EACCES)
        : fault == "claim-ebusy" ? messages::portHeldByAnotherDriver(standin.path())
                                 : messages::portFailedAtRecord(standin.path(), 2, ENODEV);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, "steptrace-plot: " + line + "\n");
    EXPECT_EQ(standin.dataWritten().size(), GetParam().writes);
    // A run that a failed port access ended says so, as steptrace-sim does.
    if (GetParam().writes > 0) {
        EXPECT_EQ(result.eventsNamed("end").at(0)["reason"], "failed");
    }
    const Calls calls = standin.calls();
    // A failed call is recognised by a space and an E, as before an errno name; "PPEXCL" has no
    // space before its E and does not match.
    const auto failed = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.find(" E") != std::string::npos;
    });
    ASSERT_NE(failed, calls.end());
    // Counting starts after the failed call, which may itself be a write.
    EXPECT_EQ(std::count_if(failed + 1, calls.end(), isWrite), 0);
    // A device that went away cannot be released; it is closed all the same.
    if (fault != "open-eacces") {
        EXPECT_EQ(calls.back().rfind("close", 0), 0u);
    }
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, PlotToolFault,
                         testing::Values(FaultCase{"OpenRefused", "open-eacces", 0},
                                         FaultCase{"ClaimBusy", "claim-ebusy", 0},
                                         FaultCase{"DeviceGoneMidRun", "write-enodev:7", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotTool, SimulatedPlotterRunsWithoutAnyPort) {
    const std::string plot = plotFile("PD+3,+4;");
    const PlotResult result = runPlot({"--simulated", plot});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    ASSERT_EQ(result.eventsNamed("end").size(), 1u);
    EXPECT_EQ(result.eventsNamed("end")[0]["writes"], 7);
    EXPECT_EQ(result.eventsNamed("port")[0]["device"], "simulated plotter");
}

TEST_F(PlotTool, FailedLoadExitsOneWithoutRunning) {
    test::PpdevStandin standin;
    // plotFile is not called here, so the fresh folder is empty and the load has to fail.
    const PlotResult result = runPlot({"--device", standin.path(), dir + "/missing.mind"});
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_EQ(result.eventsNamed("load").size(), 1u);
    EXPECT_EQ(result.eventsNamed("load")[0]["ok"], false);
    EXPECT_TRUE(standin.dataWritten().empty());
}

TEST_F(PlotTool, UsageErrorsExitTwo) {
    // The first list spells out its type because the element type cannot be deduced from the
    // nested braces after it. None of the named plots is created: status 2 rather than the 1 of a
    // failed load shows that the arguments themselves were refused.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--port", "379", "a.mind"},
                                                 {"--device"},
                                                 {"--device", "/x", "--port", "378", "a.mind"},
                                                 {"--speed", "fast", "a.mind"},
                                                 {"a.mind", "b.mind"}}) {
        EXPECT_EQ(runPlot(args).exitStatus, 2);
    }
}

}  // namespace
}  // namespace steptrace::plottest
