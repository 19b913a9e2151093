// A job's next file is staged while the file before it runs and swapped in when that file is
// done: the run then holds what loading the files one after another would leave, and says it
// in the same lines.
#include "session/jobrun.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "port/simulatedport.h"
#include "report/jsonl.h"
#include "report/plotloads.h"
#include "session/runend.h"
#include "timing/virtualclock.h"

namespace steptrace {
namespace {

// A folder of its own for the plot files, removed with everything in it.
class Folder {
public:
    Folder() {
        std::string name = (std::filesystem::temp_directory_path() / "jobrun-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

// A machine on the virtual clock and the simulated port, as steptrace-sim wires it.
struct Rig {
    Rig() { machine.settings.activationReset(); }

    VirtualClock clock;
    SimulatedBus bus;
    SimulatedPortFactory ports{bus};
    Machine machine;
    PortAccess port{machine.run, ports};
    std::unique_ptr<TickTimer> pollTimer = clock.createTimer();
    std::unique_ptr<TickTimer> xTimer = clock.createTimer();
    std::unique_ptr<TickTimer> yTimer = clock.createTimer();
    MotionControl motion{machine, {*pollTimer, *xTimer, *yTimer}, port};
    LoadDisplay display;
    std::ostringstream lines;
    report::JsonlWriter out{lines};
};

// The lines that name a load.
std::vector<std::string> loadLines(const std::string& text) {
    std::vector<std::string> loads;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(R"({"event":"load")")) loads.push_back(line);
    }
    return loads;
}

// The records from (1, 1) up to end_position.
std::vector<Record> loadedRecords(const RecordTable& table) {
    std::vector<Record> records;
    for (Position p{1, 1}; p.index() < table.end_position; p.advance()) {
        records.push_back(*table.find(p));
    }
    return records;
}

struct BoundaryCase {
    const char* name;
    std::string first;
    std::string second;
    double speedDuringFirst;  // the speed factor set while the first file runs
    const char* end;          // how the run ends: an empty file leaves nothing to tick
};

TEST(JobRunBoundary, TheStagedFileIsWhatLoadingItThenLeaves) {
    // "PX" names no pen: its record keeps the pen of the record that held its place before,
    // so the second file must be staged on the table as the first leaves it.
    const std::vector<BoundaryCase> cases{
        {"swapped in", "PU+3,+4;PD+2,-1;PU-1,+0;", "PX+2,+2;PD-1,-3;", 1.0, "done"},
        {"speed changed while staged", "PU+3,+4;PD+2,-1;", "PX+2,+2;PD-1,-3;PD+4,+4;", 0.6, "done"},
        {"refused", "PU+3,+4;PD+2,-1;", "PD+3,+Q;", 1.0, "stopped"},
        {"empty", "PU+3,+4;", "", 1.0, "idle"},
    };
    for (const BoundaryCase& c : cases) {
        const Folder folder;
        const std::string first = folder.write("a.mind", c.first);
        const std::string second = folder.write("b.mind", c.second);

        // The job: the first file loaded, the second staged while the first runs.
        Rig rig;
        job::Job job;
        job.plots = {{first, {}, std::nullopt, 2}, {second, {}, std::nullopt, 3}};
        JobRun run(job, true, false, rig.machine, rig.motion, rig.display, rig.out,
                   [&] { return rig.clock.now(); });
        ASSERT_TRUE(run.loadAt(0)) << c.name;
        rig.motion.plot_diagram();
        rig.machine.settings.speed_factor = c.speedDuringFirst;
        // As the virtual run goes: tick by tick, the next file started when one is done.
        for (std::optional<std::string_view> reason; !(reason = endReason(rig.motion));) {
            ASSERT_TRUE(rig.clock.step()) << c.name;
            if (endReason(rig.motion) == "done" && run.startNext() != NextFile::Started) break;
        }
        EXPECT_EQ(endReason(rig.motion), c.end) << c.name;
        EXPECT_EQ(run.current(), 1u) << c.name;

        // The same files loaded one after another, as "Load file" twice would.
        Rig reference;
        report::loadPlots({first}, true, reference.machine, reference.motion, reference.display,
                          reference.out);
        reference.machine.settings.speed_factor = c.speedDuringFirst;
        report::loadPlots({second}, true, reference.machine, reference.motion, reference.display,
                          reference.out);

        EXPECT_EQ(loadLines(rig.lines.str()), loadLines(reference.lines.str())) << c.name;
        EXPECT_EQ(loadedRecords(rig.machine.plot.table),
                  loadedRecords(reference.machine.plot.table))
            << c.name;
        EXPECT_EQ(rig.machine.plot.table.end_position, reference.machine.plot.table.end_position)
            << c.name;
        EXPECT_EQ(rig.machine.plot.direction_log, reference.machine.plot.direction_log) << c.name;
        EXPECT_EQ(rig.display, reference.display) << c.name;
    }
}

}  // namespace
}  // namespace steptrace
