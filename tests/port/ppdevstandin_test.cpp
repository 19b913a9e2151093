// The ppdev port against the stand-in device: exclusive access, when it claims and releases,
// and the faults an operator can meet, each with its one line.
#include "common/ppdevstandin.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "port/ppdevport.h"
#include "text/messages.h"

namespace steptrace {
namespace {

using Calls = std::vector<std::string>;

TEST(PpdevPortOnStandin, OpensForExclusiveAccessAndLetsThePortGoUntilItWrites) {
    test::PpdevStandin standin;
    { PpdevPort port(standin.path(), 0x378); }
    // The claim and its release both come from opening the port, which tries the claim once and
    // gives it back. The inner scope has ended by now, so the close is in the log too.
    EXPECT_EQ(standin.calls(), (Calls{"open", "PPEXCL", "PPCLAIM", "PPRELEASE", "close"}));
}

TEST(PpdevPortOnStandin, KeepsTheClaimFromTheFirstWriteToTheRelease) {
    test::PpdevStandin standin;
    {
        PpdevPort port(standin.path(), 0x378);
        port.outWord(0x378, 0x13);
        port.outWord(0x378, 0x0112);  // the high byte goes nowhere
        EXPECT_EQ(port.inByte(0x379), 0x7F);
        port.release();
        port.release();  // nothing more to let go
    }
    // The first claim and release belong to the opening. The second pair encloses both writes and
    // the status read, with a single release for the two calls. The log is decimal: 0x13 is 19,
    // the low byte of 0x0112 is 18, and 0x7F is 127.
    EXPECT_EQ(standin.calls(),
              (Calls{"open", "PPEXCL", "PPCLAIM", "PPRELEASE", "PPCLAIM", "PPWDATA 19",
                     "PPWDATA 18", "PPRSTATUS 127", "PPRELEASE", "close"}));
}

TEST(PpdevPortOnStandin, StatusReadOutsideARunClaimsForThatReadOnly) {
    test::PpdevStandin standin;
    PpdevPort port(standin.path(), 0x278);
    EXPECT_EQ(port.inByte(0x279), 0x7F);
    const Calls calls = standin.calls();
    // Skips the four calls of the opening: open, PPEXCL, PPCLAIM, PPRELEASE. The port is still
    // alive here, so no close follows.
    EXPECT_EQ(Calls(calls.begin() + 4, calls.end()),
              (Calls{"PPCLAIM", "PPRSTATUS 127", "PPRELEASE"}));
}

TEST(PpdevPortOnStandin, ReleasesBeforeClosingWhenDestroyedMidRun) {
    test::PpdevStandin standin;
    {
        PpdevPort port(standin.path(), 0x378);
        port.outWord(0x378, 1);
    }
    const Calls calls = standin.calls();
    // Stops the test before end() - 2 could point ahead of a shorter list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()), (Calls{"PPRELEASE", "close"}));
}

struct OpenFault {
    const char* name;
    const char* fault;
    // The whole log expected, from the open to the last call.
    Calls calls;
};

class PpdevPortOpenFault : public testing::TestWithParam<OpenFault> {};

TEST_P(PpdevPortOpenFault, GivesItsOneLineAndLeavesNothingOpen) {
    test::PpdevStandin standin(GetParam().fault);
    std::string message;
    try {
        PpdevPort port(standin.path(), 0x378);
    } catch (const PortError& e) {
        message = e.what();
    }
    // Only the refused open has a message of its own; EBUSY and ENXIO on the claim both read as a
    // port held by another driver.
    const std::string expected = std::string(GetParam().fault) == "open-eacces"
                                     ? messages::portOpenRefused(standin.path(), EACCES)
                                     : messages::portHeldByAnotherDriver(standin.path());
    EXPECT_EQ(message, expected);
    EXPECT_EQ(message.find('\n'), std::string::npos);
    // After a failed claim the log must end in "close", although the constructor threw; a refused
    // open leaves nothing to close.
    EXPECT_EQ(standin.calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PpdevPortOpenFault,
    testing::Values(
        OpenFault{"OpenRefused", "open-eacces", {"open EACCES"}},
        OpenFault{"ClaimBusy", "claim-ebusy", {"open", "PPEXCL", "PPCLAIM EBUSY", "close"}},
        OpenFault{"ExclusiveRefused", "claim-enxio", {"open", "PPEXCL", "PPCLAIM ENXIO", "close"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdevPortOnStandin, HeldPortIsAHeldError) {
    test::PpdevStandin standin("claim-ebusy");
    // The fault test above catches the same failure as a PortError, so the held error has to
    // remain a kind of PortError.
    EXPECT_THROW(PpdevPort(standin.path(), 0x378), PortHeldError);
}

struct LostCase {
    const char* name;
    const char* fault;
    // The errno the error must carry, matching the one named in the fault.
    int err;
};

class PpdevPortLost : public testing::TestWithParam<LostCase> {};

TEST_P(PpdevPortLost, WriteToAVanishedDeviceIsALostError) {
    test::PpdevStandin standin(GetParam().fault);
    PpdevPort port(standin.path(), 0x378);
    port.outWord(0x378, 1);
    port.outWord(0x378, 0);
    try {
        port.outWord(0x378, 1);
        FAIL() << "the third write went through";
    } catch (const PortLostError& e) {
        EXPECT_EQ(e.device(), standin.path());
        EXPECT_EQ(e.error(), GetParam().err);
    }
    // The byte of the failed write must not count as written.
    EXPECT_EQ(standin.dataWritten(), (std::vector<int>{1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Faults, PpdevPortLost,
                         testing::Values(LostCase{"NoDevice", "write-enodev:2", ENODEV},
                                         LostCase{"IoError", "write-eio:2", EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace
