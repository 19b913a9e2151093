// Loading what steptrace-sim runs, and planning a run from a record.
#include "runload.h"

#include <algorithm>

#include "job/jobread.h"
#include "plotter/twinrun.h"
#include "report/plotloads.h"
#include "session/checkedjob.h"
#include "session/jobtwins.h"
#include "text/messages.h"

namespace steptrace::sim {

// Turns the command-line options into a loaded plot or job, then works out the travel for a run
// that begins at a given record. Plot files load directly, while a job file is first read into
// `job` and then has one or all of its files loaded. planFromRecord needs that load done first, as
// it counts the records in the machine's table and takes a later file's start from the same `job`.
std::optional<bool> loadRun(const Options& options, Machine& machine, MotionControl& motion,
                            LoadDisplay& display, report::JsonlWriter& out,
                            std::function<std::int64_t()> now, const Exclusive& exclusive,
                            std::optional<JobRun>& job) {
    const std::int32_t fromFile = options.fromRecord ? options.fromRecord->file : 1;
    bool loaded = false;
    if (std::none_of(options.plotFiles.begin(), options.plotFiles.end(), job::isJobFile)) {
        if (fromFile > 1) throw UsageError(messages::notAFileOfTheJob(fromFile, 1));
        exclusive([&] {
            loaded = report::loadPlots(options.plotFiles, options.records, machine, motion, display,
                                       out);
        });
        return loaded;
    }
    const std::string& path = options.plotFiles.front();
    if (options.plotFiles.size() > 1) throw UsageError(messages::jobRunsAlone());
    try {
        job.emplace(readCheckedJob(path), options.records, false, machine, motion, display, out,
                    std::move(now));
    } catch (const std::runtime_error& error) {  // JobError or FileError
        out.loadFailed(path, display, error.what());
        return std::nullopt;
    }
    // Checked only now because the file count is known once the job has been read.
    if (static_cast<std::size_t>(fromFile) > job->files())
        throw UsageError(messages::notAFileOfTheJob(fromFile, job->files()));
    // File numbers count from 1 and loadAt from 0, so file 3 is loaded as index 2.
    exclusive([&] {
        loaded = options.run ? job->loadAt(static_cast<std::size_t>(fromFile - 1)) : job->loadAll();
    });
    return loaded;
}

void planFromRecord(const Options& options, const Machine& machine, const PlotterGeometry& geometry,
                    SimulatedBus& bus, const std::optional<JobRun>& job,
                    StartFromRecord& fromRecord, report::JsonlWriter& out) {
    // The caller must have made sure that `fromRecord` is set, as it is dereferenced unchecked.
    const RecordPlace from = *options.fromRecord;
    const std::int32_t records = recordCount(machine.plot.table);
    if (from.record > records)
        throw UsageError(messages::notARecordOfThePlot(from.record, records));
    // A copy, so that `geometry` still holds where the head really is.
    PlotterGeometry fromOrigin = geometry;
    if (options.origin) {
        fromOrigin.startX = options.origin->x;
        fromOrigin.startY = options.origin->y;
    }
    // A job's file starts where the files before it leave the head.
    if (job && from.file > 1) {
        // For file 3 this asks for three twins and keeps the last.
        const FileTwin file =
            jobTwins(job->job(), static_cast<std::size_t>(from.file), machine.settings).back();
        fromOrigin.startX += file.startX;
        fromOrigin.startY += file.startY;
    }
    const RecordStart target =
        recordStartAt(runTwin(machine, fromOrigin), recordPosition(from.record));
    // The head is given relative to the origin, like the target: head at 10, origin at 30 and
    // target 5 make a travel from -20 to 5, printed below as 10 to 35.
    const TravelPlan& plan = fromRecord.plan(target, geometry.startX - fromOrigin.startX,
                                             geometry.startY - fromOrigin.startY,
                                             bus.dataRegister(machine.settings.port_base));
    out.travel(geometry.startX, geometry.startY, fromOrigin.startX + target.x,
               fromOrigin.startY + target.y, plan.records.size());
}

}  // namespace steptrace::sim
