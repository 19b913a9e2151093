// The ppdev port's failures to open: they name the device and the system's reason.
#include "port/ppdevport.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "text/messages.h"

namespace steptrace {
namespace {

std::string openFailure(const std::string& path) {
    try {
        PpdevPort port(path, 0x378);
    } catch (const PortError& e) {
        return e.what();
    }
    return "opened";
}

TEST(PpdevPort, MissingDeviceIsAPortError) {
    const std::string path = STEPTRACE_FIXTURES "/no-such-folder/parport0";
    EXPECT_EQ(openFailure(path), messages::systemCallFailed(path, ENOENT));
}

// /dev/null opens but is no parallel port: the first request fails.
TEST(PpdevPort, DeviceThatCannotBeClaimedIsAPortError) {
    EXPECT_EQ(openFailure("/dev/null"), messages::systemCallFailed("/dev/null PPEXCL", ENOTTY));
}

}  // namespace
}  // namespace steptrace
