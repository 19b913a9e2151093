// libFuzzer target: the HPGL reader on any text.
//
// The reader either refuses the text with a ConvertError naming a line and a command, or
// gives paths of at least one point, each on a layer, within the drawing's bounds on paths and
// points; anything else (another exception, an empty path, a sanitizer report) aborts and the
// fuzzer keeps the input. Curves are flattened at a coarse tolerance so that a run stays fast.
// The bounds are counted before what they bound is made, so a small input never costs much
// memory: scripts/test.sh runs the target under a limit on its resident memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/converterror.h"
#include "convert/hpglreader.h"

namespace {

void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_hpglread: property violated: %s\n", property);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const steptrace::convert::DrawingMm drawing =
            steptrace::convert::readHpgl(text, "f.plt", 1.0);
        std::size_t points = 0;
        for (const steptrace::convert::PolylineMm& path : drawing.paths) {
            check(!path.empty(), "every path has a point");
            points += path.size();
        }
        check(drawing.paths.size() <= steptrace::convert::kMaxDrawingPaths, "paths within bound");
        check(points <= steptrace::convert::kMaxDrawingPoints, "points within bound");
        check(drawing.layers.size() == drawing.paths.size(), "every path has a layer");
    } catch (const steptrace::convert::ConvertError& error) {
        check(std::string_view(error.what()).starts_with("f.plt: line "),
              "a refusal names the line");
    }
    return 0;
}
