// Files the tools write whole (plot files, drawings): each is written under a temporary name
// beside its target and renamed into place only once every file of its set is written, so that
// a failure, or a SIGTERM, SIGINT or SIGHUP, leaves the targets as they were and no temporary
// file behind.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace steptrace {

struct PendingName;

// A file that cannot be written; the message is the reason, without the file's name.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file that writing `path` replaces: `path` itself, or the file its symlinks lead to, so
// that a link stays a link. Throws OutputError when that exists and is not a regular file (a
// device, a FIFO, a folder), or when a symlink leads nowhere.
std::string outputTarget(const std::string& path);

// Whether both names lead to one existing file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b);

class StagedFiles {
public:
    StagedFiles() = default;
    // Removes the temporary files of a set that was not committed.
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes `text`, synced, under a temporary name beside outputTarget(path). Throws
    // OutputError.
    void stage(const std::string& path, std::string_view text);
    // Renames every staged file over its target. Throws OutputError when one cannot be; the
    // files before it are in place then, and the temporaries after it are removed.
    void commit();

private:
    struct Staged {
        PendingName* temporary;  // its name, in the list the signal handler cleans
        std::string target;      // where it goes
    };
    std::vector<Staged> staged_;
};

// SIGTERM, SIGINT and SIGHUP remove the temporary files of every StagedFiles of the process,
// then end it as the signal would have. For a tool that has nothing else to do on them.
void removeStagedFilesOnSignals();

}  // namespace steptrace
