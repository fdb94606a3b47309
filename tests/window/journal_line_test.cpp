// A run whose journal cannot be written says so and goes on: on a real exFAT image, where the
// lower-case run renames in two steps and so writes a journal, with a file in the journal
// folder's place, the progress dialog and the finish page read «Журнал не записан: …» with the
// reason, and every file is renamed all the same. With the journal written, neither says it.
#include "engine/run_journal.h"
#include "window/main_window.h"
#include "window/texts/system_error_text.h"
#include "window/wizard_flow.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <QLabel>
#include <QTest>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

class JournalLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

    void cleanup() { RunJournalFolder.clear(); }

    void runSaysItHasNoJournal_data() {
        QTest::addColumn<bool>("fileInItsPlace");
        QTest::newRow("a file in the journal folder's place") << true;
        QTest::newRow("journal written") << false;
    }

    void runSaysItHasNoJournal() {
        QFETCH(bool, fileInItsPlace);
        ResetWizardValues();
        TExfatMount mount;
        if (const std::string whyNot = mount.Mount(); !whyNot.empty())
            QSKIP(qPrintable(QString::fromStdString("exFAT cannot be mounted here: " + whyNot)));
        TTestFolder folder(mount.MountPoint());
        std::vector<std::string> names;
        std::map<std::string, std::string> renames;
        QStringList paths;
        for (int i = 1; i <= 200; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.", i);
            names.push_back(std::string(name) + "JPG");
            renames[names.back()] = std::string(name) + "jpg";
            paths << QString::fromStdString(folder.PathOf(names.back()));
        }
        folder.Create(names);
        const TTestFolder state;
        RunJournalFolder = state.Path() + "/zelumbar";
        if (fileInItsPlace)
            std::ofstream(RunJournalFolder) << "not a folder";

        // Slow enough that the progress dialog comes.
        TCallHooks hooks;
        hooks.before = [](const TSystemCall& call) {
            if (IsMove(call))
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        };
        TForm1 form;
        Form1 = &form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenDialog1->Interact = [&] { return std::optional(paths); };
        form.SpeedButton1Click();
        form.SpeedButton7Click();
        QString progressText;
        QTRY_VERIFY_WITH_TIMEOUT(
            !form.RunGoingOn() ||
                (form.RunProgress().Dialog() &&
                 !(progressText = form.RunProgress().Dialog()->labelText()).isEmpty()),
            10000);
        // With SCREENSHOTS=folder, pictures of the dialog and the finish page.
        const QString shots = qEnvironmentVariable("SCREENSHOTS");
        if (!shots.isEmpty() && form.RunProgress().Dialog()) {
            form.RunProgress().Dialog()->grab().save(
                shots + QStringLiteral("/journal-progress-%1.png").arg(fileInItsPlace));
        }
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel3->isVisible(), 30000);
        if (!shots.isEmpty())
            form.grab().save(shots + QStringLiteral("/journal-line-%1.png").arg(fileInItsPlace));
        Form1 = nullptr;

        const int error = form.LastReport->journalError.load();
        QCOMPARE(error != 0, fileInItsPlace);
        QVERIFY2(!progressText.isEmpty(), "the run ended before its dialog came");
        if (fileInItsPlace) {
            const QString line = QStringLiteral("Журнал не записан: ") + SystemErrorText(error);
            QVERIFY(form.JournalLine->isVisible());
            QCOMPARE(form.JournalLine->text(), line);
            QVERIFY2(progressText.contains(QStringLiteral("\nЖурнал не записан:\n") +
                                           SystemErrorText(error)),
                     qPrintable(progressText));
            qInfo("%s", qPrintable(line));
        } else {
            QVERIFY(!form.JournalLine->isVisible());
            QVERIFY2(!progressText.contains(QStringLiteral("Журнал")), qPrintable(progressText));
        }
        QCOMPARE(form.Label6->text(), QStringLiteral("200"));
        QVERIFY(folder.Listing() == ExpectedListing(names, renames));
    }

private:
    QTemporaryDir config_;
};

QTEST_MAIN(JournalLine)
#include "journal_line_test.moc"
