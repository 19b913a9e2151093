// The job file: what a job text holds, the one-line error of each bad line, and its writing.
#include "job/jobfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "job/jobread.h"
#include "text/fileerror.h"

namespace steptrace::job {
namespace {

// Both digests are 64 hex digits, the length the parser insists on, and they differ, so a digest
// attached to the wrong plot shows up in a comparison.
const std::string kA(64, 'a');
const std::string kB = std::string(32, '0') + std::string(32, 'f');

// A plot as the test expects it: path, digest, pen before, line.
struct Expected {
    std::string path;
    std::string sha256;
    // Empty when no pen line stands between this plot and the one before it, which is different
    // from a pen with an empty name: the parser rejects that.
    std::optional<std::string> pen;
    std::int32_t line;
};

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// in the table and hold only letters and digits.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<Expected> plots;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class JobParse : public testing::TestWithParam<ParseCase> {};

TEST_P(JobParse, ReadsEveryPlotWithItsPen) {
    const ParseCase& c = GetParam();
    const Job job = parseJob(c.text, "drawing.job");
    // Asserted, not just expected: the loop indexes both lists by the same i and would read past
    // the end of a shorter one.
    ASSERT_EQ(job.plots.size(), c.plots.size());
    for (std::size_t i = 0; i < c.plots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(job.plots[i].path, c.plots[i].path);
        EXPECT_EQ(job.plots[i].sha256, c.plots[i].sha256);
        EXPECT_EQ(job.plots[i].penBefore, c.plots[i].pen);
        EXPECT_EQ(job.plots[i].line, c.plots[i].line);
    }
}

// The rows also fix how blanks are treated: one or two spaces or a tab may follow the digest,
// blanks inside a path or pen name stay ("out line.mind"), and those after the pen name are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobParse,
    testing::Values(
        ParseCase{"OnePlot", "steptrace-job 1\nplot " + kA + "  a.mind\n", {{"a.mind", kA, {}, 2}}},
        ParseCase{
            "NoFinalLineEnd", "steptrace-job 1\nplot " + kA + " a.mind", {{"a.mind", kA, {}, 2}}},
        // Comments, blank lines and indentation are passed over; CRLF ends a line as LF does.
        ParseCase{"CommentsAndCrlf",
                  "steptrace-job 1\r\n# two pens\r\n\r\n  pen  black 0.3 mm \r\n\tplot " + kA +
                      "\tout line.mind\r\n",
                  {{"out line.mind", kA, "black 0.3 mm", 5}}},
        // Plots with no pen line between them run on: only the first of a pen has one.
        ParseCase{
            "PartsAndPens",
            "steptrace-job 1\npen red\nplot " + kA + " r1.mind\nplot " + kB +
                " r2.mind\npen blue\nplot " + kA + " /abs/b.mind\n",
            {{"r1.mind", kA, "red", 3}, {"r2.mind", kB, {}, 4}, {"/abs/b.mind", kA, "blue", 6}}},
        // Upper-case digits read as lower case, as sha256sum prints them.
        ParseCase{"UpperCaseDigest",
                  "steptrace-job 1\nplot " + std::string(64, 'C') + " c.mind\n",
                  {{"c.mind", std::string(64, 'c'), {}, 2}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct ErrorCase {
    const char* name;
    std::string text;
    // The complete text of what(), with the job's name in front. The line number follows it except
    // in NoPlot, where no single line is at fault.
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class JobErrors : public testing::TestWithParam<ErrorCase> {};

// FAIL() returns from the test instead of throwing, so the catch below can't swallow it. An
// exception of another type leaves the body, and GoogleTest reports it as a failure.
TEST_P(JobErrors, NameThePlaceInOneLine) {
    const ErrorCase& c = GetParam();
    try {
        parseJob(c.text, "d.job");
        FAIL() << "no error";
    } catch (const JobError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// A valid plot line to complete a job, so that the fault under test is the only one. It is built
// from kA, which must be defined earlier in this file to be initialised first.
const std::string kPlotA = "plot " + kA + " a.mind\n";

// NulInComment passes its length, 16 bytes of header line plus 3 of comment line, because a string
// built from the bare literal would end at the NUL. Where two lines are involved, the number is
// that of the offending pen: the second one in TwoPens (4), and the pen itself, not the last line,
// in PenAtTheEnd (3).
INSTANTIATE_TEST_SUITE_P(
    Cases, JobErrors,
    testing::Values(
        ErrorCase{"Empty", "",
                  "d.job: line 1: the first line is not \"steptrace-job 1\": not a job file"},
        ErrorCase{"PlotFile", "PD+3,+4;",
                  "d.job: line 1: the first line is not \"steptrace-job 1\": not a job file"},
        ErrorCase{"LaterVersion", "steptrace-job 2\n" + kPlotA,
                  "d.job: line 1: the first line is not \"steptrace-job 1\": not a job file"},
        ErrorCase{"NoPlot", "steptrace-job 1\n# nothing\n", "d.job: the job names no plot file"},
        ErrorCase{"UnknownWord", "steptrace-job 1\n" + kPlotA + "plots x\n",
                  "d.job: line 3: 'plots x' is not a plot, a pen change or a comment"},
        ErrorCase{"LongLineCut", "steptrace-job 1\n" + std::string(100, 'x') + "\n",
                  "d.job: line 2: '" + std::string(40, 'x') +
                      "...' is not a plot, a pen change or a comment"},
        ErrorCase{"ShortDigest", "steptrace-job 1\nplot " + std::string(63, 'a') + " a.mind\n",
                  "d.job: line 2: the plot's SHA-256 is not 64 hex digits"},
        ErrorCase{"NotHex", "steptrace-job 1\nplot " + std::string(63, 'a') + "g a.mind\n",
                  "d.job: line 2: the plot's SHA-256 is not 64 hex digits"},
        ErrorCase{"PathFirst", "steptrace-job 1\nplot a.mind " + kA + "\n",
                  "d.job: line 2: the plot's SHA-256 is not 64 hex digits"},
        ErrorCase{"NoFile", "steptrace-job 1\nplot " + kA + "  \n",
                  "d.job: line 2: the plot names no file"},
        ErrorCase{"PenWithoutName", "steptrace-job 1\npen \n" + kPlotA,
                  "d.job: line 2: the pen change names no pen"},
        ErrorCase{"TwoPens", "steptrace-job 1\npen red\n\npen blue\n" + kPlotA,
                  "d.job: line 4: two pen changes with no plot between them"},
        ErrorCase{"PenAtTheEnd", "steptrace-job 1\n" + kPlotA + "pen red\n# done\n",
                  "d.job: line 3: a pen change after the last plot"},
        // An escape sequence in a pen name would reach the operator's terminal.
        ErrorCase{"EscapeInPen", "steptrace-job 1\npen \x1b[2Jred\n" + kPlotA,
                  "d.job: line 2: a control character in the line"},
        ErrorCase{"NulInComment", std::string("steptrace-job 1\n#\0\n", 19) + kPlotA,
                  "d.job: line 2: a control character in the line"},
        ErrorCase{"LoneCr", "steptrace-job 1\npen red\rplot " + kA + " a.mind\n",
                  "d.job: line 2: a control character in the line"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// What formatJob writes, parseJob reads back as it was.
TEST(JobFormat, ReadsBackAsWritten) {
    Job job;
    job.plots = {{"layer 1.mind", kA, "black", 0},
                 {"layer 1-2.mind", kB, {}, 0},
                 {"../other/red.mind", kB, "red 0.5 mm", 0}};
    const std::string text = formatJob(job, "from drawing.svg");
    EXPECT_TRUE(isJobText(text));
    const Job read = parseJob(text, "x.job");
    ASSERT_EQ(read.plots.size(), job.plots.size());
    for (std::size_t i = 0; i < job.plots.size(); ++i) {
        EXPECT_EQ(read.plots[i].path, job.plots[i].path);
        EXPECT_EQ(read.plots[i].sha256, job.plots[i].sha256);
        EXPECT_EQ(read.plots[i].penBefore, job.plots[i].penBefore);
    }
}

// Gives each test its own temporary folder. The process id and the test's name in the folder's
// name keep tests that run at the same time in separate processes apart.
class JobFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("steptrace-job-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_ / "jobs");
    }
    // Runs after a failed assertion too, so no folder is left behind.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Binary mode keeps "\r\n" as written. The stream is a temporary, closed at the end of its
    // statement, so the bytes are on disk before the path is returned. Any subfolder in the name
    // must already exist.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::filesystem::path folder_;
};

// Relative paths are relative to the job file's folder, not to the working folder.
TEST_F(JobFileOnDisk, ResolvesRelativePathsAgainstItsFolder) {
    // None of the three plots is created, so this also relies on readJobFile working out the paths
    // without needing the files to exist.
    const std::string path =
        write("jobs/d.job", "steptrace-job 1\nplot " + kA + " a.mind\nplot " + kB +
                                " ../b.mind\nplot " + kA + " /abs/c.mind\n");
    const Job job = readJobFile(path);
    ASSERT_EQ(job.plots.size(), 3u);
    EXPECT_EQ(job.plots[0].path, (folder_ / "jobs" / "a.mind").string());
    // The ".." is folded away: "jobs/../b.mind" comes back as "b.mind" directly under the folder.
    EXPECT_EQ(job.plots[1].path, (folder_ / "b.mind").string());
    EXPECT_EQ(job.plots[2].path, "/abs/c.mind");
}

TEST_F(JobFileOnDisk, TellsAJobFromAPlot) {
    EXPECT_TRUE(isJobFile(write("a.job", "steptrace-job 1\r\nplot " + kA + " a\n")));
    // Only the first line decides: this text holds no plot, which parseJob would refuse, yet it
    // counts as a job.
    EXPECT_TRUE(isJobFile(write("b.job", "steptrace-job 1")));
    EXPECT_FALSE(isJobFile(write("c.mind", "PD+3,+4;")));
    // The text begins with the complete header, so comparing only a prefix would wrongly accept
    // it.
    EXPECT_FALSE(isJobFile(write("d.job", "steptrace-job 12\n")));
    // A missing file is simply not a job here, while reading it as one throws.
    EXPECT_FALSE(isJobFile((folder_ / "missing.job").string()));
    EXPECT_THROW(readJobFile((folder_ / "missing.job").string()), FileError);
}

}  // namespace
}  // namespace steptrace::job
