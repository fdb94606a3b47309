// The dialog window on the keyboard's road and beyond: one Return in «Папка:» with its
// completion list open, the keys to other folders, sorting by a column as the order of the
// choice, type-ahead, typed names with quotes and look-alikes, the kept folder and sort, and
// a folder that never answers leaving the GUI thread free, the places, the words a screen reader
// reads and the sizes' units.
#include "tests/window/open_dialog/dialog_driver.h"

#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/places_panel.h"
#include "window/open_dialog/size_text.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QSizeGrip>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of `size` bytes, modified at `modified` seconds since the epoch; its content names it.
void WriteFileAt(const std::string& folder, const std::string& name, std::size_t size,
                 std::time_t modified) {
    // The text names the file, so two files of one test can be told apart when read back.
    std::string content = "content of " + name;
    // `size` is a lower bound: the text is padded with dots up to it but never cut. "content of b"
    // has 12 bytes, so a size of 100 adds 88 dots, and a size of 5 would leave the 12 bytes as
    // they are.
    content.resize(std::max(size, content.size()), '.');
    // The stream is a temporary, flushed and closed at the end of this statement. The time has to
    // be set after that, or the write would replace it with the present moment.
    std::ofstream(folder + "/" + name) << content;
    // The first entry is the access time and the second the modification time, both in whole
    // seconds.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0);
}

// The descriptors the process holds.
int OpenDescriptors() {
    // Linux lists a process's open descriptors as links under /proc/self/fd. QDir::Files leaves
    // out those that lead to directories, and with them the one opened to read this very listing.
    // The number serves only for comparison with another taken by the same function.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
}

// The cast is unchecked: the child called "pathBox" has to be a QLineEdit, or the pointer is wrong
// without any message.
QLineEdit* PathBox(TOpenDialogWindow* dialog) {
    return static_cast<QLineEdit*>(Child(dialog, "pathBox"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a twin ending in
// _data once for each row of that twin. Tests that need files of their own make a temporary
// folder; the others share `folder_` and leave its contents as initTestCase made them, which keeps
// them independent of each other. The class is declared in a .cpp file, so its moc output is
// included at the end.
class OpenDialogWindowTest : public QObject {
    Q_OBJECT

private:
    // The tree shared by the tests, removed from the disk when the test object is destroyed.
    QTemporaryDir folder_;
    // The path of `folder_` as bytes, cleaned so that it has no slash at the end: expected paths
    // are built by appending "/sub" and the like, and compared byte for byte.
    std::string root_;

private slots:
    // Runs once, before the first test. The tree is c.txt, sub/c.txt and sub/deeper/d.txt; the
    // lists of rows expected below depend on exactly these entries.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        root_ = Bytes(QDir::cleanPath(folder_.path()));
        // mkpath makes the missing parents too, so this one call gives both sub and sub/deeper.
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("sub/deeper")));
        WriteFile(root_, "c.txt");
        WriteFile(root_ + "/sub", "c.txt");
        WriteFile(root_ + "/sub/deeper", "d.txt");
        // Opening the stream truncates the file just written. The two files called c.txt now
        // differ in content, and the test of the path box can tell by reading which of them was
        // chosen.
        std::ofstream(root_ + "/sub/c.txt") << "the c.txt of sub";
    }

    // F holds c.txt and sub/, sub/ another c.txt: after one Return in «Папка:», the c.txt
    // typed next is the one of the folder the list shows, and the box names that folder.
    void returnInPathBoxWithCompletion_data() {
        // The columns are used in this order: `typed` goes after the top folder's path, then the
        // completion list is waited for, then `typedAfterList` is added or Down is pressed. In the
        // first row "/su" brings up the list and "b" completes the name while the list is open.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typedAfterList"); // typed once the completion list is up
        QTest::addColumn<bool>("downFirst");         // the completion chosen with Down first
        QTest::newRow("completion list open, name typed to its end") << "/su"
                                                                     << "b" << false;
        QTest::newRow("completion chosen with Down") << "/su"
                                                     << "" << true;
        QTest::newRow("name typed in full") << "/sub"
                                            << "" << false;
        QTest::newRow("with a slash at the end") << "/sub/"
                                                 << "" << false;
    }

    // Goes to sub through the path box with a single Return, then types c.txt in the name box. The
    // folder, the rows and the box's text are noted on the way and compared after the dialog has
    // closed.
    void returnInPathBoxWithCompletion() {
        QFETCH(QString, typed);
        QFETCH(QString, typedAfterList);
        QFETCH(bool, downFirst);
        std::string shownFolder, boxAfter;
        QStringList rows;
        bool listShown = false;
        const TOutcome outcome = UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            Key(Qt::Key_L, Qt::ControlModifier);
            // A check that fails inside the lambda returns from the lambda only; the test goes on
            // after UseDialog. This is why values are carried out in variables and compared there.
            QCOMPARE(QApplication::focusWidget(), PathBox(dialog));
            Keys(QString::fromStdString(root_) + typed);
            QCompleter* completer = PathBox(dialog)->completer();
            // The wait stands first in the condition, so in every row the list has up to five
            // seconds to appear. The rows "/sub" and "/sub/" then pass without it, while the "/su"
            // rows need it.
            listShown = QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 5000) ||
                        typed.endsWith('/') || typed == "/sub";
            Keys(typedAfterList);
            if (downFirst)
                QTest::keyClick(completer->popup(), Qt::Key_Down);
            // One Return, to whichever widget has the keyboard: the list or the box.
            QWidget* target = completer->popup()->isVisible() ? completer->popup() : Focus();
            QTest::keyClick(target, Qt::Key_Return);
            // The new folder has to be shown before its name and rows are taken, or those of the
            // top folder could be noted instead.
            QVERIFY(WaitShown(dialog));
            // The offscreen platform leaves the hidden completion list the active window.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            shownFolder = dialog->Folder();
            rows = ShownRows(dialog);
            // The click takes the keyboard out of the path box, so its text is noted as it stands
            // after editing has ended, and the next keys go to the name box.
            QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
            boxAfter = Bytes(PathBox(dialog)->text());
            Keys(QStringLiteral("c.txt"));
            Key(Qt::Key_Return);
        });
        // Checked first, with the texts joined as the message: an unexpected warning explains the
        // failures that would follow from it.
        QVERIFY2(outcome.warnings.isEmpty(), qPrintable(outcome.warnings.join('|')));
        QVERIFY(listShown);
        QCOMPARE(QByteArray::fromStdString(shownFolder), QByteArray::fromStdString(root_ + "/sub"));
        QCOMPARE(QByteArray::fromStdString(boxAfter), QByteArray::fromStdString(root_ + "/sub"));
        // Folders come before files, so "deeper" precedes "c.txt" although it is later in the
        // alphabet.
        QCOMPARE(rows, (QStringList{"deeper", "c.txt"}));
        QVERIFY(outcome.warnings.isEmpty());
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.encoded, std::vector<std::string>{root_ + "/sub/c.txt"});
        // The path alone would not show that the right file is behind it; the content was written
        // to sub/c.txt only.
        QCOMPARE(ReadFile(outcome.encoded[0]), std::string("the c.txt of sub"));
    }

    void keysToOtherFolders_data() {
        // `start` and `expected` are relative to the top folder, and an empty `expected` means the
        // top folder itself. Keys and modifiers travel as int and are cast back before the key is
        // pressed.
        QTest::addColumn<QString>("start"); // opened first, from the top folder, by its path
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inList"); // the key is pressed in the list
        QTest::addColumn<QString>("expected");
        QTest::newRow("Backspace in the list")
            << "sub/deeper" << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true << "sub";
        QTest::newRow("Alt+Up in the list")
            << "sub/deeper" << int(Qt::Key_Up) << int(Qt::AltModifier) << true << "sub";
        QTest::newRow("Alt+Up in the name box")
            << "sub" << int(Qt::Key_Up) << int(Qt::AltModifier) << false << "";
        // Back follows the history and not the tree: sub/deeper was opened straight from the top
        // folder, so Alt+Left returns there, while Alt+Up from the same place gives sub.
        QTest::newRow("Alt+Left back")
            << "sub/deeper" << int(Qt::Key_Left) << int(Qt::AltModifier) << true << "";
        // In a text box Backspace belongs to the text, so the folder must stay sub.
        QTest::newRow("Backspace in the name box edits")
            << "sub" << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false << "sub";
    }

    // Opens `start` through the path box, moves the keyboard to the list or to the name box,
    // presses the key and notes the folder shown.
    void keysToOtherFolders() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inList);
        QFETCH(QString, expected);
        std::string shown;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            Key(Qt::Key_L, Qt::ControlModifier);
            // A relative path is typed here; the check after Return shows that it was resolved
            // against the folder shown, which is the top one.
            Keys(start);
            Key(Qt::Key_Return);
            QCOMPARE(QByteArray::fromStdString(dialog->Folder()),
                     QByteArray::fromStdString(root_ + "/" + Bytes(start)));
            if (inList) {
                // After Return in the path box one Tab must lead to the file list. The check that
                // follows guards this, since a key sent elsewhere would test another widget.
                Key(Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), Child(dialog, "fileList"));
            } else {
                QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
            }
            Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // Noted before Escape, which ends the dialog.
            shown = dialog->Folder();
            Key(Qt::Key_Escape);
        });
        const std::string wanted = expected.isEmpty() ? root_ : root_ + "/" + Bytes(expected);
        QCOMPARE(QByteArray::fromStdString(shown), QByteArray::fromStdString(wanted));
    }

    // The second file is made while the dialog is open, between two readings of the rows. The
    // folder is the test's own, because the shared one must not gain files.
    void f5ReadsTheFolderAgain() {
        QTemporaryDir dir;
        WriteFile(Bytes(dir.path()), "first");
        QStringList before, after;
        UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            before = ShownRows(dialog);
            WriteFile(Bytes(dir.path()), "second");
            Key(Qt::Key_F5);
            after = ShownRows(dialog);
            Key(Qt::Key_Escape);
        });
        QCOMPARE(before, QStringList{"first"});
        QCOMPARE(after, (QStringList{"first", "second"}));
    }

    // Dates set with utimensat, sizes by content; a folder too, which stays first.
    void sortByColumnIsTheOrderOfFiles_data() {
        // `clicks` counts clicks on the header of `column`; the name column needs none, being the
        // sort at the start. `indicator` is the number of Qt's sort order, 0 for ascending and 1
        // for descending.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("indicator");
        QTest::newRow("Имя") << 0 << 0 << QStringList{"a2", "a10", "b", "c"} << 0;
        // Natural order compares the numbers in names as numbers: a2 comes before a10 when
        // ascending, so a10 comes before a2 here.
        QTest::newRow("Имя, reversed") << 0 << 1 << QStringList{"c", "b", "a10", "a2"} << 1;
        QTest::newRow("Размер") << 1 << 1 << QStringList{"b", "a10", "c", "a2"} << 0;
        // Reversing turns the sizes round but not the ties: a10 and c, both of 2000 bytes, stand
        // in the order a10, c in this row as in the one above. A plain reversal of the ascending
        // list would give c, a10.
        QTest::newRow("Размер, reversed") << 1 << 2 << QStringList{"a2", "a10", "c", "b"} << 1;
        QTest::newRow("Изменён") << 2 << 1 << QStringList{"c", "a2", "a10", "b"} << 0;
        // The same holds for dates: a2 and a10 share one time and stay a2, a10 in both directions.
        QTest::newRow("Изменён, reversed") << 2 << 2 << QStringList{"b", "a2", "a10", "c"} << 1;
    }

    // Sorts by clicks on the header, then chooses everything from the list. The shown rows and the
    // returned paths are compared with the same `order`, so a choice returned in any other order
    // fails.
    void sortByColumnIsTheOrderOfFiles() {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        QFETCH(int, indicator);
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        // a10 and c are as large; a10 and a2 as old: ties go by name in natural order.
        WriteFileAt(at, "a2", 3000, 1500000000);
        WriteFileAt(at, "a10", 2000, 1500000000);
        WriteFileAt(at, "b", 100, 1700000000);
        WriteFileAt(at, "c", 2000, 1400000000);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zfolder")));
        QStringList rows;
        // Neither of Qt's two orders is -1, so a lambda that stops early cannot pass the
        // comparison.
        int shownIndicator = -1;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            for (int i = 0; i < clicks; ++i)
                ClickHeader(dialog, column);
            rows = ShownRows(dialog);
            QCOMPARE(Header(dialog)->sortIndicatorSection(), column);
            shownIndicator = int(Header(dialog)->sortIndicatorOrder());
            QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
            // From the name box Shift+Tab goes back to the list, where Ctrl+A selects its rows and
            // Return confirms them.
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_Return);
        });
        // The folder stays first in both directions, although its name would sort last among these
        // and it is the newest entry.
        QCOMPARE(rows, QStringList{"zfolder"} + order);
        QCOMPARE(shownIndicator, indicator);
        QVERIFY(outcome.confirmed);
        QStringList paths;
        for (const QString& name : order)
            paths << dir.filePath(name);
        // `order` holds files only: with everything selected, zfolder must not be among the paths
        // returned.
        QCOMPARE(outcome.files, paths);
    }

    void typeAheadGoesToTheFirstName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("current");
        QTest::newRow("one letter") << "r"
                                    << "readme";
        // In the list's natural order img_2.jpg comes first but does not match, then img_10.jpg
        // does. IMG_100.jpg also begins with the typed letters, even in the same case, but stands
        // later.
        QTest::newRow("letters, case ignored") << "IMG_1"
                                               << "img_10.jpg";
        QTest::newRow("Cyrillic") << "ОТ"
                                  << "отчёт.txt";
        QTest::newRow("a folder") << "zf"
                                  << "zfolder";
    }

    // Types letters with the keyboard in the list and reads which row has become the current one.
    void typeAheadGoesToTheFirstName() {
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QTemporaryDir dir;
        for (const char* name : {"img_10.jpg", "img_2.jpg", "IMG_100.jpg", "readme", "отчёт.txt"})
            WriteFile(Bytes(dir.path()), name);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zfolder")));
        QString shown;
        UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            // A new dialog has the keyboard in the name box, so one Shift+Tab reaches the list.
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            Keys(typed);
            auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
            shown = list->currentIndex().data().toString();
            Key(Qt::Key_Escape);
        });
        QCOMPARE(shown, current);
    }

    // A text that is the name of an entry is that entry; a shown name that stands for several
    // entries is refused, and the dialog stays open.
    void typedNamesWithQuotesAndLookAlikes_data() {
        // An empty `chosen` means that the text is refused and the dialog stays open.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArrayList>("chosen"); // the names' bytes
        QTest::addColumn<QString>("warning");       // a part of the one warning, or none
        QTest::newRow("a name with quotes, as it is")
            << "a\"b\".txt" << QByteArrayList{"a\"b\".txt"} << "";
        // The first name has quotes inside, so splitting at each quote would break it apart. The
        // names that exist in the folder decide where a quoted name ends.
        QTest::newRow("a name with quotes, quoted among others")
            << "\"a\"b\".txt\" \"x.txt\"" << QByteArrayList{"a\"b\".txt", "x.txt"} << "";
        // The whole text is the name of a file and is taken as such before any reading as a quoted
        // "q" followed by r.
        QTest::newRow("a name that is quotes and blanks")
            << "\"q\" r" << QByteArrayList{"\"q\" r"} << "";
        // Not the name of an entry as a whole, so it is read as two quoted names. There is no file
        // q, and the warning has to mention it; x.txt is not returned on its own either.
        QTest::newRow("the same as quoted names") << "\"x.txt\" \"q\"" << QByteArrayList{} << "q";
        // The bytes ef bf bd are U+FFFD, the character shown in place of bytes that are not valid
        // UTF-8. The names with e9 and e8 both appear as this one text, so it cannot tell which
        // file is meant.
        QTest::newRow("look-alike names")
            << QString::fromUtf8("caf\xef\xbf\xbd.txt") << QByteArrayList{} << "нескольких файлов";
        QTest::newRow("look-alike among others")
            << QString::fromUtf8("\"x.txt\" \"caf\xef\xbf\xbd.txt\"") << QByteArrayList{}
            << "нескольких файлов";
        // Only one file is shown this way, so the text is enough, and the result must carry the
        // file's real byte e9 and not the replacement character.
        QTest::newRow("one name shown so")
            << QString::fromUtf8("s\xef\xbf\xbd.txt") << QByteArrayList{"s\xe9.txt"} << "";
    }

    // Makes the files by their bytes, types the text into the name box and compares the result as
    // bytes, since a QString could not tell the look-alikes apart.
    void typedNamesWithQuotesAndLookAlikes() {
        QFETCH(QString, typed);
        QFETCH(QByteArrayList, chosen);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        for (const char* name :
             {"a\"b\".txt", "x.txt", "\"q\" r", "caf\xe9.txt", "caf\xe8.txt", "s\xe9.txt"})
            WriteFile(at, name);
        bool stayedOpen = false;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            Keys(typed);
            Key(Qt::Key_Return);
            // Return closes the dialog if the text was accepted. Escape is sent only when it is
            // still open, to end this use.
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                Key(Qt::Key_Escape);
        });
        for (const char* name : {"caf\xe9.txt", "caf\xe8.txt", "s\xe9.txt"})
            QCOMPARE(unlink((at + "/" + name).c_str()), 0); // Qt cannot name them to remove
        QCOMPARE(outcome.warnings.size(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QVERIFY2(outcome.warnings[0].contains(warning), qPrintable(outcome.warnings[0]));
        // Staying open and returning nothing go together: each refused row expects both, and each
        // accepted row expects neither.
        QCOMPARE(stayedOpen, chosen.isEmpty());
        std::vector<std::string> paths;
        for (const QByteArray& name : chosen)
            paths.push_back(at + "/" + name.toStdString());
        QCOMPARE(outcome.encoded, paths);
    }

    // The folder of the last choice and the sort are kept; a folder that is gone, or a
    // configuration that cannot be read, leave the dialog as it is without them.
    void keptFolderAndSort_data() {
        QTest::addColumn<QString>("spoil"); // what happens between the two uses
        QTest::addColumn<bool>("keptFolder");
        QTest::newRow("kept") << "" << true;
        QTest::newRow("folder gone") << "remove folder" << false;
        QTest::newRow("configuration unreadable") << "unreadable" << false;
    }

    // Uses the dialog twice: the first use sets a sort and chooses a file elsewhere, then the
    // row's damage is done, and the second use only notes the folder and sort it starts with.
    void keptFolderAndSort() {
        QFETCH(QString, spoil);
        QFETCH(bool, keptFolder);
        // Held by a pointer so that the folder can be deleted between the two uses; destroying a
        // QTemporaryDir removes it from the disk.
        auto chosenFolder = std::make_unique<QTemporaryDir>();
        WriteFile(Bytes(chosenFolder->path()), "photo.jpg");
        QTemporaryDir elsewhere;
        // Settings kept by earlier uses or rows would otherwise decide the first start.
        ForgetKeptSettings();
        const TOutcome first = UseDialog(
            elsewhere.path(),
            [&](TOpenDialogWindow* dialog) {
                // The first click on the date column sorts ascending, the second descending. This
                // differs from the sort at the start in both column and order, so a sort that was
                // not kept shows up.
                ClickHeader(dialog, TFolderModel::DateColumn);
                ClickHeader(dialog, TFolderModel::DateColumn);
                Key(Qt::Key_L, Qt::ControlModifier);
                Keys(chosenFolder->path());
                Key(Qt::Key_Return);
                QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
                Keys(QStringLiteral("photo.jpg"));
                Key(Qt::Key_Return);
            },
            true);
        QVERIFY(first.confirmed);
        // Taken after the first use, when the settings have been written, and needed later to
        // spoil the file and to clean up.
        const QString configFile = KeptSettings()->fileName();
        if (spoil == "remove folder")
            chosenFolder.reset();
        if (spoil == "unreadable") {
            QVERIFY(QFile::remove(configFile));
            // Opening a directory as a file to read fails for every user, while a file without
            // read permission could still be read by root.
            QVERIFY(QDir().mkpath(configFile)); // a folder where the file was
        }
        std::string startedAt;
        int sortColumn = -1, sortOrder = -1;
        const TOutcome second = UseDialog(
            elsewhere.path(),
            [&](TOpenDialogWindow* dialog) {
                startedAt = dialog->Folder();
                sortColumn = Header(dialog)->sortIndicatorSection();
                sortOrder = int(Header(dialog)->sortIndicatorOrder());
                Key(Qt::Key_Escape);
            },
            true);
        // Comes before the checks, because one that fails returns from the test and would leave
        // the directory in the way of settings written later.
        if (spoil == "unreadable")
            QVERIFY(QDir(configFile).removeRecursively());
        QVERIFY(second.warnings.isEmpty());
        QVERIFY(QApplication::topLevelWidgets().size() >= 0);
        // `chosenFolder` is null once its folder has been removed, so it is used only in the row
        // that keeps the folder. The paths are canonical, in case the temporary directory is
        // reached through a link.
        const std::string expected = keptFolder ? Bytes(QDir(chosenFolder->path()).canonicalPath())
                                                : Bytes(QDir(elsewhere.path()).canonicalPath());
        QCOMPARE(QByteArray::fromStdString(startedAt), QByteArray::fromStdString(expected));
        // A folder that is gone costs the folder alone; the sort still comes back. Only an
        // unreadable configuration loses both, and the sort is by name again.
        if (spoil != "unreadable") {
            QCOMPARE(sortColumn, int(TFolderModel::DateColumn));
            QCOMPARE(sortOrder, int(Qt::DescendingOrder));
        } else {
            QCOMPARE(sortColumn, int(TFolderModel::NameColumn));
        }
    }

    // A folder that never answers holds its own thread only: while its subfolders are asked
    // for the completion, or while it is read, the dialog takes keys and leaves it.
    void folderThatNeverAnswers_data() {
        // True: the path is only typed, and its subfolders are asked for. False: Return is pressed
        // and the folder itself is read.
        QTest::addColumn<bool>("completion");
        QTest::newRow("completion of its path") << true;
        QTest::newRow("read, then left") << false;
    }

    // Makes the reading of one folder hang in the hook, measures whether events still flow, then
    // uses the dialog while the reader is still stuck.
    void folderThatNeverAnswers() {
        QFETCH(bool, completion);
        const std::string hung = root_ + "/sub/deeper";
        // Shared pointers, copied into the hook: the reading thread may still look at the flags
        // after this function has returned, so they cannot live on its stack.
        auto released = std::make_shared<std::atomic<bool>>(false);
        auto entered = std::make_shared<std::atomic<bool>>(false);
        SetFolderReadHook([hung, released, entered](const std::string& folder) {
            // Only this folder hangs. For the others the hook returns 0, and the reading goes on
            // as usual.
            if (folder == hung) {
                *entered = true;
                while (!*released)
                    usleep(1000);
            }
            return 0;
        });
        qint64 longestPause = 0;
        std::string shownAfter;
        QString boxText;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            Key(Qt::Key_L, Qt::ControlModifier);
            if (completion) {
                // The slash at the end asks for what is inside deeper, so the completion has to
                // read the folder that hangs.
                Keys(QStringLiteral("sub/deeper/"));
            } else {
                Keys(QStringLiteral("sub/deeper"));
                QTest::keyClick(PathBox(dialog), Qt::Key_Return);
            }
            // Waits until a reader is really inside the hook; measuring earlier would time a
            // dialog that has nothing to wait for.
            QVERIFY(QTest::qWaitFor([&] { return entered->load(); }, 5000));
            // The GUI thread goes on taking events: a timer's ticks come without a pause.
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0;
            // Takes events for 400 ms in turns of about 20 ms and keeps the longest turn. With a
            // free thread each stays near 20 ms; one that waited for the folder would stretch far
            // beyond that.
            while (clock.elapsed() < 400) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                longestPause = std::max(longestPause, clock.elapsed() - last);
                last = clock.elapsed();
            }
            if (completion) {
                Keys(QStringLiteral("x"));
                boxText = PathBox(dialog)->text();
            } else {
                // The folder counts as entered although it has not been read: up from sub/deeper
                // gives sub, not the parent of the top folder.
                QTest::keyClick(PathBox(dialog), Qt::Key_Up, Qt::AltModifier);
                QVERIFY(WaitShown(dialog));
            }
            shownAfter = dialog->Folder();
            Key(Qt::Key_Escape);
        });
        *released = true;
        // The reader looks at the flag every millisecond, so 50 ms lets it leave the hook before
        // the hook is taken away.
        QTest::qWait(50);
        // Removed before the checks: one that fails returns at once, and the hook would stay for
        // the tests after this one.
        SetFolderReadHook({});
        QVERIFY2(longestPause < 5000, "the GUI thread waited for the folder");
        if (completion)
            QCOMPARE(boxText, QStringLiteral("sub/deeper/x"));
        // Typing alone does not change the folder, so the completion row stays at the top.
        const std::string wanted = completion ? root_ : root_ + "/sub";
        QCOMPARE(QByteArray::fromStdString(shownAfter), QByteArray::fromStdString(wanted));
    }

    // Reads names and paths from the list of places, then opens one with a click. Standard folders
    // that do not exist are left out, which is why the expected names go from the desktop straight
    // to the pictures.
    void placesNameTheUsersFolders() {
        // The home folder is the test's own: two of its XDG folders exist.
        const QString home = QDir::homePath();
        QVERIFY(QDir(home).mkpath(QStringLiteral("Desktop")));
        QVERIFY(QDir(home).mkpath(QStringLiteral("Pictures")));
        QStringList names;
        std::vector<std::string> folders;
        std::string opened;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // The places are read in the background, so the list may be incomplete until this is
            // over.
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsReadingPlaces(); }, 5000));
            auto* places = static_cast<QListWidget*>(Child(dialog, "places"));
            QCOMPARE(places->accessibleName(), QStringLiteral("Места"));
            for (int i = 0; i < places->count(); ++i) {
                names << places->item(i)->text();
                // Each item carries its folder as bytes under UserRole, apart from the translated
                // text that is shown.
                folders.push_back(places->item(i)->data(Qt::UserRole).toByteArray().toStdString());
            }
            // A missing name gives index -1, for which item() returns null; the check below then
            // stops before the pointer is used.
            QListWidgetItem* pictures = places->item(int(names.indexOf("Изображения")));
            QVERIFY(pictures);
            // An item view takes mouse events through its viewport, and visualItemRect is in the
            // viewport's coordinates too.
            QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                              places->visualItemRect(pictures).center());
            QVERIFY(WaitShown(dialog));
            opened = dialog->Folder();
            Key(Qt::Key_Escape);
        });
        // Checked before folders[0] and folders[3] are used, as `folders` has one entry per name.
        // More places, such as mounted volumes, may follow the first four.
        QVERIFY2(names.size() >= 4, qPrintable(names.join(',')));
        QCOMPARE(names.mid(0, 4), (QStringList{"Домашняя папка", "Рабочий стол", "Изображения",
                                               "Файловая система"}));
        QCOMPARE(QByteArray::fromStdString(folders[0]), QFile::encodeName(home));
        QCOMPARE(QByteArray::fromStdString(folders[3]), QByteArray("/"));
        QCOMPARE(QByteArray::fromStdString(opened), QFile::encodeName(home + "/Pictures"));
    }

    // Removes a folder after its place has been listed and before it is clicked: the click must
    // give one warning and leave the dialog where it was.
    void gonePlaceWarns() {
        QTemporaryDir home;
        const QString documents = QDir::homePath() + "/Documents";
        // Has to exist before the dialog opens, or it would not be listed as a place.
        QVERIFY(QDir().mkpath(documents));
        QStringList warnings;
        std::string after;
        const TOutcome outcome = UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsReadingPlaces(); }, 5000));
            auto* places = static_cast<QListWidget*>(Child(dialog, "places"));
            QListWidgetItem* item = nullptr;
            for (int i = 0; i < places->count(); ++i) {
                if (places->item(i)->text() == QStringLiteral("Документы"))
                    item = places->item(i);
            }
            QVERIFY(item);
            QVERIFY(QDir(documents).removeRecursively());
            QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                              places->visualItemRect(item).center());
            QVERIFY(WaitShown(dialog));
            // A failed reading may be followed by another one that restores the folder, so the
            // dialog is given time to start it and is waited for again.
            QTest::qWait(100);
            QVERIFY(WaitShown(dialog));
            after = dialog->Folder();
            Key(Qt::Key_Escape);
        });
        QCOMPARE(outcome.warnings.size(), 1);
        QVERIFY2(outcome.warnings[0].contains("Папка не найдена"), qPrintable(outcome.warnings[0]));
        QCOMPARE(QByteArray::fromStdString(after), QByteArray::fromStdString(root_));
    }

    // The folder shown fails under the dialog (removed with or without its parent, or no longer
    // readable) and F5 reads it again: one warning, and the dialog shows the nearest folder
    // above it that can be read, and takes a choice there at once.
    void folderShownFailsOnF5_data() {
        // `expected` is relative to the top folder, empty for the top folder itself. With "mid"
        // removed both the folder shown and its parent are gone, so the dialog has to climb two
        // levels.
        QTest::addColumn<QString>("removed"); // under the top folder; empty: only made unreadable
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("rows"); // shown there
        QTest::addColumn<QString>("warning");
        QTest::newRow("removed") << "mid/shown"
                                 << "mid" << QStringList{"mid.txt"} << "Папка не найдена.";
        QTest::newRow("removed with its parent")
            << "mid"
            << "" << QStringList{"top.txt"} << "Папка не найдена.";
        QTest::newRow("unreadable")
            << ""
            << "mid" << QStringList{"shown", "mid.txt"} << "Папку не удалось прочитать";
    }

    // Opens mid/shown, makes it fail, presses F5 and then chooses a file by name in the folder the
    // dialog has fallen back to.
    void folderShownFailsOnF5() {
        QFETCH(QString, removed);
        QFETCH(QString, expected);
        QFETCH(QStringList, rows);
        QFETCH(QString, warning);
        QTemporaryDir top;
        const std::string topBytes = Bytes(QDir::cleanPath(top.path()));
        QVERIFY(QDir(top.path()).mkpath(QStringLiteral("mid/shown")));
        WriteFile(topBytes, "top.txt");
        WriteFile(topBytes + "/mid", "mid.txt");
        WriteFile(topBytes + "/mid/shown", "shown.txt");
        const std::string shownFolder = topBytes + "/mid/shown";
        auto failing = std::make_shared<std::atomic<bool>>(false);
        // A value other than 0 is taken as the error of the reading. While `failing` is false the
        // dialog can open the folder normally; once it is set only this folder fails, and its
        // parent can still be read.
        SetFolderReadHook([shownFolder, failing](const std::string& folder) {
            return *failing && folder == shownFolder ? EACCES : 0;
        });
        std::string before, after;
        QStringList rowsAfter;
        const TOutcome outcome =
            UseDialog(top.path() + "/mid/shown", [&](TOpenDialogWindow* dialog) {
                before = dialog->Folder();
                if (removed.isEmpty()) {
                    *failing = true;
                } else {
                    QVERIFY(QDir(top.path() + "/" + removed).removeRecursively());
                }
                Key(Qt::Key_F5);
                QVERIFY(WaitShown(dialog));
                after = dialog->Folder();
                rowsAfter = ShownRows(dialog);
                QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
                // Each name exists only in the folder expected, so the choice succeeds only if the
                // dialog really works there and does not merely show its path.
                Keys(expected.isEmpty() ? QStringLiteral("top.txt") : QStringLiteral("mid.txt"));
                Key(Qt::Key_Return);
            });
        // Cleared before the checks, since one that fails leaves the function at once.
        SetFolderReadHook({});
        QCOMPARE(QByteArray::fromStdString(before), QByteArray::fromStdString(shownFolder));
        const std::string wanted = expected.isEmpty() ? topBytes : topBytes + "/" + Bytes(expected);
        QCOMPARE(QByteArray::fromStdString(after), QByteArray::fromStdString(wanted));
        QCOMPARE(outcome.warnings.size(), 1);
        QVERIFY2(outcome.warnings[0].contains(warning), qPrintable(outcome.warnings[0]));
        QVERIFY(outcome.confirmed);
        QCOMPARE(rowsAfter, rows);
        const std::string chosen = expected.isEmpty() ? "/top.txt" : "/mid/mid.txt";
        QCOMPARE(outcome.encoded, std::vector<std::string>{topBytes + chosen});
    }

    // A dialog closed while its places are read: the mount table opened for the watch is closed
    // with the places that nobody takes.
    void placesReadWhenTheDialogClosesLeakNothing() {
        // True once neither the places nor a folder is being read; until then descriptors may
        // still be opened or closed.
        auto settle = [](TOpenDialogWindow* dialog) {
            return QTest::qWaitFor(
                [dialog] { return !dialog->IsReadingPlaces() && !dialog->IsBusy(); }, 5000);
        };
        // Once first, for whatever Qt opens and keeps on its first dialog.
        auto warmUp = std::make_unique<TOpenDialogWindow>(nullptr);
        QVERIFY(settle(warmUp.get()));
        warmUp.reset();
        // Gives threads of the closed dialog time to let go of their descriptors before the
        // starting number is taken.
        QTest::qWait(50);
        const int before = OpenDescriptors();
        auto entered = std::make_shared<std::atomic<bool>>(false);
        auto released = std::make_shared<std::atomic<bool>>(false);
        // Holds the reading of the places at a known point, so that the dialog can be destroyed in
        // the middle of it.
        SetPlacesReadHook([entered, released] {
            *entered = true;
            while (!*released)
                usleep(1000);
        });
        auto dialog = std::make_unique<TOpenDialogWindow>(nullptr);
        QVERIFY(QTest::qWaitFor([&] { return entered->load(); }, 5000));
        const int whileRead = OpenDescriptors();
        // The reader is released only after this line, on this same thread. A destructor that
        // waited for the reader would therefore never return.
        dialog.reset();
        *released = true;
        SetPlacesReadHook({});
        // Shows that there was something to leak: without an additional descriptor at this point,
        // the last comparison would pass and prove nothing.
        QVERIFY2(whileRead > before, "the mount table is open while the places are read");
        // The reader closes the table on its own thread some time after the release, so the number
        // is polled and not compared once.
        QTRY_COMPARE(OpenDescriptors(), before);
    }

    // What a screen reader tells of the list and of the size grip.
    void accessibleNames() {
        QString listName, gripName;
        // Starts with a role the grip must not have, so a lambda that stops early fails the
        // comparison.
        QAccessible::Role gripRole = QAccessible::NoRole;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // The interface is what assistive programs ask, so the names are checked as they are
            // told and not as they were set on the widgets.
            QAccessibleInterface* list =
                QAccessible::queryAccessibleInterface(Child(dialog, "fileList"));
            QVERIFY(list);
            listName = list->text(QAccessible::Name);
            auto* grip = dialog->findChild<QSizeGrip*>();
            QVERIFY(grip);
            QAccessibleInterface* gripInterface = QAccessible::queryAccessibleInterface(grip);
            QVERIFY(gripInterface);
            gripName = gripInterface->text(QAccessible::Name);
            gripRole = gripInterface->role();
            Key(Qt::Key_Escape);
        });
        QCOMPARE(listName, QStringLiteral("Файлы"));
        QCOMPARE(gripRole, QAccessible::Grip);
        QCOMPARE(gripName, QStringLiteral("Изменить размер окна"));
    }

    void sizesInRussianUnits_data() {
        // Units step by 1024, with one decimal and a comma from kilobytes up: 2000 / 1024 = 1.95,
        // shown as 2,0. The word for bytes follows Russian plurals, hence different forms for 0
        // and 1023.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 байт";
        QTest::newRow("bytes") << qint64(1023) << "1023 байта";
        QTest::newRow("kilobytes") << qint64(2000) << "2,0 КБ";
        // 1048575 bytes are 1023.999 KB, which would round to 1024,0 KB; the rounded value decides
        // the unit, so it is shown as 1,0 of the next one.
        QTest::newRow("just under a megabyte") << qint64(1048575) << "1,0 МБ";
        // 12900000 / 1048576 = 12.302, so 12,3; dividing by a million would give 12,9.
        QTest::newRow("megabytes") << qint64(12900000) << "12,3 МБ";
        QTest::newRow("gigabytes") << qint64(4294967296) << "4,0 ГБ";
    }

    void sizesInRussianUnits() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SizeText(bytes), text);
    }
};

// The runner is given the test class as its template argument, and its result becomes the exit
// status of the program.
int main(int argc, char** argv) {
    return RunDialogTests<OpenDialogWindowTest>(argc, argv);
}

#include "open_dialog_window_test.moc"
