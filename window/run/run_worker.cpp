#include "window/run/run_worker.h"

#include "engine/run_report.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <system_error>
#include <utility>

TRunWorker::TRunWorker() : ended_(eventfd(0, EFD_CLOEXEC)) {
    if (!ended_.Valid())
        throw std::system_error(errno, std::generic_category(), "cannot make the run's event");
}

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
    endedNotifier_ = new QSocketNotifier(ended_.Get(), QSocketNotifier::Read, context);
    QObject::connect(endedNotifier_, &QSocketNotifier::activated, context,
                     [this, ended = std::move(ended)] {
                         endedNotifier_->setEnabled(false);
                         eventfd_t count;
                         while (eventfd_read(ended_.Get(), &count) < 0 && errno == EINTR) {
                         }
                         ended();
                     });
    thread_ = std::thread([this, run = std::move(run)] {
        try {
            run();
        } catch (...) {
            error_ = std::current_exception();
        }
        while (eventfd_write(ended_.Get(), 1) < 0 && errno == EINTR) {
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
