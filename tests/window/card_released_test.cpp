// Nothing of the program holds the card once a run has ended, nor after the dialog is
// cancelled: on a real exFAT image through FUSE, with the finish page in view (or the first
// page again after «Отмена»), no descriptor and no current directory of the process is on the
// card, and a plain umount of it succeeds. The files are chosen through the dialog's stand-in
// and through the real dialog, driven by keys.
#include "window/main_window.h"
#include "window/wizard_flow.h"

#include "exfat_mount.h"
#include "test_folder.h"
#include "tests/window/open_dialog/dialog_driver.h"

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

enum TChoice { chStandIn, chRealDialog };

// The entries of /proc/self that lead below `mountPoint`: its open descriptors and its current
// directory, which all its threads share.
QStringList HeldUnder(const std::string& mountPoint) {
    namespace fs = std::filesystem;
    QStringList held;
    const auto below = [&](const fs::path& link) {
        std::error_code error;
        const std::string target = fs::read_symlink(link, error).string();
        if (!error && (target == mountPoint || target.starts_with(mountPoint + "/")))
            held << QString::fromStdString(link.string() + " -> " + target);
    };
    below("/proc/self/cwd");
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error))
        below(fd.path());
    return held;
}

QString Unmount(const std::string& mountPoint) {
    QProcess umount;
    umount.start(QStringLiteral("umount"), {QString::fromStdString(mountPoint)});
    if (!umount.waitForFinished(20000))
        return QStringLiteral("umount did not end");
    if (umount.exitStatus() != QProcess::NormalExit || umount.exitCode() != 0)
        return QString::fromLocal8Bit(umount.readAllStandardError()).trimmed();
    return {};
}

} // namespace

class CardReleased : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The dialog's kept folder away from the user's own, and no kept folder to start in.
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

    void init() {
        ResetWizardValues();
        mount_ = std::make_unique<TExfatMount>();
        if (const std::string whyNot = mount_->Mount(); !whyNot.empty())
            QSKIP(qPrintable(QString::fromStdString("exFAT cannot be mounted here: " + whyNot)));
        folder_ = std::make_unique<TTestFolder>(mount_->MountPoint());
        folder_->Create({"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"});
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup() {
        form_.reset();
        Form1 = nullptr;
        folder_.reset();
        mount_.reset();
    }

    void letGo_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("run");
        QTest::newRow("stand-in, run") << int(chStandIn) << true;
        QTest::newRow("dialog, run") << int(chRealDialog) << true;
        QTest::newRow("dialog, cancel") << int(chRealDialog) << false;
    }

    void letGo() {
        QFETCH(int, choice);
        QFETCH(bool, run);
        const QString folder = QString::fromStdString(folder_->Path());
        const QStringList names{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
        if (choice == chStandIn) {
            form_->OpenDialog1->Interact = [&] {
                QStringList paths;
                for (const QString& name : names)
                    paths << folder + "/" + name;
                return std::optional(paths);
            };
        } else {
            WhenModalShows([&](QWidget* modal) {
                auto* dialog = qobject_cast<TOpenDialogWindow*>(modal);
                if (!dialog || !WaitShown(dialog)) {
                    modal->close();
                    return;
                }
                // Into the card's folder, where the list is read, then the names or «Отмена».
                Keys(folder);
                Key(Qt::Key_Return);
                WaitShown(dialog);
                if (!run) {
                    Key(Qt::Key_Escape);
                    return;
                }
                static_cast<QLineEdit*>(Child(dialog, "fileNameBox"))->clear();
                Keys(QStringLiteral("\"%1\"").arg(names.join("\" \"")));
                Key(Qt::Key_Return);
                if (dialog->isVisible())
                    dialog->reject();
            });
        }
        form_->SpeedButton1Click();
        if (run) {
            QCOMPARE(form_->OpenDialog1->Files.size(), names.size());
            form_->SpeedButton7Click();
            QTRY_VERIFY_WITH_TIMEOUT(form_->Panel3->isVisible(), 20000);
            QCOMPARE(form_->Label6->text(), "3");
        } else {
            QVERIFY(form_->OpenDialog1->Files.isEmpty());
            QVERIFY(form_->Panel1->isVisible());
        }

        const QStringList held = HeldUnder(mount_->MountPoint());
        QVERIFY2(held.isEmpty(), qPrintable(held.join('\n')));
        const QString refused = Unmount(mount_->MountPoint());
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
    }

private:
    QTemporaryDir config_;
    std::unique_ptr<TExfatMount> mount_;
    std::unique_ptr<TTestFolder> folder_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(CardReleased)
#include "card_released_test.moc"
