// Running steptrace-plot as a child process with the stand-in device preloaded.
#include "plotrunner.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts the plot program with posix_spawn, waits for it to end and turns what it left in a
// scratch folder into a PlotResult. The child's output goes to files there, or through a pipe cut
// off after one line whose text is then put into the same file, so parsing is alike for both. The
// simulator is run through a shell instead, and its trace is parsed the same way, so that tests
// can compare the two event lists. The pseudo-terminal is independent of a run: a test passes its
// child side in the setup and drives the other side from whileRunning.
extern char** environ;

namespace steptrace::plottest {

namespace {

// The sanitizer runtime this program was linked with, if any: a preloaded library may not come
// before it.
std::string sanitizerRuntime() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // A nonzero return ends the walk over the loaded libraries, so the first match is the
            // one kept; zero goes on to the next library.
            const char* name = info->dlpi_name;
            if (name != nullptr && (std::strstr(name, "libasan") || std::strstr(name, "libtsan") ||
                                    std::strstr(name, "libubsan"))) {
                *static_cast<std::string*>(data) = name;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

std::string readAll(const std::string& path) {
    // A file that can't be opened yields an empty string, so a run whose child never started has
    // no events and no error text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads up to the first line's end and closes the pipe, as `head -1` does.
std::string readLineAndGo(int pipe) {
    std::string line;
    char c = 0;
    // One byte at a time, so nothing past the newline is taken. End of input or a read error also
    // ends the loop, and the line then comes back without its newline.
    while (::read(pipe, &c, 1) == 1) {
        line += c;
        if (c == '\n') break;
    }
    ::close(pipe);
    return line;
}

}  // namespace

std::vector<nlohmann::json> PlotResult::eventsNamed(const std::string& name) const {
    std::vector<nlohmann::json> named;
    for (const nlohmann::json& event : events) {
        if (event.value("event", "") == name) named.push_back(event);
    }
    return named;
}

PlotResult runPlot(const std::vector<std::string>& args,
                   const std::function<void(int pid)>& whileRunning, const PlotSetup& setup) {
    char folder[] = "/tmp/steptrace-plot-run-XXXXXX";
    const std::string dir = ::mkdtemp(folder);
    const std::string stateHome = setup.stateHome.empty() ? dir + "/state" : setup.stateHome;
    const std::string outPath = dir + "/out";
    const std::string errPath = dir + "/err";

    std::string preload = STEPTRACE_PPDEV_STANDIN;
    if (const std::string runtime = sanitizerRuntime(); !runtime.empty())
        preload = runtime + ":" + preload;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // Inherited values are dropped before the new ones are added, so the child never sees two
        // entries of one name. 11 and 15 are the lengths of the names with their equals sign, so a
        // longer name with the same beginning is kept.
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0 &&
            std::strncmp(*variable, "XDG_STATE_HOME=", 15) != 0)
            environment.emplace_back(*variable);
    }
    environment.push_back("LD_PRELOAD=" + preload);
    environment.push_back("XDG_STATE_HOME=" + stateHome);

    std::vector<std::string> argvStrings{STEPTRACE_PLOT};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argvStrings, as those in envp do into environment, so neither list
    // may change from here until the spawn.
    for (std::string& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (setup.terminal >= 0)
        posix_spawn_file_actions_adddup2(&actions, setup.terminal, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int headPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the child from inheriting the read end, which would stop its writes from
    // failing once the reader has gone. The dup2 copy on standard output doesn't carry the flag
    // and stays open. If no pipe can be made, the output goes to the file.
    if (setup.headOne && ::pipe2(headPipe, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, headPipe[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    PlotResult result;
    if (posix_spawn(&pid, argvStrings[0].c_str(), &actions, &attributes, argv.data(),
                    envp.data()) == 0) {
        // The parent's copy of the write end must go first: while it is open, a child that ends
        // without printing a newline would leave the read below waiting forever.
        if (headPipe[1] >= 0) {
            ::close(headPipe[1]);
            // This blocks until the first line or the end of output, so whileRunning is not called
            // before then.
            std::ofstream(outPath) << readLineAndGo(headPipe[0]);
        }
        int status = 0;
        // With a callback, WNOHANG makes waitpid return 0 while the child runs, which enters the
        // body. Without one, waitpid blocks and returns nonzero, so the empty function is never
        // called.
        while (::waitpid(pid, &status, whileRunning ? WNOHANG : 0) == 0) {
            whileRunning(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A signal is reported as a shell does: SIGKILL (9) gives 137. If the spawn failed, the
        // status stays -1.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    std::istringstream lines(readAll(outPath));
    for (std::string line; std::getline(lines, line);) {
        // With exceptions off, a line that is not JSON becomes a discarded value and keeps its
        // place in the list.
        result.events.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    result.errors = readAll(errPath);
    // Both files have been read by now. A fresh state home goes with the folder; one named in the
    // setup is the caller's to remove.
    std::filesystem::remove_all(dir);
    return result;
}

std::vector<nlohmann::json> simEvents(const std::vector<std::string>& args) {
    std::string command = std::string(STEPTRACE_SIM) + " --run --trace";
    // The quotes keep an argument with spaces in one piece when the shell splits the command.
    for (const std::string& arg : args) command += " '" + arg + "'";
    std::vector<nlohmann::json> events;
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return events;
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, got);
    ::pclose(out);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        events.push_back(nlohmann::json::parse(line, nullptr, false));
    return events;
}

std::vector<int> simWrites(const std::vector<std::string>& args) {
    std::vector<int> bytes;
    for (const nlohmann::json& event : simEvents(args)) {
        // The is_object test must come first: value() throws on anything else, a discarded line
        // included.
        if (event.is_object() && event.value("event", "") == "write")
            bytes.push_back(event["value"].get<int>());
    }
    return bytes;
}

PseudoTerminal::PseudoTerminal() {
    // O_NONBLOCK is what lets read() return when nothing is waiting, and O_NOCTTY keeps the
    // terminal from becoming the test program's own controlling one.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // On failure child_ stays -1, which runPlot takes as a request for /dev/null.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    child_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
}

PseudoTerminal::~PseudoTerminal() {
    if (child_ >= 0) ::close(child_);
    if (master_ >= 0) ::close(master_);
}

std::string PseudoTerminal::read() {
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(master_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

void PseudoTerminal::type(const std::string& text) {
    [[maybe_unused]] const ssize_t written = ::write(master_, text.data(), text.size());
}

}  // namespace steptrace::plottest
