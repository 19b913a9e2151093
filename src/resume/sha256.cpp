// SHA-256 through Nettle.
#include "resume/sha256.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "text/fileerror.h"
#include "text/messages.h"

namespace steptrace {

namespace {

// Turns bytes in memory, or a regular file read in pieces of up to 64 KiB, into a SHA-256 in hex.
// Both routes feed a Nettle context and end in the same hex step, so equal content gives equal
// strings that callers can compare directly. Once the file is open, each error path closes it
// before throwing.
std::string hex(const std::array<std::uint8_t, SHA256_DIGEST_SIZE>& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        // High half first: byte 0x0A becomes "0a", so the leading zero is kept and the length
        // stays fixed.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace

std::string sha256Of(const std::string& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return hex(digest);
}

std::string sha256OfFile(const std::string& path) {
    // Never blocks on a FIFO or reads a device without end: only a regular file of at most
    // kMaxHashedBytes is hashed.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) throw FileError::fromErrno(errno);
    // Zeroed so that a failed fstat, which leaves no file type here, is reported as not a regular
    // file.
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > kMaxHashedBytes) {
        const bool regular = S_ISREG(status.st_mode);
        ::close(file);
        throw std::runtime_error(regular ? messages::fileTooLarge(kMaxHashedBytes)
                                         : messages::notARegularFile());
    }
    sha256_ctx context;
    sha256_init(&context);
    std::array<std::uint8_t, 65536> buffer{};
    for (std::int64_t total = 0; total <= kMaxHashedBytes;) {
        const ssize_t n = ::read(file, buffer.data(), buffer.size());
        // A signal cut the read short before it delivered data, so reading again skips nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(file);
            throw FileError::fromErrno(error);
        }
        if (n == 0) break;
        sha256_update(&context, static_cast<std::size_t>(n), buffer.data());
        total += n;
    }
    ::close(file);
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return hex(digest);
}

}  // namespace steptrace
