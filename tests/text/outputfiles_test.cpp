// Files written whole: a target that is not a regular file is refused and left as it is, a
// symlink stays a link, a set is written all or none, and a signal leaves no temporary file.
#include "text/outputfiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace steptrace {
namespace {

namespace fs = std::filesystem;

// Checks how StagedFiles puts text into files, using a temporary folder for each test. Text is
// first staged and reaches its target only with commit, so a refusal or a signal in between must
// leave the folder as it was. The table test builds one kind of target after another under the
// name "out" and compares the folder before and after. The remaining tests cover a set of several
// files, the comparison of names by sameFile, and a child process killed by a signal while it
// holds a staged file.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/steptrace-output-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    // remove_all deletes symlinks themselves and does not follow them, so links made by a test are
    // no danger to what they point at.
    ~Scratch() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        // A directory iterator has no defined order; without sorting, two lists of the same folder
        // could differ.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path path_;
};

std::string contentOf(const std::string& path) {
    // A file that cannot be opened yields an empty string here, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    // If stage throws, commit is not reached, and the destructor of files runs while the exception
    // passes on to the test.
    StagedFiles files;
    files.stage(path, text);
    files.commit();
}

struct TargetCase {
    const char* name;
    // Makes what `out` names in `dir` before the write; returns the file that must get the text,
    // or "" when the write must be refused.
    std::string (*make)(const Scratch& dir);
    fs::file_type outAfter;  // what `out` itself is after the write (not followed)
};

class OutputTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(OutputTarget, IsWrittenThroughOrRefusedAndLeftAsItWas) {
    Scratch dir;
    const std::string expected = GetParam().make(dir);
    // Taken after make has run, so the list holds the prepared target and only what the write adds
    // or removes can change it.
    const std::vector<std::string> before = dir.names();
    if (expected.empty()) {
        EXPECT_THROW(writeFile(dir / "out", "new plot"), OutputError);
        EXPECT_EQ(dir.names(), before);  // nothing made, no temporary left
    } else {
        writeFile(dir / "out", "new plot");
        EXPECT_EQ(contentOf(expected), "new plot");
    }
    // symlink_status looks at the link itself. If the write had replaced the link with a new file,
    // this would report a regular file even though the content was right.
    EXPECT_EQ(fs::symlink_status(dir / "out").type(), GetParam().outAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputTarget,
    testing::Values(TargetCase{"Absent", [](const Scratch& d) { return d / "out"; },
                               fs::file_type::regular},
                    TargetCase{"Regular",
                               [](const Scratch& d) {
                                   // The old text has 33 characters and the new one 8, so writing
                                   // over it without shortening the file would leave a visible
                                   // tail.
                                   std::ofstream(d / "out") << "old plot, longer than the new one";
                                   return d / "out";
                               },
                               fs::file_type::regular},
                    TargetCase{"SymlinkToAFile",
                               [](const Scratch& d) {
                                   std::ofstream(d / "real") << "old";
                                   fs::create_symlink("real", d / "out");
                                   return d / "real";
                               },
                               fs::file_type::symlink},
                    TargetCase{"ChainOfSymlinks",
                               [](const Scratch& d) {
                                   fs::create_directory(d / "sub");
                                   std::ofstream(d / "sub/real") << "old";
                                   // A relative link is resolved from the folder that holds it:
                                   // "out" leads to "sub/link", and "real" there means "sub/real".
                                   // Resolving it from the top folder would look for a "real" that
                                   // does not exist.
                                   fs::create_symlink("real", d / "sub/link");
                                   fs::create_symlink("sub/link", d / "out");
                                   return d / "sub/real";
                               },
                               fs::file_type::symlink},
                    TargetCase{"SymlinkToNothing",
                               [](const Scratch& d) {
                                   // A link that leads nowhere is refused, and its missing target
                                   // must not be created on the way.
                                   fs::create_symlink(d / "missing", d / "out");
                                   return std::string();
                               },
                               fs::file_type::symlink},
                    TargetCase{"SymlinkToAFifo",
                               [](const Scratch& d) {
                                   ::mkfifo((d / "fifo").c_str(), 0600);
                                   fs::create_symlink("fifo", d / "out");
                                   return std::string();
                               },
                               fs::file_type::symlink},
                    TargetCase{"Fifo",
                               [](const Scratch& d) {
                                   ::mkfifo((d / "out").c_str(), 0600);
                                   // The refusal has to come without a blocking open: opening a
                                   // FIFO for writing waits until somebody reads it, and the test
                                   // would hang.
                                   return std::string();
                               },
                               fs::file_type::fifo},
                    TargetCase{"Folder",
                               [](const Scratch& d) {
                                   fs::create_directory(d / "out");
                                   return std::string();
                               },
                               fs::file_type::directory}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StagedFiles, ASetIsWrittenAllOrNone) {
    Scratch dir;
    std::ofstream(dir / "b") << "old b";
    ::mkfifo((dir / "c").c_str(), 0600);
    {
        // The block ends the life of files without a commit. By then "a" and "b" are staged and
        // "c" has been refused, so neither "a" nor the new text of "b" may appear.
        StagedFiles files;
        files.stage(dir / "a", "new a");
        files.stage(dir / "b", "new b");
        EXPECT_THROW(files.stage(dir / "c", "new c"), OutputError);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(contentOf(dir / "b"), "old b");
}

// A hard link counts as the same file although no link is followed. Equal content does not, as
// "other" shows, and a missing name gives false and no exception.
TEST(StagedFiles, SameFileFollowsNamesToTheFile) {
    Scratch dir;
    std::ofstream(dir / "plot.mind") << "PD+1,+1;";
    fs::create_symlink("plot.mind", dir / "link");
    fs::create_hard_link(dir / "plot.mind", dir / "hard");
    std::ofstream(dir / "other") << "PD+1,+1;";
    EXPECT_TRUE(sameFile(dir / "link", dir / "plot.mind"));
    EXPECT_TRUE(sameFile(dir / "hard", dir / "./plot.mind"));
    EXPECT_FALSE(sameFile(dir / "other", dir / "plot.mind"));
    EXPECT_FALSE(sameFile(dir / "missing", dir / "plot.mind"));
}

// A child stages a file and is then really sent the signal: it dies of it, and the folder
// holds no temporary file.
class StagedFilesOnSignal : public testing::TestWithParam<int> {};

TEST_P(StagedFilesOnSignal, LeavesNoTemporaryFile) {
    Scratch dir;
    // The child sends one byte through this pipe once its file is staged, so the signal cannot
    // arrive too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        removeStagedFilesOnSignals();
        StagedFiles files;
        files.stage(dir / "out.mind", "a plot");
        // _exit ends the child at once, without running destructors or the rest of the test
        // program it was forked from.
        if (::write(ready[1], "s", 1) != 1) ::_exit(2);
        // The child never leaves this loop by itself, so the destructor of files does not run and
        // only the signal handling can remove the temporary file.
        for (;;) ::pause();
    }
    char staged = 0;
    ASSERT_EQ(::read(ready[0], &staged, 1), 1);
    EXPECT_EQ(dir.names().size(), 1u);  // the temporary file
    ::kill(child, GetParam());
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child must die of the signal itself. A handler that cleaned up and then called exit
    // would fail here, because the parent would see a normal end.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam());
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// sigabbrev_np gives the short name without the prefix, such as "TERM" for SIGTERM, which is valid
// in a test name.
INSTANTIATE_TEST_SUITE_P(Signals, StagedFilesOnSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace steptrace
