// steptrace-plot when its terminal or its reader goes away, and on a plot file that is a FIFO:
// a dropped session (SIGHUP) stops the run as `kill` does, a reader that read one line and went
// (SIGPIPE) costs the run nothing, and a FIFO is read once and the tool ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/ppdevstandin.h"
#include "common/twinbytes.h"
#include "plotfolder.h"
#include "plotrunner.h"
#include "resume/journal.h"

namespace steptrace::plottest {
namespace {

constexpr const char* kPlot = "PD+120,+0;PU+0,+60;PD-120,-60;";

TEST(PlotToolHangup, StopsWithThePenUpThePortReleasedAndTheJournalKept) {
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    bool sent = false;
    const PlotResult result = runPlot({"--device", standin.path(), "--speed", "high", plot},
                                      [&](int pid) {
                                          if (!sent && standin.dataWritten().size() >= 40) {
                                              ::kill(pid, SIGHUP);
                                              sent = true;
                                          }
                                      },
                                      {.stateHome = folder.stateHome()});

    EXPECT_EQ(result.exitStatus, 130) << result.errors;
    ASSERT_EQ(result.eventsNamed("end").size(), 1u);
    EXPECT_EQ(result.eventsNamed("end")[0]["reason"], "stopped");
    const std::vector<std::string> calls = standin.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"PPRELEASE", "close"}));
    const std::vector<int> written = standin.dataWritten();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back() & 16, 16);
    const std::optional<JournalSnapshot> journal =
        readJournal(journalPath(folder.stateHome().c_str(), nullptr));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->state, JournalState::Stopped);
}

TEST(PlotToolHangup, AReaderThatWentDoesNotStopThePlotOrLeaveAJournal) {
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    const PlotResult result = runPlot({"--device", standin.path(), "--speed", "high", plot}, {},
                                      {.stateHome = folder.stateHome(), .headOne = true});

    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events[0]["event"], "load");
    EXPECT_EQ(standin.dataWritten(), test::twinBytes(plot, 0.6));
    EXPECT_EQ(readJournal(journalPath(folder.stateHome().c_str(), nullptr)), std::nullopt);
}

// The plot comes through a FIFO, written once: the tool never opens it again, and ends.
TEST(PlotToolHangup, APlotFileThatIsAFifoIsReadOnceAndTheToolEnds) {
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string fifo = folder.stateHome() + ".mind";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Writes the plot once a reader has the FIFO open; gives up when the tool ended without.
    std::atomic<bool> ended{false};
    std::thread writer([&] {
        int fd = -1;
        while (!ended && (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0) return;
        const std::string text = kPlot;
        if (::write(fd, text.data(), text.size()) < 0) ADD_FAILURE() << "the plot was not written";
        ::close(fd);
    });
    const auto started = std::chrono::steady_clock::now();
    bool killed = false;
    const PlotResult result =
        runPlot({"--device", standin.path(), "--speed", "high", fifo}, [&](int pid) {
            if (!killed && std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        });
    ended = true;
    writer.join();

    EXPECT_FALSE(killed) << "steptrace-plot did not end";
    EXPECT_NE(result.exitStatus, 128 + SIGKILL);
    EXPECT_EQ(result.eventsNamed("end").size(), result.exitStatus == 1 ? 0u : 1u) << result.errors;
}

}  // namespace
}  // namespace steptrace::plottest
