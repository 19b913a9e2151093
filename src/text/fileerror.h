// File errors with the program's messages, and the mapping from Linux errno values.
#pragma once

#include <stdexcept>
#include <string>

namespace steptrace {

class FileRefused;

class FileError : public std::runtime_error {
public:
    // A code of the program's file error table (2 "File not found", 3, 4, 5, 100, 101, 106).
    explicit FileError(int code);
    int code() const { return code_; }

    // ENOENT -> 2, ENOTDIR/ENAMETOOLONG -> 3, EMFILE/ENFILE -> 4, EACCES/EPERM/EISDIR -> 5;
    // any other errno keeps its value and reads "I/O error <errno>", even where that number
    // is also a code of the table (EIO is 5, but it is no "File access denied").
    static FileError fromErrno(int err);
    // A file refused for what it is (a folder, a device, a pipe, one too large), in a message of
    // its own: "File is a folder, not a regular file". The code is the refusal's errno.
    static FileError refused(const FileRefused& refusal);

private:
    FileError(int code, const std::string& message);

    int code_;
};

}  // namespace steptrace
