// The progress of a long run: from half a second on, a dialog over the whole window tells how
// many files of the selection are done, which one is being renamed, and offers «Остановить».
// A shorter run shows nothing. The dialog stays until the run is over, a stop included; when
// no file has come for a while it says that the medium does not answer, and a run asked to stop
// that has not ended a moment later is taken as stuck in a system call that may never return.
// While the run waits for the card to write out what it renamed, the dialog says so; that wait
// is allowed longer before it counts as the medium not answering.
#pragma once

#include "engine/chosen_paths.h"
#include "engine/run_report.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

// The line that the dialog and the finish page show for a run whose journal could not be
// written: what a crash leaves between two steps is then not put right by the next start.
// «Журнал не записан: …», the reason after `beforeReason`.
QString JournalNotWrittenText(int systemError, QChar beforeReason = QLatin1Char(' '));

class TRunProgress : public QObject {
    Q_OBJECT

public:
    explicit TRunProgress(QWidget* window);
    ~TRunProgress() override;

    // A run over `files` has started; it counts into `report`, which stays until Finish.
    void Start(std::shared_ptr<const TSelection> files, TRunReport& report);
    // The run has ended: the dialog goes, if it came.
    void Finish();

    // Null until the dialog has come.
    QProgressDialog* Dialog() const { return dialog_; }

    // Reads the report and brings the dialog up to date; the poll timer calls it every 100 ms.
    void Poll();

    // Milliseconds on a steady clock, by which the waits above are measured; a test steps a
    // clock of its own. Set before Start.
    using TClock = std::function<std::int64_t()>;
    void SetClock(TClock clock) { clock_ = std::move(clock); }

    // How long a run goes on before the dialog comes.
    static constexpr int kDelayMs = 500;
    // A file on a card takes milliseconds; seconds without one are a card that does not answer.
    static constexpr int kStalledMs = 2000;
    // A card may take seconds to write out a large run's entries and data; more is a stall.
    static constexpr int kWriteOutMs = 15000;
    // How long a stop, from the dialog, the window's close box or a signal, waits for the run.
    static constexpr int kStopGraceMs = 1000;

signals:
    // Once per run: a stop was asked kStopGraceMs ago and the run has not ended. The worker is
    // blocked in the file system; only ending the process gets the program out of it.
    void StopStuck();

private:
    void ShowDialog();
    void Update();
    void Stop();

    QWidget* window_;
    QTimer delay_;
    QTimer poll_;
    QPointer<QProgressDialog> dialog_;
    TRunReport* report_ = nullptr;
    std::shared_ptr<const TSelection> files_;
    TClock clock_;
    std::int32_t lastVisited_ = 0;
    bool writing_ = false;
    // When the last file came, or the write-out began or ended: the card answered then.
    std::int64_t lastAnswerAt_ = 0;
    // When the stop was first seen; -1 before it.
    std::int64_t stopSeenAt_ = -1;
    // No file has come for kStalledMs, or the write-out has gone on for kWriteOutMs: the medium
    // does not answer.
    bool stalled_ = false;
    bool stuckTold_ = false;
};
