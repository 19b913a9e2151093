// steptrace-plot: plots a plot file or a job on the parallel port from a terminal. Loads it as
// "Load file" does, picks the port as the window does, runs it in real time and prints JSON
// Lines.
#include <iostream>
#include <string>
#include <vector>

#include "interrupts.h"
#include "options.h"
#include "plotrun.h"
#include "report/jsonl.h"

namespace {

constexpr const char* kUsage =
    "usage: steptrace-plot [--port 378|3BC|278|268 | --device PATH] [--speed high|medium|slow]\n"
    "                      [--from-record K|F:K [--head X,Y]] [--simulated] [--dir-setup-us N]\n"
    "                      PLOTFILE | JOB\n";

}  // namespace

int main(int argc, char* argv[]) {
    using namespace steptrace::plot;

    std::ios::sync_with_stdio(false);
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "steptrace-plot: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    }
    catchInterrupts();
    steptrace::report::JsonlWriter out(std::cout);
    try {
        PlotRun run(options, out);
        return run.run();
    } catch (const NotInThePlot& error) {
        std::cerr << "steptrace-plot: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    }
}
