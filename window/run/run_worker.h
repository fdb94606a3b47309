// One run of the engine on a thread of its own, so that the window goes on painting and
// answering while the files are renamed. What the run wrote (the running total, the refusals)
// is handed over to the window by Finish, which joins the thread.
#pragma once

#include "engine/file_descriptor.h"

#include <QObject>
#include <QSocketNotifier>

#include <exception>
#include <functional>
#include <thread>

class TRunWorker {
public:
    TRunWorker();
    TRunWorker(const TRunWorker&) = delete;
    TRunWorker& operator=(const TRunWorker&) = delete;
    // A run still going on is stopped and waited for: no file is left half renamed.
    ~TRunWorker();

    // Starts `run` on the worker; once it has returned, `ended` is called on the thread of
    // `context`, between two of its events, and then calls Finish.
    void Start(std::function<void()> run, QObject* context, std::function<void()> ended);

    // From Start until Finish.
    bool Running() const { return thread_.joinable(); }

    // Waits for the worker, then rethrows what the run threw. Everything the run wrote may be
    // read after this.
    void Finish();

private:
    // The worker's last act is a count into this event descriptor: no Qt call on the worker,
    // and a hand-over that the thread sanitizer can follow.
    TFileDescriptor ended_;
    QSocketNotifier* endedNotifier_ = nullptr; // a child of the run's context
    std::thread thread_;
    std::exception_ptr error_;
};
