// steptrace-sim with a job: its files one after another on one timeline, pen changes named,
// every file stepping as it does alone, and a job that is not what it says refused.
#include <gtest/gtest.h>

#include "job/jobfile.h"
#include "resume/sha256.h"
#include "simrunner.h"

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

TEST(SimJob, RunsAloneOnTheVirtualClock) {
    const ScratchDir dir;
    const std::string job = writeJob(dir, {{"a.mind", "PD+3,+4;", std::nullopt}});
    EXPECT_EQ(runSim({"--run", "--realtime", job}).exitStatus, 2);
    EXPECT_EQ(runSim({"--run", job, dir.write("b.mind", "PD+1,+1;")}).exitStatus, 2);
}

}  // namespace
}  // namespace steptrace::simtest
