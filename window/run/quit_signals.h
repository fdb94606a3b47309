// The requests to end the program that come from outside the window: SIGTERM, SIGINT and
// SIGHUP, read from a signalfd between two events of the loop instead of in a signal handler,
// so that a run can be stopped between two files rather than cut between the steps of one.
#pragma once

#include "handles/file_descriptor.h"

#include <QObject>

class QSocketNotifier;

class TQuitSignals : public QObject {
    Q_OBJECT

public:
    // Holds the signals back from this thread and every thread it starts later: call it first
    // thing in main, before any thread exists, or a thread could still take them. A program
    // started from here would inherit the mask; this one starts none.
    static void HoldBack();
    // Takes the held-back signals as they come; HoldBack must have been called.
    explicit TQuitSignals(QObject* parent = nullptr);

    // Ends the process as the signal would have if nothing had held it back.
    [[noreturn]] static void EndAsSignalled(int signalNumber);

signals:
    void Received(int signalNumber);

private:
    void Read();

    TFileDescriptor signals_;
    QSocketNotifier* notifier_;
};
