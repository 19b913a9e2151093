// The journal's live part: the newest position of the run overrides the text journal's, a
// position of another plot does not, a damaged or half-written slot is never read as a
// position, and a writer killed at a random moment leaves a whole one.
#include "resume/livejournal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "resume/journal.h"
#include "resume/journalkeeper.h"

namespace steptrace {
namespace {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/steptrace-live-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

const std::string kSha = "0123456789abcdef" + std::string(48, '7');
const LiveRun kRun{LiveRun::keyOf(kSha), 10};

JournalSnapshot textJournal() {
    return {.plotFile = "/plots/a.mind",
            .plotSha256 = kSha,
            .speedFactor = 1.0,
            .record = 3,
            .records = 10,
            .headX = 100,
            .headY = 200,
            .state = JournalState::Running};
}

TEST(LiveJournal, KeyIsTheHashsFirstSixteenDigits) {
    EXPECT_EQ(LiveRun::keyOf(kSha), 0x0123456789ABCDEFULL);
    EXPECT_EQ(LiveRun::keyOf("0123"), 0u);
    EXPECT_EQ(LiveRun::keyOf(std::string(64, 'g')), 0u);
}

TEST(LiveJournal, TheNewestPositionOfTheRunOverridesTheTextJournal) {
    Scratch dir;
    const std::string path = dir / "state/journal";
    JournalKeeper keeper(path);
    ASSERT_NE(keeper.live(), nullptr);
    ASSERT_TRUE(keeper.update(textJournal(), 0));
    EXPECT_EQ(readJournal(path), textJournal());

    keeper.live()->publish(kRun, {4, 101, 199});
    keeper.live()->publish(kRun, {5, -7, 8});
    JournalSnapshot expected = textJournal();
    expected.record = 5;
    expected.headX = -7;
    expected.headY = 8;
    EXPECT_EQ(readJournal(path), expected);
    EXPECT_EQ(readLiveJournal(liveJournalPath(path), kRun), (LivePosition{5, -7, 8}));

    // Another plot, or the same hash with another record count, is another run.
    EXPECT_EQ(readLiveJournal(liveJournalPath(path), {kRun.plotKey + 1, 10}), std::nullopt);
    keeper.live()->publish({kRun.plotKey, 11}, {6, 0, 0});
    EXPECT_EQ(readJournal(path), expected);
    // A second keeper (the next start of the program) goes on from there.
    JournalKeeper next(path);
    next.live()->publish(kRun, {9, 1, 2});
    EXPECT_EQ(readLiveJournal(liveJournalPath(path), kRun), (LivePosition{9, 1, 2}));
}

TEST(LiveJournal, APlantedSymlinkIsNotFollowed) {
    Scratch dir;
    fs::create_directories(dir / "state");
    std::ofstream(dir / "precious") << "root's file";
    fs::create_symlink(dir / "precious", dir / "state/journal.live");
    EXPECT_THROW(LiveJournal(dir / "state/journal.live"), JournalError);
    std::ifstream in(dir / "precious");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "root's file");
}

// Every byte of the page damaged in turn: what is read is one of the two positions written, or
// nothing; never a position made up of the damage.
TEST(LiveJournal, ADamagedByteNeverReadsAsAPosition) {
    Scratch dir;
    const std::string path = dir / "journal.live";
    const LivePosition older{4, 101, 199};
    const LivePosition newer{5, -7, 8};
    {
        LiveJournal live(path);
        live.publish(kRun, older);
        live.publish(kRun, newer);
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    int olderRead = 0;
    for (std::streamoff at = 0; at < 256; ++at) {
        char byte = 0;
        file.seekg(at);
        file.get(byte);
        for (const int bit : {0x01, 0x80}) {
            file.seekp(at);
            file.put(static_cast<char>(byte ^ bit));
            file.flush();
            const std::optional<LivePosition> read = readLiveJournal(path, kRun);
            EXPECT_TRUE(!read || *read == older || *read == newer) << "byte " << at;
            olderRead += read == older ? 1 : 0;
        }
        file.seekp(at);
        file.put(byte);
        file.flush();
    }
    EXPECT_EQ(readLiveJournal(path, kRun), newer);
    // Damage to the newer slot falls back on the older one.
    EXPECT_GT(olderRead, 0);
}

// A child publishes positions as fast as it can and is killed with SIGKILL at a random moment:
// the position read is always a whole one, its three fields written together.
TEST(LiveJournal, AWriterKilledAtARandomMomentLeavesAWholePosition) {
    Scratch dir;
    const std::string path = dir / "journal.live";
    std::random_device seed;
    std::mt19937 random(seed());
    for (int kill = 0; kill < 20; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LiveJournal live(path);
            // One whole position first: a kill before any would leave nothing to read.
            live.publish(kRun, {1, 0, 0});
            if (::write(ready[1], "s", 1) != 1) ::_exit(2);
            for (std::int32_t i = 1;; ++i) live.publish(kRun, {1 + i % 10, i, -2 * i});
        }
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        const std::optional<LivePosition> read = readLiveJournal(path, kRun);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->record, 1 + read->headX % 10);
        EXPECT_EQ(read->headY, -2 * read->headX);
    }
}

}  // namespace
}  // namespace steptrace
