// The progress dialog while the run waits for the card to write out what it renamed: it says
// «Запись на носитель…» under the count, holds the words of a stall back for the write-out's
// first kWriteOutMs and says them after, comes for a write-out that makes the run long, and
// takes a stop then as during any stall. The report is filled here as the run would fill it,
// the waits measured on a clock the test steps, the report read by calling Poll.
#include "window/run/run_progress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kWriting = QStringLiteral("Запись на носитель…");
const QString kStalled = QStringLiteral("Носитель не отвечает…");

std::shared_ptr<const TSelection> ThreeFiles() {
    return std::make_shared<const TSelection>(
        TSelection{{"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"}, 3, {}});
}

} // namespace

class RunProgressTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<TRunProgress> progress_;
    std::unique_ptr<TRunReport> report_;
    std::int64_t now_ = 0;

    // A run over three files, `visited` of them done, the dialog up.
    void StartRun(std::int32_t visited) {
        report_->visited = visited;
        progress_->Start(ThreeFiles(), *report_);
        // Lets the delay timer bring the dialog, as for any run that lasts.
        QTRY_VERIFY(progress_->Dialog() && progress_->Dialog()->isVisible());
    }

    // The clock stepped `ms` on, and the report read.
    void After(std::int64_t ms) {
        now_ += ms;
        progress_->Poll();
    }

    QStringList Lines() const { return progress_->Dialog()->labelText().split('\n'); }

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(306, 217);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        progress_ = std::make_unique<TRunProgress>(window_.get());
        now_ = 1000000;
        progress_->SetClock([this] { return now_; });
        report_ = std::make_unique<TRunReport>();
    }

    void cleanup() {
        progress_->Finish();
        progress_.reset();
        report_.reset();
        window_.reset();
    }

    // Under the count, on a line of its own, in the place of the file being renamed: none is
    // meanwhile. The journal's line stays under it.
    void writeOutIsTold_data() {
        QTest::addColumn<int>("visited");
        QTest::addColumn<int>("journalError");
        QTest::addColumn<QStringList>("lines");
        const QString count = QStringLiteral("Переименование файлов: %1 из 3");
        // clang-format off
        QTest::newRow("after the last file") << 3 << 0 << QStringList{count.arg(3), kWriting};
        QTest::newRow("mid-run") << 2 << 0 << QStringList{count.arg(2), kWriting};
        QTest::newRow("without a journal")
            << 3 << ENOSPC
            << QStringList{count.arg(3), kWriting, QStringLiteral("Журнал не записан:"),
                           QStringLiteral("на носителе нет места")};
        // clang-format on
    }

    void writeOutIsTold() {
        QFETCH(int, visited);
        QFETCH(int, journalError);
        QFETCH(QStringList, lines);
        report_->journalError = journalError;
        StartRun(visited);
        QCOMPARE(Lines().value(1), QStringLiteral("«%1»").arg(visited == 3 ? "c.txt" : "b.txt"));
        report_->writingToCard = true;
        After(100);
        QCOMPARE(Lines(), lines);
        QCOMPARE(progress_->Dialog()->value(), visited);
        // Back to the file being renamed once the card has written.
        report_->writingToCard = false;
        After(100);
        QCOMPARE(Lines().value(1), QStringLiteral("«%1»").arg(visited == 3 ? "c.txt" : "b.txt"));
        QVERIFY(!progress_->Dialog()->labelText().contains(kWriting));
    }

    // A run whose every file is renamed at once and whose write-out then lasts: the dialog
    // comes as for any long run, saying what the run waits for.
    void longWriteOutBringsTheDialog() {
        report_->visited = 3;
        report_->writingToCard = true;
        progress_->Start(ThreeFiles(), *report_);
        QTRY_VERIFY(progress_->Dialog() && progress_->Dialog()->isVisible());
        QVERIFY(progress_->Dialog()->labelText().contains(QStringLiteral("\n") + kWriting));
        QVERIFY(!Lines().contains(kStalled));
    }

    // No file comes during a write-out, and the card is not stalled for it before kWriteOutMs;
    // after, or with no write-out going on, it is, on a line of its own.
    void stallHeldBackDuringWriteOut_data() {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("afterMs"); // since the last file, or since the write-out began
        QTest::addColumn<bool>("stalled");
        // clang-format off
        QTest::newRow("no write-out, past the stall") << false << TRunProgress::kStalledMs + 1 << true;
        QTest::newRow("writing, past the stall") << true << TRunProgress::kStalledMs + 1 << false;
        QTest::newRow("writing, at its limit") << true << TRunProgress::kWriteOutMs << false;
        QTest::newRow("writing, past its limit") << true << TRunProgress::kWriteOutMs + 1 << true;
        // clang-format on
    }

    void stallHeldBackDuringWriteOut() {
        QFETCH(bool, writing);
        QFETCH(int, afterMs);
        QFETCH(bool, stalled);
        StartRun(3);
        report_->writingToCard = writing;
        After(100);
        QVERIFY(!Lines().contains(kStalled));
        After(afterMs);
        QCOMPARE(Lines().contains(kStalled), stalled);
        QCOMPARE(Lines().contains(kWriting), writing);
        // Every line whole on its own.
        QCOMPARE(progress_->Dialog()->labelText().count(kStalled), stalled ? 1 : 0);
    }

    // The end of the write-out is the card answering: the stall is measured from it again, as
    // after a file.
    void writeOutEndIsAnAnswer() {
        StartRun(2);
        report_->writingToCard = true;
        After(100);
        After(TRunProgress::kWriteOutMs + 1);
        QVERIFY(Lines().contains(kStalled));
        report_->writingToCard = false;
        After(100);
        QVERIFY(!Lines().contains(kStalled));
        After(TRunProgress::kStalledMs + 1);
        QVERIFY(Lines().contains(kStalled));
    }

    // A stop asked during the write-out, however it is asked, is told as stuck once, when the
    // run has not ended kStopGraceMs after it; the dialog stays meanwhile and after.
    void stopDuringWriteOut_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the stop button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the dialog's close box") << "close";
        QTest::newRow("the window's close box or a signal") << "report";
    }

    void stopDuringWriteOut() {
        QFETCH(QString, how);
        StartRun(3);
        report_->writingToCard = true;
        After(100);
        QSignalSpy stuck(progress_.get(), &TRunProgress::StopStuck);
        QProgressDialog* dialog = progress_->Dialog();
        auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("StopButton"));
        QVERIFY(stop);
        if (how == "button") {
            QTest::mouseClick(stop, Qt::LeftButton);
        } else if (how == "escape") {
            // As the user has it: the dialog in front, taking the keys.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (how == "close") {
            dialog->close();
        } else {
            report_->stopRequested = true;
        }
        QVERIFY(report_->stopRequested.load());
        QCOMPARE(stop->isEnabled(), how == "report");
        After(0);
        After(TRunProgress::kStopGraceMs);
        QCOMPARE(stuck.count(), 0);
        After(1);
        QCOMPARE(stuck.count(), 1);
        After(TRunProgress::kStopGraceMs * 3);
        QCOMPARE(stuck.count(), 1);
        QCOMPARE(progress_->Dialog(), dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->labelText().contains(kWriting));
    }
};

QTEST_MAIN(RunProgressTest)
#include "run_progress_test.moc"
