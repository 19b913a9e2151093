// A job's next plot file, staged off the schedule's thread.
#include "session/fileahead.h"

#include <pthread.h>
#include <sched.h>

#include <exception>
#include <utility>

namespace steptrace {

namespace {

// A thread started from the schedule's inherits its real-time policy; a long staging at that
// policy would hold the processor from the schedule and count against the run-time limit that
// ends a real-time thread that never blocks. A thread may always lower its own.
void runAtNormalPriority() {
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}

}  // namespace

FileAhead::~FileAhead() {
    if (staging_.valid()) staging_.wait();
}

void FileAhead::setBasis(const RecordTable& table) {
    if (staging_.valid()) staging_.get();
    basis_ = std::make_unique<RecordTable>(table);
}

void FileAhead::stage(std::string path, double speedFactor) {
    staging_ = std::async(std::launch::async, &FileAhead::run, std::move(path), speedFactor,
                          std::move(basis_), std::move(spare_));
}

FileAhead::Staged FileAhead::take() {
    Done done = staging_.get();
    basis_ = std::move(done.basis);
    return std::move(done.staged);
}

FileAhead::Done FileAhead::run(std::string path, double speedFactor,
                               std::unique_ptr<RecordTable> basis,
                               std::unique_ptr<RecordTable> spare) {
    runAtNormalPriority();
    Done done;
    done.staged.speedFactor = speedFactor;
    try {
        done.staged.rest = stagePlotFile(path, *basis, speedFactor);
        // The basis stays with the staging for the file after; the run takes a copy.
        if (spare) {
            *spare = *basis;
        } else {
            spare = std::make_unique<RecordTable>(*basis);
        }
        done.staged.table = std::move(spare);
    } catch (const std::exception& error) {
        done.staged.error = error.what();
    }
    done.basis = std::move(basis);
    return done;
}

}  // namespace steptrace
