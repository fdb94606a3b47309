#include "window/run/run_progress.h"

#include "window/texts/system_error_text.h"
#include "window/texts/visible_name.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>

#include <chrono>

namespace {

QString ProgressText(std::int32_t done, std::int32_t total) {
    return QStringLiteral("Переименование файлов: %1 из %2").arg(done).arg(total);
}

// Room the dialog leaves beside its text, from its layout's margins in the Fusion style.
constexpr int kTextMargins = 24;

// A progress dialog that stays when it is cancelled: the run goes on until its file is done, or
// the program ends, and the window beneath must not look as if no run were going on. Esc and
// the dialog's close box ask the stop as «Остановить» does.
class TStayingProgressDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    void reject() override { emit canceled(); }
};

} // namespace

QString JournalNotWrittenText(int systemError, QChar beforeReason) {
    return QStringLiteral("Журнал не записан:") + beforeReason + SystemErrorText(systemError);
}

TRunProgress::TRunProgress(QWidget* window)
    : QObject(window), window_(window), clock_([] {
          return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
      }) {
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, &TRunProgress::ShowDialog);
    // Often enough to look alive; the count is one atomic read.
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, &TRunProgress::Poll);
}

TRunProgress::~TRunProgress() {
    delete dialog_;
}

void TRunProgress::Start(std::shared_ptr<const TSelection> files, TRunReport& report) {
    files_ = std::move(files);
    report_ = &report;
    lastVisited_ = 0;
    writing_ = false;
    lastAnswerAt_ = clock_();
    stopSeenAt_ = -1;
    stalled_ = false;
    stuckTold_ = false;
    delay_.start();
    poll_.start();
}

void TRunProgress::Finish() {
    delay_.stop();
    poll_.stop();
    delete dialog_;
    report_ = nullptr;
    files_.reset();
}

void TRunProgress::ShowDialog() {
    if (dialog_)
        return;
    // Not modal: the window's close box must still reach the window, which stops the run.
    dialog_ = new TStayingProgressDialog(window_);
    dialog_->setObjectName(QStringLiteral("RunProgress"));
    dialog_->setWindowTitle(QGuiApplication::applicationDisplayName());
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    auto* stop = new QPushButton(QStringLiteral("Остановить"), dialog_);
    stop->setObjectName(QStringLiteral("StopButton"));
    dialog_->setCancelButton(stop);
    // Once its cancel button is replaced the dialog holds two Esc shortcuts of its own, which
    // match the key together, so that neither fires. Without them Esc reaches reject.
    for (QShortcut* shortcut : dialog_->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        shortcut->setEnabled(false);
    auto* label = new QLabel(dialog_);
    label->setObjectName(QStringLiteral("ProgressText"));
    label->setAlignment(Qt::AlignCenter);
    dialog_->setLabel(label);
    auto* bar = new QProgressBar(dialog_);
    bar->setAccessibleName(QStringLiteral("Переименовано файлов"));
    dialog_->setBar(bar);
    // After the bar: a new bar comes with a range of its own.
    dialog_->setRange(0, files_->count);
    // The dialog's own answer to a cancel is to hide itself.
    disconnect(dialog_, &QProgressDialog::canceled, dialog_, nullptr);
    connect(dialog_, &QProgressDialog::canceled, this, &TRunProgress::Stop);
    // Over the whole window, whose buttons would stand out beside a smaller dialog and look
    // as if they could be pressed.
    dialog_->setFixedSize(window_->size());
    dialog_->move(window_->frameGeometry().topLeft());
    Update();
    dialog_->show();
}

void TRunProgress::Poll() {
    if (!report_)
        return;
    const std::int64_t now = clock_();
    const std::int32_t visited = report_->visited.load(std::memory_order_relaxed);
    const bool writing = report_->writingToCard.load(std::memory_order_relaxed);
    if (visited != lastVisited_ || writing != writing_) {
        lastVisited_ = visited;
        writing_ = writing;
        lastAnswerAt_ = now;
    }
    stalled_ = now - lastAnswerAt_ > (writing_ ? kWriteOutMs : kStalledMs);
    if (stalled_)
        ShowDialog();
    // Whoever asked it: the dialog, the window's close box, a signal; during a write-out too.
    if (report_->stopRequested.load(std::memory_order_relaxed)) {
        if (stopSeenAt_ < 0) {
            stopSeenAt_ = now;
        } else if (!stuckTold_ && now - stopSeenAt_ > kStopGraceMs) {
            stuckTold_ = true;
            emit StopStuck();
        }
    }
    Update();
}

void TRunProgress::Update() {
    if (!dialog_)
        return;
    const std::int32_t done = report_->visited.load(std::memory_order_relaxed);
    QString text = ProgressText(done, files_->count);
    // A file is visited as its first step: the last one visited is the one being renamed,
    // unless the run is waiting for the card, and renames none meanwhile.
    if (report_->writingToCard.load(std::memory_order_relaxed)) {
        text += QStringLiteral("\nЗапись на носитель…");
    } else if (done > 0 && done <= files_->count) {
        const std::string_view bare = BareName(files_->paths[static_cast<std::size_t>(done - 1)]);
        const QString name = VisibleNameText(std::string(bare));
        const QFontMetrics metrics = dialog_->findChild<QLabel*>("ProgressText")->fontMetrics();
        const int room = dialog_->width() - kTextMargins - metrics.horizontalAdvance("«»");
        text += QStringLiteral("\n«%1»").arg(metrics.elidedText(name, Qt::ElideMiddle, room));
    }
    if (stalled_)
        text += QStringLiteral("\nНоситель не отвечает…");
    // The run goes on without its safety net, and the user should know before it ends. The
    // reason on a line of its own, as wide as the dialog.
    if (const int error = report_->journalError.load(); error != 0) {
        const QFontMetrics metrics = dialog_->findChild<QLabel*>("ProgressText")->fontMetrics();
        const QString line = JournalNotWrittenText(error, QLatin1Char('\n'));
        for (const QStringView part : QStringView(line).split(QLatin1Char('\n'))) {
            text += QStringLiteral("\n") + metrics.elidedText(part.toString(), Qt::ElideRight,
                                                              dialog_->width() - kTextMargins);
        }
    }
    dialog_->setLabelText(text);
    dialog_->setValue(done);
}

void TRunProgress::Stop() {
    // The walk stops before its next file; the file being renamed is renamed whole or not.
    report_->stopRequested.store(true);
    if (auto* stop = dialog_->findChild<QPushButton*>(QStringLiteral("StopButton")))
        stop->setEnabled(false);
}
