/*
 * Runs the engine on a worker thread and brings its outcome back to the GUI thread. An exception
 * travels in error_ without a lock, which holds because Finish reads it only after the join.
 */
#include "window/run/run_worker.h"

#include "window/threads/off_gui_thread.h"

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
    thread_ = StartThread([this, run = std::move(run), receiver = TGuiReceiver(context),
                           ended = std::move(ended), &report = *report_]() mutable {
        try {
            run(report);
        } catch (...) {
            error_ = std::current_exception();
        }
        receiver.Post(std::move(ended));
    });
}

std::unique_ptr<TRunReport> TRunWorker::Finish() {
    thread_.join();
    std::unique_ptr<TRunReport> report = std::move(report_);
    // The report of a failed run is destroyed as the rethrow leaves, so the caller gets the
    // exception alone.
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
    return report;
}
