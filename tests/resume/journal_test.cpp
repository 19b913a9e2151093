// The journal of a run: written whole or not at all, read back as written, and any other text
// refused with one line, never a crash.
#include "resume/journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "resume/journalkeeper.h"
#include "resume/sha256.h"

namespace steptrace {
namespace {

// A fresh folder, removed with the object.
class Scratch {
public:
    // mkdtemp overwrites the X's in place, so the template has to be a writable local array. path_
    // copies the result before that array goes out of scope.
    Scratch() {
        char name[] = "/tmp/steptrace-journal-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Scratch() { std::filesystem::remove_all(path_); }
    // Writes the bytes and returns the full path. Opening truncates, so a second call with the
    // same name replaces the content, which the plot check below uses to change a plot under a
    // kept snapshot. The temporary stream closes at the end of its statement, so the bytes can be
    // read as soon as this returns.
    std::string file(const std::string& name, const std::string& bytes = {}) const {
        const std::string path = (path_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The plot's path holds a blank and one head coordinate is negative, so the round trips cover
// both. The corrupt cases search for pieces of this snapshot's text, such as "record 17 240", so a
// value changed here must be changed there too.
JournalSnapshot sample() {
    return {.plotFile = "/home/pat/plots/a square.mind",
            .plotSha256 = std::string(64, 'a'),
            .speedFactor = 0.6,
            .record = 17,
            .records = 240,
            .headX = -35,
            .headY = 1203,
            .state = JournalState::Paused};
}

// Published test vectors (FIPS 180-2).
TEST(Journal, Sha256OfKnownTexts) {
    // The digits are expected in lower case, the only case the journal's parser takes: see
    // UpperHash below.
    EXPECT_EQ(sha256Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Scratch dir;
    EXPECT_EQ(sha256OfFile(dir.file("abc", "abc")), sha256Of("abc"));
}

TEST(Journal, PathFollowsXdgStateHome) {
    EXPECT_EQ(journalPath("/var/state", "/home/pat"), "/var/state/steptrace/journal");
    // Unset, empty and relative values all fall back to .local/state under the home folder; only
    // the absolute path is used as given.
    EXPECT_EQ(journalPath(nullptr, "/home/pat"), "/home/pat/.local/state/steptrace/journal");
    EXPECT_EQ(journalPath("", "/home/pat"), "/home/pat/.local/state/steptrace/journal");
    EXPECT_EQ(journalPath("relative", "/home/pat"), "/home/pat/.local/state/steptrace/journal");
}

TEST(Journal, WrittenAtomicallyAndReadBack) {
    Scratch dir;
    const std::string path = (dir.path() / "state" / "steptrace" / "journal").string();
    // Neither the file nor its folders exist yet. That reads as no journal, not as an error, and
    // the write that follows has to make the folders.
    EXPECT_EQ(readJournal(path), std::nullopt);
    writeJournal(path, sample());
    EXPECT_EQ(readJournal(path), sample());
    JournalSnapshot later = sample();
    later.record = 18;
    later.state = JournalState::Running;
    writeJournal(path, later);
    EXPECT_EQ(readJournal(path), later);
    // Only the journal itself is left: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "state" / "steptrace"),
                            std::filesystem::directory_iterator()),
              1);
    removeJournal(path);
    EXPECT_EQ(readJournal(path), std::nullopt);
}

JournalSnapshot jobSample() {
    JournalSnapshot snapshot = sample();
    snapshot.job = JournalJob{"/home/pat/plots/two pens.job", 2, 3};
    return snapshot;
}

// A job's run: the job line comes first, with the file's place in the job and the job's path
// last, so that it may hold blanks; the file line names the file within it.
TEST(Journal, AJobsRunNamesTheJobAndTheFileWithinIt) {
    // The text is spelled out rather than taken from journalText, so a change made alike in writer
    // and parser, which a round trip would miss, still fails here.
    const std::string text =
        "steptrace-journal 1\n"
        "job 2 3 /home/pat/plots/two pens.job\n"
        "file /home/pat/plots/a square.mind\n"
        "sha256 " +
        std::string(64, 'a') +
        "\n"
        "speed 0.6\n"
        "record 17 240\n"
        "head -35 1203\n"
        "state paused\n";
    EXPECT_EQ(journalText(jobSample()), text);
    EXPECT_EQ(parseJournal(text), jobSample());
    Scratch dir;
    const std::string path = (dir.path() / "journal").string();
    writeJournal(path, jobSample());
    EXPECT_EQ(readJournal(path), jobSample());
}

TEST(Journal, AFolderThatCannotBeMadeIsAnError) {
    Scratch dir;
    // A plain file stands where a folder is needed, so making the folder fails whoever runs the
    // test, which a folder without write permission would not ensure for root.
    const std::string blocker = dir.file("plain-file");
    EXPECT_THROW(writeJournal(blocker + "/steptrace/journal", sample()), JournalError);
}

struct Corrupt {
    const char* name;
    std::string text;
};

// GoogleTest finds this through the argument's namespace and shows a case by its name instead of
// dumping its bytes.
void PrintTo(const Corrupt& c, std::ostream* os) {
    *os << c.name;
}

class CorruptJournal : public testing::TestWithParam<Corrupt> {};

// Reaching ADD_FAILURE means the text was accepted. An exception of another type is not caught
// here and fails the test as well.
TEST_P(CorruptJournal, GivesOneLineAndNoSnapshot) {
    try {
        parseJournal(GetParam().text);
        ADD_FAILURE() << "accepted";
    } catch (const JournalError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_TRUE(message.starts_with("The journal of the last run cannot be read: ")) << message;
    }
}

// Changes the first match only. When the piece is absent, find gives npos and replace throws
// std::out_of_range, so a case that no longer fits the sample cannot quietly test an undamaged
// text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Both texts are accepted as they stand, as the round trips above show, so a refusal below comes
// from the damage done to them.
const std::string good = journalText(sample());
const std::string goodJob = journalText(jobSample());

// CutShort drops the nine characters "e paused" plus newline, so the text ends in "stat".
// RecordHuge does not fit in 32 bits. NulByte passes the length 6 because a string built from the
// literal alone would stop at the zero byte. SwappedLines takes the speed line out and puts it
// back after the record line, so every line is present and only the order is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptJournal,
    testing::Values(
        Corrupt{"Empty", ""}, Corrupt{"CutShort", good.substr(0, good.size() - 9)},
        Corrupt{"NoLastNewline", good.substr(0, good.size() - 1)},
        Corrupt{"OtherHeader", replaced(good, "journal 1", "journal 2")},
        Corrupt{"ShortHash", replaced(good, std::string(64, 'a'), "abc")},
        Corrupt{"UpperHash", replaced(good, std::string(64, 'a'), std::string(64, 'A'))},
        Corrupt{"SpeedZero", replaced(good, "speed 0.6", "speed 0")},
        Corrupt{"SpeedNotANumber", replaced(good, "speed 0.6", "speed fast")},
        Corrupt{"RecordBeyondCount", replaced(good, "record 17 240", "record 241 240")},
        Corrupt{"RecordZero", replaced(good, "record 17 240", "record 0 240")},
        Corrupt{"RecordHuge", replaced(good, "record 17 240", "record 17 99999999999")},
        Corrupt{"RecordOneNumber", replaced(good, "record 17 240", "record 17")},
        Corrupt{"HeadOneNumber", replaced(good, "head -35 1203", "head -35")},
        Corrupt{"HeadSigned", replaced(good, "head -35 1203", "head +35 1203")},
        Corrupt{"UnknownState", replaced(good, "state paused", "state done")},
        Corrupt{"MissingLine", replaced(good, "speed 0.6\n", "")},
        Corrupt{"SwappedLines",
                replaced(replaced(good, "speed 0.6\n", ""), "head", "speed 0.6\nhead")},
        Corrupt{"TrailingLine", good + "more\n"},
        Corrupt{"NoFile", replaced(good, "file /home/pat/plots/a square.mind", "file ")},
        Corrupt{"NulByte", replaced(good, "square", std::string("squ\0re", 6))},
        Corrupt{"CarriageReturns", replaced(good, "\nstate", "\r\nstate")},
        Corrupt{"TooLong", good + std::string(70000, 'x') + "\n"},
        Corrupt{"JobFileBeyondCount", replaced(goodJob, "job 2 3", "job 4 3")},
        Corrupt{"JobFileZero", replaced(goodJob, "job 2 3", "job 0 3")},
        Corrupt{"JobWithoutPath",
                replaced(goodJob, "job 2 3 /home/pat/plots/two pens.job", "job 2 3")},
        Corrupt{"JobEmptyPath",
                replaced(goodJob, "job 2 3 /home/pat/plots/two pens.job", "job 2 3 ")},
        Corrupt{"JobOneNumber", replaced(goodJob, "job 2 3 ", "job 2 ")},
        Corrupt{"JobAfterFile",
                replaced(replaced(goodJob, "job 2 3 /home/pat/plots/two pens.job\n", ""), "sha256",
                         "job 2 3 /x.job\nsha256")}));

// Random damage to a good journal: it is read as some journal, or refused with a JournalError;
// nothing else comes out.
TEST(Journal, RandomDamageIsReadOrRefusedNeverAnythingElse) {
    // With a fixed seed and plain remainders instead of a library distribution, each run damages
    // the text in the same way, so a failure can be repeated.
    std::mt19937 random(15);
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    // Takes out one to eight bytes; near the end of the text erase stops at the
                    // last one.
                    text.erase(at, 1 + random() % 8);
                    break;
                default:
                    text.insert(at, 1, static_cast<char>(random() % 256));
                    break;
            }
            // The next change takes its place modulo the size, which must not be zero.
            if (text.empty()) text = "\n";
        }
        try {
            parseJournal(text);
        } catch (const JournalError&) {
            ++refused;
        }
    }
    // At least three quarters must be refused, so a parser that lets nearly everything through
    // fails. Not all can be: a changed letter in the plot's path still makes a valid journal.
    EXPECT_GT(refused, 15000);
}

// A journal that is a folder (whoever runs the program, root included, cannot read it).
TEST(Journal, UnreadableJournalIsAnErrorNotACrash) {
    Scratch dir;
    std::filesystem::create_directory(dir.path() / "journal");
    // A missing journal gives nullopt, but one that is there and cannot be read throws, so the two
    // stay distinguishable.
    EXPECT_THROW(readJournal((dir.path() / "journal").string()), JournalError);
}

TEST(Journal, CheckOffersOnlyWhileThePlotIsUnchanged) {
    Scratch dir;
    const std::string plot = dir.file("plot.mind", "PD+3,+4;");
    JournalSnapshot snapshot = sample();
    snapshot.plotFile = plot;
    snapshot.plotSha256 = sha256OfFile(plot);
    const JournalCheck same = checkJournal(snapshot);
    EXPECT_TRUE(same.offer);
    EXPECT_EQ(same.message, "Continue " + plot + " from record 17 of 240?");

    // The new plot has the same name and the same eight bytes of length; only its content, and so
    // its hash, differs from the snapshot's.
    dir.file("plot.mind", "PD+3,+5;");
    const JournalCheck changed = checkJournal(snapshot);
    EXPECT_FALSE(changed.offer);
    EXPECT_EQ(changed.message, plot +
                                   " has changed since its run was interrupted; it cannot be "
                                   "continued");

    std::filesystem::remove(plot);
    // A missing plot is an answer without an offer, not an exception. Only the path is looked for
    // in the message, so its wording stays free.
    const JournalCheck gone = checkJournal(snapshot);
    EXPECT_FALSE(gone.offer);
    EXPECT_NE(gone.message.find(plot), std::string::npos);
}

}  // namespace
}  // namespace steptrace

namespace steptrace {
namespace {

// A run keeps its journal at most once a second, at once on a change of state, not at all
// when nothing changed; at its end the journal goes.
TEST(JournalKeeper, WritesOncePerSecondAndOnEveryChangeOfState) {
    // The process number keeps test programs running at the same time apart. The folder is not
    // made here, so that is left to the keeper.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("steptrace-keeper-" + std::to_string(::getpid()));
    const std::string path = (folder / "journal").string();
    JournalKeeper keeper(path);
    JournalSnapshot run = sample();
    run.state = JournalState::Running;
    const auto at = [&](std::int32_t record, JournalState state) {
        JournalSnapshot snapshot = run;
        snapshot.record = record;
        snapshot.state = state;
        return snapshot;
    };
    struct Step {
        std::int64_t ms;
        std::int32_t record;
        JournalState state;
        bool written;
    };
    // The first update writes. Those at 400 and 999 ms come too soon; at 1000 the second is over
    // and record 3 differs from the written record 1. The pause at 1200 is written only 200 ms
    // later. At 5000 the time is long over, but nothing differs from the last write. The stop at
    // 5200 does not wait either, 100 ms after the write before it.
    const Step steps[] = {
        {0, 1, JournalState::Running, true},    {400, 2, JournalState::Running, false},
        {999, 3, JournalState::Running, false}, {1000, 3, JournalState::Running, true},
        {1200, 4, JournalState::Paused, true},  {5000, 4, JournalState::Paused, false},
        {5100, 4, JournalState::Running, true}, {5200, 5, JournalState::Stopped, true}};
    for (const Step& step : steps) {
        EXPECT_EQ(keeper.update(at(step.record, step.state), step.ms), step.written) << step.ms;
        // The return value alone would not show that the file holds this snapshot, so it is read
        // back.
        if (step.written) {
            EXPECT_EQ(readJournal(path), at(step.record, step.state)) << step.ms;
        }
    }
    // A stopped run still leaves its journal in place; only finish removes it.
    EXPECT_EQ(readJournal(path), at(5, JournalState::Stopped));
    keeper.finish();
    EXPECT_EQ(readJournal(path), std::nullopt);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace steptrace
