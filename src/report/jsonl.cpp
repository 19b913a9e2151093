// Writing the event lines of the headless tools.
#include "report/jsonl.h"

#include <nlohmann/json.hpp>

namespace steptrace::report {

namespace {

using Line = nlohmann::ordered_json;  // keeps the keys in the order other tools expect

// dump() throws on a string that is not valid UTF-8, so texts that may hold bytes from 0x80 up
// pass through here. A string assigned without it must be valid UTF-8 already.
std::string text(std::string_view bytes) {
    return latin1ToUtf8(bytes);
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
    std::string utf8;
    // Exact for pure ASCII; each byte from 0x80 up takes two, and the string then grows by itself.
    utf8.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // The two-byte UTF-8 form: the top two bits go into the lead byte, the low six into
            // the second. 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, which is U+00E9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

void JsonlWriter::loadOk(std::string_view file, const LoadDisplay& display) {
    load(file, display, std::nullopt);
}

void JsonlWriter::loadFailed(std::string_view file, const LoadDisplay& display,
                             std::string_view error) {
    load(file, display, error);
}

// Both load results share this, so their lines differ only in "ok" and "error". The display texts
// are printed after a failure too.
void JsonlWriter::load(std::string_view file, const LoadDisplay& display,
                       std::optional<std::string_view> error) {
    Line line;
    line["event"] = "load";
    line["file"] = text(file);
    // Tests whether an error was passed, not whether it has text: an empty message still makes a
    // failed load.
    line["ok"] = !error;
    if (error) line["error"] = text(*error);
    line["Label1"] = text(display.xText);
    line["Label2"] = text(display.yIntervalText);
    line["Label9"] = text(display.endPositionText);
    line["Edit5"] = text(display.ystepsLogText);
    line["Edit6"] = text(display.directionLogText);
    // Ends the line without asking for a flush, as the other events do; a caller that needs a line
    // out at once must flush the stream itself.
    out_ << line.dump() << '\n';
}

void JsonlWriter::record(Position position, const Record& record) {
    Line line;
    line["event"] = "record";
    line["index"] = position.index();
    line["row"] = position.row;
    line["col"] = position.col;
    line["pen_bits"] = record.pen_bits;
    line["Xdir"] = record.Xdir;
    line["Ydir"] = record.Ydir;
    line["Xsteps"] = record.Xsteps;
    line["Ysteps"] = record.Ysteps;
    line["Xperiod"] = record.Xperiod;
    line["Yperiod"] = record.Yperiod;
    line["Xinterval_text"] = text(record.Xinterval_text);
    line["Yinterval_text"] = text(record.Yinterval_text);
    line["Xinterval"] = record.Xinterval;
    line["Yinterval"] = record.Yinterval;
    out_ << line.dump() << '\n';
}

// Both 16-bit values stream as numbers. An 8-bit type here would print as a character and break
// the JSON.
void JsonlWriter::write(std::int64_t timeMs, std::uint16_t port, std::uint16_t value) {
    // Integers only, so the line is put together directly: a long trace has millions.
    out_ << R"({"event":"write","t":)" << timeMs << R"(,"port":)" << port << R"(,"value":)" << value
         << "}\n";
}

void JsonlWriter::error(std::int64_t timeMs, std::string_view message) {
    Line line;
    line["event"] = "error";
    line["t"] = timeMs;
    line["message"] = text(message);
    out_ << line.dump() << '\n';
}

void JsonlWriter::pause(std::int64_t timeMs) {
    Line line;
    line["event"] = "pause";
    line["t"] = timeMs;
    out_ << line.dump() << '\n';
}

void JsonlWriter::resume(std::int64_t timeMs) {
    Line line;
    line["event"] = "resume";
    line["t"] = timeMs;
    out_ << line.dump() << '\n';
}

void JsonlWriter::continueWith(std::string_view command) {
    Line line;
    line["event"] = "continue";
    line["command"] = text(command);
    out_ << line.dump() << '\n';
}

void JsonlWriter::end(std::int64_t timeMs, std::string_view reason, std::uint64_t writes,
                      std::int32_t position) {
    Line line;
    line["event"] = "end";
    line["t"] = timeMs;
    // Goes in without text(), so the caller must pass valid UTF-8.
    line["reason"] = reason;
    line["writes"] = writes;
    line["position"] = position;
    out_ << line.dump() << '\n';
}

void JsonlWriter::timing(const TimingReport& report) {
    Line line;
    line["event"] = "timing";
    line["ticks"] = report.ticks;
    line["late_p50_us"] = report.lateP50Us;
    line["late_p99_us"] = report.lateP99Us;
    line["late_max_us"] = report.lateMaxUs;
    line["shifts"] = report.shifts;
    // Microseconds to milliseconds, keeping the fraction: 1500 becomes 1.5.
    line["behind_ms"] = static_cast<double>(report.behindUs) / 1000.0;
    line["policy"] = policyName(report.priority.policy);
    line["priority"] = report.priority.priority;
    const char* grantedBy = grantName(report.priority.grantedBy);
    // The key is there in either case, with JSON null when no name is given. The null pointer is
    // tested first because a JSON string cannot be built from it.
    line["granted_by"] = grantedBy != nullptr ? Line(grantedBy) : Line(nullptr);
    // Unlike "granted_by", this key is left out when there is nothing to say.
    if (!report.priority.why.empty()) line["priority_note"] = report.priority.why;
    out_ << line.dump() << '\n';
}

void JsonlWriter::travel(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY,
                         std::size_t records) {
    Line line;
    line["event"] = "travel";
    // Two integers in braces become a JSON array, [x, y].
    line["from"] = {fromX, fromY};
    line["to"] = {toX, toY};
    line["records"] = records;
    out_ << line.dump() << '\n';
}

void JsonlWriter::penChange(std::int64_t timeMs, std::string_view pen, std::size_t file) {
    Line line;
    line["event"] = "pen-change";
    line["t"] = timeMs;
    line["pen"] = text(pen);
    line["file"] = file;
    out_ << line.dump() << '\n';
}

void JsonlWriter::summary(const PlotterModel& plotter) {
    Line line;
    line["event"] = "summary";
    line["x"] = plotter.x();
    line["y"] = plotter.y();
    line["pen_down_steps"] = plotter.penDownSteps();
    line["pen_up_steps"] = plotter.penUpSteps();
    line["lost_steps"] = plotter.lostSteps();
    if (const std::optional<DrawBox>& box = plotter.drawBox()) {
        // The order is minX, minY, maxX, maxY; readers must take the four numbers by place.
        line["draw_box"] = {box->minX, box->minY, box->maxX, box->maxY};
    } else {
        // The key stays without a box, so that each summary line has the same keys.
        line["draw_box"] = nullptr;
    }
    line["switch_closures"] = plotter.switchClosures();
    out_ << line.dump() << '\n';
}

void JsonlWriter::port(std::uint16_t base, std::string_view device) {
    Line line;
    line["event"] = "port";
    line["base"] = base;
    line["device"] = text(device);
    out_ << line.dump() << '\n';
}

}  // namespace steptrace::report
