// Writing files whole: the target checked, the temporaries staged, renamed, or removed on a
// failure and on a signal.
#include "text/outputfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text/messages.h"

namespace steptrace {

// A temporary file's name, where a signal handler can find it. The names form a list that
// only grows, so that the handler walks it without a lock; a name no longer needed is marked
// free and used again.
struct PendingName {
    enum State : int { kFree, kClaimed, kNamed };
    std::atomic<int> state{kClaimed};
    std::size_t capacity = 0;  // bytes of `name`
    char* name = nullptr;      // NUL-terminated while kNamed
    PendingName* next = nullptr;
};

namespace {

std::atomic<PendingName*> pendingNames{nullptr};
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<PendingName*>::is_always_lock_free);

[[noreturn]] void failWith(int error) {
    throw OutputError(std::strerror(error));
}

// A free entry that holds `size` bytes, or a new one; claimed for the caller.
PendingName* claimName(std::size_t size) {
    for (PendingName* p = pendingNames.load(); p != nullptr; p = p->next) {
        int free = PendingName::kFree;
        if (p->capacity >= size && p->state.compare_exchange_strong(free, PendingName::kClaimed))
            return p;
    }
    auto* made = new PendingName;
    made->capacity = std::max<std::size_t>(size, 256);
    made->name = new char[made->capacity];
    made->next = pendingNames.load();
    while (!pendingNames.compare_exchange_weak(made->next, made)) {
    }
    return made;
}

// Creates the temporary file beside `target` from a name claimed for it; the name is in the
// list before the file exists, so that a signal never leaves it behind.
int createTemporary(const std::string& target, PendingName*& pending) {
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    pending = claimName(pattern.size() + 1);
    std::memcpy(pending->name, pattern.c_str(), pattern.size() + 1);
    pending->state.store(PendingName::kNamed);
    const int fd = ::mkostemp(pending->name, O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        pending->state.store(PendingName::kFree);
        failWith(error);
    }
    return fd;
}

void release(PendingName* pending, bool remove) {
    if (remove) ::unlink(pending->name);
    pending->state.store(PendingName::kFree);
}

void writeAll(int fd, std::string_view text) {
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWith(errno);
        written += static_cast<std::size_t>(n);
    }
}

void removeAndDie(int signal) {
    for (PendingName* p = pendingNames.load(); p != nullptr; p = p->next) {
        if (p->state.load() == PendingName::kNamed) ::unlink(p->name);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

std::string outputTarget(const std::string& path) {
    std::string target = path;
    struct stat status {};
    // A chain of links is followed link by link, so that each one's relative target is read
    // from its own folder; the kernel's own limit on links in a row bounds it.
    for (int links = 0;; ++links) {
        if (::lstat(target.c_str(), &status) != 0) {
            if (errno != ENOENT) failWith(errno);
            if (target != path) throw OutputError(messages::symlinkToNothing());
            return target;
        }
        if (!S_ISLNK(status.st_mode)) break;
        if (links == 40) failWith(ELOOP);
        std::error_code failed;
        const std::filesystem::path next = std::filesystem::read_symlink(target, failed);
        if (failed) failWith(failed.value());
        target = (next.is_absolute() ? next : std::filesystem::path(target).parent_path() / next)
                     .string();
    }
    if (!S_ISREG(status.st_mode)) throw OutputError(messages::notARegularFile());
    return target;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

StagedFiles::~StagedFiles() {
    for (const Staged& file : staged_) release(file.temporary, true);
}

void StagedFiles::stage(const std::string& path, std::string_view text) {
    const std::string target = outputTarget(path);
    PendingName* pending = nullptr;
    const int fd = createTemporary(target, pending);
    try {
        writeAll(fd, text);
        // mkstemp makes the file private; what we write is an ordinary document.
        if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) failWith(errno);
    } catch (const OutputError&) {
        ::close(fd);
        release(pending, true);
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        release(pending, true);
        failWith(error);
    }
    staged_.push_back({pending, target});
}

void StagedFiles::commit() {
    while (!staged_.empty()) {
        const Staged file = staged_.front();
        if (::rename(file.temporary->name, file.target.c_str()) != 0) failWith(errno);
        release(file.temporary, false);
        staged_.erase(staged_.begin());
    }
}

void removeStagedFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace steptrace
