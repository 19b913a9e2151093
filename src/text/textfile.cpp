// Reading a plot file as text lines.
#include "text/textfile.h"

#include <cstring>

#include "text/fileerror.h"
#include "text/regularfile.h"

namespace steptrace {

namespace {

// Loads a plot file's raw bytes, turning each refusal into a FileError, and separately flattens
// CR-ended text into one string; neither function calls the other.
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = 26;

}  // namespace

std::string readFileBytes(const std::string& path) {
    try {
        return readRegularFile(path, kMaxPlotFileBytes);
    } catch (const FileRefused& refused) {
        // Only this kind carries the errno of a failed call; the others hold a fixed code, such as
        // EINVAL for a pipe.
        if (refused.kind() == FileRefused::Kind::System) throw FileError::fromErrno(refused.err());
        throw FileError::refused(refused);
    }
}

std::string joinLines(std::string_view bytes) {
    if (const void* end = std::memchr(bytes.data(), kEndOfText, bytes.size())) {
        bytes =
            bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()));
    }

    std::string joined;
    // Joining only drops bytes, so the input's size is room enough for every copy below.
    joined.resize(bytes.size());
    char* out = joined.data();
    const char* in = bytes.data();
    const char* const last = in + bytes.size();
    while (in < last) {
        const void* found = std::memchr(in, kCarriageReturn, static_cast<std::size_t>(last - in));
        const char* lineEnd = found ? static_cast<const char*>(found) : last;
        std::memcpy(out, in, static_cast<std::size_t>(lineEnd - in));
        out += lineEnd - in;
        in = lineEnd;
        if (in < last) {
            ++in;  // the carriage return
            // Skips one LF at most: "A\r\n\nB" gives "A\nB". The bound matters when CR is the last
            // byte.
            if (in < last && *in == kLineFeed) ++in;
        }
    }
    // Trims to the bytes copied: "ab\r\ncd" goes from 6 to 4.
    joined.resize(static_cast<std::size_t>(out - joined.data()));
    return joined;
}

}  // namespace steptrace
