// OpenDialog1 over real files: the program's own dialog driven by keys and clicks (what the
// user names is what is chosen, in a defined order, hidden files and odd bytes included), and
// the stand-in the wizard's tests use.
#include "window/open_dialog/open_dialog.h"

#include "window/open_dialog/dialog_settings.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/open_dialog_window.h"
#include "window/texts/system_error_text.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include "tests/window/modal_watch.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/window/open_dialog/dialog_driver.h"

// Drives the dialog through UseDialog, which is given a folder and a callback that types and
// clicks, and hands back an outcome: whether a choice was confirmed, its paths as text and as
// bytes, and the warnings met. Most tests note what they saw in local variables inside the
// callback and compare after the dialog is done. The files in folder_ are written once and shared,
// so tests that need other contents make a folder of their own. Later tests replace the dialog by
// the Interact callback of TOpenDialog, or let Execute show the real one and watch the current
// directory.
class OpenDialogTest : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase and only read by the tests after that; a file added here changes
    // the rows the others see.
    QTemporaryDir folder_;
    // The current directory as it was before the running test, put back by cleanup.
    QString startDir_;

    QString PathOf(const QString& name) const { return folder_.filePath(name); }
    // Turns names relative to folder_ into the cleaned paths the outcome is compared with, in the
    // order given and with repeats kept.
    QStringList PathsOf(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names)
            paths << QDir::cleanPath(PathOf(name));
        return paths;
    }

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs on a half-filled
    // folder.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        const std::string root = Bytes(folder_.path());
        // The names are chosen to be confused: c is the start of c.txt, .profile is hidden, one
        // name has blanks at both ends and one has a blank and Cyrillic letters inside.
        for (const char* name : {"IMG_7.jpg", "IMG_8.JPG", "readme", "arch.tar.gz", ".profile", "c",
                                 "c.txt", "мой отчёт.txt", " blank around "})
            WriteFile(root, name);
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("sub/deeper")));
        WriteFile(root + "/sub", "inner.txt");
    }

    // Qt Test calls init and cleanup around every data row too, and cleanup also after a failed
    // check, so a changed current directory never reaches the next test.
    void init() { startDir_ = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(startDir_); }

    void typedNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typedNext"); // typed while the dialog stays open; "" cancels
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("warnings");
        // This order is neither the list's nor the one the files were written in, so only a choice
        // that follows the typed text can match it.
        const QStringList unlikeTheList = {"readme",    "IMG_8.JPG",     " blank around ",
                                           "c.txt",     "мой отчёт.txt", "arch.tar.gz",
                                           "IMG_7.jpg", ".profile",      "c"};
        QString everyFile;
        for (const QString& name : unlikeTheList)
            everyFile += QStringLiteral("\"%1\" ").arg(name);
        QTest::newRow("whole folder, typed order") << everyFile << "" << unlikeTheList << 0;
        // README differs from the file readme in letter case and therefore counts as missing. One
        // missing name refuses the whole choice, the existing .profile included.
        QTest::newRow("hidden file") << R"(".profile" "README")"
                                     << "" << QStringList{} << 1;
        QTest::newRow("hidden file and another") << R"(".profile" "readme")"
                                                 << "" << QStringList{".profile", "readme"} << 0;
        // An exact name wins: c is taken as it stands, not completed to c.txt.
        QTest::newRow("c beside c.txt") << "c"
                                        << "" << QStringList{"c"} << 0;
        QTest::newRow("c quoted") << R"("c")"
                                  << "" << QStringList{"c"} << 0;
        QTest::newRow("unquoted beside quoted") << R"(c "readme" c.txt)"
                                                << "" << QStringList{"c", "readme", "c.txt"} << 0;
        QTest::newRow("spaces and Cyrillic, unquoted") << "мой отчёт.txt"
                                                       << "" << QStringList{"мой отчёт.txt"} << 0;
        QTest::newRow("blanks kept inside quotes") << R"(" blank around " "c")"
                                                   << "" << QStringList{" blank around ", "c"} << 0;
        QTest::newRow("missing name") << R"("readme" "nosuch.txt")"
                                      << "" << QStringList{} << 1;
        // The first text gives the one warning and leaves the dialog open; the second is then
        // accepted whole.
        QTest::newRow("missing, then mended")
            << R"("readme" "nosuch.txt")"
            << R"("readme" "c")" << QStringList{"readme", "c"} << 1;
        // A folder typed alone is entered without a warning, and the next name is looked up inside
        // it.
        QTest::newRow("folder opens") << "sub"
                                      << "inner.txt" << QStringList{"sub/inner.txt"} << 0;
        // The second text is resolved against the folder now shown: ../inner.txt from sub/deeper
        // gives sub/inner.txt.
        QTest::newRow("folder path opens") << folder_.filePath("sub/deeper") << "../inner.txt"
                                           << QStringList{"sub/inner.txt"} << 0;
        // Beside another name a folder is not entered: the text is refused with a warning and c is
        // not chosen either.
        QTest::newRow("folder among names") << R"("c" "sub")"
                                            << "" << QStringList{} << 1;
        QTest::newRow("path into a folder") << "sub/inner.txt"
                                            << "" << QStringList{"sub/inner.txt"} << 0;
        // A name typed twice is chosen twice; nothing on the way from the box to the outcome
        // merges them.
        QTest::newRow("duplicate") << R"("c" "readme" "c")"
                                   << "" << QStringList{"c", "readme", "c"} << 0;
    }

    // Types the first text and presses Return, then either finds the dialog closed with a choice
    // or goes on in the open dialog with the second text or Escape.
    void typedNames() {
        QFETCH(QString, typed);
        QFETCH(QString, typedNext);
        QFETCH(QStringList, chosen);
        QFETCH(int, warnings);
        // A failed QVERIFY inside the callback returns from the callback only, so what it saw is
        // kept out here and checked once the dialog is done.
        bool focusInNameBox = false;
        bool stayedOpen = false;
        const TOutcome outcome = UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // Keys is given no widget, so the typing below counts on the name box having the focus
            // from the start.
            focusInNameBox = QApplication::focusWidget() == Child(dialog, "fileNameBox");
            Keys(typed);
            Key(Qt::Key_Return);
            QVERIFY(WaitShown(dialog));
            // A dialog no longer visible has accepted the text, and there is nothing left to type
            // into.
            if (!dialog->isVisible())
                return;
            stayedOpen = true;
            QVERIFY(WaitShown(dialog));
            if (typedNext.isEmpty()) {
                Key(Qt::Key_Escape);
                return;
            }
            // Whatever the box still holds after a refusal would otherwise run together with the
            // second text.
            static_cast<QLineEdit*>(Child(dialog, "fileNameBox"))->clear();
            Keys(typedNext);
            Key(Qt::Key_Return);
        });
        QVERIFY(focusInNameBox);
        QCOMPARE(outcome.warnings.size(), warnings);
        // The dialog must have stayed open just in the rows that type a second text or choose
        // nothing; a row such as c closes it at the first Return.
        QCOMPARE(stayedOpen, !typedNext.isEmpty() || chosen.isEmpty());
        QCOMPARE(outcome.confirmed, !chosen.isEmpty());
        QCOMPARE(outcome.files, PathsOf(chosen));
        // Checked before the loop, which uses the same index for both lists.
        QCOMPARE(outcome.encoded.size(), std::size_t(chosen.size()));
        // Reads each file by its encoded path and expects the content to carry its own name. For
        // sub/inner.txt the cut after the last slash leaves inner.txt; for c no slash is found,
        // npos + 1 wraps to 0 and the whole name stays.
        for (std::size_t i = 0; i < outcome.encoded.size(); ++i) {
            QCOMPARE(
                ReadFile(outcome.encoded[i]),
                "content of " +
                    Bytes(chosen[qsizetype(i)]).substr(Bytes(chosen[qsizetype(i)]).rfind('/') + 1));
        }
    }

    void failedReadSaysWhyInRussian_data() {
        QTest::addColumn<int>("error");
        QTest::newRow("no access") << EACCES;
        QTest::newRow("input/output error") << EIO;
        QTest::newRow("card pulled") << ENOTCONN;
        QTest::newRow("no such device") << ENODEV;
    }

    void failedReadSaysWhyInRussian() {
        QFETCH(int, error);
        // Cleaned so that it equals, as a string, the path the reader hands to the hook and the
        // one Folder returns.
        const std::string failing = Bytes(QDir::cleanPath(PathOf("sub")));
        // The hook answers with an error number for this one folder and with 0 for the others, so
        // the starting folder is still listed normally.
        SetFolderReadHook([&](const std::string& folder) { return folder == failing ? error : 0; });
        QString status;
        // Starts at a count no list can have, so a callback that ends early cannot pass for an
        // empty list.
        int rows = -1;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            Keys(QStringLiteral("sub"));
            Key(Qt::Key_Return);
            QVERIFY(WaitShown(dialog));
            // The dialog moves to the folder even though reading it fails; the reason goes to the
            // status line and the list stays empty.
            QCOMPARE(dialog->Folder(), failing);
            status = static_cast<QLabel*>(Child(dialog, "status"))->text();
            rows = RowCount(dialog);
            Key(Qt::Key_Escape);
        });
        // The hook holds references to local variables, so it is taken away before the
        // comparisons, any of which may return from the test.
        SetFolderReadHook({});
        QCOMPARE(status,
                 QStringLiteral("Папку не удалось прочитать: %1").arg(SystemErrorText(error)));
        // A single Latin letter would mean that an untranslated system message got into the
        // Russian line.
        QVERIFY2(!status.contains(QRegularExpression("[A-Za-z]")), qPrintable(status));
        QCOMPARE(rows, 0);
    }

    void missingNameIsNamedInTheWarning() {
        const TOutcome outcome = UseDialog(folder_.path(), [](TOpenDialogWindow*) {
            Keys(QStringLiteral("nosuch.txt"));
            Key(Qt::Key_Return);
            Key(Qt::Key_Escape);
        });
        // The count comes first because the next check reads the first warning.
        QCOMPARE(outcome.warnings.size(), 1);
        QVERIFY2(outcome.warnings[0].contains("nosuch.txt") &&
                     outcome.warnings[0].contains("Файл не найден"),
                 qPrintable(outcome.warnings[0]));
        QVERIFY(!outcome.confirmed);
    }

    void cancelChoosesNothing_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Escape") << false;
        QTest::newRow("Отмена") << true;
    }

    void cancelChoosesNothing() {
        QFETCH(bool, byButton);
        const TOutcome outcome = UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // The name of an existing file is typed first, so that cancelling has a valid choice
            // to throw away.
            Keys(QStringLiteral("c"));
            if (byButton) {
                QTest::mouseClick(Child(dialog, "cancelButton"), Qt::LeftButton);
            } else {
                Key(Qt::Key_Escape);
            }
        });
        QVERIFY(!outcome.confirmed);
        QVERIFY(outcome.files.isEmpty());
        QVERIFY(outcome.encoded.empty());
    }

    // Covers the order of a selection made with Ctrl+A: a9b before a10 because 9 is less than 10,
    // img_3.JPG between IMG_2.jpg and IMG_10.jpg because case does not count, and B before b
    // because names equal but for case go by their bytes. The hidden file is not shown and so not
    // taken, and the folder is left out of the choice.
    void selectAllTakesFilesInNaturalOrder() {
        QTemporaryDir dir;
        const std::string root = Bytes(dir.path());
        for (const char* name : {"IMG_10.jpg", "IMG_2.jpg", "img_3.JPG", "IMG_1.jpg", "b", "B",
                                 ".hidden", "a10", "a9b"})
            WriteFile(root, name);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zfolder")));
        QString shown;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QCOMPARE(RowOf(dialog, "zfolder"), 0);
            // From the name box one step back in the tab order is the list, which must have the
            // focus for Ctrl+A to select rows and not text.
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), Child(dialog, "fileList"));
            Key(Qt::Key_A, Qt::ControlModifier);
            shown = FileNameText(dialog);
            Key(Qt::Key_Return);
        });
        const QStringList order = {"a9b",       "a10",       "B",         "b",
                                   "IMG_1.jpg", "IMG_2.jpg", "img_3.JPG", "IMG_10.jpg"};
        QCOMPARE(shown, R"("a9b" "a10" "B" "b" "IMG_1.jpg" "IMG_2.jpg" "img_3.JPG" "IMG_10.jpg")");
        QVERIFY(outcome.confirmed);
        QStringList expected;
        for (const QString& name : order)
            expected << dir.filePath(name);
        QCOMPARE(outcome.files, expected);
    }

    // The rows are clicked as readme, arch.tar.gz, IMG_7.jpg, but the box and the outcome give
    // them in the order of the list, whatever the order of the clicks.
    void clickedSelectionInListOrder() {
        const TOutcome outcome = UseDialog(folder_.path(), [](TOpenDialogWindow* dialog) {
            ClickRow(dialog, "readme");
            ClickRow(dialog, "arch.tar.gz", Qt::ControlModifier);
            ClickRow(dialog, "IMG_7.jpg", Qt::ControlModifier);
            ClickRow(dialog, "sub", Qt::ControlModifier); // a folder in the selection is no file
            QCOMPARE(FileNameText(dialog), R"("arch.tar.gz" "IMG_7.jpg" "readme")");
            QTest::mouseClick(Child(dialog, "openButton"), Qt::LeftButton);
        });
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.files, PathsOf({"arch.tar.gz", "IMG_7.jpg", "readme"}));
    }

    void doubleClickOpensFolderThenChoosesFile() {
        const TOutcome outcome = UseDialog(folder_.path(), [this](TOpenDialogWindow* dialog) {
            auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
            // visualRect gives viewport coordinates, which is why the clicks go to the viewport
            // and not to the list itself.
            const QPoint sub =
                list->visualRect(list->model()->index(RowOf(dialog, "sub"), 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, sub);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, sub);
            // The row of inner.txt exists only once the new folder is listed, so its place is
            // looked up after this wait.
            QVERIFY(WaitShown(dialog));
            QCOMPARE(dialog->Folder(), Bytes(QDir::cleanPath(PathOf("sub"))));
            const QPoint inner =
                list->visualRect(list->model()->index(RowOf(dialog, "inner.txt"), 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inner);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, inner);
        });
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.files, PathsOf({"sub/inner.txt"}));
    }

    // Switches hidden entries on with Ctrl+H, off with the box and on again with Ctrl+H. One row
    // (a.txt) becomes three (.config, .profile, a.txt), then one, then three, and the tick has to
    // follow the shortcut as well as the mouse.
    void hiddenFilesToggle() {
        QTemporaryDir dir;
        const std::string root = Bytes(dir.path());
        for (const char* name : {".profile", "a.txt"})
            WriteFile(root, name);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".config")));
        QList<int> rows;
        QList<bool> ticked;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            auto* box = static_cast<QCheckBox*>(Child(dialog, "hiddenBox"));
            rows << RowCount(dialog);
            ticked << box->isChecked();
            Key(Qt::Key_H, Qt::ControlModifier);
            rows << RowCount(dialog);
            ticked << box->isChecked();
            // Aimed near the left edge, at the tick itself: a check box reacts only to clicks on
            // its mark and label, and the widget may be wider than both.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            rows << RowCount(dialog);
            ticked << box->isChecked();
            Key(Qt::Key_H, Qt::ControlModifier);
            rows << RowCount(dialog);
            QCOMPARE(RowOf(dialog, ".config"), 0);
            // Puts the focus in a known place after the click on the check box, so that Shift+Tab
            // leads to the list.
            QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_Return);
        });
        QCOMPARE(rows, (QList<int>{1, 3, 1, 3}));
        QCOMPARE(ticked, (QList<bool>{false, true, false}));
        QVERIFY(outcome.confirmed);
        // The hidden folder .config was selected with the rest but is no file, so only the two
        // files are chosen.
        QCOMPARE(outcome.files, (QStringList{dir.filePath(".profile"), dir.filePath("a.txt")}));
    }

    void nameNotUtf8ChosenByItsBytes_data() {
        QTest::addColumn<bool>("addTyped");
        QTest::newRow("selected") << false;
        QTest::newRow("selected, a typed name added") << true;
    }

    // A name that is not UTF-8 cannot be rebuilt from its shown text, so the outcome carries it
    // twice: as text with the replacement character and as the bytes on disk. Only the bytes open
    // the file.
    void nameNotUtf8ChosenByItsBytes() {
        QFETCH(bool, addTyped);
        QTemporaryDir dir;
        const std::string root = Bytes(dir.path());
        const std::string latin1 = "caf\xe9.txt";
        WriteFile(root, latin1);
        WriteFile(root, "plain.txt");
        // The three bytes are U+FFFD in UTF-8, the character shown in place of the lone byte E9.
        const QString shownName = QString::fromUtf8("caf\xef\xbf\xbd.txt");
        QString shown;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(RowOf(dialog, shownName) >= 0);
            ClickRow(dialog, shownName);
            shown = FileNameText(dialog);
            QTest::mouseClick(Child(dialog, "fileNameBox"), Qt::LeftButton);
            if (addTyped) {
                // The shown name, edited into a typed list, still stands for its bytes.
                Key(Qt::Key_End);
                Keys(QStringLiteral(" \"plain.txt\""));
            }
            Key(Qt::Key_Return);
        });
        // A single selected name stands in the box without quotes; several are quoted.
        QCOMPARE(shown, shownName);
        QVERIFY(outcome.confirmed);
        QStringList files{dir.filePath(shownName)};
        std::vector<std::string> encoded{root + "/" + latin1};
        if (addTyped) {
            files << dir.filePath("plain.txt");
            encoded.push_back(root + "/plain.txt");
        }
        QCOMPARE(outcome.files, files);
        QCOMPARE(outcome.encoded, encoded);
        QCOMPARE(ReadFile(outcome.encoded[0]), "content of " + latin1);
        // Qt cannot name this file to remove it with the folder.
        QCOMPARE(unlink((root + "/" + latin1).c_str()), 0);
    }

    void tenThousandFilesSelectedAndConfirmed() {
        QTemporaryDir dir;
        const std::string root = Bytes(dir.path());
        const int count = 10000;
        // Written from the last to the first, so the order of creation cannot pass for the order
        // of the list.
        for (int i = count; i >= 1; --i)
            WriteFile(root, "f" + std::to_string(i) + ".dat");
        QString shown;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QCOMPARE(RowCount(dialog), count);
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            Key(Qt::Key_A, Qt::ControlModifier);
            shown = FileNameText(dialog);
            Key(Qt::Key_Return);
        });
        // For a selection this large the box holds a count instead of the names, and Return must
        // still choose the selected files and not look for a file called by that text.
        QCOMPARE(shown, QStringLiteral("Выбрано файлов: 10000"));
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.encoded.size(), std::size_t(count));
        // Numbers sort by value: place 0 is f1.dat and place 9 is f10.dat, where an order by bytes
        // would put f10.dat before f2.dat.
        for (int i = 0; i < count; ++i)
            QCOMPARE(outcome.encoded[std::size_t(i)], root + "/f" + std::to_string(i + 1) + ".dat");
    }

    void navigation() {
        const std::string top = Bytes(QDir::cleanPath(folder_.path()));
        std::vector<std::string> shown;
        QStringList completions;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // Presses a button, waits for the folder to be listed and notes which one is shown, so
            // the whole walk is compared in one go at the end.
            auto click = [&](const char* button) {
                QTest::mouseClick(Child(dialog, button), Qt::LeftButton);
                QVERIFY(WaitShown(dialog));
                shown.push_back(dialog->Folder());
            };
            // The path box: a folder typed relative to the one shown, and Return.
            auto* path = static_cast<QLineEdit*>(Child(dialog, "pathBox"));
            QTest::mouseClick(path, Qt::LeftButton);
            path->clear();
            // The text ends inside the name sub, so the completer has to offer that folder, with a
            // slash after it.
            Keys(QString::fromStdString(top) + "/s");
            completions = qobject_cast<QStringListModel*>(path->completer()->model())->stringList();
            // An open completion list would take the Return meant for the path box.
            path->completer()->popup()->hide();
            path->setText(QStringLiteral("sub/deeper"));
            Key(Qt::Key_Return);
            QVERIFY(WaitShown(dialog));
            shown.push_back(dialog->Folder());
            // Up from sub/deeper shows sub. Going up is itself a step in the history, so the first
            // Back returns to sub/deeper and only the second to the starting folder.
            click("upButton");
            click("backButton");
            click("backButton");
            click("homeButton");
            Key(Qt::Key_Escape);
        });
        QVERIFY2(completions.contains(QString::fromStdString(top) + "/sub/"),
                 qPrintable(completions.join(',')));
        QCOMPARE(shown,
                 (std::vector<std::string>{top + "/sub/deeper", top + "/sub", top + "/sub/deeper",
                                           top, Bytes(QDir::homePath())}));
    }

    // The stand-in the wizard's tests use: what it returns is the choice.
    void executeReportsTheChoice_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancel") << true << QStringList{} << false;
        // An empty list counts as no choice, just like a cancel.
        QTest::newRow("nothing chosen") << false << QStringList{} << false;
        QTest::newRow("one file") << false << QStringList{"b.doc"} << true;
        QTest::newRow("several, order kept") << false << QStringList{"c", "a.txt", "b.doc"} << true;
    }

    void executeReportsTheChoice() {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, chosen);
        QFETCH(bool, confirmed);
        QStringList paths;
        // No b.doc or a.txt is ever written to folder_: Execute hands on what Interact returns
        // without looking for the files.
        for (const QString& name : chosen)
            paths << PathOf(name);

        TOpenDialog dialog(nullptr);
        // Left from an earlier run on purpose: Execute must empty the list before asking, so that
        // a cancel cannot leave old files behind.
        dialog.Files = {PathOf("left over from before")};
        bool emptiedBeforeShowing = false;
        // Takes the place of the window: nullopt stands for a cancel, a list for the chosen paths.
        dialog.Interact = [&]() -> std::optional<QStringList> {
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
        QCOMPARE(dialog.Files.size(), qsizetype(std::size(names)));

        const std::vector<std::string> encoded = dialog.EncodedFiles();
        QCOMPARE(encoded.size(), std::size(names));
        // The name must be one of those written and the content must match it, so a path that led
        // to the other spelling would show up here.
        for (qsizetype i = 0; i < dialog.Files.size(); ++i) {
            const std::string& path = encoded[i];
            const std::string name = path.substr(path.rfind('/') + 1);
            QVERIFY2(std::find(std::begin(names), std::end(names), name) != std::end(names),
                     path.c_str());
            QCOMPARE(ReadFile(path), "content of " + name);
        }
    }

    void currentDirectoryLeftAlone() {
        const QString before = QDir::currentPath();
        TOpenDialog dialog(nullptr);
        // Set up before Execute, which does not return until the dialog closes.
        WhenModalShows([](QWidget* modal) {
            auto* window = qobject_cast<TOpenDialogWindow*>(modal);
            // Any other modal window, or a dialog that does not become ready, is closed so that
            // Execute returns and the test fails instead of hanging.
            if (!window || !QTest::qWaitForWindowActive(window) || !WaitShown(window)) {
                modal->close();
                return;
            }
            Keys(QStringLiteral("sub"));
            Key(Qt::Key_Return);
            if (WaitShown(window)) {
                Keys(QStringLiteral("inner.txt"));
                Key(Qt::Key_Return);
            }
            // Still open means the choice was not accepted; rejecting it lets Execute return false
            // and fail the check below.
            if (window->isVisible())
                window->reject();
        });
        // Typing sub works only if the dialog starts in the current directory, so this is set
        // before Execute. Entering sub and choosing a file there must then leave it unchanged.
        QDir::setCurrent(folder_.path());
        QVERIFY(dialog.Execute());
        // The system reports the current directory with symbolic links resolved, so the expected
        // path is made canonical too.
        QCOMPARE(QDir::currentPath(), QDir(folder_.path()).canonicalPath());
        QDir::setCurrent(before);
    }
};

int main(int argc, char** argv) {
    return RunDialogTests<OpenDialogTest>(argc, argv);
}

#include "open_dialog_test.moc"
