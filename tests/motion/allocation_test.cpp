// The tick handlers allocate nothing: a whole run, once the port device is open, is counted
// through this program's replacement of the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "motionrig.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

// GCC takes the free() in a replacement operator delete for a mismatch with operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace steptrace::test {
namespace {

TEST(AllocationTest, RunAllocatesNothingOnceThePortIsOpen) {
    MotionRig rig({.keepWrites = false});
    // Diagonal, single-axis and empty records, so every path of the handlers and of the
    // sequencer is taken; a limit switch on the way.
    rig.load("PD+50,+40;PD+0,+30;PU+0,+0;PU+0,+0;PD-20,+0;PD+7,+9;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(10);  // the first poll opens the port's device
    ASSERT_EQ(rig.machine.run.status_byte, 127);

    counting = true;
    rig.clock.advanceTo(400);
    rig.bus.setStatus(111);
    rig.clock.runUntil(1'000'000);
    counting = false;

    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace steptrace::test
