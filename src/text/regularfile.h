// Reading the whole of a file a user names, when it is a regular file no larger than a cap.
//
// A folder reads as nothing, a device such as /dev/zero never ends, and a pipe blocks its opener
// until a writer comes (or for ever): each is refused by its type before it is opened for reading.
// A file beyond the cap is refused by its size, and one that grows past it while read is refused
// as soon as it does, so memory stays bounded whatever the path names.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace steptrace {

// Why a file was not read: a system error, or what the file is.
class FileRefused : public std::runtime_error {
public:
    enum class Kind { System, Folder, Device, Pipe, Socket, TooLarge };
    // The message (what()) is one line in lower case: the system's text for `err`, or ours.
    FileRefused(Kind kind, int err, std::size_t maxBytes = 0);
    Kind kind() const { return kind_; }
    int err() const { return err_; }  // errno for Kind::System

private:
    Kind kind_;
    int err_;
};

// The file's bytes; throws FileRefused when it is not a regular file, when it holds more than
// `maxBytes`, or when the system fails to open or read it.
std::string readRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace steptrace
