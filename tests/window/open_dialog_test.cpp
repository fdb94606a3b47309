// OpenDialog1 over real files: what Execute returns, the list of chosen files it leaves, the
// current directory it leaves alone, and the bytes handed on for each name.
#include "open_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "modal_watch.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Writes a file whose name is given as raw bytes; its content names it, so each is distinct.
void WriteFile(const std::string& folder, const std::string& name) {
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(folder + "/" + name) << "content of " << name;
}

// A file that cannot be opened reads as empty, which then fails the comparison with its expected
// content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// Runs TOpenDialog::Execute in two ways: with Interact replaced by a lambda that returns a
// prepared choice, and with the real file dialog driven by a mouse click. The tests share one
// temporary folder, filled once, and the starting directory, which is noted before each test and
// set again after it. Results are read from Execute's return value, Files and EncodedFiles.
class OpenDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString startDir_;

    QString PathOf(const QString& name) const { return folder_.filePath(name); }

private slots:
    void initTestCase() {
        // Qt's file dialog keeps its own history in the settings; not in the user's.
        QStandardPaths::setTestModeEnabled(true);
        // A failure here keeps the remaining tests from running, so they need not check the folder
        // again.
        QVERIFY(folder_.isValid());
        for (const char* name : {"a.txt", "b.doc", "c"})
            WriteFile(QFile::encodeName(folder_.path()).toStdString(), name);
    }
    void init() { startDir_ = QDir::currentPath(); }
    // QtTest calls this after each data row, even a failed one, so a test that changes the
    // directory cannot affect the next.
    void cleanup() { QDir::setCurrent(startDir_); }

    void executeReportsTheChoice_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("confirmed");
        // Cancelling is an empty optional, while the next row is an answer with an empty list;
        // both must make Execute return false.
        QTest::newRow("cancel") << true << QStringList{} << false;
        QTest::newRow("nothing chosen") << false << QStringList{} << false;
        QTest::newRow("one file") << false << QStringList{"b.doc"} << true;
        // The names are deliberately out of alphabetical order, so sorting them would fail the
        // row.
        QTest::newRow("several, order kept") << false << QStringList{"c", "a.txt", "b.doc"} << true;
    }

    void executeReportsTheChoice() {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, chosen);
        QFETCH(bool, confirmed);
        QStringList paths;
        for (const QString& name : chosen)
            paths << PathOf(name);

        TOpenDialog dialog(nullptr);
        // A leftover entry shows whether Execute clears the list, even when the choice is
        // cancelled.
        dialog.Files = {PathOf("left over from before")};
        bool emptiedBeforeShowing = false;
        dialog.Interact = [&]() -> std::optional<QStringList> {
            // Files is looked at while Execute is waiting for the choice, the one moment that
            // shows it was emptied beforehand. If Interact were not called, the flag would stay
            // false and the check below would fail.
            emptiedBeforeShowing = dialog.Files.isEmpty();
            if (cancelled)
                return std::nullopt;
            return paths;
        };

        QCOMPARE(dialog.Execute(), confirmed);
        QVERIFY(emptiedBeforeShowing);
        QCOMPARE(dialog.Files, confirmed ? paths : QStringList{});
        // The renames work in each file's own folder; nothing may move the current directory.
        QCOMPARE(QDir::currentPath(), startDir_);
    }

    void namesHandedOnAsTheFileSystemHoldsThem() {
        // Composed and decomposed "й" are different names on disk and must stay so.
        const std::string names[] = {"отчёт 1.txt", "\xd0\xb9.txt", "\xd0\xb8\xcc\x86.txt",
                                     "plain"};
        // A folder of its own, so the listing holds just these four names.
        QTemporaryDir dir;
        const std::string root = QFile::encodeName(dir.path()).toStdString();
        for (const std::string& name : names)
            WriteFile(root, name);

        TOpenDialog dialog(nullptr);
        dialog.Interact = [&]() -> std::optional<QStringList> {
            // The file system's own listing, as a file dialog gets it.
            QStringList listed;
            for (const QFileInfo& entry : QDir(dir.path()).entryInfoList(QDir::Files, QDir::Name))
                listed << entry.absoluteFilePath();
            return listed;
        };
        QVERIFY(dialog.Execute());
        // Also guards the loop below, which indexes the encoded list by positions in Files.
        QCOMPARE(dialog.Files.size(), qsizetype(std::size(names)));

        const std::vector<std::string> encoded = dialog.EncodedFiles();
        QCOMPARE(encoded.size(), std::size(names));
        for (qsizetype i = 0; i < dialog.Files.size(); ++i) {
            const std::string& path = encoded[i];
            const std::string name = path.substr(path.rfind('/') + 1);
            // The name must match one of the originals byte for byte; a normalized "й" could still
            // turn into its twin, which the content check catches.
            QVERIFY2(std::find(std::begin(names), std::end(names), name) != std::end(names),
                     path.c_str());
            QCOMPARE(ReadFile(path), "content of " + name);
        }
    }

    void realDialogPicksExistingFiles_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void realDialogPicksExistingFiles() {
        QFETCH(bool, accept);
        // The names entered in the dialog carry no folder, and the expected paths lie in this one.
        QDir::setCurrent(folder_.path());
        TOpenDialog dialog(nullptr);
        // Starts as a mode other than the expected one, so the check fails if the dialog was not
        // reached.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QStringList filters;
        // Must be set up before Execute, which does not return until the modal window is closed.
        WhenModalShows([&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            // Any other modal window is closed, so that Execute can return and the test fails
            // instead of hanging.
            if (!files) {
                modal->close();
                return;
            }
            mode = files->fileMode();
            filters = files->nameFilters();
            // Quoted names separated by a blank are how Qt's dialog takes several files in its
            // name field.
            files->selectFile(QStringLiteral("\"b.doc\" \"a.txt\""));
            auto* buttons = files->findChild<QDialogButtonBox*>();
            QTest::mouseClick(
                buttons->button(accept ? QDialogButtonBox::Open : QDialogButtonBox::Cancel),
                Qt::LeftButton);
        });

        QCOMPARE(dialog.Execute(), accept);
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        QCOMPARE(filters, QStringList{QFileDialog::tr("All Files (*)")});
        if (accept) {
            QCOMPARE(dialog.Files.size(), 2);
            // Only membership is checked, so the order in which the real dialog returns the files
            // is left open.
            for (const char* name : {"a.txt", "b.doc"})
                QVERIFY(dialog.Files.contains(QDir(folder_.path()).absoluteFilePath(name)));
        } else {
            // The names had been entered before Cancel was clicked, and still none may remain.
            QVERIFY(dialog.Files.isEmpty());
        }
    }
};

QTEST_MAIN(OpenDialogTest)
#include "open_dialog_test.moc"
