// The journal against a hostile or careless file system: a symlink planted at its temporary
// name, a state folder others can read, a journal or a plot file that is a FIFO or a device, and
// values no run of the plot could have written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "resume/journal.h"
#include "resume/journalcheck.h"
#include "resume/sha256.h"

namespace steptrace {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/steptrace-hostile-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

JournalSnapshot sample(const std::string& plotFile = "/home/pat/plots/square.mind") {
    return {.plotFile = plotFile,
            .plotSha256 = std::string(64, 'a'),
            .speedFactor = 0.6,
            .record = 3,
            .records = 10,
            .headX = -35,
            .headY = 1203,
            .state = JournalState::Running};
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `call` on a thread of its own and says whether it returned within a few seconds; when it
// did not, `unblock` frees it, so that the test ends either way.
bool returnsPromptly(const std::function<void()>& call, const std::function<void()>& unblock) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(5s) == std::future_status::ready) return true;
    unblock();
    return false;
}

// Opening the FIFO for writing frees a reader blocked in open().
void openForWriting(const std::string& fifo) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

TEST(JournalHostile, ASymlinkPlantedAtTheTemporaryNameIsNotFollowed) {
    Scratch dir;
    const std::string path = dir / "state/steptrace/journal";
    writeJournal(path, sample());
    std::ofstream(dir / "precious") << "root's file";
    fs::create_symlink(dir / "precious", path + ".new");

    writeJournal(path, sample("/home/pat/plots/other.mind"));
    EXPECT_EQ(contentOf(dir / "precious"), "root's file");
    EXPECT_EQ(readJournal(path), sample("/home/pat/plots/other.mind"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".new")));
}

TEST(JournalHostile, TheStateFolderIsPrivate) {
    Scratch dir;
    const auto modeOf = [](const std::string& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 0777;
    };
    const mode_t mask = ::umask(022);
    writeJournal(dir / "fresh/steptrace/journal", sample());
    EXPECT_EQ(modeOf(dir / "fresh"), 0700u);
    EXPECT_EQ(modeOf(dir / "fresh/steptrace"), 0700u);
    // A folder made open by an earlier version, or by hand, is closed.
    fs::create_directories(dir / "open/steptrace");
    ::chmod((dir / "open/steptrace").c_str(), 0777);
    writeJournal(dir / "open/steptrace/journal", sample());
    EXPECT_EQ(modeOf(dir / "open/steptrace"), 0700u);
    ::umask(mask);
}

TEST(JournalHostile, AJournalThatIsAFifoIsRefusedWithoutWaiting) {
    Scratch dir;
    const std::string path = dir / "journal";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    bool refused = false;
    EXPECT_TRUE(returnsPromptly(
        [&] {
            try {
                readJournal(path);
            } catch (const JournalError&) {
                refused = true;
            }
        },
        [&] { openForWriting(path); }));
    EXPECT_TRUE(refused);
}

TEST(JournalHostile, APlotFileThatIsAFifoOrADeviceIsNotHashed) {
    Scratch dir;
    const std::string fifo = dir / "plot.mind";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& plot : {fifo, std::string("/dev/zero")}) {
        JournalCheck check;
        EXPECT_TRUE(returnsPromptly([&] { check = checkJournal(sample(plot)); },
                                    [&] { openForWriting(fifo); }))
            << plot;
        EXPECT_FALSE(check.offer) << plot;
        EXPECT_EQ(check.message, plot + ": not a regular file");
    }
}

// Off the caller's thread, the check says what checkJournal says, for an offer and for none.
TEST(JournalHostile, TheBoundedCheckGivesTheChecksAnswer) {
    Scratch dir;
    const std::string plot = dir / "plot.mind";
    std::ofstream(plot) << "PD+3,+4;";
    JournalSnapshot kept = sample(plot);
    kept.plotSha256 = sha256OfFile(plot);
    for (const JournalSnapshot& snapshot : {kept, sample(plot), sample(dir / "missing.mind")}) {
        const JournalCheck direct = checkJournal(snapshot);
        const JournalCheck bounded = checkJournalWithin(snapshot, 5s);
        EXPECT_EQ(bounded.offer, direct.offer);
        EXPECT_EQ(bounded.message, direct.message);
    }
}

struct FitCase {
    const char* name;
    std::int32_t record;
    std::int32_t records;  // as the journal has them
    std::int32_t headX;
    std::int32_t headY;
    bool fits;
};

class JournalFits : public testing::TestWithParam<FitCase> {};

// Against a plot of 10 records on a plotter of 8000 x 6000 steps.
TEST_P(JournalFits, OnlyARunOfThisPlotOnThisPlotter) {
    const FitCase& c = GetParam();
    JournalSnapshot journal = sample();
    journal.record = c.record;
    journal.records = c.records;
    journal.headX = c.headX;
    journal.headY = c.headY;
    // What parseJournal accepts is what is checked.
    journal = parseJournal(journalText(journal));
    if (c.fits) {
        EXPECT_NO_THROW(checkJournalFits(journal, 10, 8000, 6000));
    } else {
        EXPECT_THROW(checkJournalFits(journal, 10, 8000, 6000), JournalError);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalFits,
                         testing::Values(FitCase{"InThePlot", 3, 10, -35, 1203, true},
                                         FitCase{"LastRecordAtTheFarCorner", 10, 10, -8000, 6000,
                                                 true},
                                         FitCase{"RecordBeyondThePlot", 200, 240, 0, 0, false},
                                         FitCase{"FewerRecordsThanThePlot", 3, 9, 0, 0, false},
                                         FitCase{"HeadBeyondTheTravelArea", 3, 10, 8001, 0, false},
                                         FitCase{"HeadFarAway", 3, 10, 0, 100000000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JournalHostile, OnlyANamedSpeedIsRead) {
    const std::string text = journalText(sample());
    for (const char* speed : {"1e-300", "0.7", "100", "-0.6", "inf", "nan"}) {
        std::string changed = text;
        changed.replace(changed.find("speed 0.6"), 9, std::string("speed ") + speed);
        EXPECT_THROW(parseJournal(changed), JournalError) << speed;
    }
    for (const char* speed : {"0.6", "1", "1.2", "1.8"}) {
        std::string changed = text;
        changed.replace(changed.find("speed 0.6"), 9, std::string("speed ") + speed);
        EXPECT_NO_THROW(parseJournal(changed)) << speed;
    }
}

}  // namespace
}  // namespace steptrace
