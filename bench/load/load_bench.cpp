// Loading a full plot: reading the file's bytes alone against the whole core load (read,
// join lines, parse, segment timing, commit), measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "plot/plotloader.h"
#include "text/textfile.h"

namespace {

using steptrace::LoadDisplay;
using steptrace::PlotData;
using steptrace::Position;

// A table-filling plot: diagonal moves with varied counts and signs, and every seventh move
// along one axis only.
std::string fullPlot() {
    std::string text;
    for (int i = 0; i < Position::kCapacity; ++i) {
        const int x = i % 7 == 3 ? 0 : 1 + (i * 37) % 9999;
        const int y = i % 7 == 5 ? 0 : 1 + (i * 91) % 999;
        text += i % 2 == 0 ? "PD" : "PU";
        text += i % 3 == 0 ? '-' : '+';
        text += std::to_string(x);
        text += ',';
        text += i % 5 == 0 ? '-' : '+';
        text += std::to_string(y);
        text += ";\r\n";
    }
    return text;
}

// The plot file, written once to a temporary folder and removed at exit.
class PlotFile {
public:
    PlotFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "steptrace-load-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        folder_ = pattern;
        path_ = folder_ + "/full.mind";
        std::ofstream(path_, std::ios::binary) << fullPlot();
    }
    ~PlotFile() { std::filesystem::remove_all(folder_); }
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

const PlotFile& plotFile() {
    static const PlotFile file;
    return file;
}

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = plotFile().path();
    for (auto _ : state) {
        benchmark::DoNotOptimize(steptrace::readFileBytes(path));
    }
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

// One table serves every iteration, as in the program, where loads overwrite the records of
// earlier ones; only the direction log is reset so that it does not grow without end.
void BM_LoadPlotFile(benchmark::State& state) {
    const std::string& path = plotFile().path();
    auto plot = std::make_unique<PlotData>();
    LoadDisplay display;
    for (auto _ : state) {
        plot->direction_log.clear();
        steptrace::loadPlotFile(path, *plot, 1.0, display);
        benchmark::DoNotOptimize(plot->table.end_position);
    }
    if (plot->table.end_position != (Position{Position::kRows + 1, 1}).index()) {
        state.SkipWithError("the plot did not fill the table");
    }
}
BENCHMARK(BM_LoadPlotFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
