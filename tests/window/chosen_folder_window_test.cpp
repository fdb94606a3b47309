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

// QVERIFY in a helper returns from the helper only: a file that cannot be opened marks the test
// failed, but the caller goes on.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Maps each file's name to its content, so comparing two listings shows a rename as well as a
// change of content. A file that cannot be opened is left out and looks missing; QDir::Files
// passes over hidden ones.
QMap<QString, QByteArray> Listing(const QString& folder) {
    QMap<QString, QByteArray> listing;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            listing[name] = file.readAll();
    }
    return listing;
}

// Two folders of the same names, "chosen" and "other", and a link "card" to the first, through
// which the files are chosen; Repoint makes it name the other, as another card mounted there.
struct TLinkedFolders {
    QTemporaryDir parent;
    QDir root{parent.path()};
    std::filesystem::path link = root.filePath("card").toStdString();
    QMap<QString, QByteArray> otherBefore;

    bool Make(const QStringList& names) {
        if (!parent.isValid() || !root.mkdir("chosen") || !root.mkdir("other"))
            return false;
        for (const QString& name : names) {
            WriteFile(root.filePath("chosen/" + name), "chosen " + name.toUtf8());
            WriteFile(root.filePath("other/" + name), "other " + name.toUtf8());
        }
        std::filesystem::create_directory_symlink(root.filePath("chosen").toStdString(), link);
        otherBefore = Listing(root.filePath("other"));
        return true;
    }
    QStringList Through(const QStringList& names) const {
        QStringList chosen;
        for (const QString& name : names)
            chosen << root.filePath("card/" + name);
        return chosen;
    }
    void Repoint() const {
        std::filesystem::remove(link);
        std::filesystem::create_directory_symlink(root.filePath("other").toStdString(), link);
    }
};

} // namespace

class ChosenFolderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void repointedLinkChangesNothingInTheOtherFolder() {
        TLinkedFolders folders;
        const QStringList names = {"a.JPG", "b.Png", "c.TXT"};
        QVERIFY(folders.Make(names));

        ResetWizardValues();
        TForm1 form;
        Form1 = &form;
        form.OpenDialog1->Interact = [chosen = folders.Through(names)] {
            return std::optional(chosen);
        };
        form.show();
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QVERIFY(form.Panel4->isVisible());

        // Another card is mounted where the chosen one was.
        folders.Repoint();
        QTest::mouseClick(form.SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel3->isVisible(), 10000);

        QCOMPARE(Listing(folders.root.filePath("other")), folders.otherBefore);
        const QMap<QString, QByteArray> expected = {
            {"a.jpg", "chosen a.JPG"}, {"b.png", "chosen b.Png"}, {"c.txt", "chosen c.TXT"}};
        QCOMPARE(Listing(folders.root.filePath("chosen")), expected);
        Form1 = nullptr;
    }

    // A refused name leaves the page as it is, and the choice with it: the run that a mended
    // name then starts still renames in the chosen folder, not in the one the link names now.
    void refusedNameKeepsTheChosenFolder() {
        TLinkedFolders folders;
        const QStringList names = {"IMG_0001.JPG", "IMG_0002.JPG"};
        QVERIFY(folders.Make(names));

        ResetWizardValues();
        TForm1 form;
        Form1 = &form;
        form.OpenDialog1->Interact = [chosen = folders.Through(names)] {
            return std::optional(chosen);
        };
        form.show();
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton4, Qt::LeftButton);
        form.MaskEdit1->setText(QStringLiteral("a/b"));
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        QCOMPARE(form.Label2->text(), QStringLiteral("Имя не может содержать «/»!"));
        QVERIFY(form.Panel2->isVisible());

        folders.Repoint();
        form.MaskEdit1->setText(QStringLiteral("Море"));
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel3->isVisible(), 10000);

        QCOMPARE(Listing(folders.root.filePath("other")), folders.otherBefore);
        const QMap<QString, QByteArray> expected = {{"Море1.JPG", "chosen IMG_0001.JPG"},
                                                    {"Море2.JPG", "chosen IMG_0002.JPG"}};
        QCOMPARE(Listing(folders.root.filePath("chosen")), expected);
        Form1 = nullptr;
    }
};

QTEST_MAIN(ChosenFolderWindowTest)
#include "chosen_folder_window_test.moc"
