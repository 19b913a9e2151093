// Reading a drawing file's bytes, as both readers take them.
#pragma once

#include <cstddef>
#include <string>

namespace steptrace::convert {

// Larger than any drawing for a plotter; a bound on memory before the file is parsed.
inline constexpr std::size_t kMaxDrawingBytes = std::size_t{64} << 20;

// The bytes of the drawing at `path`; throws ConvertError "cannot read '<path>': <reason>" for
// a file that cannot be read, is not a regular file, or holds more than kMaxDrawingBytes.
std::string readDrawingBytes(const std::string& path);

}  // namespace steptrace::convert
