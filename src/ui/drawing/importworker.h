// "Import drawing…" off the GUI thread: the conversion and its preview on a worker thread, with
// progress and Cancel.
//
// The worker owns nothing of the window: it gets the file, the options and the travel area by
// value, and hands back what it made. Its progress and its outcome reach the GUI thread only as
// queued calls, which run on the thread that made the worker; no widget is touched from the
// worker. Cancel sets a flag that the conversion's progress hook reads between records planned
// and between slices of the twin runs. The destructor cancels and joins the thread.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "timing/checkedmutex.h"
#include "ui/drawing/drawingimport.h"

namespace steptrace::ui {

// How an import ended.
struct ImportOutcome {
    std::optional<ImportedDrawing> imported;  // the drawing, when it was converted
    bool cancelled = false;
    QString error;               // the one-line message when it failed
    std::int64_t elapsedMs = 0;  // how long the conversion and its preview took
};

class ImportWorker : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(int permille)>;
    using Done = std::function<void(ImportOutcome outcome)>;
    // `progress` and `done` are called on the thread that made the worker.
    ImportWorker(Progress progress, Done done, QObject* parent = nullptr);
    ~ImportWorker() override;

    // Starts an import; refused (false) while one is under way.
    bool start(const QString& path, const convert::ConvertOptions& options,
               const PlotterGeometry& geometry);
    // Asks the import under way to stop; `done` follows with `cancelled` set.
    void cancel() { cancelRequested_ = true; }
    // From start() until `done` has been called.
    bool busy() const { return busy_; }

private:
    void run(QString path, convert::ConvertOptions options, PlotterGeometry geometry);
    bool onWorkerProgress(double fraction);
    // On the GUI thread: hands on what the worker left in the mailbox. The worker asks for it by
    // name, so that the queued call is made and freed inside Qt and carries no data of ours;
    // the data goes through the mailbox, under its lock.
    Q_INVOKABLE void deliver();
    void post();

    Progress progress_;
    Done done_;
    std::thread thread_;
    std::atomic<bool> cancelRequested_ = false;
    int lastPermille_ = -1;  // worker thread only: the last progress posted
    CheckedMutex mailboxMutex_;
    std::optional<int> postedPermille_ GUARDED_BY(mailboxMutex_);
    std::shared_ptr<ImportOutcome> postedOutcome_ GUARDED_BY(mailboxMutex_);
    bool busy_ = false;  // GUI thread only
};

}  // namespace steptrace::ui
