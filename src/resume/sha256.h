// The SHA-256 of a file, to tell whether a plot file is still the one a run was made of.
#pragma once

#include <string>

namespace steptrace {

// 64 lower-case hex digits. Throws FileError when the file cannot be read.
std::string sha256OfFile(const std::string& path);
// The same of bytes in memory.
std::string sha256Of(const std::string& bytes);

}  // namespace steptrace
