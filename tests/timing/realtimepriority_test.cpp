// The schedule thread's real-time priority through a stand-in RealtimeKit on a private bus: the
// request, each refusal, the run-time limit and the SIGXCPU demotion.
#include "timing/realtimepriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "common/rtkitbus.h"
#include "text/messages.h"

namespace steptrace {
namespace {

using test::onOrdinaryThread;
using test::RtkitBus;

// Only root's stand-in can set another process's thread to a real-time policy.
#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "the stand-in RealtimeKit grants only when run as root"

struct Asked {
    PriorityStatus status;
    rlimit runTime{};  // RLIMIT_RTTIME after the request
};

Asked askOnOrdinaryThread(int priority) {
    Asked asked;
    onOrdinaryThread([&] {
        const RealTimePriority raised(priority);
        asked.status = raised.status();
        getrlimit(RLIMIT_RTTIME, &asked.runTime);
    });
    return asked;
}

struct GrantCase {
    const char* name;
    std::vector<std::string> standInOptions;
    int grantedPriority;  // the lower of 10 and RealtimeKit's maximum
    rlim_t rtTimeMaxUs;   // RealtimeKit's RTTimeUSecMax
};

TEST(RealtimeKitTest, GrantsTheLowerOfTenAndItsMaximumWithinItsRunLimit) {
    SKIP_UNLESS_ROOT();
    const GrantCase cases[] = {
        {"defaults", {}, 10, 200'000},
        {"maximum 5", {"--max-priority", "5"}, 5, 200'000},
        {"run limit 50 ms", {"--rttime-max", "50000"}, 10, 50'000},
        {"only MakeThreadRealtime", {"--legacy"}, 10, 200'000},
    };
    for (const GrantCase& row : cases) {
        SCOPED_TRACE(row.name);
        RtkitBus bus;
        bus.startRealtimeKit(row.standInOptions);
        const Asked asked = askOnOrdinaryThread(10);
        EXPECT_EQ(asked.status.policy, SCHED_RR);
        EXPECT_EQ(asked.status.priority, row.grantedPriority);
        EXPECT_EQ(asked.status.grantedBy, GrantedBy::RealtimeKit);
        EXPECT_EQ(asked.status.why, "");
        // The hard limit within RealtimeKit's, the soft one (the demotion) well before it.
        EXPECT_LE(asked.runTime.rlim_max, row.rtTimeMaxUs);
        EXPECT_GT(asked.runTime.rlim_cur, 0U);
        EXPECT_LE(asked.runTime.rlim_cur, std::min<rlim_t>(100'000, row.rtTimeMaxUs / 2));
    }
}

TEST(RealtimeKitTest, RootIsGrantedDirectlyWithoutAskingTheBus) {
    SKIP_UNLESS_ROOT();
    RtkitBus bus;  // no RealtimeKit on it: a request would fail
    std::optional<PriorityStatus> status;
    std::thread thread([&] { status = RealTimePriority(10).status(); });
    thread.join();
    EXPECT_EQ(status->policy, SCHED_FIFO);
    EXPECT_EQ(status->priority, 10);
    EXPECT_EQ(status->grantedBy, GrantedBy::Direct);
}

struct RefusalCase {
    const char* name;
    bool bus;                                         // a bus to connect to
    std::optional<std::vector<std::string>> standIn;  // RealtimeKit on it, with these options
    std::string why;
};

TEST(RealtimeKitTest, EachRefusalSaysWhy) {
    const RefusalCase cases[] = {
        {"no system bus", false, std::nullopt, messages::noSystemBus("No such file or directory")},
        {"no RealtimeKit on the bus", true, std::nullopt, messages::noRealtimeKit()},
        {"not an active local session", true, std::vector<std::string>{"--refuse", "denied"},
         messages::realtimeKitRefused()},
        {"maximum 0", true, std::vector<std::string>{"--max-priority", "0"},
         messages::realtimeKitGrantsNone()},
        {"failed", true, std::vector<std::string>{"--refuse", "failed"},
         messages::realtimeKitFailed("Too many requests")},
        {"no answer", true, std::vector<std::string>{"--refuse", "silent"},
         messages::realtimeKitSilent()},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<RtkitBus> bus;
        if (row.bus) {
            bus.emplace();
            if (row.standIn) bus->startRealtimeKit(*row.standIn);
        } else {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/steptrace-bus", 1);
        }
        const Asked asked = askOnOrdinaryThread(10);
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        EXPECT_EQ(asked.status.policy, SCHED_OTHER);
        EXPECT_EQ(asked.status.priority, 0);
        EXPECT_EQ(asked.status.grantedBy, GrantedBy::None);
        EXPECT_EQ(asked.status.why, row.why);
    }
}

// In a child process, as a thread at fault would take the whole process: the thread, raised,
// spins without blocking. The kernel's SIGXCPU at the soft limit must demote it to
// SCHED_OTHER | SCHED_RESET_ON_FORK before the hard limit's SIGKILL (or SIGXCPU's own default,
// which ends the process) comes. Exit status 0: demoted, and the status says why.
int spinUntilDemoted(bool ordinary, GrantedBy expected) {
    if (ordinary) test::becomeOrdinary();
    const RealTimePriority raised(10);
    if (raised.status().grantedBy != expected) return 2;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (sched_getscheduler(0) != (SCHED_OTHER | SCHED_RESET_ON_FORK) &&
           std::chrono::steady_clock::now() < giveUp) {
    }
    const PriorityStatus after = raised.status();
    const bool demoted = after.policy == SCHED_OTHER && after.grantedBy == GrantedBy::None &&
                         after.why == messages::priorityGivenUp(100);
    return demoted ? 0 : 3;
}

TEST(RealtimeKitTest, SigxcpuDemotesAThreadThatRunsTooLongBeforeTheProcessIsKilled) {
    SKIP_UNLESS_ROOT();
    for (const bool throughRealtimeKit : {false, true}) {
        SCOPED_TRACE(throughRealtimeKit ? "through RealtimeKit" : "direct");
        std::optional<RtkitBus> bus;
        if (throughRealtimeKit) {
            bus.emplace();
            bus->startRealtimeKit();
        }
        const pid_t child = fork();
        if (child == 0) {
            _exit(spinUntilDemoted(throughRealtimeKit, throughRealtimeKit ? GrantedBy::RealtimeKit
                                                                          : GrantedBy::Direct));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "exit status " << WEXITSTATUS(status);
    }
}

}  // namespace
}  // namespace steptrace
