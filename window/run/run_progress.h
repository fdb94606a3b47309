// The progress of a long run: from half a second on, a dialog over the whole window tells how
// many files of the selection are done, which one is being renamed, and offers «Остановить».
// A shorter run shows nothing.
#pragma once

#include "engine/rename_batch.h"
#include "engine/run_report.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdint>
#include <memory>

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

    // How long a run goes on before the dialog comes.
    static constexpr int kDelayMs = 500;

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
    bool stopping_ = false;
};
