#include "window/run/run_progress.h"

#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace {

QString ProgressText(std::int32_t done, std::int32_t total) {
    return QStringLiteral("Переименование файлов: %1 из %2").arg(done).arg(total);
}

} // namespace

TRunProgress::TRunProgress(QWidget* window) : QObject(window), window_(window) {
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, &TRunProgress::ShowDialog);
    // Often enough to look alive; the count is one atomic read.
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, &TRunProgress::Update);
}

TRunProgress::~TRunProgress() {
    delete dialog_;
}

void TRunProgress::Start(std::int32_t total, TRunReport& report) {
    total_ = total;
    report_ = &report;
    stopping_ = false;
    delay_.start();
}

void TRunProgress::Finish() {
    delay_.stop();
    poll_.stop();
    delete dialog_;
    report_ = nullptr;
}

void TRunProgress::ShowDialog() {
    // Not modal: the window's close box must still reach the window, which stops the run.
    dialog_ = new QProgressDialog(window_);
    dialog_->setObjectName(QStringLiteral("RunProgress"));
    dialog_->setWindowTitle(QGuiApplication::applicationDisplayName());
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setRange(0, total_);
    auto* stop = new QPushButton(QStringLiteral("Остановить"), dialog_);
    stop->setObjectName(QStringLiteral("StopButton"));
    dialog_->setCancelButton(stop);
    connect(dialog_, &QProgressDialog::canceled, this, &TRunProgress::Stop);
    Update();
    dialog_->show();
    poll_.start();
}

void TRunProgress::Update() {
    if (!dialog_ || stopping_)
        return;
    const std::int32_t done = report_->visited.load(std::memory_order_relaxed);
    dialog_->setLabelText(ProgressText(done, total_));
    dialog_->setValue(done);
}

void TRunProgress::Stop() {
    // The walk stops before its next file; the file being renamed is renamed whole or not.
    report_->stopRequested.store(true);
    stopping_ = true;
    poll_.stop();
}
