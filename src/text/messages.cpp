// Every text the program shows an operator: error messages and notices.
#include "text/messages.h"

#include <cstdio>
#include <cstring>

namespace steptrace::messages {

namespace {

std::string hexAddress(std::uint16_t address) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(address));
    return buffer;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string notAValidInteger(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::string fileError(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            return ioError(code);
    }
}

std::string ioError(int code) {
    return "I/O error " + std::to_string(code);
}

std::string tooManyRecords(std::int64_t capacity) {
    return "The plot has more than " + std::to_string(capacity) +
           " records, the most the record table holds";
}

std::string simulatedPlotter(std::uint16_t base, std::string_view reason) {
    return "No parallel port at " + hexAddress(base) + " (" + std::string(reason) +
           "): using the simulated plotter";
}

std::string portInUse(std::uint16_t base, std::string_view description) {
    return "Parallel port at " + hexAddress(base) + ": " + std::string(description);
}

std::string directPortDevice() {
    return "direct port I/O";
}

std::string simulatedPlotterDevice() {
    return "simulated plotter";
}

std::string noRealTimePriority(std::string_view reason) {
    return "No real-time priority: " + std::string(reason);
}

std::string noSystemBus(std::string_view reason) {
    return noRealTimePriority("no system bus to ask RealtimeKit (" + std::string(reason) + ")");
}

std::string noRealtimeKit() {
    return noRealTimePriority("RealtimeKit (rtkit) is not on the system bus");
}

std::string realtimeKitRefused() {
    return noRealTimePriority("RealtimeKit refused it (not an active local session)");
}

std::string realtimeKitSilent() {
    return noRealTimePriority("RealtimeKit did not answer");
}

std::string realtimeKitGrantsNone() {
    return noRealTimePriority("RealtimeKit grants none here (its maximum priority is 0)");
}

std::string realtimeKitFailed(std::string_view detail) {
    return noRealTimePriority("RealtimeKit failed: " + std::string(detail));
}

std::string runTimeNotLimited(std::string_view reason) {
    return noRealTimePriority("the real-time run limit could not be set (" + std::string(reason) +
                              ")");
}

std::string priorityGivenUp(std::int64_t limitMs) {
    return "Real-time priority given up: the schedule ran " + std::to_string(limitMs) +
           " ms without a pause";
}

std::string priorityTakenBack() {
    return "Real-time priority taken back during the run (by RealtimeKit or another program)";
}

std::string portNotUsable(std::uint16_t base, std::string_view reason) {
    return "Parallel port at " + hexAddress(base) + " not used (" + std::string(reason) +
           "): using the simulated plotter";
}

std::string portHeldByAnotherDriver(std::string_view device) {
    return std::string(device) +
           " is held by another driver, usually the lp printer module or CUPS: free it with "
           "'sudo systemctl stop cups' and 'sudo modprobe -r lp'";
}

std::string portOpenRefused(std::string_view device, int err) {
    return std::string(device) + ": " + std::strerror(err) +
           ": add your user to the lp group ('sudo adduser $USER lp') and log in again";
}

std::string cannotPlotOnPort(std::uint16_t base, std::string_view reason) {
    return "Cannot plot on the parallel port at " + hexAddress(base) + " (" + std::string(reason) +
           "); --simulated plots on the simulated plotter";
}

std::string portFailedAtRecord(std::string_view device, std::int64_t record, int err) {
    return std::string(device) + " failed at record " + std::to_string(record) + " (" +
           std::strerror(err) + "): the run stopped there";
}

std::string portAccessFailed(std::uint16_t address, std::string_view reason) {
    return "Port access at " + hexAddress(address) + " failed (" + std::string(reason) + ")";
}

std::string noParallelPortListed() {
    return "no /dev/parport device or parport I/O range listed at this address";
}

std::string systemCallFailed(std::string_view what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

std::string directPortAccessUnsupported() {
    return "direct port access is not available on this processor";
}

std::string addressOutsidePort() {
    return "the address is not a register of this parallel port";
}

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes: a message ending in a byte above 127 gets its full stop too.
    if (!text.empty() &&
        static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

std::string applicationTitle(std::string_view programPath) {
    if (const std::size_t slash = programPath.rfind('/'); slash != std::string_view::npos) {
        programPath.remove_prefix(slash + 1);
    }
    std::string title(programPath.substr(0, programPath.find('.')));
    for (std::size_t i = 1; i < title.size(); ++i) title[i] = lowerAscii(title[i]);
    return title;
}

std::string drawingNotSaved(std::string_view path) {
    return "Could not save the drawing to " + std::string(path);
}

std::string loadStopsRun() {
    return "A plot is running. Loading a file stops it. Stop the run and load?";
}

std::string startBeyondTravel(std::int32_t startX, std::int32_t startY, std::int32_t maxX,
                              std::int32_t maxY) {
    return "The start (" + std::to_string(startX) + ", " + std::to_string(startY) +
           ") lies beyond the travel area's hard stops: X0 can be at most " + std::to_string(maxX) +
           " and Y0 at most " + std::to_string(maxY) + " steps. Nothing was applied.";
}

std::string speedDiffers(double marked, double inForce) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "This plot was made for speed %.1f; speed %.1f is in force, at which its "
                  "diagonal moves come out distorted. Switch to speed %.1f before loading it?",
                  marked, inForce, marked);
    return text;
}

std::string cannotReadDrawing(std::string_view path, std::string_view reason) {
    return "cannot read '" + std::string(path) + "': " + std::string(reason);
}

std::string unknownDrawingFormat(std::string_view path) {
    return "'" + std::string(path) +
           "' is not a drawing steptrace-convert reads (.svg, .plt, .hpgl or .hpg)";
}

namespace {

// A quoted piece of a drawing in a one-line message: control characters written as \xNN.
std::string oneLine(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::string malformedDrawing(std::string_view path, std::int64_t line, std::string_view detail) {
    return std::string(path) + ": line " + std::to_string(line) + ": " + oneLine(detail);
}

std::string malformedHpgl(std::string_view path, std::int64_t line, std::int64_t command,
                          std::string_view mnemonic, std::string_view detail) {
    return std::string(path) + ": line " + std::to_string(line) + ", command " +
           std::to_string(command) + " (" + oneLine(mnemonic) + "): " + oneLine(detail);
}

std::string nothingToDraw(std::string_view path) {
    return "'" + std::string(path) + "' has nothing to draw";
}

std::string drawingNeedsTooManyRecords(std::int64_t needed, std::int64_t capacity) {
    return "the drawing needs " + groupedThousands(needed) + " records, more than the " +
           groupedThousands(capacity) +
           " the record table holds: use a larger --tolerance or a smaller size";
}

std::string drawingNeedsMoreRecords(std::int64_t capacity) {
    return "the drawing needs more records than the " + groupedThousands(capacity) +
           " the record table holds: use a larger --tolerance or a smaller size";
}

std::string drawingTooLarge(double width_mm, double height_mm, double steps_per_mm) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the drawing reaches %.0f x %.0f mm from its origin, too far at %g steps per mm: "
                  "use --fit or fewer --steps-per-mm",
                  width_mm, height_mm, steps_per_mm);
    return text;
}

std::string drawingTooManyPoints(std::int64_t limit) {
    return "the drawing needs more than " + std::to_string(limit) +
           " points to plot: draw it with fewer curves and dashes, or a larger --tolerance";
}

std::string drawingTooFarToClip() {
    return "the drawing has a point too far away to cut it to its clip path";
}

std::string drawingTooFarFromPage(double width_mm, double height_mm) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the drawing has a line too far from its %g x %g mm page to cut it there",
                  width_mm, height_mm);
    return text;
}

std::string noSuchLayer(std::string_view path, std::string_view layer,
                        const std::vector<std::string>& layers) {
    std::string known;
    for (const std::string& name : layers) {
        if (!known.empty()) known += ", ";
        known += name;
    }
    return "'" + std::string(path) + "' has no layer '" + std::string(layer) + "' (it has " +
           (known.empty() ? std::string("none") : known) + ")";
}

std::string svgNotDrawn(std::string_view path, std::int64_t line, std::string_view what) {
    return std::string(path) + ": line " + std::to_string(line) + ": " + std::string(what) +
           " is not converted (it would not be plotted as a renderer draws it)";
}

std::string drawingBehindStart(double left_mm, double below_mm) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the drawing reaches %.1f mm left of and %.1f mm below the start, where a plot "
                  "never goes: use --origin drawing or --fit",
                  left_mm, below_mm);
    return text;
}

std::string cannotWritePlot(std::string_view path, std::string_view reason) {
    return "cannot write '" + std::string(path) + "': " + std::string(reason);
}

std::string plotIsTheDrawing(std::string_view path) {
    return "'" + std::string(path) + "' is the drawing itself: name another plot file with -o";
}

std::string converterInternalError(std::string_view detail) {
    return "internal error: " + std::string(detail);
}

std::string converterFailed(std::string_view detail) {
    return "The converter failed: " + std::string(detail);
}

std::string groupedThousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return (value < 0 ? "-" : "") + digits;
}

std::string journalUnreadable(std::string_view reason) {
    return "The journal of the last run cannot be read: " + std::string(reason);
}

std::string journalNotWritten(std::string_view path, std::string_view reason) {
    return "Could not write the run's journal " + std::string(path) + ": " + std::string(reason);
}

std::string plotChangedSinceRun(std::string_view file) {
    return std::string(file) + " has changed since its run was interrupted; it cannot be continued";
}

std::string continueRun(std::string_view file, std::int32_t record, std::int32_t records) {
    return "Continue " + std::string(file) + " from record " + std::to_string(record) + " of " +
           std::to_string(records) + "?";
}

std::string pausedResumeOrStop(std::int32_t record, std::int32_t records) {
    return "Paused at record " + std::to_string(record) + " of " + std::to_string(records) +
           ", pen up. Resume or stop? [r/s] ";
}

std::string continueWith(std::string_view command) {
    return "to continue: " + std::string(command);
}

std::string notARecordOfThePlot(std::int32_t record, std::int32_t records) {
    return "--from-record " + std::to_string(record) + " is not a record of the plot (1.." +
           std::to_string(records) + ")";
}

}  // namespace steptrace::messages
