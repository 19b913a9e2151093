// The journal's live part: a shared mapping of two slots, each guarded by a sequence number and
// a checksum.
#include "resume/livejournal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "resume/journal.h"
#include "text/messages.h"

namespace steptrace {

namespace {

constexpr std::uint64_t kMagic = 0x31'45'56'49'4C'54'53'00;  // "\0STLIVE1", little-endian
constexpr std::size_t kPageBytes = 4096;

// One position as it lies in the file. `sequence` is 2n while position n is whole in it, odd
// while it is written; `check` covers every other field.
struct Slot {
    std::uint64_t sequence;
    std::uint64_t plotKey;
    std::int32_t records;
    std::int32_t record;
    std::int32_t headX;
    std::int32_t headY;
    std::uint64_t check;
};

struct Page {
    std::uint64_t magic;
    Slot slots[2];
};
static_assert(sizeof(Page) <= kPageBytes);
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free &&
              std::atomic_ref<std::int32_t>::is_always_lock_free);

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    // FNV-1a over the value's eight bytes: enough to tell a slot from a torn or foreign one.
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (value >> (8 * byte)) & 0xFF;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

std::uint64_t checksum(std::uint64_t sequence, const LiveRun& run, const LivePosition& at) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const std::uint64_t value :
         {sequence, run.plotKey, std::uint64_t(std::uint32_t(run.records)),
          std::uint64_t(std::uint32_t(at.record)), std::uint64_t(std::uint32_t(at.headX)),
          std::uint64_t(std::uint32_t(at.headY))}) {
        hash = mix(hash, value);
    }
    return hash;
}

template <typename T>
void put(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

template <typename T>
T get(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

[[noreturn]] void fail(const std::string& path) {
    throw JournalError(
        messages::journalNotWritten(path, messages::systemCallFailed("open", errno)));
}

}  // namespace

std::uint64_t LiveRun::keyOf(std::string_view sha256) {
    if (sha256.size() != 64) return 0;
    std::uint64_t key = 0;
    for (const char c : sha256.substr(0, 16)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return 0;
        key = key << 4 | static_cast<std::uint64_t>(digit);
    }
    return key;
}

LiveJournal::LiveJournal(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) fail(path);
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        (static_cast<std::size_t>(status.st_size) != kPageBytes &&
         ::ftruncate(file, kPageBytes) != 0)) {
        ::close(file);
        errno = EINVAL;
        fail(path);
    }
    void* page = ::mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    ::close(file);
    if (page == MAP_FAILED) fail(path);
    page_ = page;
    Page& live = *static_cast<Page*>(page_);
    // Go on from the positions in the file, so that ours are the newest.
    for (const Slot& slot : live.slots) published_ = std::max(published_, get(slot.sequence) / 2);
    put(live.magic, kMagic);
}

LiveJournal::~LiveJournal() {
    ::munmap(page_, kPageBytes);
}

void LiveJournal::publish(const LiveRun& run, const LivePosition& position) noexcept {
    const std::uint64_t n = ++published_;
    Slot& slot = static_cast<Page*>(page_)->slots[n % 2];
    // The odd number goes first and the even one last: a slot read between them is not whole.
    std::atomic_ref<std::uint64_t>(slot.sequence).store(2 * n - 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    put(slot.plotKey, run.plotKey);
    put(slot.records, run.records);
    put(slot.record, position.record);
    put(slot.headX, position.headX);
    put(slot.headY, position.headY);
    put(slot.check, checksum(2 * n, run, position));
    std::atomic_ref<std::uint64_t>(slot.sequence).store(2 * n, std::memory_order_release);
}

void LiveJournal::sync() noexcept {
    ::msync(page_, kPageBytes, MS_SYNC);
}

std::string liveJournalPath(const std::string& journalPath) {
    return journalPath + ".live";
}

std::optional<LivePosition> readLiveJournal(const std::string& path, const LiveRun& run) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    struct stat status {};
    Page page{};
    const bool read = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                      ::pread(file, &page, sizeof page, 0) == static_cast<ssize_t>(sizeof page);
    ::close(file);
    if (!read || page.magic != kMagic) return std::nullopt;
    std::optional<LivePosition> newest;
    std::uint64_t newestSequence = 0;
    for (const Slot& slot : page.slots) {
        const LiveRun of{slot.plotKey, slot.records};
        const LivePosition at{slot.record, slot.headX, slot.headY};
        const bool whole = slot.sequence % 2 == 0 && slot.sequence > newestSequence &&
                           slot.check == checksum(slot.sequence, of, at);
        if (whole && of.plotKey == run.plotKey && of.records == run.records) {
            newest = at;
            newestSequence = slot.sequence;
        }
    }
    return newest;
}

}  // namespace steptrace
