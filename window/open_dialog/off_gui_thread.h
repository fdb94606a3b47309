// Work that may touch the file system, done on a thread of its own, its result handed to the
// GUI thread. A folder that never answers holds only that thread: the dialog never waits for it,
// and a result that comes after the dialog has gone is dropped.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <thread>
#include <utility>

// `work()` runs on a new thread; `done(result)` on the GUI thread, if `receiver` still exists.
template <typename TWork, typename TDone>
void RunOffGuiThread(QObject* receiver, TWork work, TDone done) {
    // The guard is made and read on the GUI thread only; the worker just carries it.
    auto guard = std::make_shared<QPointer<QObject>>(receiver);
    // A plain thread: Qt's QThread::create brings std::future, and with it a need of the
    // dynamic loader's thread-local storage, into the program.
    std::thread([guard = std::move(guard), work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<decltype(work())>(work());
        // Qt's queued call to the application object, which outlives every dialog: the result
        // is taken in the GUI thread's event loop, as every other event.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [guard, done, result] {
                    if (*guard)
                        done(std::move(*result));
                },
                Qt::QueuedConnection);
        }
    }).detach();
}
