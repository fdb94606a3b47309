// The progress of a long run: from half a second on, a dialog over the whole window tells how
// many files of the selection are done, which one is being renamed, and offers «Остановить».
// A shorter run shows nothing. The dialog stays until the run is over, a stop included; when
// no file has come for a while it says that the medium does not answer, and a run asked to stop
// that has not ended a moment later is taken as stuck in a system call that may never return.
#pragma once

#include "engine/rename_batch.h"
#include "engine/run_report.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdint>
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
    // No file has come for kStalledMs: the medium does not answer.
    bool Stalled() const { return stalled_; }

    // How long a run goes on before the dialog comes.
    static constexpr int kDelayMs = 500;
    // A file on a card takes milliseconds; seconds without one are a card that does not answer.
    static constexpr int kStalledMs = 2000;
    // How long a stop, from the dialog, the window's close box or a signal, waits for the run.
    static constexpr int kStopGraceMs = 1000;

signals:
    // Once per run: a stop was asked kStopGraceMs ago and the run has not ended. The worker is
    // blocked in the file system; only ending the process gets the program out of it.
    void StopStuck();

private:
    void ShowDialog();
    void Poll();
    void Update();
    void Stop();

    QWidget* window_;
    QTimer delay_;
    QTimer poll_;
    QPointer<QProgressDialog> dialog_;
    TRunReport* report_ = nullptr;
    std::shared_ptr<const TSelection> files_;
    std::int32_t lastVisited_ = 0;
    QElapsedTimer sinceLastFile_;
    QElapsedTimer sinceStop_;
    bool stalled_ = false;
    bool stuckTold_ = false;
};
