/*
 * Runs a callable on a std::thread and wakes the context's event loop through a pipe. The worker
 * writes one byte when the run is over; the notifier on the read end takes it and calls `ended`,
 * from which Finish joins and rethrows. Start needs the previous run to have been joined, since
 * assigning to a joinable std::thread terminates the program.
 */
#include "run_worker.h"

#include "engine/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

TRunWorker::TRunWorker() {
    if (pipe2(endedPipe_, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the run's pipe");
}

TRunWorker::~TRunWorker() {
    if (thread_.joinable()) {
        StopRequested.store(true);
        thread_.join();
    }
    // Closed only after the join, because the worker writes to the pipe as its last step.
    close(endedPipe_[0]);
    close(endedPipe_[1]);
}

void TRunWorker::Start(std::function<void()> run, QObject* context, std::function<void()> ended) {
    error_ = nullptr;
    StopRequested.store(false);
    FilesVisited.store(0);
    endedNotifier_ = new QSocketNotifier(endedPipe_[0], QSocketNotifier::Read, context);
    QObject::connect(endedNotifier_, &QSocketNotifier::activated, context,
                     [this, ended = std::move(ended)] {
                         endedNotifier_->setEnabled(false);
                         char byte;
                         // The pipe serves every run, so a byte left in it would fire the next
                         // run's notifier at once.
                         while (read(endedPipe_[0], &byte, 1) < 0 && errno == EINTR) {
                         }
                         ended();
                     });
    thread_ = std::thread([this, run = std::move(run)] {
        try {
            run();
        } catch (...) {
            error_ = std::current_exception();
        }
        const char byte = 1;
        while (write(endedPipe_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    });
}

void TRunWorker::Finish() {
    thread_.join();
    // Deleted later: Finish runs inside the notifier's own signal.
    std::exchange(endedNotifier_, nullptr)->deleteLater();
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
}
