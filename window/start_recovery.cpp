#include "window/start_recovery.h"

#include "window/main_window.h"
#include "window/run/recovery_message.h"
#include "window/threads/off_gui_thread.h"

#include <QElapsedTimer>
#include <QLabel>

#include <chrono>
#include <thread>

namespace {

// The count appears only for two journals or more: (0, 0) and (1, 1) give the bare sentence, (2,
// 5) adds "(2 из 5)".
QString NoteText(std::int32_t done, std::int32_t all) {
    QString text = QStringLiteral("Приводятся в порядок файлы прерванного переименования…");
    if (all > 1)
        text += QStringLiteral(" (%1 из %2)").arg(done).arg(all);
    return text;
}

} // namespace

TStartRecovery::TStartRecovery(TForm1& window)
    : QObject(&window), window_(window), note_(new QLabel(window.Panel1)) {
    note_->setObjectName(QStringLiteral("RecoveryNote"));
    // Under «Обзор», in the page's small face, two lines at most.
    note_->setGeometry(2, 150, 297, 32);
    note_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    note_->setWordWrap(true);
    note_->hide();
}

void TStartRecovery::Start(const std::string& journalFolder) {
    going_ = true;
    window_.SpeedButton1->setEnabled(false);
    note_->setText(NoteText(0, 0));
    note_->show();
    // Plain StartOffGuiThread rather than RunOffGuiThread: the repair says it has ended only
    // after its result is posted, so that a program ending meanwhile never outruns the post.
    StartOffGuiThread([journalFolder, shared = shared_, receiver = TGuiReceiver(this), this] {
        // The thread holds its own reference to the flags, so they stay valid for a repair that is
        // left behind.
        TRecovery recovery = RecoverInterruptedRuns(
            journalFolder,
            [this, &receiver](std::int32_t done, std::int32_t all) {
                receiver.Post([this, done, all] { Progress(done, all); });
            },
            &shared->stop);
        receiver.Post([this, recovery = std::move(recovery)] { Finish(recovery); });
        shared->ended.store(true);
    });
}

bool TStartRecovery::StopWithin(int graceMs) {
    shared_->stop.store(true);
    QElapsedTimer waited;
    waited.start();
    // Before Start nothing sets `ended`, so a call then waits out the grace time and returns
    // false.
    while (!shared_->ended.load()) {
        if (waited.hasExpired(graceMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TStartRecovery::Progress(std::int32_t done, std::int32_t all) {
    // A count handled after Finish is dropped, as the note is hidden by then.
    if (going_)
        note_->setText(NoteText(done, all));
}

void TStartRecovery::Finish(const TRecovery& recovery) {
    going_ = false;
    note_->hide();
    window_.SpeedButton1->setEnabled(true);
    // Disabled, it lost the focus that the first page opens with; the message box gives the
    // focus back to it when it closes.
    window_.SpeedButton1->setFocus();
    ShowRecoveryMessage(recovery, &window_);
    emit Done();
}
