// Reading a plot file as text lines.
#pragma once

#include <string>
#include <string_view>

namespace steptrace {

// The whole file's bytes; throws FileError on open, read or close failure.
std::string readFileBytes(const std::string& path);

// Joins the lines of `bytes` with nothing between them. A line ends at CR, and one LF right
// after that CR belongs to the line end; any other LF is an ordinary character; byte 26 ends
// the text; byte 0 is ordinary; the last line needs no terminator.
std::string joinLines(std::string_view bytes);

}  // namespace steptrace
