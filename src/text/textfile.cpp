// Reading a plot file as text lines.
#include "text/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/fileerror.h"

namespace steptrace {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = 26;

// Closes the descriptor on the way out of a failed read; a successful read closes it
// itself so that a failing close is reported.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw FileError::fromErrno(errno);
    }

private:
    int fd_;
};

}  // namespace

std::string readFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError::fromErrno(errno);
    Descriptor file(fd);

    // Opening a folder for reading succeeds on Linux; it must fail like any unreadable file.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw FileError::fromErrno(errno);
    if (S_ISDIR(info.st_mode)) throw FileError::fromErrno(EISDIR);
    // Only files and pipes come to an end: a device such as /dev/zero would be read until the
    // memory runs out.
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) throw FileError::fromErrno(EACCES);

    std::string bytes;
    // The size is a hint only: the file may grow or shrink while it is read.
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096;
    bytes.resize(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno(errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    file.close();
    return bytes;
}

std::string joinLines(std::string_view bytes) {
    if (const void* end = std::memchr(bytes.data(), kEndOfText, bytes.size())) {
        bytes =
            bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()));
    }

    std::string joined;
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
            if (in < last && *in == kLineFeed) ++in;
        }
    }
    joined.resize(static_cast<std::size_t>(out - joined.data()));
    return joined;
}

}  // namespace steptrace
