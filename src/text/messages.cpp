// Every text the program shows an operator: error messages and notices.
#include "text/messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace steptrace::messages {

namespace {

// Upper-case digits without leading zeros: 888 gives "0x378". The longest result, "0xFFFF", takes
// 7 bytes with its terminator, so the buffer of 8 is enough for every 16-bit address.
std::string hexAddress(std::uint16_t address) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(address));
    return buffer;
}

// Independent of the locale, unlike std::tolower. Bytes above 127 pass unchanged, so UTF-8 text
// stays intact.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The view is copied into a std::string because operator+ does not join a std::string and a
// string_view here. The other messages convert their view arguments for the same reason.
std::string notAValidInteger(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

// Codes without a case, 6 for example, go to ioError, so "I/O error 6" is worded in one place
// only.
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

std::string notARegularFile(std::string_view what) {
    return std::string(what) + ", not a regular file";
}

// An exact multiple of 2^20 is written in MiB, anything else in bytes, so the number shown is
// never rounded: 67108864 gives "64 MiB", while 67108865 gives "67108865 bytes".
std::string fileLargerThan(std::size_t bytes) {
    return bytes % (1u << 20) == 0 ? "larger than " + std::to_string(bytes >> 20) + " MiB"
                                   : "larger than " + std::to_string(bytes) + " bytes";
}

// The reason has to read on after "File is", as the results of notARegularFile and fileLargerThan
// do. It is a phrase without a capital or a full stop.
std::string fileRefused(std::string_view reason) {
    return "File is " + std::string(reason);
}

std::string tooManyRecords(std::int64_t capacity) {
    return "The plot has more than " + std::to_string(capacity) +
           " records, the most the record table holds";
}

// Differs from portNotUsable in what it claims: here no port exists at the base, there one is
// listed but not used. Both end with the same words about the simulated plotter.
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

// The common opening of the messages below that explain a missing priority. They pass only the
// reason, so a change of the opening here reaches all of them.
std::string noRealTimePriority(std::string_view reason) {
    return "No real-time priority: " + std::string(reason);
}

// The given reason ends up in parentheses inside the longer one: "No real-time priority: no system
// bus to ask RealtimeKit (<reason>)".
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

// Does not go through noRealTimePriority, because the run did have the priority and lost it. The
// same holds for priorityTakenBack.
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

// Here err is an errno value taken as a parameter, so the text does not depend on what errno holds
// by the time the message is built. The strerror text is copied into the result at once, as a
// later strerror call may overwrite it.
std::string portOpenRefused(std::string_view device, int err) {
    return std::string(device) + ": " + std::strerror(err) +
           ": add your user to the lp group ('sudo adduser $USER lp') and log in again";
}

std::string cannotPlotOnPort(std::uint16_t base, std::string_view reason) {
    return "Cannot plot on the parallel port at " + hexAddress(base) + " (" + std::string(reason) +
           "); --simulated plots on the simulated plotter";
}

// The record is printed as given, with no offset added, so the caller passes the number the
// operator is meant to see.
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

// Makes only the "<what>: <system text>" part. It has no opening and no full stop, so that it can
// stand as the reason in parentheses in messages such as portAccessFailed.
std::string systemCallFailed(std::string_view what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

std::string directPortAccessUnsupported() {
    return "direct port access is not available on this processor";
}

std::string addressOutsidePort() {
    return "the address is not a register of this parallel port";
}

// "Disk full" becomes "Disk full.", since 'l' sorts after '.'. A message ending in ')' or '!'
// stays as it is, because both sort before '.', while one ending in '?' sorts after it and gets
// the stop. The test for empty comes first, since back() must not be called on an empty string.
std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes: a message ending in a byte above 127 gets its full stop too.
    if (!text.empty() &&
        static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

// "/opt/bin/StepTrace.x86.bin" gives "Steptrace": the folder goes first, so a dot in a folder name
// cannot cut the title, then everything from the first dot of the file name. Without a slash the
// whole text is the file name, and without a dot find gives npos, for which substr keeps
// everything. A name that starts with a dot gives an empty title.
std::string applicationTitle(std::string_view programPath) {
    if (const std::size_t slash = programPath.rfind('/'); slash != std::string_view::npos) {
        programPath.remove_prefix(slash + 1);
    }
    std::string title(programPath.substr(0, programPath.find('.')));
    // Starting at 1 keeps the first character as it was written; it is not raised to upper case.
    // With an empty title the loop does not run.
    for (std::size_t i = 1; i < title.size(); ++i) title[i] = lowerAscii(title[i]);
    return title;
}

std::string drawingNotSaved(std::string_view path) {
    return "Could not save the drawing to " + std::string(path);
}

std::string loadStopsRun() {
    return "A plot is running. Loading a file stops it. Stop the run and load?";
}

std::string loadPlotFirst() {
    return "Load a plot file first";
}

// The maxima are the largest allowed start values, not the size of the travel area, and the
// closing sentence promises that no setting was changed. A caller must therefore show this before
// it applies any of the new values.
std::string startBeyondTravel(std::int32_t startX, std::int32_t startY, std::int32_t maxX,
                              std::int32_t maxY) {
    return "The start (" + std::to_string(startX) + ", " + std::to_string(startY) +
           ") lies beyond the travel area's hard stops: X0 can be at most " + std::to_string(maxX) +
           " and Y0 at most " + std::to_string(maxY) + " steps. Nothing was applied.";
}

// The marked speed is passed twice, first as the speed the plot was made for and again as the
// speed to switch to. The arguments must stay in the order of the three placeholders. One decimal
// is shown, so speeds that differ by less can look equal in the text.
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
        // Where char is signed, bytes above 127 are negative and would pass the test for below
        // 0x20. The unsigned copy keeps UTF-8 characters out of the escapes, so only real control
        // characters are rewritten: a tab becomes \x09.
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

// At most six significant digits, without trailing zeros: 80.0 gives "80" and 1234567.0 gives
// "1.23457e+06". The text is short for every double, so 32 bytes hold it.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Whole millimetres while they are few digits; beyond, the number in short (1e+300).
std::string wholeOrShort(double value) {
    // Written as a negated "less than" so that a NaN, for which every comparison is false, also
    // takes the short form. The bound also limits the "%.0f" text below to 13 digits and a sign,
    // where 1e300 would need 301 digits and not fit the buffer.
    if (!(std::abs(value) < 1e12)) return shortNumber(value);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

// The limit counts bytes of the original text, before escaping and without the "...". The result
// can be longer than maxBytes, since each control character grows from one byte to four. Cutting
// before escaping also means that an escape is never split.
std::string shownPiece(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return oneLine(text);
    // Here the text is longer than maxBytes, so text[cut] is a valid index and is the first byte
    // left out. If that byte continues a character, the cut moves back to the character's first
    // byte, which then drops out whole: with "é" at bytes 39 and 40 and a limit of 40, the cut
    // goes to 39.
    std::size_t cut = maxBytes;
    // Not inside a UTF-8 sequence: back to the byte that starts a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return oneLine(text.substr(0, cut)) + "...";
}

// The phrases carry no path, line or full stop, so they can serve as the detail of a message such
// as malformedDrawing.
std::string xmlFault(XmlFault fault) {
    // There is no default, so a compiler that checks enum switches can point out a new XmlFault
    // without a text. NotWellFormed leaves the switch and shares the general text after it with
    // any value outside the enum.
    switch (fault) {
        case XmlFault::OutOfMemory:
            return "not enough memory to read the XML";
        case XmlFault::Empty:
            return "the file holds no XML";
        case XmlFault::ContentAfterEnd:
            return "more after the end of the document";
        case XmlFault::EndTagMismatch:
            return "an end tag that does not match the element it should close";
        case XmlFault::ElementNotClosed:
            return "an element that is never closed";
        case XmlFault::AttributeTwice:
            return "an attribute given twice";
        case XmlFault::BadCharacter:
            return "a character that XML does not allow, or bytes not in the file's encoding";
        case XmlFault::UnknownEncoding:
            return "an encoding the reader does not know";
        case XmlFault::UndeclaredPrefix:
            return "a namespace prefix that is not declared";
        case XmlFault::UndeclaredEntity:
            return "a reference to an entity that is not declared";
        case XmlFault::EntityLoop:
            return "an entity that refers to itself";
        case XmlFault::ExternalEntity:
            return "an external entity or DTD, which is never read";
        case XmlFault::LessThanInAttribute:
            return "a '<' in an attribute's value";
        case XmlFault::EntitiesTooLarge:
            return "entities that expand to more than the reader takes";
        case XmlFault::NotWellFormed:
            break;
    }
    return "not well-formed XML";
}

// The detail may quote the drawing, so it passes through oneLine: a line break in it shows as \x0a
// and the message stays on one line.
std::string malformedDrawing(std::string_view path, std::int64_t line, std::string_view detail) {
    return std::string(path) + ": line " + std::to_string(line) + ": " + oneLine(detail);
}

// The mnemonic comes from the file as the detail does, so both are escaped. The command number
// stands beside the line number because one line of HPGL can hold many commands.
std::string malformedHpgl(std::string_view path, std::int64_t line, std::int64_t command,
                          std::string_view mnemonic, std::string_view detail) {
    return std::string(path) + ": line " + std::to_string(line) + ", command " +
           std::to_string(command) + " (" + oneLine(mnemonic) + "): " + oneLine(detail);
}

std::string nothingToDraw(std::string_view path) {
    return "'" + std::string(path) + "' has nothing to draw";
}

// Gives the exact count, so it suits only a caller that has planned the whole drawing.
// drawingNeedsMoreRecords and pathNeedsMoreRecords serve where only the excess over the capacity
// is known.
std::string drawingNeedsTooManyRecords(std::int64_t needed, std::int64_t capacity) {
    return "the drawing needs " + groupedThousands(needed) + " records, more than the " +
           groupedThousands(capacity) +
           " the record table holds: use a larger --tolerance or a smaller size";
}

std::string pathNeedsMoreRecords(std::int64_t capacity) {
    return "a path of the drawing needs more records than the " + groupedThousands(capacity) +
           " the record table holds: use a larger --tolerance or --simplify";
}

std::string drawingNeedsMoreRecords(std::int64_t capacity) {
    return "the drawing needs more records than the " + groupedThousands(capacity) +
           " the record table holds: use a larger --tolerance or a smaller size";
}

std::string jobSavedNotLoaded(std::string_view job, std::size_t files) {
    return "The drawing is larger than one record table. It is saved as the job " +
           std::string(job) + ", in " + std::to_string(files) +
           " plot files. This window plots one plot file at a time: plot the job with "
           "steptrace-plot.";
}

// The sizes go through wholeOrShort because this message is for drawings that are too large, whose
// lengths may be enormous: 1e300 is shown as "1e+300", 2500.4 as "2500". The scale uses
// shortNumber, which keeps its decimals, such as 12.5.
std::string drawingTooLarge(double width_mm, double height_mm, double steps_per_mm) {
    return "the drawing reaches " + wholeOrShort(width_mm) + " x " + wholeOrShort(height_mm) +
           " mm from its origin, too far at " + shortNumber(steps_per_mm) +
           " steps per mm: use --fit or fewer --steps-per-mm";
}

std::string drawingTooManyPoints(std::int64_t limit) {
    return "the drawing needs more than " + std::to_string(limit) +
           " points to plot: draw it with fewer curves and dashes, or a larger --tolerance";
}

std::string drawingTooManyPaths(std::int64_t limit) {
    return "the drawing needs more than " + std::to_string(limit) +
           " separate lines to plot: draw it with fewer dashes and shapes";
}

std::string drawingTooFarToClip() {
    return "the drawing has a point too far away to cut it to its clip path";
}

// "%g" keeps both sizes to a few characters whatever their magnitude, so the text fits the buffer,
// and a page of 210 x 297 mm is shown without decimals.
std::string drawingTooFarFromPage(double width_mm, double height_mm) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the drawing has a line too far from its %g x %g mm page to cut it there",
                  width_mm, height_mm);
    return text;
}

std::string noSuchLayer(std::string_view path, std::string_view layer,
                        const std::vector<std::string>& layers) {
    // The names are the drawing's: each is shown escaped and cut, and a long list is cut too.
    constexpr std::size_t kNamesShown = 12;
    // Stays empty when the drawing has no layers, and the message then says "it has none".
    std::string known;
    for (std::size_t i = 0; i < layers.size() && i < kNamesShown; ++i) {
        if (!known.empty()) known += ", ";
        known += shownPiece(layers[i]);
    }
    // With 15 layers the first 12 are named and " and 3 more" follows. With exactly 12 nothing is
    // added.
    if (layers.size() > kNamesShown)
        known += " and " + std::to_string(layers.size() - kNamesShown) + " more";
    return "'" + std::string(path) + "' has no layer '" + shownPiece(layer) + "' (it has " +
           (known.empty() ? std::string("none") : known) + ")";
}

std::string svgNotDrawn(std::string_view path, std::int64_t line, std::string_view what) {
    return std::string(path) + ": line " + std::to_string(line) + ": " + std::string(what) +
           " is not converted (it would not be plotted as a renderer draws it)";
}

// Both distances are given as positive amounts to the left of and below the start, not as
// coordinates: a leftmost point at x = -3.2 mm is passed as 3.2.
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

std::string outputIsAnInput(std::string_view path, std::string_view option) {
    return "'" + std::string(path) + "' is read by this run: name another file with " +
           std::string(option);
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

// The sign is set apart first, so that it does not count as a digit when the groups are formed:
// -123456 gives "-123,456", not "-,123,456".
std::string groupedThousands(std::int64_t value) {
    // Appended digit by digit: GCC 12 warns falsely (-Wrestrict) on inserts into the string.
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits still to come, this one included, are a
        // multiple of three. For 64770 that is at i = 2, where 5 - 2 = 3, giving "64,770". The
        // test i > 0 prevents a comma at the front of numbers such as 770.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string journalUnreadable(std::string_view reason) {
    return "The journal of the last run cannot be read: " + std::string(reason);
}

std::string journalNotWritten(std::string_view path, std::string_view reason) {
    return "Could not write the run's journal " + std::string(path) + ": " + std::string(reason);
}

// The overload without an argument gives the bare phrase, for messages that name the file
// elsewhere. The one taking `what` puts the kind of file in front of it.
std::string notARegularFile() {
    return "not a regular file";
}

std::string symlinkToNothing() {
    return "a symlink to nothing";
}

// Unlike fileLargerThan it always counts in bytes and groups the digits: 1048576 gives "larger
// than 1,048,576 bytes", not "1 MiB".
std::string fileTooLarge(std::int64_t maxBytes) {
    return "larger than " + groupedThousands(maxBytes) + " bytes";
}

std::string journalDoesNotFit(std::string_view why) {
    return "The journal of the last run does not fit its plot: " + std::string(why);
}

std::string plotChangedSinceRun(std::string_view file) {
    return std::string(file) + " has changed since its run was interrupted; it cannot be continued";
}

std::string continueRun(std::string_view file, std::int32_t record, std::int32_t records) {
    return "Continue " + std::string(file) + " from record " + std::to_string(record) + " of " +
           std::to_string(records) + "?";
}

// Record numbers count from 1, and the record the run stood at counts as still to do. At record 10
// of 10 the text therefore says 1 record is left, and at record 1 it says all 10.
std::string runCutOff(std::string_view when, CutOffState state, std::int32_t record,
                      std::int32_t records, std::int64_t timeLeftMs) {
    const char* stood = state == CutOffState::Running  ? "running"
                        : state == CutOffState::Paused ? "paused"
                                                       : "stopped";
    std::string text = "The last run did not end. It was last recorded at " + std::string(when) +
                       ", " + stood + " at record " + std::to_string(record) + " of " +
                       std::to_string(records) +
                       ". Left: " + groupedThousands(records - record + 1) + " records";
    // Zero is a known time and is shown as "about 0:00:00"; only a negative value leaves the
    // phrase out. The full stop is added after it so that the sentence ends properly either way.
    if (timeLeftMs >= 0) text += ", about " + durationText(timeLeftMs);
    return text + ".";
}

std::string whereIsTheHead() {
    return "Where is the head now? If unsure (after a power cut, or on the simulated plotter), "
           "move it to the plot's start and choose \"At the plot's start\".";
}

std::string journalDiscarded() {
    return "The run that did not end was discarded.";
}

// Adding 500 before the division rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives
// 2. Rounding comes before the split, so a carry reaches the minutes and hours: 3599500 ms is 3600
// s and shows as "1:00:00", never as "0:59:60". Hours are not wrapped at 24, so long plots show 25
// and more. The casts match "%lld", because std::int64_t may be plain long.
std::string durationText(std::int64_t ms) {
    const std::int64_t seconds = (ms + 500) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Ends in a blank and no line break, so the operator's answer stands on the same line.
// penChangeResumeOrStop ends the same way, with the same letters.
std::string pausedResumeOrStop(std::int32_t record, std::int32_t records) {
    return "Paused at record " + std::to_string(record) + " of " + std::to_string(records) +
           ", pen up. Resume or stop? [r/s] ";
}

std::string continueWith(std::string_view command) {
    return "to continue: " + std::string(command);
}

// Prints the option together with the rejected number, so the operator sees what was typed beside
// the range. Record 0 of a 500-record plot gives "--from-record 0 is not a record of the plot
// (1..500)".
std::string notARecordOfThePlot(std::int32_t record, std::int32_t records) {
    return "--from-record " + std::to_string(record) + " is not a record of the plot (1.." +
           std::to_string(records) + ")";
}

std::string malformedJob(std::string_view path, std::int64_t line, std::string_view detail) {
    const std::string place = line > 0 ? ": line " + std::to_string(line) : std::string();
    return std::string(path) + place + ": " + std::string(detail);
}

std::string jobNoHeader() {
    return "the first line is not \"steptrace-job 1\": not a job file";
}

std::string jobLineNotUnderstood(std::string_view line) {
    constexpr std::size_t kShown = 40;  // characters of the line that fit the message on a line
    // A line of exactly 40 bytes is shown whole; from 41 on the first 40 are followed by "...".
    const std::string shown =
        line.size() > kShown ? std::string(line.substr(0, kShown)) + "..." : std::string(line);
    return "'" + shown + "' is not a plot, a pen change or a comment";
}

std::string jobDigestMalformed() {
    return "the plot's SHA-256 is not 64 hex digits";
}

std::string jobPlotWithoutFile() {
    return "the plot names no file";
}

std::string jobPenWithoutName() {
    return "the pen change names no pen";
}

std::string jobPenAfterPen() {
    return "two pen changes with no plot between them";
}

std::string jobPenAfterLastPlot() {
    return "a pen change after the last plot";
}

std::string jobControlCharacter() {
    return "a control character in the line";
}

std::string jobWithoutPlots() {
    return "the job names no plot file";
}

std::string jobRunsAlone() {
    return "a job runs alone: no other plot file with it";
}

// The file number counts from 1 and names the plot that comes after the change, so the new pen is
// the one that file is drawn with.
std::string penChangeResumeOrStop(std::string_view pen, std::size_t file, std::size_t files) {
    return "Pen change before file " + std::to_string(file) + " of " + std::to_string(files) +
           ": put in the pen " + std::string(pen) + ". Resume or stop? [r/s] ";
}

// The "K" is printed as a letter, as only the file number is at fault: file 4 of a job of 3 gives
// "--from-record 4:K is not a file of the job (1..3)".
std::string notAFileOfTheJob(std::int32_t file, std::size_t files) {
    return "--from-record " + std::to_string(file) + ":K is not a file of the job (1.." +
           std::to_string(files) + ")";
}

std::string jobPlotChanged(std::string_view path) {
    return std::string(path) + " is not the file the job was written for: its SHA-256 differs";
}

std::string headStartsOnSwitch() {
    return "The head starts on a limit switch.";
}

std::string plotTouchesSwitch(std::int64_t closures) {
    return "The plot touches a limit switch " + std::to_string(closures) + " time(s).";
}

std::string stepsLostAtHardStops(std::int64_t steps) {
    return std::to_string(steps) + " step(s) are lost at the hard stops.";
}

// A notice rather than a refusal: it warns that a run cut off later cannot be continued, since
// without the SHA-256 there is nothing to compare the file with, as plotChangedSinceRun reports.
std::string plotNotFingerprinted(std::string_view file, std::string_view reason) {
    return "Could not read " + std::string(file) + " for its SHA-256 (" + std::string(reason) +
           "): a run of it that does not end cannot be continued";
}

}  // namespace steptrace::messages
