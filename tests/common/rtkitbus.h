// A private system bus with a stand-in RealtimeKit on it, and a thread that may not raise its own
// priority: an ordinary desktop user's situation, made by a test.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace steptrace::test {

// Starts `argv` with its standard output into a pipe; returns its pid and the pipe's read end.
inline pid_t spawnReading(const std::vector<std::string>& argv, int& output) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // dbus-daemon warns that it may not raise its file limit, which a test bus does not need.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (result != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    output = pipeFds[0];
    return pid;
}

// The first line the program writes (without its newline); empty where it ends first.
inline std::string firstLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

inline void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// dbus-daemon on a socket of its own, named by DBUS_SYSTEM_BUS_ADDRESS while it runs, which is
// where sd-bus looks for the system bus.
class RtkitBus {
public:
    RtkitBus() {
        char pattern[] = "/tmp/steptrace-bus-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        std::filesystem::permissions(dir_, std::filesystem::perms(0755));
        const std::string config = dir_ + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC "
                                 "\"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/"
                                 "busconfig.dtd\">\n<busconfig>\n<listen>unix:path="
                              << dir_
                              << "/bus</listen>\n<auth>EXTERNAL</auth>\n"
                                 "<policy context=\"default\"><allow user=\"*\"/>"
                                 "<allow own=\"*\"/><allow send_destination=\"*\"/>"
                                 "<allow receive_sender=\"*\"/></policy>\n</busconfig>\n";
        int output = -1;
        daemon_ = spawnReading({"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                "--print-address=1"},
                               output);
        address_ = firstLine(output);
        ::close(output);
        if (address_.empty()) throw std::runtime_error("dbus-daemon did not start");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~RtkitBus() {
        stop(standIn_);
        stop(daemon_);
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        std::filesystem::remove_all(dir_);
    }
    RtkitBus(const RtkitBus&) = delete;
    RtkitBus& operator=(const RtkitBus&) = delete;

    // The stand-in RealtimeKit with its options (rtkitstandin.cpp), serving once this returns.
    void startRealtimeKit(const std::vector<std::string>& options = {}) {
        std::vector<std::string> command{STEPTRACE_RTKIT_STANDIN};
        command.insert(command.end(), options.begin(), options.end());
        int output = -1;
        standIn_ = spawnReading(command, output);
        const std::string ready = firstLine(output);
        ::close(output);
        if (ready != "ready") throw std::runtime_error("the stand-in RealtimeKit did not start");
    }

    const std::string& address() const { return address_; }

private:
    std::string dir_;
    std::string address_;
    pid_t daemon_ = -1;
    pid_t standIn_ = -1;
};

// Takes CAP_SYS_NICE from the calling thread's effective set (capabilities are per thread),
// and sets the process's rtprio soft limit to 0: the thread can no longer raise itself.
inline void becomeOrdinary() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) throw std::runtime_error("capget");
    data[CAP_SYS_NICE / 32].effective &= ~(1U << (CAP_SYS_NICE % 32));
    if (::syscall(SYS_capset, &header, data) != 0) throw std::runtime_error("capset");
    rlimit limit{};
    ::getrlimit(RLIMIT_RTPRIO, &limit);
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_RTPRIO, &limit);
}

// Runs `action` on a thread of an ordinary user's rights; threads it starts inherit them.
inline void onOrdinaryThread(const std::function<void()>& action) {
    rlimit before{};
    ::getrlimit(RLIMIT_RTPRIO, &before);
    std::thread thread([&] {
        becomeOrdinary();
        action();
    });
    thread.join();
    ::setrlimit(RLIMIT_RTPRIO, &before);
}

}  // namespace steptrace::test
