// Reading a plot file as text lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace steptrace {

// A full table of records takes about 1 MB: anything near this size is no plot, and reading it
// would only cost memory.
inline constexpr std::size_t kMaxPlotFileBytes = std::size_t{64} << 20;

// The whole file's bytes; throws FileError on open, read or close failure, and for a file that
// is not a regular file (a folder, a device, a pipe) or holds more than kMaxPlotFileBytes.
std::string readFileBytes(const std::string& path);

// Joins the lines of `bytes` with nothing between them. A line ends at CR, and one LF right
// after that CR belongs to the line end; any other LF is an ordinary character; byte 26 ends
// the text; byte 0 is ordinary; the last line needs no terminator.
std::string joinLines(std::string_view bytes);

}  // namespace steptrace
