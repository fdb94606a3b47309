// A card pulled in the middle of a run, on a real exFAT image whose FUSE process is killed
// after the run's first 200 renames of 2 000 photos: the last page says that the card went
// away and what to do («Носитель недоступен!», and that the next start with the card back puts
// right what is unfinished), not «Завершено!»; «Подробнее…» gives one heading for the files
// the card took with it, with their count, and lists every one of them under it; no file is
// told as not found. Then the card back in, the next start's recovery does what the page said.
#include "engine/run_journal.h"
#include "engine/run_recovery.h"
#include "window/main_window.h"
#include "window/wizard_flow.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "screen_shot.h"
#include "test_folder.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>

namespace {

constexpr int kPhotos = 2000;
constexpr int kRenamesBeforePull = 200;

// The text of the list behind «Подробнее…», read as it opens, and the list closed again.
QString RefusalListShownBy(TForm1& form) {
    QString text;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 5000);
        QWidget* list = QApplication::activeModalWidget();
        if (auto* box = list->findChild<QPlainTextEdit*>(QStringLiteral("RefusalListText")))
            text = box->toPlainText();
        ShootScreen(*list, QStringLiteral("pulled-card-list"));
        static_cast<QDialog*>(list)->accept();
    });
    form.SpeedButton8Click();
    return text;
}

} // namespace

class PulledCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

    void cleanup() { RunJournalFolder.clear(); }

    void lastPageSaysTheCardWentAway() {
        ResetWizardValues();
        TExfatMount card;
        if (const std::string whyNot = card.Mount(true, "PHOTOS"); !whyNot.empty())
            QSKIP(qPrintable(QString::fromStdString("exFAT cannot be mounted here: " + whyNot)));
        if (!VfatFolder().empty())
            QSKIP("the kernel's card has no process to kill");
        TTestFolder folder(card.MountPoint());
        std::vector<std::string> names;
        std::map<std::string, std::string> planned;
        QStringList paths;
        for (int i = 1; i <= kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.", i);
            names.push_back(std::string(name) + "JPG");
            planned[names.back()] = std::string(name) + "jpeg";
            paths << QString::fromStdString(folder.PathOf(names.back()));
        }
        folder.Create(names);
        const TTestFolder state;
        RunJournalFolder = state.Path() + "/zelumbar";

        // The card's process killed on the run's thread, right before a rename.
        TCallHooks hooks;
        std::atomic<int> moves{0};
        hooks.before = [&](const TSystemCall& call) {
            if (IsMove(call) && ++moves == kRenamesBeforePull + 1)
                card.KillDaemon();
        };
        TForm1 form;
        Form1 = &form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenDialog1->Interact = [&] { return std::optional(paths); };
        form.SpeedButton1Click();
        form.SpeedButton5Click();
        form.MaskEdit1->setText(QStringLiteral("jpeg"));
        form.SpeedButton2Click();
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel3->isVisible(), 60000);
        ShootScreen(form, QStringLiteral("pulled-card"));

        const TRunReport& report = *form.LastReport;
        QVERIFY(report.mediumGone.load() != 0);
        QVERIFY(report.journalKept.load());
        QCOMPARE(form.Label3->text(), QStringLiteral("Носитель недоступен!"));
        QVERIFY(form.JournalLine->isVisible());
        QCOMPARE(form.JournalLine->text(),
                 QStringLiteral("Носитель отключился во время работы. Вставьте его и запустите "
                                "программу снова: незаконченное будет приведено в порядок."));
        const int refused = int(report.refusals.size());
        QVERIFY2(refused >= kPhotos - kRenamesBeforePull, qPrintable(QString::number(refused)));
        QCOMPARE(form.Label6->text(), QString::number(kPhotos - refused));
        QCOMPARE(form.Label7->text(),
                 QStringLiteral("Не переименованы: %1 из %2").arg(refused).arg(kPhotos));

        // One heading a reason, with its count; every refused file under one of them.
        const QStringList lines = RefusalListShownBy(form).split(QLatin1Char('\n'));
        static const QRegularExpression heading(QStringLiteral("^(\\S.*) \\((\\d+)\\):$"));
        QStringList reasons;
        int listed = 0;
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = heading.match(line);
            if (match.hasMatch()) {
                reasons << match.captured(1);
                listed += match.captured(2).toInt();
            } else {
                QVERIFY2(line.startsWith(QStringLiteral("    «IMG_")), qPrintable(line));
            }
        }
        qInfo("%d of %d refused, under: %s", refused, kPhotos, qPrintable(reasons.join(" | ")));
        QCOMPARE(listed, refused);
        QCOMPARE(lines.size(), refused + reasons.size());
        QVERIFY2(reasons.contains(QStringLiteral("Носитель больше не доступен")),
                 qPrintable(reasons.join(" | ")));
        QVERIFY2(reasons.size() <= 2, qPrintable(reasons.join(" | ")));
        QVERIFY(!reasons.contains(QStringLiteral("Файл не найден")));
        Form1 = nullptr;

        // The card back in: the next start puts every photo under its old or its new name.
        QCOMPARE(JournalsIn(RunJournalFolder).size(), std::size_t(1));
        QVERIFY(card.Unmount());
        QCOMPARE(card.Remount(), std::string());
        const TRecovery recovery = RecoverInterruptedRuns(RunJournalFolder);
        for (const TFolderRepair& repaired : recovery.folders)
            QVERIFY(repaired.notPutRight.empty());
        const std::string broken = Broken(folder.Listing(), planned);
        QVERIFY2(broken.empty(), broken.c_str());
        QVERIFY(JournalsIn(RunJournalFolder).empty());
    }

private:
    QTemporaryDir config_;
};

QTEST_MAIN(PulledCard)
#include "pulled_card_test.moc"
