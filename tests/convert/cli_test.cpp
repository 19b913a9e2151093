// steptrace-convert as a child process: the plot file and the JSON line, exit codes, and no
// file left behind by a failed conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>

#include "job/jobread.h"
#include "resume/sha256.h"

namespace steptrace::test {
namespace {

namespace fs = std::filesystem;

struct ToolResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("steptrace-convert-cli-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    ToolResult run(const std::string& args) const {
        const std::string command = std::string("'") + STEPTRACE_CONVERT + "' " + args + " >'" +
                                    (dir_ / "out.txt").string() + "' 2>'" +
                                    (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        ToolResult result;
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = slurp(dir_ / "out.txt");
        result.err = slurp(dir_ / "err.txt");
        fs::remove(dir_ / "out.txt");
        fs::remove(dir_ / "err.txt");
        return result;
    }

    fs::path copyFixture(const std::string& file) const {
        fs::copy_file(fs::path(STEPTRACE_FIXTURES) / "convert" / file, dir_ / file);
        return dir_ / file;
    }

    fs::path dir_;
};

TEST_F(CliTest, WritesThePlotBesideTheDrawingAndOneJsonLine) {
    const fs::path input = copyFixture("star.svg");
    const ToolResult result = run("--order nearest --speed high '" + input.string() + "'");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const std::string plot = slurp(dir_ / "star.mind");
    const std::regex record("P[UD][+-][0-9]{1,4},[+-][0-9]{1,4};\r\n");
    // The speed it was made for ("high"), then nothing but records, back to back: their
    // lengths add up to the rest of the file.
    const std::string marker = "# rate 0.6\r\n";
    ASSERT_TRUE(plot.starts_with(marker)) << plot.substr(0, 20);
    std::size_t records = 0;
    std::size_t recordChars = 0;
    for (auto it = std::sregex_iterator(plot.begin(), plot.end(), record);
         it != std::sregex_iterator(); ++it) {
        ++records;
        recordChars += static_cast<std::size_t>(it->length());
    }
    EXPECT_GT(records, 10u);
    EXPECT_EQ(recordChars, plot.size() - marker.size());

    ASSERT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
    const nlohmann::json event = nlohmann::json::parse(result.out);
    EXPECT_EQ(event["event"], "converted");
    EXPECT_EQ(event["records"], records);
    EXPECT_EQ(event["paths"], 1);
    EXPECT_EQ(event["size_mm"], nlohmann::json({56.0, 54.0}));
    EXPECT_EQ(event["size_steps"], nlohmann::json({560, 540}));
    EXPECT_NEAR(event["pen_down_mm"].get<double>(), 215.86, 0.01);
    EXPECT_GT(event["pen_up_mm"].get<double>(), 0.0);
    EXPECT_GT(event["run_ms"].get<std::int64_t>(), 0);
}

// 40 x 30 mm fitted into 100 x 50 mm: the factor is 5/3, and the drawn extent's lower-left
// corner moves to the start. At 5 steps per mm the rectangle runs from x 0 to 66.7 mm -> 333.3
// steps (333), and from y 0 to 50 mm -> 250 steps.
TEST_F(CliTest, FitScalesTheDrawing) {
    const fs::path input = copyFixture("rectangle.svg");
    const ToolResult result = run("--fit 100,50 --steps-per-mm 5 -o '" +
                                  (dir_ / "r.mind").string() + "' '" + input.string() + "'");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json event = nlohmann::json::parse(result.out);
    EXPECT_NEAR(event["size_mm"][0].get<double>(), 66.667, 0.001);
    EXPECT_NEAR(event["size_mm"][1].get<double>(), 50.0, 0.001);
    EXPECT_EQ(event["size_steps"], nlohmann::json({333, 250}));
    EXPECT_TRUE(fs::exists(dir_ / "r.mind"));
}

// HPGL's (0, 0) is the start, unless the drawing reaches left of or below it: then it moves
// right or up just far enough, and the JSON line says how far (40 units to the mm).
TEST_F(CliTest, HpglBehindItsOriginMovesAheadOfTheStart) {
    struct Case {
        const char* hpgl;
        std::optional<std::array<double, 2>> moved_mm;  // none: no "moved_mm" at all
        std::array<double, 2> size_mm;
    };
    const Case cases[] = {
        {"IN;PU40,80;PD440,80;", std::nullopt, {10.0, 0.0}},
        {"IN;PU-400,80;PD400,80;", std::array<double, 2>{10.0, 0.0}, {20.0, 0.0}},
        {"IN;PU80,-200;PD80,200;", std::array<double, 2>{0.0, 5.0}, {0.0, 10.0}},
        {"IN;PU-40,-40;PD400,400;", std::array<double, 2>{1.0, 1.0}, {11.0, 11.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hpgl);
        const fs::path input = dir_ / "d.plt";
        std::ofstream(input) << c.hpgl;
        const ToolResult result =
            run("-o '" + (dir_ / "d.mind").string() + "' '" + input.string() + "'");
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const nlohmann::json event = nlohmann::json::parse(result.out);
        EXPECT_EQ(event.contains("moved_mm"), c.moved_mm.has_value());
        if (c.moved_mm) {
            EXPECT_EQ(event["moved_mm"], nlohmann::json(*c.moved_mm));
        }
        EXPECT_EQ(event["size_mm"], nlohmann::json(c.size_mm));
    }
}

TEST_F(CliTest, BadInputGivesOneLineAndLeavesNoFile) {
    const fs::path input = copyFixture("malformed.plt");
    const ToolResult result =
        run("-o '" + (dir_ / "out.mind").string() + "' '" + input.string() + "'");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "steptrace-convert: " + input.string() +
                              ": line 3, command 3 (PD): an odd number of coordinates\n");
    // Neither the plot nor a temporary file beside it.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"malformed.plt"});
}

// A 40 x 20 mm rectangle turned a quarter stands 20 x 40; mirrored, it keeps its size. With
// --verbose the commands read and ignored are named on standard error.
TEST_F(CliTest, RotateMirrorAndVerbose) {
    const fs::path input = dir_ / "r.plt";
    std::ofstream(input) << "IN;SP1;PS4;PD1600,0,1600,800,0,800,0,0;PU;SP0;";
    const struct {
        const char* args;
        double width_mm, height_mm;
        const char* err;
    } cases[] = {
        {"--rotate 90", 20, 40, ""},
        {"--rotate 180 --mirror x", 40, 20, ""},
        {"--mirror y --rotate 270 --fit 10,10", 5, 10, ""},
        {"--verbose", 40, 20, "steptrace-convert: read and ignored: PS (1)\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = run(std::string(c.args) + " -o '" + (dir_ / "r.mind").string() +
                                      "' '" + input.string() + "'");
        ASSERT_EQ(result.exitStatus, 0) << c.args << ": " << result.err;
        const nlohmann::json event = nlohmann::json::parse(result.out);
        EXPECT_NEAR(event["size_mm"][0].get<double>(), c.width_mm, 1e-9) << c.args;
        EXPECT_NEAR(event["size_mm"][1].get<double>(), c.height_mm, 1e-9) << c.args;
        EXPECT_EQ(result.err, c.err) << c.args;
    }
}

TEST_F(CliTest, UsageErrorsExitTwo) {
    for (const char* args : {"",
                             "--order sideways x.svg",
                             "--fit 100 x.svg",
                             "--tolerance -1 x.svg",
                             "--speed warp x.svg",
                             "--text bold x.svg",
                             "a.svg b.svg",
                             "--frobnicate x.svg",
                             "--rotate 45 x.svg",
                             "--mirror z x.svg",
                             "--multipass 0 x.svg",
                             "--merge -1 x.svg",
                             "--margin 5 x.svg",
                             "--align centre x.svg",
                             "--page 100,50 --margin 25 x.svg",
                             "--page 100,100 --align middle x.svg",
                             "--simplify x x.svg",
                             "--fill solid x.svg",
                             "--fill hatch:0 x.svg",
                             "--fill hatch:1,x x.svg",
                             "--fill hatch: x.svg",
                             "--fill hatch:1,inf x.svg"}) {
        const ToolResult result = run(args);
        EXPECT_EQ(result.exitStatus, 2) << args;
        EXPECT_NE(result.err.find("usage: steptrace-convert"), std::string::npos) << args;
    }
}

// The drawing named again as the plot, by another name (a hard link): refused, untouched.
TEST_F(CliTest, PlotNamingTheDrawingIsRefused) {
    const fs::path input = copyFixture("star.svg");
    const std::string before = slurp(input);
    fs::create_hard_link(input, dir_ / "star-link.mind");
    for (const fs::path& output : {input, dir_ / "star-link.mind"}) {
        const ToolResult result = run("-o '" + output.string() + "' '" + input.string() + "'");
        EXPECT_EQ(result.exitStatus, 1) << output;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "steptrace-convert: '" + output.string() +
                                  "' is the drawing itself: name another plot file with -o\n");
        EXPECT_EQ(slurp(input), before);
    }
}

// A long pen-up leg against a step at slow speed once ended in an abort; it converts now.
TEST_F(CliTest, LongTravelAtSlowSpeedConverts) {
    std::ofstream(dir_ / "travel.plt") << "IN;PU0,0;PD40,0;PU16040,4;PD16080,4;PU;";
    for (const char* steps : {"10", "80"}) {
        const ToolResult result = run("--speed slow --steps-per-mm " + std::string(steps) + " '" +
                                      (dir_ / "travel.plt").string() + "'");
        EXPECT_EQ(result.exitStatus, 0) << steps << ": " << result.err;
        EXPECT_EQ(result.err, "");
    }
}

// One plot file per pen colour, named after its number and colour, and a JSON line each.
TEST_F(CliTest, LayersWriteAPlotEach) {
    std::ofstream(dir_ / "pens.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='50mm' height='50mm' "
           "viewBox='0 0 50 50'><path d='M 5 5 H 20' stroke='red'/>"
           "<path d='M 5 25 H 20' stroke='blue'/></svg>";
    const ToolResult result = run("--layers -o '" + (dir_ / "out.mind").string() + "' '" +
                                  (dir_ / "pens.svg").string() + "'");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::vector<std::string> layers, files;
    std::vector<nlohmann::json> jobEvents;
    while (std::getline(lines, line)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["event"] == "job") {
            jobEvents.push_back(event);
            continue;
        }
        layers.push_back(event["layer"]);
        files.push_back(event["file"]);
        EXPECT_EQ(event["paths"], 1);
        EXPECT_TRUE(fs::exists(files.back())) << files.back();
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"#ff0000", "#0000ff"}));
    EXPECT_EQ(files, (std::vector<std::string>{(dir_ / "out-1-ff0000.mind").string(),
                                               (dir_ / "out-2-0000ff.mind").string()}));
    EXPECT_FALSE(fs::exists(dir_ / "out.mind"));

    // The job of the layers comes last: each file with its SHA-256, after its pen.
    const std::string jobFile = (dir_ / "out.job").string();
    EXPECT_EQ(jobEvents,
              (std::vector<nlohmann::json>{{{"event", "job"}, {"job", jobFile}, {"layers", 2}}}));
    const job::Job job = job::readJobFile(jobFile);
    ASSERT_EQ(job.plots.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(job.plots[n].path, files[n]);
        EXPECT_EQ(job.plots[n].sha256, sha256OfFile(files[n]));
        EXPECT_EQ(job.plots[n].penBefore, layers[n]);
    }
}

// An -o that is not a regular file stays what it is; one that is a symlink stays a link, and the
// plot lands in the file it leads to.
TEST_F(CliTest, AnOutputThatIsNotARegularFileIsRefusedAndASymlinkFollowed) {
    const fs::path input = copyFixture("star.svg");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.mind").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.mind");
    fs::create_symlink(dir_ / "nowhere.mind", dir_ / "dangling.mind");
    for (const char* name : {"fifo.mind", "folder.mind", "dangling.mind"}) {
        const ToolResult result =
            run("-o '" + (dir_ / name).string() + "' '" + input.string() + "'");
        EXPECT_EQ(result.exitStatus, 1) << name;
        EXPECT_TRUE(result.err.starts_with("steptrace-convert: cannot write '")) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    EXPECT_EQ(fs::symlink_status(dir_ / "fifo.mind").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(dir_ / "folder.mind").type(), fs::file_type::directory);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.mind"));

    std::ofstream(dir_ / "real.mind") << "old";
    fs::create_symlink("real.mind", dir_ / "link.mind");
    const ToolResult result =
        run("-o '" + (dir_ / "link.mind").string() + "' '" + input.string() + "'");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.mind"));
    EXPECT_TRUE(slurp(dir_ / "real.mind").starts_with("# rate"));
    // Nothing else was made: no temporary file is left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.mind", "fifo.mind", "folder.mind",
                                               "link.mind", "real.mind", "star.svg"}));
}

const char* const kThreePens =
    "<svg xmlns='http://www.w3.org/2000/svg' width='50mm' height='50mm' viewBox='0 0 50 50'>"
    "<path d='M 5 5 H 20' stroke='red'/><path d='M 5 25 H 20' stroke='blue'/>"
    "<path d='M 5 45 H 20' stroke='lime'/></svg>";

// A layer that cannot be written (its name is taken by a FIFO) leaves none of them written.
TEST_F(CliTest, LayersAreWrittenAllOrNone) {
    std::ofstream(dir_ / "pens.svg") << kThreePens;
    ASSERT_EQ(::mkfifo((dir_ / "out-3-00ff00.mind").c_str(), 0600), 0);
    const ToolResult result = run("--layers -o '" + (dir_ / "out.mind").string() + "' '" +
                                  (dir_ / "pens.svg").string() + "'");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "out-1-ff0000.mind"));
    EXPECT_FALSE(fs::exists(dir_ / "out-2-0000ff.mind"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The layer files of an earlier conversion to the same OUT that this one does not write go;
// files of other names stay, and the job of the new layers is written beside them.
TEST_F(CliTest, LayersOfAnEarlierRunDoNotMixWithTheNewOnes) {
    std::ofstream(dir_ / "pens.svg") << kThreePens;
    for (const char* name : {"out-1-ff0000.mind", "out-2-000000.mind", "out-4-ffffff.mind",
                             "out-notes.mind", "out-1.mind", "other-1-ff0000.mind"}) {
        std::ofstream(dir_ / name) << "earlier";
    }
    const ToolResult result = run("--layers -o '" + (dir_ / "out.mind").string() + "' '" +
                                  (dir_ / "pens.svg").string() + "'");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"other-1-ff0000.mind", "out-1-ff0000.mind", "out-1.mind",
                                        "out-2-0000ff.mind", "out-3-00ff00.mind", "out-notes.mind",
                                        "out.job", "pens.svg"}));
    EXPECT_NE(slurp(dir_ / "out-1-ff0000.mind"), "earlier");
}

}  // namespace
}  // namespace steptrace::test
