// steptrace-sim loads files one after another into one record table and prints, after each
// attempt, what the window shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "simrunner.h"

namespace steptrace::simtest {
namespace {

using nlohmann::json;

// The window texts after a load attempt.
struct Shown {
    std::string Label1, Label2, Label9, Edit5, Edit6;
};

const Shown kUntouched{"0", "0", "Label9", "", ""};
const Shown kAfterPd34{"   16.7", "   12", "1", "4,", "0,;1"};

json loadLine(const std::string& file, const std::string& error, const Shown& shown) {
    json line{{"event", "load"}, {"file", file}, {"ok", error.empty()}};
    if (!error.empty()) line["error"] = error;
    line.update(json{{"Label1", shown.Label1},
                     {"Label2", shown.Label2},
                     {"Label9", shown.Label9},
                     {"Edit5", shown.Edit5},
                     {"Edit6", shown.Edit6}});
    return line;
}

struct LoadCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> files;
    int exitStatus;
    std::vector<std::pair<std::string, Shown>> outcomes;  // error box text ("" when ok), texts
};

// gtest names a failing case by this instead of a dump of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class SimLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(SimLoad, PrintsOneLineOfWindowTextsPerFile) {
    const LoadCase& c = GetParam();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), c.files.begin(), c.files.end());
    const SimResult result = runSim(args);

    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.errors;
    const std::vector<json> loads = result.eventsNamed("load");
    ASSERT_EQ(loads.size(), c.files.size());
    for (std::size_t i = 0; i < loads.size(); ++i) {
        EXPECT_EQ(loads[i], loadLine(c.files[i], c.outcomes[i].first, c.outcomes[i].second))
            << "load " << i;
    }
}

const std::string pd34 = fixture("pd34.mind");
const std::string bad = fixture("badnumber.mind");
const std::string xOnly = fixture("xonly.mind");
const std::string missing = fixture("no-such-plot.mind");

INSTANTIATE_TEST_SUITE_P(
    Cases, SimLoad,
    testing::Values(LoadCase{"OnePlot", {}, {pd34}, 0, {{"", kAfterPd34}}},
                    // Only diagonal moves scale: 10 * 1.8 * 5/3 = 30.0 and 10 * 1.8 * 5/4 = 22.5.
                    LoadCase{"SlowSpeed",
                             {"--speed", "slow"},
                             {pd34},
                             0,
                             {{"", {"   30.0", "   22", "1", "4,", "0,;1"}}}},
                    LoadCase{"DirectionLogGrowsFromLoadToLoad",
                             {},
                             {pd34, pd34},
                             0,
                             {{"", kAfterPd34}, {"", {"   16.7", "   12", "1", "4,", "0,0,;1"}}}},
                    // The Y number "1b" fails after the Y part has found its comma: the failed load
                    // leaves no direction log entry behind, and the next file still loads.
                    LoadCase{"ConversionErrorChangesNothing",
                             {},
                             {pd34, bad, xOnly},
                             1,
                             {{"", kAfterPd34},
                              {"'1b' is not a valid integer value.", kAfterPd34},
                              {"", {"   10.0", "    0", "1", "0,", "0,0,;1"}}}},
                    LoadCase{"MissingFile", {}, {missing}, 1, {{"File not found.", kUntouched}}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(SimLoadLine, KeepsItsKeysInOrder) {
    const SimResult result = runSim({pd34});
    ASSERT_EQ(result.lines.size(), 2u);  // the load, then the end of the (absent) run
    EXPECT_EQ(result.lines[0], R"({"event":"load","file":")" + pd34 +
                                   R"(","ok":true,"Label1":"   16.7","Label2":"   12",)"
                                   R"("Label9":"1","Edit5":"4,","Edit6":"0,;1"})");
}

TEST(SimLoadLine, WritesHighBytesAsTheirLatin1Characters) {
    const ScratchDir dir;
    const std::string file = dir.write("plot\xE9.mind", "PD+5,+\xE9;");
    const SimResult result = runSim({file});  // every line parsed as strict UTF-8

    const std::vector<json> loads = result.eventsNamed("load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["file"], (dir.path() / "plot\xC3\xA9.mind").string());
    EXPECT_EQ(loads[0]["error"], "'\xC3\xA9' is not a valid integer value.");
}

// What is no plot file is refused at once for what it is: before, a folder and /dev/zero read
// "File access denied.", a pipe without a writer hung the tool, and a gigabyte was read whole
// before "0 records".
TEST(SimLoadRefusal, NamesWhatTheFileIsWithoutReadingIt) {
    const ScratchDir dir;
    const std::string folder = (dir.path() / "folder.mind").string();
    std::filesystem::create_directory(folder);
    const std::string pipe = (dir.path() / "pipe.mind").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = dir.write("huge.mind", "");
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 30), 0);

    const SimResult result = runSim({folder, "/dev/zero", pipe, huge, pd34});
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    const std::vector<json> loads = result.eventsNamed("load");
    ASSERT_EQ(loads.size(), 5u);
    EXPECT_EQ(loads[0], loadLine(folder, "File is a folder, not a regular file.", kUntouched));
    EXPECT_EQ(loads[1], loadLine("/dev/zero", "File is a device, not a regular file.", kUntouched));
    EXPECT_EQ(loads[2], loadLine(pipe, "File is a pipe, not a regular file.", kUntouched));
    EXPECT_EQ(loads[3], loadLine(huge, "File is larger than 64 MiB.", kUntouched));
    EXPECT_EQ(loads[4], loadLine(pd34, "", kAfterPd34));
}

}  // namespace
}  // namespace steptrace::simtest
