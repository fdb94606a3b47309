// The folder chosen in the dialog is the folder renamed: a symbolic link repointed between the
// choice and the click that starts the run leaves the folder it now names untouched.
#include "window/app_main.h"
#include "window/main_window.h"
#include "window/wizard_flow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QMap<QString, QByteArray> Listing(const QString& folder) {
    QMap<QString, QByteArray> listing;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            listing[name] = file.readAll();
    }
    return listing;
}

} // namespace

class ChosenFolderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void repointedLinkChangesNothingInTheOtherFolder() {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QDir root(parent.path());
        QVERIFY(root.mkdir("chosen") && root.mkdir("other"));
        const QStringList names = {"a.JPG", "b.Png", "c.TXT"};
        for (const QString& name : names) {
            WriteFile(root.filePath("chosen/" + name), "chosen " + name.toUtf8());
            WriteFile(root.filePath("other/" + name), "other " + name.toUtf8());
        }
        const std::filesystem::path link = root.filePath("card").toStdString();
        std::filesystem::create_directory_symlink(root.filePath("chosen").toStdString(), link);
        const auto otherBefore = Listing(root.filePath("other"));

        ResetWizardValues();
        TForm1 form;
        Form1 = &form;
        QStringList chosen;
        for (const QString& name : names)
            chosen << root.filePath("card/" + name);
        form.OpenDialog1->Interact = [chosen] { return std::optional(chosen); };
        form.show();
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QVERIFY(form.Panel4->isVisible());

        // Another card is mounted where the chosen one was.
        std::filesystem::remove(link);
        std::filesystem::create_directory_symlink(root.filePath("other").toStdString(), link);
        QTest::mouseClick(form.SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel3->isVisible(), 10000);

        QCOMPARE(Listing(root.filePath("other")), otherBefore);
        const QMap<QString, QByteArray> expected = {
            {"a.jpg", "chosen a.JPG"}, {"b.png", "chosen b.Png"}, {"c.txt", "chosen c.TXT"}};
        QCOMPARE(Listing(root.filePath("chosen")), expected);
        Form1 = nullptr;
    }

    // A refused name leaves the page as it is, and the choice with it: the run that a mended
    // name then starts still renames in the chosen folder, not in the one the link names now.
    void refusedNameKeepsTheChosenFolder() {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QDir root(parent.path());
        QVERIFY(root.mkdir("chosen") && root.mkdir("other"));
        const QStringList names = {"IMG_0001.JPG", "IMG_0002.JPG"};
        for (const QString& name : names) {
            WriteFile(root.filePath("chosen/" + name), "chosen " + name.toUtf8());
            WriteFile(root.filePath("other/" + name), "other " + name.toUtf8());
        }
        const std::filesystem::path link = root.filePath("card").toStdString();
        std::filesystem::create_directory_symlink(root.filePath("chosen").toStdString(), link);
        const auto otherBefore = Listing(root.filePath("other"));

        ResetWizardValues();
        TForm1 form;
        Form1 = &form;
        QStringList chosen;
        for (const QString& name : names)
            chosen << root.filePath("card/" + name);
        form.OpenDialog1->Interact = [chosen] { return std::optional(chosen); };
        form.show();
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton4, Qt::LeftButton);
        form.MaskEdit1->setText(QStringLiteral("a/b"));
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        QCOMPARE(form.Label2->text(), QStringLiteral("Имя не может содержать «/»!"));
        QVERIFY(form.Panel2->isVisible());

        std::filesystem::remove(link);
        std::filesystem::create_directory_symlink(root.filePath("other").toStdString(), link);
        form.MaskEdit1->setText(QStringLiteral("Море"));
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel3->isVisible(), 10000);

        QCOMPARE(Listing(root.filePath("other")), otherBefore);
        const QMap<QString, QByteArray> expected = {{"Море1.JPG", "chosen IMG_0001.JPG"},
                                                    {"Море2.JPG", "chosen IMG_0002.JPG"}};
        QCOMPARE(Listing(root.filePath("chosen")), expected);
        Form1 = nullptr;
    }
};

QTEST_MAIN(ChosenFolderWindowTest)
#include "chosen_folder_window_test.moc"
