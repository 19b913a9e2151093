// A job's next plot file, read, checked and staged in a table of its own on a thread of its own
// while the file before it runs, so that the tick at the boundary only swaps it in.
//
// A record of a plot takes what its text leaves unset from the table, so the next file is
// staged on a copy of the table as the loads so far leave it (the basis). Nothing but a load
// writes the records during a job's run, so the loads alone say what that is: the basis is
// copied once, when the run's first file is loaded, and from then on each staging leaves it as
// the table will be once its file is swapped in.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "plot/plotloader.h"
#include "plot/recordtable.h"

namespace steptrace {

class FileAhead {
public:
    // A staged file: its records in `table` (the basis with the file loaded, end_position set)
    // and the rest of its load; or the message of the error that refused it.
    struct Staged {
        std::unique_ptr<RecordTable> table;
        PreparedLoad rest;
        std::optional<std::string> error;
        double speedFactor = 0.0;  // the speed its timing was computed for
    };

    FileAhead() = default;
    ~FileAhead();  // waits for a staging under way
    FileAhead(const FileAhead&) = delete;
    FileAhead& operator=(const FileAhead&) = delete;

    // Copies `table` as the basis of the next staging (a long copy: before the run). Waits for
    // a staging under way and drops it.
    void setBasis(const RecordTable& table);
    // Starts staging the plot file at `path` on the basis, on a thread that runs at normal
    // priority whatever the caller's. Needs a basis, and no staging under way.
    void stage(std::string path, double speedFactor);
    // Whether a staging was started and not taken yet.
    bool staging() const { return staging_.valid(); }
    // The staged file, once it is ready (at once, unless the file before ran shorter than its
    // staging). The basis then holds the file, unless it was refused.
    Staged take();
    // Takes back the table that a swap left over, to copy the next staged table into.
    void recycle(std::unique_ptr<RecordTable> spent) { spare_ = std::move(spent); }

private:
    struct Done {
        Staged staged;
        std::unique_ptr<RecordTable> basis;
    };
    static Done run(std::string path, double speedFactor, std::unique_ptr<RecordTable> basis,
                    std::unique_ptr<RecordTable> spare);

    std::unique_ptr<RecordTable> basis_;  // the staging thread's while a staging runs
    std::unique_ptr<RecordTable> spare_;  // a table to copy the next staged table into
    std::future<Done> staging_;
};

}  // namespace steptrace
