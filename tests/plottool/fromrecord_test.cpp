// steptrace-plot --from-record on the stand-in device: the twin's writes of a run from that
// record; and the journal and the continue command of a run that the device ended.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/ppdevstandin.h"
#include "plotfolder.h"
#include "plotrunner.h"
#include "resume/journal.h"
#include "resume/sha256.h"
#include "text/messages.h"

namespace steptrace::plottest {
namespace {

// Ties on the diagonals, pen-up moves between, a record that ends with a raised step line.
constexpr const char* kPlot = "PD+10,+10;PU-6,+6;PD+3,+4;PU+5,-2;PD+0,-7;";

struct FromRecordCase {
    const char* name;
    int record;
    int headX;  // steps from the plot's origin
    int headY;
};

class PlotToolFromRecord : public testing::TestWithParam<FromRecordCase> {};

TEST_P(PlotToolFromRecord, WritesTheTwinsRunFromThatRecord) {
    const FromRecordCase& c = GetParam();
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    std::vector<std::string> args{"--device", standin.path(),  "--speed",
                                  "high",     "--from-record", std::to_string(c.record)};
    if (c.headX != 0 || c.headY != 0)
        args.insert(args.end(),
                    {"--head", std::to_string(c.headX) + "," + std::to_string(c.headY)});
    args.push_back(plot);
    const PlotResult result = runPlot(args);

    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    ASSERT_EQ(result.eventsNamed("travel").size(), 1u);
    EXPECT_EQ(result.eventsNamed("travel")[0]["from"], nlohmann::json({c.headX, c.headY}));
    // The twin's head starts at the simulated plotter's start (4000, 3000), with the plot's
    // origin placed so that the head stands at (headX, headY) from it.
    const std::vector<int> twin =
        simWrites({"--speed", "high", "--from-record", std::to_string(c.record), "--origin",
                   std::to_string(4000 - c.headX) + "," + std::to_string(3000 - c.headY), plot});
    ASSERT_FALSE(twin.empty());
    EXPECT_EQ(standin.dataWritten(), twin);
}

INSTANTIATE_TEST_SUITE_P(Records, PlotToolFromRecord,
                         testing::Values(FromRecordCase{"FirstAtTheOrigin", 1, 0, 0},
                                         FromRecordCase{"SecondAtTheOrigin", 2, 0, 0},
                                         FromRecordCase{"ThirdFromAside", 3, 7, -5},
                                         FromRecordCase{"LastFromBehind", 5, -4, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a direction setup time the real run writes the twin's bytes, the direction writes that
// lead their step edges among them; so does its continuation from a record.
TEST(PlotToolDirSetup, WritesTheTwinsBytesWithTheDirectionLeadingItsEdge) {
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    for (const std::string record : {"1", "3"}) {
        SCOPED_TRACE("from record " + record);
        test::PpdevStandin standin;
        const PlotResult result = runPlot(
            {"--device", standin.path(), "--dir-setup-us", "5", "--from-record", record, plot});
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        const std::vector<int> twin = simWrites(
            {"--dir-setup-us", "5", "--from-record", record, "--origin", "4000,3000", plot});
        const std::vector<int> without =
            simWrites({"--from-record", record, "--origin", "4000,3000", plot});
        EXPECT_GT(twin.size(), without.size());
        EXPECT_EQ(standin.dataWritten(), twin);
    }
}

TEST(PlotToolFromRecordUsage, ARecordOutsideThePlotIsAUsageErrorAndNothingRuns) {
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--from-record", "0", plot},
          {"--from-record", "6", plot},
          {"--from-record", "x", plot},
          {"--head", "3,4", plot},
          {"--from-record", "2", "--head", "3", plot},
          {"--dir-setup-us", "1001", plot},
          {"--dir-setup-us", "-1", plot}}) {
        test::PpdevStandin standin;
        std::vector<std::string> withDevice{"--device", standin.path()};
        withDevice.insert(withDevice.end(), args.begin(), args.end());
        const PlotResult result = runPlot(withDevice);
        EXPECT_EQ(result.exitStatus, 2) << args[1];
        EXPECT_TRUE(standin.dataWritten().empty());
        EXPECT_TRUE(result.eventsNamed("end").empty());
    }
}

// Where the twin starts `record`, in steps from the plot's origin: its travel there from the
// plot's origin, at the simulated plotter's start (4000, 3000), ends there.
std::vector<int> twinRecordStart(const std::string& plot, int record) {
    for (const nlohmann::json& event : simEvents({"--from-record", std::to_string(record), plot})) {
        if (event.value("event", "") == "travel")
            return {event["to"][0].get<int>() - 4000, event["to"][1].get<int>() - 3000};
    }
    return {};
}

std::vector<std::string> wordsOf(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// "PD+3,+4;" takes 7 writes; with write-enodev:7 the device goes at the first of the second.
TEST(PlotToolDeviceGone, TheJournalAndTheContinueCommandFinishThePlot) {
    PlotFolder folder;
    const std::string plot = folder.plotFile("PD+3,+4;PD+3,+0;PU-2,+5;");
    test::PpdevStandin standin("write-enodev:7");
    const PlotSetup setup{.stateHome = folder.stateHome(), .terminal = -1};
    const PlotResult failed = runPlot({"--device", standin.path(), plot}, {}, setup);

    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.errors,
              "steptrace-plot: " + messages::portFailedAtRecord(standin.path(), 2, ENODEV) + "\n");
    const std::optional<JournalSnapshot> journal =
        readJournal(journalPath(folder.stateHome().c_str(), nullptr));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->record, 2);
    EXPECT_EQ(journal->records, 3);
    EXPECT_EQ(journal->state, JournalState::Stopped);
    EXPECT_EQ(journal->plotFile, std::filesystem::absolute(plot).string());
    EXPECT_EQ(journal->plotSha256, sha256OfFile(plot));
    const std::vector<int> head = twinRecordStart(plot, 2);
    ASSERT_EQ(head.size(), 2u);
    EXPECT_NE(head, (std::vector<int>{0, 0}));
    EXPECT_EQ((std::vector<int>{journal->headX, journal->headY}), head);

    ASSERT_EQ(failed.eventsNamed("continue").size(), 1u);
    const std::string command = failed.eventsNamed("continue")[0]["command"];
    const std::string headText = std::to_string(head[0]) + "," + std::to_string(head[1]);
    EXPECT_EQ(command, "steptrace-plot --device " + standin.path() + " --from-record 2 --head " +
                           headText + " " + std::filesystem::absolute(plot).string());

    // The device back, the command typed: the rest of the plot, as the twin runs it from
    // there; and a done run leaves no journal.
    standin.setFault({});
    const std::size_t before = standin.dataWritten().size();
    const std::vector<std::string> words = wordsOf(command);
    const PlotResult continued =
        runPlot(std::vector<std::string>(words.begin() + 1, words.end()), {}, setup);
    EXPECT_EQ(continued.exitStatus, 0) << continued.errors;
    const std::vector<int> all = standin.dataWritten();
    const std::string origin =
        std::to_string(4000 - head[0]) + "," + std::to_string(3000 - head[1]);
    EXPECT_EQ(std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              simWrites({"--from-record", "2", "--origin", origin, plot}));
    EXPECT_FALSE(readJournal(journalPath(folder.stateHome().c_str(), nullptr)));
}

}  // namespace
}  // namespace steptrace::plottest
