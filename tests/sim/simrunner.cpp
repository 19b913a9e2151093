// Running steptrace-sim as a child process for the tool's tests.
#include "simrunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Spawns the simulator with stdout and stderr sent to two files in a scratch folder, waits for it
// to end, and only then reads the files back, so the output it parses is complete. Each stdout
// line is kept both as text and as JSON, at the same index in the two lists. The folder goes when
// the run's result is returned, which is why the result holds copies and no paths.
extern char** environ;

namespace steptrace::simtest {

namespace {

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<nlohmann::json> SimResult::eventsNamed(const std::string& name) const {
    std::vector<nlohmann::json> named;
    for (const nlohmann::json& event : events) {
        if (event.value("event", "") == name) named.push_back(event);
    }
    return named;
}

SimResult runSim(const std::vector<std::string>& args) {
    const ScratchDir scratch;
    const std::string outPath = scratch.path() / "stdout";
    const std::string errPath = scratch.path() / "stderr";

    std::vector<std::string> argvText{STEPTRACE_SIM};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of argvText, so that vector must not grow or change
    // before the spawn.
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) throw std::runtime_error("cannot start " STEPTRACE_SIM);

    int status = 0;
    waitpid(pid, &status, 0);
    SimResult result;
    // A child ended by a signal gives -1, which no real exit status (0 to 255) can equal.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = readWhole(errPath);
    std::istringstream out(readWhole(outPath));
    for (std::string line; std::getline(out, line);) {
        // A line that is not JSON, even an empty one, throws here; parsing must come before the
        // move below empties the line.
        result.events.push_back(nlohmann::json::parse(line));
        result.lines.push_back(std::move(line));
    }
    return result;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "steptrace-sim-XXXXXX");
    // mkdtemp replaces the X's in place, so afterwards the pattern is the folder's real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string fixture(const std::string& name) {
    return std::string(STEPTRACE_FIXTURES) + "/sim/" + name;
}

}  // namespace steptrace::simtest
