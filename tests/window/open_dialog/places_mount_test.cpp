// A memory card among the dialog's places: a real exFAT image mounted through FUSE under
// /media/USER while the dialog is open appears among the places, opens, and when it is taken
// away goes from them, the dialog saying so and showing the nearest folder left. It needs root,
// /dev/fuse, a free loop device, mkfs.exfat and exfat-fuse; without them it exits with 77.
#include "tests/window/open_dialog/dialog_driver.h"

#include <QListWidget>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The card: an image on a loop device, mounted at /media/USER/zelumbar-card-XXXXXX; all of it
// taken down again, also when a check fails.
class TCard {
public:
    explicit TCard(int megabytes = 16) : megabytes_(megabytes) {}
    ~TCard() {
        Unmount();
        if (!image_.isEmpty())
            QFile::remove(image_);
        if (madeMedia_)
            rmdir(QFile::encodeName(media_).constData());
    }

    // Empty when mounted, else why not.
    QString Mount() {
        if (geteuid() != 0)
            return QStringLiteral("mounting a loop device needs root");
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            return QStringLiteral("no /dev/fuse");
        const passwd* user = getpwuid(getuid());
        media_ = QStringLiteral("/media/") + QString::fromLocal8Bit(user ? user->pw_name : "root");
        madeMedia_ = !QFileInfo::exists(media_);
        if (!QDir().mkpath(media_))
            return QStringLiteral("cannot make ") + media_;
        QByteArray point = QFile::encodeName(media_ + "/zelumbar-card-XXXXXX");
        if (!mkdtemp(point.data()))
            return QStringLiteral("cannot make the mount point");
        mountPoint_ = QFile::decodeName(point);
        image_ =
            QDir::tempPath() + "/" + mountPoint_.mid(mountPoint_.lastIndexOf('/') + 1) + ".image";
        QFile image(image_);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64{megabytes_} << 20))
            return QStringLiteral("cannot make the image");
        image.close();
        if (!Run("mkfs.exfat", {"-L", "CARD", image_}))
            return QStringLiteral("mkfs.exfat failed (exfatprogs missing?)");
        if (!Run("losetup", {"--find", "--show", image_}, &device_))
            return QStringLiteral("no free loop device");
        if (!Run("mount.exfat-fuse", {device_, mountPoint_}))
            return QStringLiteral("mount.exfat-fuse failed (exfat-fuse missing?)");
        mounted_ = true;
        Run("losetup", {"--detach", device_}); // freed by the kernel at the unmount
        device_.clear();
        return {};
    }

    // As the desktop's automounter does when a card is pulled: unmounted, its folder removed.
    void Unmount() {
        if (mounted_ && !Run("umount", {mountPoint_}))
            Run("umount", {"--lazy", mountPoint_});
        mounted_ = false;
        if (!device_.isEmpty())
            Run("losetup", {"--detach", device_});
        device_.clear();
        if (!mountPoint_.isEmpty())
            rmdir(QFile::encodeName(mountPoint_).constData());
    }

    const QString& MountPoint() const { return mountPoint_; }
    const QString& Media() const { return media_; }

private:
    int megabytes_;
    QString media_, mountPoint_, image_, device_;
    bool madeMedia_ = false, mounted_ = false;
};

QListWidgetItem* PlaceAt(TOpenDialogWindow* dialog, const QString& folder) {
    auto* places = static_cast<QListWidget*>(Child(dialog, "places"));
    for (int i = 0; i < places->count(); ++i) {
        if (places->item(i)->data(Qt::UserRole).toByteArray() == QFile::encodeName(folder))
            return places->item(i);
    }
    return nullptr;
}

// Why the card could not be mounted here; the program then exits with 77.
QString SkippedBecause;

} // namespace

class PlacesMountTest : public QObject {
    Q_OBJECT

private slots:
    void cardAppearsOpensAndGoes() {
        TCard card;
        QTemporaryDir start;
        bool appeared = false, goneAgain = false;
        QString name, toolTip;
        std::string onCard, afterPulled;
        QStringList rowsOnCard;
        const TOutcome outcome = UseDialog(start.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsReadingPlaces(); }, 5000));
            const QString why = card.Mount();
            if (!why.isEmpty()) {
                SkippedBecause = why;
                Key(Qt::Key_Escape);
                return;
            }
            WriteFile(Bytes(card.MountPoint()), "IMG_0001.JPG");
            appeared = QTest::qWaitFor([&] { return PlaceAt(dialog, card.MountPoint()); }, 5000);
            QVERIFY(appeared);
            QListWidgetItem* place = PlaceAt(dialog, card.MountPoint());
            name = place->text();
            toolTip = place->toolTip();
            auto* places = static_cast<QListWidget*>(Child(dialog, "places"));
            QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                              places->visualItemRect(place).center());
            QVERIFY(WaitShown(dialog));
            onCard = dialog->Folder();
            rowsOnCard = ShownRows(dialog);
            card.Unmount();
            goneAgain = QTest::qWaitFor([&] { return !PlaceAt(dialog, card.MountPoint()); }, 5000);
            QVERIFY(QTest::qWaitFor([&] { return dialog->Folder() != onCard; }, 5000));
            QVERIFY(WaitShown(dialog));
            afterPulled = dialog->Folder();
            Key(Qt::Key_Escape);
        });
        if (!SkippedBecause.isEmpty())
            QSKIP(qPrintable(SkippedBecause));
        QVERIFY(goneAgain);
        // The label the card holds, also where udev has not linked it in /dev/disk/by-label.
        QCOMPARE(name, QStringLiteral("CARD"));
        QVERIFY2(toolTip.contains(QStringLiteral("Свободно")) &&
                     toolTip.contains(QStringLiteral(" из ")),
                 qPrintable(toolTip));
        QCOMPARE(QByteArray::fromStdString(onCard), QFile::encodeName(card.MountPoint()));
        QCOMPARE(rowsOnCard, QStringList{"IMG_0001.JPG"});
        QCOMPARE(QByteArray::fromStdString(afterPulled), QFile::encodeName(card.Media()));
        QCOMPARE(outcome.warnings.size(), 1);
        QVERIFY2(outcome.warnings[0].contains(QStringLiteral("больше не доступен")),
                 qPrintable(outcome.warnings[0]));
    }

    // Two cards labelled «CARD», of two sizes: each among the places with its size.
    void twoCardsOfOneLabelAreToldApart() {
        TCard small(16);
        TCard large(24);
        QTemporaryDir start;
        QString smallName, largeName;
        UseDialog(start.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsReadingPlaces(); }, 5000));
            QString why = small.Mount();
            if (why.isEmpty())
                why = large.Mount();
            if (!why.isEmpty()) {
                SkippedBecause = why;
                Key(Qt::Key_Escape);
                return;
            }
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return PlaceAt(dialog, small.MountPoint()) &&
                           PlaceAt(dialog, large.MountPoint()) && !dialog->IsReadingPlaces();
                },
                5000));
            smallName = PlaceAt(dialog, small.MountPoint())->text();
            largeName = PlaceAt(dialog, large.MountPoint())->text();
            Key(Qt::Key_Escape);
        });
        if (!SkippedBecause.isEmpty())
            QSKIP(qPrintable(SkippedBecause));
        QVERIFY2(smallName.startsWith(QStringLiteral("CARD (")) && smallName.contains("МБ)"),
                 qPrintable(smallName));
        QVERIFY2(largeName.startsWith(QStringLiteral("CARD (")) && largeName.contains("МБ)"),
                 qPrintable(largeName));
        QVERIFY2(smallName != largeName, qPrintable(smallName));
    }
};

int main(int argc, char** argv) {
    const int failed = RunDialogTests<PlacesMountTest>(argc, argv);
    return failed == 0 && !SkippedBecause.isEmpty() ? 77 : failed;
}

#include "places_mount_test.moc"
