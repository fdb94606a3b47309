// The progress of a long run: from half a second on, a dialog of the window tells how many
// files of the selection are done and offers «Остановить». A shorter run shows nothing.
#pragma once

#include "engine/run_report.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdint>

class TRunProgress : public QObject {
    Q_OBJECT

public:
    explicit TRunProgress(QWidget* window);
    ~TRunProgress() override;

    // A run of `total` files has started; it counts into `report`, which stays until Finish.
    void Start(std::int32_t total, TRunReport& report);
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
    std::int32_t total_ = 0;
    bool stopping_ = false;
};
