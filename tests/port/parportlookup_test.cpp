// Finding the parallel port at a base address from a fake /proc tree.
#include "port/parportlookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace steptrace {
namespace {

// Checks two lookups against fixture trees: one must return the device path of the port listed at
// a base, the other only says whether a parport I/O range starts there. Both take the proc root as
// an argument, so the results don't depend on the ports of the machine running the tests. Each
// lookup has a table of cases, and a new case is one more row.
const std::string kProc = STEPTRACE_FIXTURES "/proc";
const std::string kProcWithoutPort = STEPTRACE_FIXTURES "/proc-noport";

struct LookupCase {
    const char* name;
    std::uint16_t base;
    // nullopt means that no device may be found at the base.
    std::optional<std::string> device;
};

class ParportLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ParportLookup, FindsTheDeviceListedAtTheBase) {
    // A device root other than /dev shows that the returned path is built from the argument.
    EXPECT_EQ(findParportDevice(GetParam().base, kProc, "/devices"), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    FakeProc, ParportLookup,
    testing::Values(LookupCase{"Parport0At378", 0x378, "/devices/parport0"},
                    LookupCase{"Parport1At278", 0x278, "/devices/parport1"},
                    LookupCase{"TwoDigitParport10At268", 0x268, "/devices/parport10"},
                    // parport2 reads "956x": a lax reading would take it for 956 = 0x3BC.
                    LookupCase{"MalformedEntryNeverMatches", 0x3BC, std::nullopt},
                    // 1912 = 0x778 is parport0's second (ECP) address, not a base.
                    LookupCase{"SecondValueIsNoBase", 0x778, std::nullopt},
                    LookupCase{"NoPortAtZero", 0x000, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParportLookupRoots, NoParportTreeFindsNothing) {
    EXPECT_EQ(findParportDevice(0x378, kProcWithoutPort), std::nullopt);
    // A root that doesn't exist must give the same answer as a tree without ports, not an error.
    EXPECT_EQ(findParportDevice(0x378, STEPTRACE_FIXTURES "/no-such-folder"), std::nullopt);
}

struct RangeCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string procRoot;
    std::uint16_t base;
    bool listed;
};

class ParportRange : public testing::TestWithParam<RangeCase> {};

// The range has to belong to parport and begin exactly at the base: 0x37A lies two above the start
// at 0x378 and is refused.
TEST_P(ParportRange, NeedsAParportRangeStartingAtTheBase) {
    EXPECT_EQ(parportRangeListed(GetParam().base, GetParam().procRoot), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    FakeIoports, ParportRange,
    testing::Values(RangeCase{"Parport0At378", kProc, 0x378, true},
                    RangeCase{"Parport1At278", kProc, 0x278, true},
                    RangeCase{"OtherOwnerAt3BC", kProc, 0x3BC, false},
                    RangeCase{"InsideARangeIsNotItsStart", kProc, 0x37A, false},
                    RangeCase{"PciBusStartsAtZero", kProc, 0x000, false},
                    RangeCase{"MachineWithoutPort", kProcWithoutPort, 0x378, false},
                    RangeCase{"NoIoportsFile", STEPTRACE_FIXTURES "/no-such-folder", 0x378, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace
