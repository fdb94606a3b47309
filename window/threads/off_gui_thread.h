// The one way the window's work leaves the GUI thread: a thread per job whose result is handed
// back to the GUI thread, a job split over a few threads that are waited for, and a queue that
// runs its jobs one after another on one thread of its own. The window's threads start here,
// the run's and the start's repair included; only the date readers' helpers start in
// shot_time/folder_shot_times.cpp, a library without Qt, and fall back the same way as
// RunInParallel (the engine's own helpers start in the engine). A folder that never answers holds
// only its own thread: the dialog never waits for it, and a result that comes after its receiver
// has gone is dropped.
#pragma once

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Starts a thread that runs `work`, as std::thread does: std::system_error where the system
// gives no thread.
using TThreadStart = std::function<std::thread(std::function<void()>)>;
std::thread StartThread(std::function<void()> work);

// Runs `work` on a thread of its own, which nobody waits for.
void StartOffGuiThread(std::function<void()> work);

// Runs `work(part)` for every part in [0, parts), part 0 on the calling thread, the others on
// threads that `start` gives, and returns once all are done. Where no more threads are to be
// had, the parts left run on the calling thread after part 0.
void RunInParallel(unsigned parts, const std::function<void(unsigned part)>& work,
                   const TThreadStart& start = StartThread);

// A receiver as a worker thread may carry it: made on the GUI thread, it hands calls back to the
// GUI thread's event loop, where they run only if the receiver still exists.
class TGuiReceiver {
public:
    explicit TGuiReceiver(QObject* receiver)
        : guard_(std::make_shared<QPointer<QObject>>(receiver)) {}
    // From any thread: `call()` runs on the GUI thread, unless the receiver has gone by then.
    void Post(std::function<void()> call) const;

private:
    // Made and read on the GUI thread only; the worker just carries it.
    std::shared_ptr<QPointer<QObject>> guard_;
};

// `work()` runs on a new thread; `done(result)` on the GUI thread, if `receiver` still exists.
// A result that is not taken is destroyed, so a handle in it is closed by its owner.
template <typename TWork, typename TDone>
void RunOffGuiThread(QObject* receiver, TWork work, TDone done) {
    StartOffGuiThread([receiver = TGuiReceiver(receiver), work = std::move(work),
                       done = std::move(done)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        receiver.Post([done = std::move(done), result]() mutable { done(std::move(*result)); });
    });
}

// Jobs run one after another, in the order they were posted, on one thread that starts with the
// first job; the queue's end runs what is left.
class TSerialQueue {
public:
    TSerialQueue() = default;
    ~TSerialQueue();
    TSerialQueue(const TSerialQueue&) = delete;
    TSerialQueue& operator=(const TSerialQueue&) = delete;

    void Post(std::function<void()> job);
    // Until every job posted before has ended.
    void Flush();

private:
    void RunJobs();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false; // a job has been taken and is not done yet
    bool ending_ = false;
    std::thread thread_;
};
