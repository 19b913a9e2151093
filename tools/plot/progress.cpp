// Painting the progress line of steptrace-plot.
#include "progress.h"

#include <algorithm>
#include <cstdio>

namespace steptrace::plot {

namespace {

constexpr int kBarWidth = 20;

std::string minutes(std::int64_t ms) {
    char text[32];
    // Whole seconds, the rest cut off; minutes are not folded into hours, so 3,725,000 ms gives
    // "62:05".
    const std::int64_t seconds = ms / 1000;
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

std::string progressLine(const ProgressFigures& f) {
    const double done =
        f.totalMs > 0 ? std::clamp(static_cast<double>(f.virtualMs) / f.totalMs, 0.0, 1.0) : 1.0;
    // Rounded down, so the last cell fills only at the very end: 0.99 gives 19 of 20.
    const int filled = static_cast<int>(done * kBarWidth);
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
    char file[64] = "";
    if (f.files > 1) std::snprintf(file, sizeof file, "file %zu of %zu \u00b7 ", f.file, f.files);
    char text[224];
    std::snprintf(
        text, sizeof text, " %3d%%  %srecord %d of %d  %s elapsed  %s left  late max %.1f ms",
        static_cast<int>(done * 100), file, f.record, f.records, minutes(f.elapsedMs).c_str(),
        minutes(std::max<std::int64_t>(f.totalMs - f.virtualMs, 0)).c_str(),
        static_cast<double>(f.lateMaxUs) / 1000.0);
    return line + text;
}

ProgressBar::ProgressBar(std::ostream& out, std::int64_t intervalMs)
    : out_(out), intervalMs_(intervalMs) {}

void ProgressBar::update(const ProgressFigures& figures) {
    // The initial -1 lets the first call paint at once. With an interval of 200, a line painted at
    // 1000 ms holds back a call at 1150 and lets one at 1200 through.
    if (paintedAtMs_ >= 0 && figures.elapsedMs - paintedAtMs_ < intervalMs_) return;
    paintedAtMs_ = figures.elapsedMs;
    // Cleared to the end of the line: a shorter line leaves nothing of the last one.
    out_ << '\r' << progressLine(figures) << "\x1b[K" << std::flush;
}

// Paints whatever the interval says. paintedAtMs_ stays as it was, so a later update() starts a
// fresh line below, as after a pause.
void ProgressBar::finish(const ProgressFigures& figures) {
    out_ << '\r' << progressLine(figures) << "\x1b[K\n" << std::flush;
}

}  // namespace steptrace::plot
