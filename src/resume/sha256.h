// The SHA-256 of a file, to tell whether a plot file is still the one a run was made of.
#pragma once

#include <cstdint>
#include <string>

namespace steptrace {

// The largest file hashed: far beyond a plot file of a full record table.
inline constexpr std::int64_t kMaxHashedBytes = 64 * 1024 * 1024;

// 64 lower-case hex digits. Throws FileError when the file cannot be read, and
// std::runtime_error when it is not a regular file or larger than kMaxHashedBytes; never
// blocks on a FIFO.
std::string sha256OfFile(const std::string& path);
// The same of bytes in memory.
std::string sha256Of(const std::string& bytes);

}  // namespace steptrace
