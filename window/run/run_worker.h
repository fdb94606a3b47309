// One run of the engine on a thread of its own, so that the window goes on painting and
// answering while the files are renamed. Each run fills a report of its own, which Finish,
// joining the thread, hands over to the window.
#pragma once

#include "engine/run_report.h"

#include <exception>
#include <functional>
#include <memory>
#include <thread>

class QObject;

class TRunWorker {
public:
    TRunWorker() = default;
    TRunWorker(const TRunWorker&) = delete;
    TRunWorker& operator=(const TRunWorker&) = delete;
    // A run still going on is stopped and waited for: no file is left half renamed.
    ~TRunWorker();

    // Starts `run` on the worker with a fresh report; once it has returned, `ended` is called
    // on the GUI thread, between two of its events, and then calls Finish. `context`, an object
    // of the GUI thread, outlives the worker.
    void Start(std::function<void(TRunReport&)> run, QObject* context, std::function<void()> ended);

    // From Start until Finish.
    bool Running() const { return thread_.joinable(); }
    // The report of the run going on, from Start until Finish: its progress and its stop.
    TRunReport& Report() { return *report_; }

    // Waits for the worker, then rethrows what the run threw; else gives the run's report.
    std::unique_ptr<TRunReport> Finish();

private:
    std::thread thread_;
    std::unique_ptr<TRunReport> report_;
    std::exception_ptr error_;
};
