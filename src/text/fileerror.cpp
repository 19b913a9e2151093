// File errors with the program's messages, and the mapping from Linux errno values.
#include "text/fileerror.h"

#include <cerrno>

#include "text/messages.h"
#include "text/regularfile.h"

namespace steptrace {

// Builds file errors by three routes that meet in the private constructor, which pairs a code with
// its text: a table code looks up its message, fromErrno maps errno values, and refused words a
// FileRefused.
FileError::FileError(int code) : FileError(code, messages::fileError(code)) {}

FileError::FileError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

FileError FileError::fromErrno(int err) {
    switch (err) {
        case ENOENT:
            return FileError(2);
        case ENOTDIR:
        case ENAMETOOLONG:
            return FileError(3);
        case EMFILE:
        case ENFILE:
            return FileError(4);
        case EACCES:
        case EPERM:
        case EISDIR:
            return FileError(5);
        default:
            // The two-argument constructor keeps an unmapped errno away from the table's text for
            // the same number.
            return FileError(err, messages::ioError(err));
    }
}

FileError FileError::refused(const FileRefused& refusal) {
    // The refusal's errno is kept as it is, without fromErrno's mapping.
    return FileError(refusal.err(), messages::fileRefused(refusal.what()));
}

}  // namespace steptrace
