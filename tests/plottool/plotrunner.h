// Runs the built steptrace-plot as a child process, with the stand-in ppdev device preloaded.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace steptrace::plottest {

struct PlotResult {
    int exitStatus = -1;
    std::vector<nlohmann::json> events;  // stdout, one parsed line each
    std::string errors;                  // stderr

    std::vector<nlohmann::json> eventsNamed(const std::string& name) const;
};

// How the child is started besides its arguments.
struct PlotSetup {
    std::string stateHome;  // $XDG_STATE_HOME, where the journal goes; a fresh folder if empty
    int terminal = -1;      // standard input: a terminal's fd, or /dev/null when -1
    // Standard output: a pipe whose reader takes one line and goes, as `| head -1` does; the
    // result then has that line only.
    bool headOne = false;
};

// Runs the tool with `args`, the stand-in preloaded (after any sanitizer runtime this test
// program runs on, which must come first), in a session of its own: without a controlling
// terminal, so it can only ask on the one given as its standard input. `whileRunning`, when
// given, is called every few ms with the child's pid until the child ends.
PlotResult runPlot(const std::vector<std::string>& args,
                   const std::function<void(int pid)>& whileRunning = {},
                   const PlotSetup& setup = {});

// The events steptrace-sim --run --trace prints with `args` added: the twin's run.
std::vector<nlohmann::json> simEvents(const std::vector<std::string>& args);
// Only the data bytes written, in order.
std::vector<int> simWrites(const std::vector<std::string>& args);

// A pseudo-terminal for the child to be asked on: the test reads what it writes and types.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int childSide() const { return child_; }
    // All the child wrote since the last call; never waits.
    std::string read();
    void type(const std::string& text);

private:
    int master_ = -1;
    int child_ = -1;
};

}  // namespace steptrace::plottest
