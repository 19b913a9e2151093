// The import's worker thread and the queued calls that bring its results back.
#include "ui/drawing/importworker.h"

#include <QElapsedTimer>
#include <memory>
#include <utility>

#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::ui {

// Runs one conversion at a time on its own std::thread and brings results back through a mailbox
// guarded by mailboxMutex_. start() launches run(), which leaves progress and then the outcome in
// the mailbox and queues deliver(); that empties the mailbox on the object's own thread and calls
// the callbacks. cancelRequested_ goes the other way, read whenever the conversion reports
// progress.
ImportWorker::ImportWorker(Progress progress, Done done, QObject* parent)
    : QObject(parent), progress_(std::move(progress)), done_(std::move(done)) {}

ImportWorker::~ImportWorker() {
    // The flag comes before the join, so the wait lasts only until the next progress call.
    // Destroying a std::thread that is still joinable would end the program.
    cancelRequested_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ImportWorker::start(const QString& path, const convert::ConvertOptions& options,
                         const PlotterGeometry& geometry) {
    if (busy_) return false;
    // The last import's thread has posted its outcome, so it has ended or is about to.
    if (thread_.joinable()) thread_.join();
    busy_ = true;
    cancelRequested_ = false;
    lastPermille_ = -1;
    thread_ = std::thread(&ImportWorker::run, this, path, options, geometry);
    return true;
}

bool ImportWorker::onWorkerProgress(double fraction) {
    const int permille = static_cast<int>(fraction * 1000);
    // Only a changed permille is posted: 0.1234 and 0.1239 both give 123, so the second queues
    // nothing.
    if (permille != lastPermille_) {
        lastPermille_ = permille;
        {
            CheckedLock lock(mailboxMutex_);
            postedPermille_ = permille;
        }
        post();
    }
    return !cancelRequested_;
}

void ImportWorker::run(QString path, convert::ConvertOptions options, PlotterGeometry geometry) {
    options.progress = [this](double fraction) { return onWorkerProgress(fraction); };
    auto outcome = std::make_shared<ImportOutcome>();
    QElapsedTimer took;
    took.start();
    try {
        outcome->imported = importDrawing(path, options, geometry);
    } catch (const convert::ConvertCancelled&) {
        outcome->cancelled = true;
    } catch (const convert::ConvertError& error) {
        outcome->error = QString::fromLocal8Bit(error.what());
    } catch (const std::exception& error) {
        outcome->error = QString::fromStdString(messages::converterFailed(error.what()));
    }
    outcome->elapsedMs = took.elapsed();
    {
        CheckedLock lock(mailboxMutex_);
        postedOutcome_ = outcome;
    }
    post();
}

void ImportWorker::post() {
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void ImportWorker::deliver() {
    std::optional<int> permille;
    std::shared_ptr<ImportOutcome> outcome;
    {
        CheckedLock lock(mailboxMutex_);
        // Newer progress overwrites what was not fetched yet, so a later queued call may find the
        // mailbox empty and do nothing.
        permille = std::exchange(postedPermille_, std::nullopt);
        outcome = std::exchange(postedOutcome_, nullptr);
    }
    if (permille) progress_(*permille);
    if (outcome) {
        // Cleared before done_ runs, so that done_ may itself start the next import.
        busy_ = false;
        done_(std::move(*outcome));
    }
}

}  // namespace steptrace::ui
