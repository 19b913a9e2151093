// libFuzzer target: the SVG reader and the whole pipeline behind it.
//
// The input's first byte chooses the speed, the steps per mm and how text is drawn, the rest is
// an SVG file. The
// property is the converter's promise: a plot that the twin accepts (the pipeline runs it and
// throws ConvertInternalError when the twin contradicts the plan), or ConvertError with a
// one-line message. Anything else aborts, and the fuzzer keeps the input. The twin check costs
// time in proportion to the plot's run, so drawings reaching beyond 20 mm or longer than 200 mm
// are only read: the unit tests convert large ones. What the reader gives stays within the
// drawing's bound on points (each closed outline adds its first point again), and the bounds
// on entities, uses, markers, glyphs and style matches are counted before they cost: a small
// input never costs much memory, and scripts/test.sh runs the target under a limit on its
// resident memory.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/converterror.h"
#include "convert/pipeline.h"
#include "convert/svg/svgreader.h"
#include "plot/machinesettings.h"

namespace {

using namespace steptrace;

constexpr double kFuzzedReach_mm = 20.0;
constexpr double kFuzzedLength_mm = 200.0;

[[noreturn]] void violated(const char* property, const char* detail) {
    std::fprintf(stderr, "fuzz_svg: property violated: %s: %s\n", property, detail);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    convert::ConvertOptions options;
    options.speedFactor = kNamedSpeeds[data[0] % std::size(kNamedSpeeds)].factor;
    options.steps_per_mm = (data[0] & 0x10) ? 80.0 : 10.0;
    options.text =
        (data[0] & 0x20) ? convert::TextStyle::SingleStroke : convert::TextStyle::Outline;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const convert::DrawingMm drawing = convert::readSvgText(text, "fuzz.svg", options);
        if (drawing.layers.size() != drawing.paths.size())
            violated("a layer per path", "the counts differ");
        std::size_t points = 0;
        for (const convert::PolylineMm& path : drawing.paths) points += path.size();
        if (points > 2 * convert::kMaxDrawingPoints)
            violated("points within bound", std::to_string(points).c_str());
        const convert::ExtentMm extent = convert::extentOf(drawing);
        const double reach_mm = std::max({std::abs(extent.minX_mm), std::abs(extent.maxX_mm),
                                          std::abs(extent.minY_mm), std::abs(extent.maxY_mm)});
        if (!(reach_mm <= kFuzzedReach_mm && convert::lengthOf(drawing) <= kFuzzedLength_mm))
            return 0;
        const convert::ConvertedPlot plot = convert::convertDrawingMm(drawing, options, "fuzz.svg");
        if (plot.plotText.empty()) violated("a plot", "empty text");
    } catch (const convert::ConvertError& error) {
        if (std::strchr(error.what(), '\n') != nullptr) violated("one line", error.what());
    } catch (const std::exception& error) {
        violated("a plot or a one-line error", error.what());
    }
    return 0;
}
