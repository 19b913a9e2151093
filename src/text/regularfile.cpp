// Reading a regular file whole, refusing every other kind of file and every file beyond a cap.
#include "text/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/messages.h"

namespace steptrace {

namespace {

std::string reasonOf(FileRefused::Kind kind, int err, std::size_t maxBytes) {
    switch (kind) {
        case FileRefused::Kind::Folder:
            return messages::notARegularFile("a folder");
        case FileRefused::Kind::Device:
            return messages::notARegularFile("a device");
        case FileRefused::Kind::Pipe:
            return messages::notARegularFile("a pipe");
        case FileRefused::Kind::Socket:
            return messages::notARegularFile("a socket");
        case FileRefused::Kind::TooLarge:
            return messages::fileLargerThan(maxBytes);
        case FileRefused::Kind::System:
            break;
    }
    return std::strerror(err);
}

// The refusal for a file of this type, if it is not a regular file.
void checkRegular(mode_t mode) {
    if (S_ISREG(mode)) return;
    if (S_ISDIR(mode)) throw FileRefused(FileRefused::Kind::Folder, EISDIR);
    if (S_ISFIFO(mode)) throw FileRefused(FileRefused::Kind::Pipe, EINVAL);
    if (S_ISSOCK(mode)) throw FileRefused(FileRefused::Kind::Socket, EINVAL);
    throw FileRefused(FileRefused::Kind::Device, EINVAL);
}

[[noreturn]] void systemError() {
    throw FileRefused(FileRefused::Kind::System, errno);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // A successful read closes the file itself, so that a failing close is reported.
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) systemError();
    }

private:
    int fd_;
};

}  // namespace

FileRefused::FileRefused(Kind kind, int err, std::size_t maxBytes)
    : std::runtime_error(reasonOf(kind, err, maxBytes)), kind_(kind), err_(err) {}

std::string readRegularFile(const std::string& path, std::size_t maxBytes) {
    // The type is looked at before the open, which a device may act on, and again on the open
    // file, which the name may no longer name. O_NONBLOCK keeps a pipe put there in between from
    // blocking the open.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) systemError();
    checkRegular(info.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) systemError();
    Descriptor file(fd);
    if (::fstat(file.get(), &info) != 0) systemError();
    checkRegular(info.st_mode);
    if (info.st_size > 0 && static_cast<std::size_t>(info.st_size) > maxBytes)
        throw FileRefused(FileRefused::Kind::TooLarge, EFBIG, maxBytes);

    // The size is a hint only (a file in /proc says 0): the read goes on to the end, one byte
    // past the cap at most.
    std::string bytes(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            systemError();
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (used > maxBytes) throw FileRefused(FileRefused::Kind::TooLarge, EFBIG, maxBytes);
    }
    bytes.resize(used);
    file.close();
    return bytes;
}

}  // namespace steptrace
