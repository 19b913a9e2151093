// How closely a real run keeps the twin's timeline: two axes ticking every millisecond and the
// status poll every 10 ms, on the real-time schedule. Quiet, and with two and eight CPU hogs that
// the bench starts and ends itself. For each: how much longer the run took than its timeline (the
// twin's time), the lateness of its ticks against their due times, the shifts over 1 ms, the CPU
// the program used, in % of one core, and the
// priority the schedule ran at.
//
// Run as root, it adds the rows of an ordinary desktop user: the schedule in a child process
// running as nobody, once with no RealtimeKit on the bus and once with the tests' stand-in
// RealtimeKit on a private bus (it grants as the daemon does). Run as an ordinary user it
// measures that user as it is: `setpriv --reuid=nobody --regid=nogroup --clear-groups
// --reset-env build/bench/schedule_bench`.
//
// Usage: schedule_bench [--seconds N]   (3 per run unless given)
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef STEPTRACE_RTKIT_STANDIN
#include "common/rtkitbus.h"
#endif
#include "timing/realtimeschedule.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using steptrace::RealTimeSchedule;
using steptrace::TickTimer;

constexpr std::uint32_t kAxisIntervalMs = 1;
constexpr std::uint32_t kPollIntervalMs = 10;

struct Figures {
    std::uint64_t ticks = 0;
    double longerPercent = 0;  // the run's real length over its timeline's, in %
    std::int64_t p50Us = 0, p99Us = 0, maxUs = 0;
    std::uint64_t shifts = 0;
    double cpuPercent = 0;  // of one core, for the whole program
    std::string priority;   // the schedule's policy and priority at the end; empty: not one
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Three timers as the program sets them up, with handlers that do what a tick does at most:
// a few integer updates and one write (here to memory).
void arm(TickTimer& poll, TickTimer& x, TickTimer& y, volatile std::uint32_t& port) {
    poll.setInterval(kPollIntervalMs);
    poll.setOnTimer([&port](TickTimer&) { port = port + 1; });
    for (TickTimer* axis : {&x, &y}) {
        axis->setInterval(kAxisIntervalMs);
        axis->setOnTimer([&port](TickTimer&) { port = port ^ 1; });
    }
    poll.setEnabled(true);
    x.setEnabled(true);
    y.setEnabled(true);
}

Figures onSchedule(std::chrono::seconds length) {
    volatile std::uint32_t port = 0;
    RealTimeSchedule schedule(true);
    auto poll = schedule.createTimer();
    auto x = schedule.createTimer();
    auto y = schedule.createTimer();
    arm(*poll, *x, *y, port);
    const double cpuBefore = cpuSeconds();
    const Clock::time_point start = Clock::now();
    schedule.exclusive([&] {
        schedule.resumeTimeline(0us);
        schedule.resetReport();
    });
    std::this_thread::sleep_for(length);
    Figures figures;
    std::int64_t timelineMs = 0;
    schedule.exclusive([&] {
        schedule.holdTimeline();
        timelineMs = schedule.clockMs();
    });
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    figures.cpuPercent = 100 * (cpuSeconds() - cpuBefore) / (wallMs / 1000);
    const steptrace::TimingReport report = schedule.report();
    schedule.shutDown();
    figures.ticks = report.ticks;
    // What the run's ticks took against what their timeline says: the shifts.
    figures.longerPercent = 100.0 * static_cast<double>(report.behindUs) / 1000.0 /
                            static_cast<double>(std::max<std::int64_t>(timelineMs, 1));
    figures.p50Us = report.lateP50Us;
    figures.p99Us = report.lateP99Us;
    figures.maxUs = report.lateMaxUs;
    figures.shifts = report.shifts;
    const steptrace::PriorityStatus& priority = report.priority;
    figures.priority = std::string(steptrace::policyName(priority.policy)) + " " +
                       std::to_string(priority.priority);
    if (const char* by = steptrace::grantName(priority.grantedBy)) {
        figures.priority += std::string(" ") + by;
    }
    return figures;
}

void print(const char* what, const Figures& f) {
    std::printf(
        "  %-26s %7llu ticks  %6.2f %% longer  late p50 %5lld  p99 %6lld  max %7lld us"
        "  shifts>1ms %4llu  cpu %5.1f %%  %s\n",
        what, static_cast<unsigned long long>(f.ticks), f.longerPercent,
        static_cast<long long>(f.p50Us), static_cast<long long>(f.p99Us),
        static_cast<long long>(f.maxUs), static_cast<unsigned long long>(f.shifts), f.cpuPercent,
        f.priority.c_str());
}

// CPU hogs in processes of their own, so that the program's CPU figure stays its own.
class Hogs {
public:
    explicit Hogs(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile std::uint64_t spin = 0;
                while (true) spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Hogs() {
        for (const pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

}  // namespace

// Runs `action` in a child process as the user nobody: no capability, no rtprio limit, no
// /dev/cpu_dma_latency; as a desktop user runs the program.
void asNobody(const std::function<void()>& action) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
        action();
        std::fflush(stdout);
        _exit(0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

// An ordinary desktop user's rows, without and with RealtimeKit (the stand-in, on a private
// bus; root's, so that it can grant).
void ordinaryUserRows(std::chrono::seconds length) {
#ifdef STEPTRACE_RTKIT_STANDIN
    steptrace::test::RtkitBus bus;
    asNobody([&] { print("ordinary user", onSchedule(length)); });
    bus.startRealtimeKit();
    asNobody([&] { print("ordinary user, RealtimeKit", onSchedule(length)); });
#else
    (void)length;
#endif
}

int main(int argc, char* argv[]) {
    std::chrono::seconds length = 3s;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            length = std::chrono::seconds(std::atoi(argv[++i]));
        }
    }
    std::printf("schedule_bench: X and Y every %u ms, the poll every %u ms, %lld s per run, %s\n",
                kAxisIntervalMs, kPollIntervalMs, static_cast<long long>(length.count()),
                geteuid() == 0 ? "as root" : "as an ordinary user");
    for (const int hogs : {0, 2, 8}) {
        if (hogs == 0) {
            std::printf("quiet:\n");
        } else {
            std::printf("%d CPU hogs:\n", hogs);
        }
        const Hogs running(hogs);
        print("real-time schedule", onSchedule(length));
        if (geteuid() == 0) ordinaryUserRows(length);
    }
    return 0;
}
