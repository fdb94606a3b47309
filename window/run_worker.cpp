#include "run_worker.h"

#include "engine/run_report.h"

#include <utility>

TRunWorker::~TRunWorker() {
    if (thread_.joinable()) {
        StopRequested.store(true);
        thread_.join();
    }
}

void TRunWorker::Start(std::function<void()> run, QObject* context, std::function<void()> ended) {
    error_ = nullptr;
    StopRequested.store(false);
    FilesVisited.store(0);
    thread_ = std::thread([this, run = std::move(run), context, ended = std::move(ended)] {
        try {
            run();
        } catch (...) {
            error_ = std::current_exception();
        }
        // Queued: the window learns of the end in its own thread, between two events.
        QMetaObject::invokeMethod(context, ended, Qt::QueuedConnection);
    });
}

void TRunWorker::Finish() {
    thread_.join();
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
}
