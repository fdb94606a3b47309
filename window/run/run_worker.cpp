/*
 * Runs a callable on a std::thread and brings the outcome back in two steps: the worker queues
 * `ended` to the context's thread, then Finish joins and takes the report. The join orders the
 * worker's write of error_ before Finish reads it, so that field needs no lock.
 */
#include "window/run/run_worker.h"

#include <QObject>

#include <utility>

TRunWorker::~TRunWorker() {
    if (thread_.joinable()) {
        report_->stopRequested.store(true);
        thread_.join();
    }
}

void TRunWorker::Start(std::function<void(TRunReport&)> run, QObject* context,
                       std::function<void()> ended) {
    error_ = nullptr;
    report_ = std::make_unique<TRunReport>();
    thread_ = std::thread([this, run = std::move(run), context, ended = std::move(ended),
                           &report = *report_]() mutable {
        try {
            run(report);
        } catch (...) {
            error_ = std::current_exception();
        }
        // Qt's queued call, the one way back to the window's thread, as the folder reader's.
        QMetaObject::invokeMethod(context, std::move(ended), Qt::QueuedConnection);
    });
}

std::unique_ptr<TRunReport> TRunWorker::Finish() {
    thread_.join();
    // Taken out before the rethrow, so a run that threw loses its report here.
    std::unique_ptr<TRunReport> report = std::move(report_);
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
    return report;
}
