/*
 * Blocks three signals and reads them from a descriptor that the event loop watches, emitting
 * Received for each. The mask and the descriptor share one set, so a signal added there is covered
 * by both. Blocking must come first: an unblocked signal would take its default action instead of
 * waiting to be read.
 */
#include "window/run/quit_signals.h"

#include <QSocketNotifier>

#include <sys/signalfd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace {

sigset_t QuitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void TQuitSignals::HoldBack() {
    const sigset_t set = QuitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent) {
    const sigset_t set = QuitSignals();
    signals_.Reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!signals_.Valid())
        throw std::system_error(errno, std::generic_category(), "cannot read the quit signals");
    notifier_ = new QSocketNotifier(signals_.Get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TQuitSignals::Read);
}

void TQuitSignals::Read() {
    signalfd_siginfo info;
    // Several signals may be waiting at one wake-up; the descriptor does not block, so the read
    // that finds none left fails and ends the loop.
    while (read(signals_.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        emit Received(static_cast<int>(info.ssi_signo));
}

// The default action is put back before the signal is let through, so the parent process sees a
// death by signal rather than an ordinary exit.
void TQuitSignals::EndAsSignalled(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    // Pending now, the signal is taken as soon as it is let through.
    raise(signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::_Exit(128 + signalNumber); // not reached
}
