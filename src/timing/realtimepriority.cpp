// The schedule thread's real-time priority, its run-time limit and the SIGXCPU demotion.
#include "timing/realtimepriority.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "text/messages.h"
#include "timing/realtimekit.h"

namespace steptrace {
namespace {

// The soft run-time limit: SIGXCPU after this much real-time running without a block (µs).
// Half of RealtimeKit's 200 ms, so that the demotion comes well before its SIGKILL.
constexpr rlim_t kSoftRunTimeUs = 100'000;

// The threads raised here that a SIGXCPU demotes; 0 marks a free place. A plain table of
// atomics, as the handler may only read lock-free memory.
constexpr std::size_t kWatchedThreads = 16;
std::array<std::atomic<pid_t>, kWatchedThreads> watched{};
std::array<std::atomic<bool>, kWatchedThreads> demoted{};
std::mutex watchMutex;  // for taking and freeing places, never in the handler

pid_t currentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool demote(std::size_t slot) {
    const pid_t tid = watched[slot].load();
    if (tid == 0) return false;
    const sched_param param{};
    if (sched_setscheduler(tid, SCHED_OTHER | SCHED_RESET_ON_FORK, &param) != 0) return false;
    demoted[slot] = true;
    return true;
}

// The kernel sends the SIGXCPU of RLIMIT_RTTIME to the thread that ran too long, so it is
// demoted; where it came to another thread (older kernels send it to the process), every
// watched thread is, as the one at fault is not known.
void demoteOnSigxcpu(int) {
    const int savedErrno = errno;
    const pid_t self = currentTid();
    bool found = false;
    for (std::size_t slot = 0; slot < kWatchedThreads; ++slot) {
        if (watched[slot].load() == self) found = demote(slot);
    }
    for (std::size_t slot = 0; slot < kWatchedThreads && !found; ++slot) demote(slot);
    errno = savedErrno;
}

void installSigxcpuHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = demoteOnSigxcpu;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGXCPU, &action, nullptr);
    });
}

// Sets the soft limit to kSoftRunTimeUs at most, and the hard one to `hardMaxUs` at most.
// Lowering a limit is always permitted; an error here is unexpected, and named.
std::string limitRunTime(rlim_t hardMaxUs) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return messages::runTimeNotLimited(strerror(errno));
    limit.rlim_max = std::min(limit.rlim_max, hardMaxUs);
    limit.rlim_cur = std::min({limit.rlim_cur, kSoftRunTimeUs, limit.rlim_max / 2});
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0) return messages::runTimeNotLimited(strerror(errno));
    return {};
}

}  // namespace

const char* policyName(int policy) {
    switch (policy) {
        case SCHED_FIFO:
            return "SCHED_FIFO";
        case SCHED_RR:
            return "SCHED_RR";
        case SCHED_OTHER:
            return "SCHED_OTHER";
        case SCHED_BATCH:
            return "SCHED_BATCH";
        case SCHED_IDLE:
            return "SCHED_IDLE";
        default:
            return "unknown";
    }
}

const char* grantName(GrantedBy grantedBy) {
    switch (grantedBy) {
        case GrantedBy::Direct:
            return "direct";
        case GrantedBy::RealtimeKit:
            return "rtkit";
        case GrantedBy::None:
            break;
    }
    return nullptr;
}

// The SIGXCPU net is in place before the thread runs at a real-time priority. The direct
// request keeps the hard limit as it is (a runaway is demoted, never killed); RealtimeKit's
// lowers it as RealtimeKit requires.
RealTimePriority::RealTimePriority(int priority) : tid_(currentTid()) {
    installSigxcpuHandler();
    // The SIGXCPU comes to this thread: it must not be blocked here.
    sigset_t sigxcpu;
    sigemptyset(&sigxcpu);
    sigaddset(&sigxcpu, SIGXCPU);
    pthread_sigmask(SIG_UNBLOCK, &sigxcpu, nullptr);
    watch();
    if (std::string why = limitRunTime(RLIM_INFINITY); !why.empty()) {
        why_ = std::move(why);
        return;
    }
    sched_param param{};
    param.sched_priority = priority;
    const int direct = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (direct == 0) {
        grantedBy_ = GrantedBy::Direct;
        return;
    }
    if (direct != EPERM) {
        why_ = messages::noRealTimePriority(strerror(direct));
        return;
    }
    const RealtimeKitAnswer answer = askRealtimeKit(tid_, priority, [](std::int64_t rtTimeUSecMax) {
        return limitRunTime(static_cast<rlim_t>(rtTimeUSecMax));
    });
    if (answer.priority > 0) {
        grantedBy_ = GrantedBy::RealtimeKit;
    } else {
        why_ = answer.why;
    }
}

RealTimePriority::~RealTimePriority() {
    if (slot_ < 0) return;
    std::lock_guard lock(watchMutex);
    watched[static_cast<std::size_t>(slot_)] = 0;
}

void RealTimePriority::watch() {
    std::lock_guard lock(watchMutex);
    for (std::size_t slot = 0; slot < kWatchedThreads; ++slot) {
        if (watched[slot].load() != 0) continue;
        demoted[slot] = false;
        watched[slot] = tid_;
        slot_ = static_cast<int>(slot);
        return;
    }
}

PriorityStatus RealTimePriority::status() const {
    PriorityStatus status;
    sched_param param{};
    const int policy = sched_getscheduler(tid_);
    if (policy >= 0 && sched_getparam(tid_, &param) == 0) {
        status.policy = policy & ~SCHED_RESET_ON_FORK;
        status.priority = param.sched_priority;
    }
    if (status.policy == SCHED_FIFO || status.policy == SCHED_RR) {
        status.grantedBy = grantedBy_;
    } else if (grantedBy_ == GrantedBy::None) {
        status.why = why_;
    } else if (slot_ >= 0 && demoted[static_cast<std::size_t>(slot_)]) {
        status.why = messages::priorityGivenUp(kSoftRunTimeUs / 1000);
    } else {
        status.why = messages::priorityTakenBack();
    }
    return status;
}

}  // namespace steptrace
