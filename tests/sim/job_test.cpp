// steptrace-sim with a job: its files one after another on one timeline, pen changes named,
// every file stepping as it does alone, and a job that is not what it says refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "job/jobfile.h"
#include "resume/sha256.h"
#include "simrunner.h"
#include "text/messages.h"

namespace steptrace::simtest {
namespace {

using nlohmann::json;

// A plot file of a job: its name, text and the pen changed to before it.
struct JobPart {
    std::string name;
    std::string plot;
    std::optional<std::string> pen;
};

// Writes the plot files and their job into `dir`; returns the job's path.
std::string writeJob(const ScratchDir& dir, const std::vector<JobPart>& parts) {
    job::Job job;
    for (const JobPart& part : parts) {
        dir.write(part.name, part.plot);
        job.plots.push_back({part.name, sha256Of(part.plot), part.pen, 0});
    }
    return dir.write("drawing.job", job::formatJob(job));
}

// Worked by hand: "PD+3,+4;" writes as in the run tests and is done at 52 (its last write,
// Y's, is 8). The lines come to rest at once: 8 without its step bits (1, 4), with the pen up
// (16), is 24. At the pen change the axes drop the waits they were halted in (X's would have
// ended at 68), so the second file starts as it does alone: X's first tick a full 10 ms later,
// at 62, then every 10 ms.
TEST(SimJob, RunsItsFilesOnOneTimelineAndNamesThePens) {
    const ScratchDir dir;
    const std::string job =
        writeJob(dir, {{"a.mind", "PD+3,+4;", "red"}, {"b.mind", "PD+3,+0;", "blue 0.5 mm"}});
    const SimResult result = runSim({"--run", "--trace", "--status", "0=127", job});

    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    std::vector<json> runEvents;
    for (const json& event : result.events) {
        if (event["event"] != "load") runEvents.push_back(event);
    }
    const auto write = [](std::int64_t t, int value) {
        return json{{"event", "write"}, {"t", t}, {"port", 0x378}, {"value", value}};
    };
    const std::vector<json> expected{
        {{"event", "pen-change"}, {"t", 0}, {"pen", "red"}, {"file", 1}},
        write(13, 12),
        write(17, 1),
        write(26, 8),
        write(34, 0),
        write(39, 12),
        write(51, 1),
        write(52, 8),
        write(52, 24),
        {{"event", "pen-change"}, {"t", 52}, {"pen", "blue 0.5 mm"}, {"file", 2}},
        write(62, 1),
        write(72, 0),
        write(82, 1),
        write(92, 0),
        {{"event", "end"}, {"t", 92}, {"reason", "done"}, {"writes", 12}, {"position", 1}}};
    EXPECT_EQ(runEvents, expected);
    ASSERT_EQ(result.eventsNamed("load").size(), 2u);
    EXPECT_EQ(result.eventsNamed("load")[1]["file"], (dir.path() / "b.mind").string());
}

// The head ends where each file alone would take it, one after another: "PD+2,+0;" makes three
// X ticks (1, 0, 1) and leaves its step line high, so a next file that began on that line
// would lose its first step. Parts run on without a stop.
TEST(SimJob, EveryFileStepsAsItDoesAlone) {
    const std::vector<std::string> plots{"PD+2,+0;", "PD+2,+0;PU+0,+3;", "PD+3,-5;PD-1,+0;"};
    const ScratchDir dir;
    std::vector<JobPart> parts;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t penDown = 0;
    for (std::size_t i = 0; i < plots.size(); ++i) {
        const std::string file = "part" + std::to_string(i) + ".mind";
        parts.push_back({file, plots[i], std::nullopt});
        const json alone = runSim({"--run", "--summary", dir.write(file, plots[i])}).events.back();
        x += alone["x"].get<std::int64_t>() - 4000;
        y += alone["y"].get<std::int64_t>() - 3000;
        penDown += alone["pen_down_steps"].get<std::int64_t>();
    }
    const SimResult result = runSim({"--run", "--summary", writeJob(dir, parts)});

    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const json& summary = result.events.back();
    EXPECT_EQ(summary["x"], 4000 + x);
    EXPECT_EQ(summary["y"], 3000 + y);
    EXPECT_EQ(summary["pen_down_steps"], penDown);
    EXPECT_EQ(summary["lost_steps"], 0);
}

// A job whose file changed since it was written is refused before anything moves.
TEST(SimJob, RefusesAFileThatIsNotTheOneTheJobNames) {
    const ScratchDir dir;
    const std::string job = writeJob(dir, {{"a.mind", "PD+3,+4;", std::nullopt}});
    dir.write("a.mind", "PD+3,+5;");
    const SimResult result = runSim({"--run", "--trace", job});

    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events[0]["ok"], false);
    EXPECT_EQ(result.events[0]["error"],
              job + ": line 2: " + (dir.path() / "a.mind").string() +
                  " is not the file the job was written for: its SHA-256 differs");
}

// A file the job names with its right SHA-256 that does not load ends the job there: the run
// is stopped, not done, on the virtual clock and in real time alike.
TEST(SimJob, AFileThatDoesNotLoadStopsTheJob) {
    const ScratchDir dir;
    const std::string job =
        writeJob(dir, {{"a.mind", "PD+3,+4;", std::nullopt}, {"b.mind", "PD+3,+Q;", std::nullopt}});
    for (const bool realTime : {false, true}) {
        std::vector<std::string> args{"--run", job};
        if (realTime) args.insert(args.begin(), "--realtime");
        const SimResult result = runSim(args);
        EXPECT_EQ(result.exitStatus, 1) << result.errors;
        ASSERT_EQ(result.eventsNamed("end").size(), 1u);
        EXPECT_EQ(result.eventsNamed("end")[0]["reason"], "stopped");
        ASSERT_EQ(result.eventsNamed("load").size(), 2u);
        EXPECT_EQ(result.eventsNamed("load")[1]["ok"], false);
    }
}

TEST(SimJob, RunsAlone) {
    const ScratchDir dir;
    const std::string job = writeJob(dir, {{"a.mind", "PD+3,+4;", std::nullopt}});
    EXPECT_EQ(runSim({"--run", job, dir.write("b.mind", "PD+1,+1;")}).exitStatus, 2);
}

// Three files, two pen changes, one file that leaves a step line high.
std::string threePens(const ScratchDir& dir) {
    return writeJob(dir, {{"a.mind", "PD+3,+4;", "red"},
                          {"b.mind", "PD+2,+0;", std::nullopt},
                          {"c.mind", "PD+30,+12;PU-5,+5;", "blue"}});
}

class SimJobRealTime : public ::testing::TestWithParam<std::vector<std::string>> {};

// The real-time run of a job prints the virtual run's lines, the same and in the same order
// (the loads, the pen changes, every write, the end), then its timing.
TEST_P(SimJobRealTime, PrintsTheVirtualRunThenItsTiming) {
    const ScratchDir dir;
    std::vector<std::string> args = GetParam();
    args.push_back(threePens(dir));
    const SimResult virtualRun = runSim(args);
    args.insert(args.begin(), "--realtime");
    const SimResult realRun = runSim(args);
    ASSERT_EQ(virtualRun.exitStatus, 0) << virtualRun.errors;
    ASSERT_EQ(realRun.exitStatus, 0) << realRun.errors;

    // From the start both pens are named, from the third file its pen alone.
    const bool fromThird = std::find(args.begin(), args.end(), "3:1") != args.end();
    EXPECT_EQ(virtualRun.eventsNamed("pen-change").size(), fromThird ? 1u : 2u);
    ASSERT_EQ(realRun.lines.size(), virtualRun.lines.size() + 1);
    EXPECT_EQ(std::vector<std::string>(realRun.lines.begin(), realRun.lines.end() - 1),
              virtualRun.lines);
    EXPECT_EQ(realRun.events.back()["event"], "timing");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimJobRealTime,
    ::testing::Values(std::vector<std::string>{"--run", "--trace", "--summary"},
                      std::vector<std::string>{"--run", "--trace", "--from-record", "3:1"}));

// From a file's record: the head travels to where that record starts in the whole job, and the
// run draws the rest of the job: it ends where the whole job ends, having drawn all but what
// the files before it draw (worked from the first file alone: the second file's first record
// is pen up).
TEST(SimJob, RunsFromAFilesRecord) {
    const ScratchDir dir;
    const std::string first = "PD+3,+4;PD+5,-2;";
    const std::string job = writeJob(
        dir, {{"a.mind", first, std::nullopt}, {"b.mind", "PU+5,+0;PD+0,+6;", std::nullopt}});
    const json whole = runSim({"--run", "--summary", job}).events.back();
    const json alone = runSim({"--run", "--summary", dir.write("alone.mind", first)}).events.back();
    const SimResult from = runSim({"--run", "--summary", "--from-record", "2:2", job});

    ASSERT_EQ(from.exitStatus, 0) << from.errors;
    const json& summary = from.events.back();
    EXPECT_EQ(summary["x"], whole["x"]);
    EXPECT_EQ(summary["y"], whole["y"]);
    EXPECT_EQ(summary["pen_down_steps"],
              whole["pen_down_steps"].get<int>() - alone["pen_down_steps"].get<int>());
    EXPECT_EQ(summary["lost_steps"], 0);
}

TEST(SimJob, RefusesARecordOrFileTheJobDoesNotHave) {
    const ScratchDir dir;
    const std::string job = writeJob(
        dir, {{"a.mind", "PD+3,+4;", std::nullopt}, {"b.mind", "PD+1,+1;PD+2,+2;", std::nullopt}});
    const std::string plot = dir.write("c.mind", "PD+3,+4;");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--run", "--from-record", "3:1", job}, messages::notAFileOfTheJob(3, 2)},
        {{"--run", "--from-record", "2:3", job}, messages::notARecordOfThePlot(3, 2)},
        {{"--run", "--from-record", "2:1", plot}, messages::notAFileOfTheJob(2, 1)},
        {{"--run", "--from-record", "0:1", job}, "bad value '0:1' for --from-record (K or F:K)"},
        {{"--run", "--from-record", "1:", job}, "bad value '1:' for --from-record (K or F:K)"}};
    for (const auto& [args, message] : cases) {
        const SimResult result = runSim(args);
        EXPECT_EQ(result.exitStatus, 2) << message;
        EXPECT_EQ(result.errors.rfind("steptrace-sim: " + message + "\n", 0), 0u) << result.errors;
    }
}

}  // namespace
}  // namespace steptrace::simtest
