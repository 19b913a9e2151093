// The JSON Lines that steptrace-sim and steptrace-plot print: one event per line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "plot/plotloader.h"
#include "plot/recordtable.h"
#include "plotter/plottermodel.h"
#include "timing/realtimeschedule.h"

namespace steptrace::report {

// The program's texts are single bytes; bytes 0x80-0xFF become U+0080-U+00FF so every line
// is valid UTF-8 whatever the plot file held.
std::string latin1ToUtf8(std::string_view bytes);

class JsonlWriter {
public:
    explicit JsonlWriter(std::ostream& out) : out_(out) {}

    // What the window shows after a load attempt, and for a failed one the error box text.
    void loadOk(std::string_view file, const LoadDisplay& display);
    void loadFailed(std::string_view file, const LoadDisplay& display, std::string_view error);
    void record(Position position, const Record& record);
    // One port write at virtual time `timeMs`.
    void write(std::int64_t timeMs, std::uint16_t port, std::uint16_t value);
    void error(std::int64_t timeMs, std::string_view message);
    // The run paused with the pen up, or resumed, at virtual time `timeMs`.
    void pause(std::int64_t timeMs);
    void resume(std::int64_t timeMs);
    // A job's run stands, pen up, for the pen `pen` before its file `file` (1..), at `timeMs`.
    void penChange(std::int64_t timeMs, std::string_view pen, std::size_t file);
    // The command that continues a run that did not end from where it stopped.
    void continueWith(std::string_view command);
    void end(std::int64_t timeMs, std::string_view reason, std::uint64_t writes,
             std::int32_t position);
    // The pen-up travel of a run started from a record: from the head, to the record's start,
    // in `records` moves.
    void travel(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY,
                std::size_t records);
    // The plotter's head and counts as the run left them.
    void summary(const PlotterModel& plotter);
    // How a real-time run kept its schedule.
    void timing(const TimingReport& report);
    // The device a real run drives at `base`.
    void port(std::uint16_t base, std::string_view device);

private:
    void load(std::string_view file, const LoadDisplay& display,
              std::optional<std::string_view> error);

    std::ostream& out_;
};

}  // namespace steptrace::report
