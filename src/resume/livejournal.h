// The journal's live part: the record in progress and the head, in a small file beside the
// journal that the run maps shared and updates on every tick.
//
// The text journal is written at most once a second, so on its own it names a head a few steps
// from where a killed run left it. A store into a shared mapping costs no system call, and the
// page it lands in belongs to the kernel's page cache: it outlives the process, SIGKILL
// included, and any later reader of the file sees it. A power cut can lose it; the keeper syncs
// it before every write of the text journal, so that on the disk it is never older than that.
//
// The page holds two slots, written in turn, each between two stores of a sequence number
// (odd while it is written) and closed by a checksum: a reader takes the newest slot that is
// whole, so a write cut short by the kill leaves the one before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace steptrace {

// Where a run stood: the record in progress and the head, in steps from the plot's origin.
struct LivePosition {
    std::int32_t record = 1;
    std::int32_t headX = 0;
    std::int32_t headY = 0;

    bool operator==(const LivePosition&) const = default;
};

// Which run a position belongs to: the plot's hash and record count.
struct LiveRun {
    std::uint64_t plotKey = 0;  // the first 16 hex digits of the plot's SHA-256
    std::int32_t records = 0;

    // The key of a plot by its SHA-256 (64 hex digits); 0 for anything else.
    static std::uint64_t keyOf(std::string_view sha256);
};

class LiveJournal {
public:
    // Maps `path`, made (0600) when missing and never opened through a symlink; its folder
    // must exist. Throws JournalError.
    explicit LiveJournal(const std::string& path);
    ~LiveJournal();
    LiveJournal(const LiveJournal&) = delete;
    LiveJournal& operator=(const LiveJournal&) = delete;

    // The run stands at `position`. One writer thread at a time (the ticks'): no lock, no
    // allocation, no system call.
    void publish(const LiveRun& run, const LivePosition& position) noexcept;
    // Writes the page to the disk (msync), from any thread.
    void sync() noexcept;

private:
    void* page_ = nullptr;
    std::uint64_t published_ = 0;  // positions published so far; the writer's own
};

// The journal's live part beside the journal at `journalPath`.
std::string liveJournalPath(const std::string& journalPath);

// The newest whole position of `run` in the live file at `path`; none when there is no such
// file (or it is not a regular file), or no whole position of that run in it. Never blocks.
std::optional<LivePosition> readLiveJournal(const std::string& path, const LiveRun& run);

}  // namespace steptrace
