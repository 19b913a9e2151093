// The option values every tool reads alike: the speed names and the port bases, and the usage
// error that names what is taken.
#include "common/commandline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace steptrace::tools {
namespace {

// The "Speed Setting" menu's factors and the reset's, written out here as the menu gives them.
struct SpeedCase {
    // Becomes part of the test's name below, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* given;
    // Whether "normal" is accepted; this also decides if the error message lists it.
    NormalSpeed normal;
    std::optional<double> factor;  // none: refused with `message`
    // Left empty where a factor is expected, as it is not compared then.
    const char* message;
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeedNames : public testing::TestWithParam<SpeedCase> {};

// A case with a factor ends at the early return; the others must throw. FAIL records the failure
// and returns rather than throwing, so the catch can't swallow it, and an exception of another
// type fails the test too.
TEST_P(SpeedNames, GiveTheMenuFactorOrNameWhatIsTaken) {
    const SpeedCase& c = GetParam();
    if (c.factor) {
        EXPECT_EQ(speedFactorOf(c.given, c.normal), *c.factor);
        return;
    }
    try {
        speedFactorOf(c.given, c.normal);
        FAIL() << "taken: " << c.given;
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
}

// "normal" appears under both settings, once giving 1.0 and once refused, and each refusal checks
// the list of names that goes with its setting.
INSTANTIATE_TEST_SUITE_P(
    Tools, SpeedNames,
    testing::Values(SpeedCase{"High", "high", NormalSpeed::Refused, 0.6, ""},
                    SpeedCase{"Medium", "medium", NormalSpeed::Refused, 1.2, ""},
                    SpeedCase{"Slow", "slow", NormalSpeed::Taken, 1.8, ""},
                    SpeedCase{"NormalWhereTaken", "normal", NormalSpeed::Taken, 1.0, ""},
                    SpeedCase{"NormalWhereRefused", "normal", NormalSpeed::Refused, std::nullopt,
                              "bad value 'normal' for --speed (high, medium or slow)"},
                    SpeedCase{"UnknownWhereNormalIsTaken", "fast", NormalSpeed::Taken, std::nullopt,
                              "bad value 'fast' for --speed (high, medium, slow or normal)"},
                    SpeedCase{"CapitalsAreNotAName", "High", NormalSpeed::Refused, std::nullopt,
                              "bad value 'High' for --speed (high, medium or slow)"},
                    SpeedCase{"Empty", "", NormalSpeed::Taken, std::nullopt,
                              "bad value '' for --speed (high, medium, slow or normal)"}),
    [](const testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// The text is read as hexadecimal digits, so "378" gives 0x378, which is 888. Both 3BC and 3bc are
// taken but 3Bc is not: case is not simply ignored.
TEST(PortBases, AreTheMenuItemsNamedAsTheMenuNamesThem) {
    EXPECT_EQ(portBaseOf("378"), 0x378);
    EXPECT_EQ(portBaseOf("3BC"), 0x3BC);
    EXPECT_EQ(portBaseOf("3bc"), 0x3BC);
    EXPECT_EQ(portBaseOf("278"), 0x278);
    EXPECT_EQ(portBaseOf("268"), 0x268);
    // Near misses: mixed case, a prefix, a neighbouring number, a leading space and nothing at
    // all. One wrongly taken ends the test; a wrong message lets the remaining texts be tried.
    for (const char* other : {"3Bc", "0x378", "379", " 378", ""}) {
        try {
            portBaseOf(other);
            FAIL() << "taken: '" << other << "'";
        } catch (const UsageError& error) {
            // The message must quote the text just as given, so the leading space of ' 378' stays
            // visible.
            EXPECT_EQ(std::string(error.what()),
                      "bad value '" + std::string(other) + "' for --port (378, 3BC, 278 or 268)");
        }
    }
}

}  // namespace
}  // namespace steptrace::tools
