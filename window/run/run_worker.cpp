#include "window/run/run_worker.h"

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
        report_->stopRequested.store(true);
        thread_.join();
    }
}

void TRunWorker::Start(std::function<void(TRunReport&)> run, QObject* context,
                       std::function<void()> ended) {
    error_ = nullptr;
    report_ = std::make_unique<TRunReport>();
    endedNotifier_ = new QSocketNotifier(ended_.Get(), QSocketNotifier::Read, context);
    QObject::connect(endedNotifier_, &QSocketNotifier::activated, context,
                     [this, ended = std::move(ended)] {
                         endedNotifier_->setEnabled(false);
                         eventfd_t count;
                         while (eventfd_read(ended_.Get(), &count) < 0 && errno == EINTR) {
                         }
                         ended();
                     });
    thread_ = std::thread([this, run = std::move(run), &report = *report_] {
        try {
            run(report);
        } catch (...) {
            error_ = std::current_exception();
        }
        while (eventfd_write(ended_.Get(), 1) < 0 && errno == EINTR) {
        }
    });
}

std::unique_ptr<TRunReport> TRunWorker::Finish() {
    thread_.join();
    // Deleted later: Finish runs inside the notifier's own signal.
    std::exchange(endedNotifier_, nullptr)->deleteLater();
    std::unique_ptr<TRunReport> report = std::move(report_);
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
    return report;
}
