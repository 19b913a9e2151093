// Every text the program shows an operator: error messages and notices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace steptrace::messages {

// Integer conversion: the whole offending text stands in the message.
std::string notAValidInteger(std::string_view text);

// File errors by their code (2 "File not found", 3 "Invalid filename", ...;
// an unknown code gives "I/O error <code>").
std::string fileError(int code);
// "I/O error <code>": a file error outside the table.
std::string ioError(int code);

// A file that is not read for what it is: "a folder, not a regular file" ("a device", "a pipe").
std::string notARegularFile(std::string_view what);
// A file beyond a reader's cap: "larger than 64 MiB".
std::string fileLargerThan(std::size_t bytes);
// The file error for either of the two above: "File is a folder, not a regular file".
std::string fileRefused(std::string_view reason);

// A plot with more records than the record table holds.
std::string tooManyRecords(std::int64_t capacity);

// The port device notice, shown once per base address when the hardware is not used.
std::string simulatedPlotter(std::uint16_t base, std::string_view reason);
// The port device notice when the hardware is used: "Parallel port at 0x378: /dev/parport0".
std::string portInUse(std::uint16_t base, std::string_view description);

// The port devices as the operator sees them named (a ppdev device is named by its path).
std::string directPortDevice();
std::string simulatedPlotterDevice();

// Why the schedule runs at no real-time priority: one line each, "No real-time priority: …".
std::string noRealTimePriority(std::string_view reason);
std::string noSystemBus(std::string_view reason);
std::string noRealtimeKit();
std::string realtimeKitRefused();
std::string realtimeKitSilent();
std::string realtimeKitGrantsNone();
std::string realtimeKitFailed(std::string_view detail);
std::string runTimeNotLimited(std::string_view reason);
// A priority lost during the run: given up at the run-time limit (ms), or taken back from outside.
std::string priorityGivenUp(std::int64_t limitMs);
std::string priorityTakenBack();

// The port device notice when a port is listed at the base but cannot be used.
std::string portNotUsable(std::uint16_t base, std::string_view reason);
// A port access that failed during a run or a status poll.
std::string portAccessFailed(std::uint16_t address, std::string_view reason);

// The parallel port faults an operator can fix, each one line that says how.
// A ppdev device that another driver holds (the claim or the exclusive access was refused).
std::string portHeldByAnotherDriver(std::string_view device);
// A ppdev device the user may not open.
std::string portOpenRefused(std::string_view device, int err);
// steptrace-plot finds no hardware port it can use at `base`.
std::string cannotPlotOnPort(std::uint16_t base, std::string_view reason);
// A device that failed during a run: "<device> failed at record <record> (<reason>)...".
std::string portFailedAtRecord(std::string_view device, std::int64_t record, int err);

// Reasons given inside the two messages above.
// No ppdev device and no parport I/O range listed at the base.
std::string noParallelPortListed();
// A system call that failed: "<what>: <the system's text for err>".
std::string systemCallFailed(std::string_view what, int err);
// Direct port instructions on a processor that has none.
std::string directPortAccessUnsupported();
// An access at an address that is not one of the port's registers.
std::string addressOutsidePort();

// The text of an error box: the message with "." appended when it does not already
// end in "." or a character that sorts before it.
std::string errorBoxText(std::string_view message);

// The caption of an error box: the program file's name without its folder, cut at its
// first ".", every character after the first in lower case.
std::string applicationTitle(std::string_view programPath);

// The drawing window could not write its picture: "Could not save the drawing to <path>".
std::string drawingNotSaved(std::string_view path);
// Asked before a load ends the running plot.
std::string loadStopsRun();
// "Start plotter" or "Start from record…" with no plot loaded.
std::string loadPlotFirst();
// The drawing window's plotter settings put the start beyond the travel area's hard stops.
std::string startBeyondTravel(std::int32_t startX, std::int32_t startY, std::int32_t maxX,
                              std::int32_t maxY);
// Asked when a plot file was made for another speed than the one in force.
std::string speedDiffers(double marked, double inForce);

// The drawing converter (steptrace-convert and "Import drawing…").
// A drawing file that cannot be read: "cannot read '<path>': <reason>".
std::string cannotReadDrawing(std::string_view path, std::string_view reason);
// A file whose name is neither SVG nor HPGL.
std::string unknownDrawingFormat(std::string_view path);
// A piece of a drawing quoted in a message (a name, a number): control characters written as
// \xNN, and cut after `maxBytes` with "..." so that the message stays one short line.
std::string shownPiece(std::string_view text, std::size_t maxBytes = 40);
// What makes an SVG file's XML unreadable, in the reader's words.
enum class XmlFault {
    NotWellFormed,
    OutOfMemory,
    Empty,
    ContentAfterEnd,
    EndTagMismatch,
    ElementNotClosed,
    AttributeTwice,
    BadCharacter,
    UnknownEncoding,
    UndeclaredPrefix,
    UndeclaredEntity,
    EntityLoop,
    ExternalEntity,
    LessThanInAttribute,
    EntitiesTooLarge,
};
std::string xmlFault(XmlFault fault);
// A malformed drawing, with the place: "<path>: line 3: <detail>".
std::string malformedDrawing(std::string_view path, std::int64_t line, std::string_view detail);
// A malformed HPGL command: "<path>: line 3, command 5 (PD): <detail>".
std::string malformedHpgl(std::string_view path, std::int64_t line, std::int64_t command,
                          std::string_view mnemonic, std::string_view detail);
// A drawing with no visible line.
std::string nothingToDraw(std::string_view path);
// A drawing that needs more records than the table holds, and what to do about it.
std::string drawingNeedsTooManyRecords(std::int64_t needed, std::int64_t capacity);
// The same, found while planning, before the whole count is known.
std::string drawingNeedsMoreRecords(std::int64_t capacity);
// "Load for plotting" of a drawing that needs more than one table: the main window loads one
// plot file, so the job of its files is saved for steptrace-plot and nothing is loaded.
std::string jobSavedNotLoaded(std::string_view job, std::size_t files);
// A drawing cut into parts at its paths, one of which alone needs more records than a table.
std::string pathNeedsMoreRecords(std::int64_t capacity);
// A drawing whose coordinates in steps lie beyond what a plot can reach.
std::string drawingTooLarge(double width_mm, double height_mm, double steps_per_mm);
// A drawing with a point too far from its page to cut it there.
std::string drawingTooFarFromPage(double width_mm, double height_mm);
// A drawing whose curves, dashes and clips would make more points than the reader keeps.
std::string drawingTooManyPoints(std::int64_t limit);
// A drawing that would make more separate lines than the reader keeps.
std::string drawingTooManyPaths(std::int64_t limit);
// A drawing with a point too far away to be cut to a clip path.
std::string drawingTooFarToClip();
// --layer names a layer the drawing does not have.
std::string noSuchLayer(std::string_view path, std::string_view layer,
                        const std::vector<std::string>& layers);
// An SVG feature the reader would plot otherwise than a renderer draws it.
std::string svgNotDrawn(std::string_view path, std::int64_t line, std::string_view what);
// A drawing with lines left of or below the head's start.
std::string drawingBehindStart(double left_mm, double below_mm);
// The plot file could not be written.
std::string cannotWritePlot(std::string_view path, std::string_view reason);
// An output file that is one of the files read: "'<path>' is read by this run: name another
// file with <option>".
std::string outputIsAnInput(std::string_view path, std::string_view option);
// The plot file named is the drawing itself.
std::string plotIsTheDrawing(std::string_view path);
// The twin contradicted the converter's plan.
std::string converterInternalError(std::string_view detail);
// The window's import met an error other than a drawing it cannot convert.
std::string converterFailed(std::string_view detail);
// Grouped thousands: 64770 -> "64,770".
std::string groupedThousands(std::int64_t value);

// The journal of an interrupted run.
// A journal that cannot be read or makes no sense: one line for the status bar.
std::string journalUnreadable(std::string_view reason);
// A journal that could not be written: "Could not write the run's journal <path>: <reason>".
std::string journalNotWritten(std::string_view path, std::string_view reason);
// The interrupted run's plot file is no longer what it was.
std::string plotChangedSinceRun(std::string_view file);
// A named file that is a folder, a device or a FIFO: "not a regular file".
std::string notARegularFile();
// An output named through a symlink that leads to no file: "a symlink to nothing".
std::string symlinkToNothing();
// A file larger than the program reads for its purpose: "larger than <n> bytes".
std::string fileTooLarge(std::int64_t maxBytes);
// A journal that does not fit the plot it names or the plotter, and why.
std::string journalDoesNotFit(std::string_view why);
// The offer at start-up: "Continue <file> from record k of n?".
std::string continueRun(std::string_view file, std::int32_t record, std::int32_t records);
// How the run stood when the journal was last written.
enum class CutOffState { Running, Paused, Stopped };
// Before the offer: that the last run did not end, when its journal was last written (`when`),
// how it stood then and what is left of it (`timeLeftMs` below 0: not known).
std::string runCutOff(std::string_view when, CutOffState state, std::int32_t record,
                      std::int32_t records, std::int64_t timeLeftMs);
// After the offer: where the head may be, and the safe answer.
std::string whereIsTheHead();
// The operator discarded the journal of the run that did not end.
std::string journalDiscarded();
// A duration as h:mm:ss, to the nearest second.
std::string durationText(std::int64_t ms);

// The job file: a malformed job with the place, "<path>: line 3: <detail>" (no line: 0).
std::string malformedJob(std::string_view path, std::int64_t line, std::string_view detail);
// The details of a malformed job.
std::string jobNoHeader();
std::string jobLineNotUnderstood(std::string_view line);
std::string jobDigestMalformed();
std::string jobPlotWithoutFile();
std::string jobPenWithoutName();
std::string jobPenAfterPen();
std::string jobPenAfterLastPlot();
std::string jobControlCharacter();
std::string jobWithoutPlots();
// A job given with other plot files.
std::string jobRunsAlone();
// The question at a pen change of a job: "Pen change before file 2 of 3: put in the pen red.
// Resume or stop? [r/s] ".
std::string penChangeResumeOrStop(std::string_view pen, std::size_t file, std::size_t files);
// A job's file number outside the job: "--from-record F:K is not a file of the job (1..n)".
std::string notAFileOfTheJob(std::int32_t file, std::size_t files);
// A plot file of a job that is no longer the file the job was written for.
std::string jobPlotChanged(std::string_view path);

// steptrace-plot, paused by Ctrl+C: "Paused at record k of n, pen up. Resume or stop? [r/s] ".
std::string pausedResumeOrStop(std::int32_t record, std::int32_t records);
// The command that continues a run that did not end: "to continue: <command>".
std::string continueWith(std::string_view command);
// A record number outside the loaded plot: "--from-record K is not a record of the plot (1..n)".
std::string notARecordOfThePlot(std::int32_t record, std::int32_t records);

// The preview's warnings about the plot on the plotter.
std::string headStartsOnSwitch();
std::string plotTouchesSwitch(std::int64_t closures);
std::string stepsLostAtHardStops(std::int64_t steps);

// A loaded plot whose SHA-256 could not be taken: a run of it that does not end cannot be
// continued.
std::string plotNotFingerprinted(std::string_view file, std::string_view reason);

}  // namespace steptrace::messages
