#include "window/threads/off_gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <system_error>
#include <vector>

// Plain threads: Qt's QThread::create brings std::future, and with it a need of the dynamic
// loader's thread-local storage, into the program.
std::thread StartThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

void StartOffGuiThread(std::function<void()> work) {
    StartThread(std::move(work)).detach();
}

void RunInParallel(unsigned parts, const std::function<void(unsigned part)>& work,
                   const TThreadStart& start) {
    std::vector<std::thread> helpers;
    // Room for all of them first: a started thread is never dropped unjoined by a growing vector.
    helpers.reserve(parts > 0 ? parts - 1 : 0);
    unsigned part = 1;
    try {
        for (; part < parts; ++part)
            helpers.push_back(start([&work, part] { work(part); }));
    } catch (const std::system_error&) {
        // No thread to be had: the parts from `part` on run here.
    }
    if (parts > 0)
        work(0);
    for (; part < parts; ++part)
        work(part);
    for (std::thread& helper : helpers)
        helper.join();
}

namespace {

// A thread that nobody waits for may post as the process ends, while the application object is
// being destroyed: a places read still under way when the dialog's benchmark returned crashed
// there under load. The application's end marks it gone under the lock that every post holds,
// so that no post begins on an application that is going.
std::mutex ApplicationLock;
const QCoreApplication* Registered = nullptr;
const QCoreApplication* Gone = nullptr;

void ForgetApplication() {
    const std::lock_guard hold(ApplicationLock);
    Gone = Registered;
}

} // namespace

void TGuiReceiver::Post(std::function<void()> call) const {
    const std::lock_guard hold(ApplicationLock);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || application == Gone)
        return;
    if (application != Registered) {
        Registered = application;
        Gone = nullptr;
        // Called by the application's destructor before anything of it goes.
        qAddPostRoutine(ForgetApplication);
    }
    // Qt's queued call to the application object, which outlives every dialog: the call is
    // taken in the GUI thread's event loop, as every other event.
    QMetaObject::invokeMethod(
        application,
        [guard = guard_, call = std::move(call)] {
            if (*guard)
                call();
        },
        Qt::QueuedConnection);
}

TSerialQueue::~TSerialQueue() {
    {
        const std::lock_guard hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TSerialQueue::Post(std::function<void()> job) {
    {
        const std::lock_guard hold(lock_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread(&TSerialQueue::RunJobs, this);
    }
    changed_.notify_all();
}

void TSerialQueue::Flush() {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return jobs_.empty() && !running_; });
}

void TSerialQueue::RunJobs() {
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return !jobs_.empty() || ending_; });
        if (jobs_.empty())
            return; // ending, and nothing is left to do
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        hold.unlock();
        job();
        hold.lock();
        running_ = false;
        changed_.notify_all();
    }
}
