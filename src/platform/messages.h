// Every text the program shows an operator: error messages and notices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace steptrace::messages {

// Integer conversion: the whole offending text stands in the message.
std::string notAValidInteger(std::string_view text);

// File errors by their code (2 "File not found", 3 "Invalid filename", ...;
// an unknown code gives "I/O error <code>").
std::string fileError(int code);
// "I/O error <code>": a file error outside the table.
std::string ioError(int code);

// A plot with more records than the record table holds.
std::string tooManyRecords(std::int64_t capacity);

// The port device notice, shown once per base address when the hardware is not used.
std::string simulatedPlotter(std::uint16_t base, std::string_view reason);
// The port device notice when the hardware is used: "Parallel port at 0x378: /dev/parport0".
std::string portInUse(std::uint16_t base, std::string_view description);

// The port devices as the operator sees them named (a ppdev device is named by its path).
std::string directPortDevice();
std::string simulatedPlotterDevice();

// A port access that failed during a run or a status poll.
std::string portAccessFailed(std::uint16_t address, std::string_view reason);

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

}  // namespace steptrace::messages
