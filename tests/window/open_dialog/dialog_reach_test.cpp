// The open dialog from the keyboard and beyond the mouse: «Места» in the Tab order, the sort menu,
// Alt+Right after Alt+Left, a typed pattern that filters the files, the user folders by their
// own names, the list that follows another program's changes, an icon by the file's type.
#include "tests/window/open_dialog/dialog_driver.h"
#include "tests/shot_time/shot_time_fixtures.h"

#include "window/open_dialog/file_icons.h"
#include "window/open_dialog/name_filter.h"
#include "window/open_dialog/places.h"
#include "window/open_dialog/places_panel.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fx = shot_fixtures;

// The casts are unchecked: the widget named "fileList" has to be a TFileListView whose model is
// the TFolderModel itself, with no proxy between them. Rows of the view are then rows of the
// model, which the callers below rely on.
TFolderModel* Model(TOpenDialogWindow* dialog) {
    return static_cast<TFolderModel*>(
        static_cast<TFileListView*>(Child(dialog, "fileList"))->model());
}

QString StatusText(TOpenDialogWindow* dialog) {
    return static_cast<QLabel*>(Child(dialog, "status"))->text();
}

// A real JPEG taken at `date`, modified at `modified`, `padding` bytes after its end.
void WritePhoto(const std::string& folder, const std::string& name, const std::string& date,
                std::time_t modified, std::size_t padding) {
    // The camera's make carries the file's name, so two photos differ in content even with the
    // same date.
    fx::TTiff tiff;
    tiff.ifd0 = {fx::Ascii(fx::kMake, "Camera of " + name)};
    tiff.exif = fx::Shot(date);
    // The padding sets the file's size without touching the picture. The stream is a temporary, so
    // the file is closed at the end of this statement, before its times are set.
    std::ofstream(folder + "/" + name, std::ios::binary)
        << fx::Jpeg(fx::Tiff(tiff)) << std::string(padding, '\0');
    // Access time, then modification time. Set last, because a later write would move the
    // modification time to now.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0);
}

// Keys to the menu open, as a keyboard layout gives them.
void MenuKeys(const QString& text) {
    // The popup is looked up anew for each letter: once a letter has opened a submenu, the next
    // one belongs to that submenu.
    for (const QChar letter : text) {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu) {
            qWarning("no menu is open");
            return;
        }
        // The letters are Cyrillic, so the key code is unknown and the text alone picks the
        // mnemonic.
        for (QTest::KeyAction action : {QTest::Press, QTest::Release})
            QTest::sendKeyEvent(action, menu, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        // Runs the event loop, so that a submenu can open or the menu close before the next
        // letter.
        QTest::qWait(20);
    }
}

// The inotify watches the process holds on `path`, from the kernel's own account of them.
int WatchesOn(const std::string& path) {
    // A path that cannot be examined gives -1, which keeps it apart from 0, a folder that is there
    // and not watched.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return -1;
    // The kernel prints the inode in hexadecimal without leading zeros: inode 1299 is looked for
    // as "ino:513".
    const std::string inode =
        "ino:" + QByteArray::number(qulonglong(status.st_ino), 16).toStdString();
    int count = 0;
    // Each open descriptor has a file here, and that of an inotify descriptor has one line per
    // watch. A descriptor closed since the listing just fails to open and adds nothing.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fdinfo")).entryList(QDir::Files)) {
        std::ifstream info("/proc/self/fdinfo/" + fd.toStdString());
        for (std::string line; std::getline(info, line);) {
            // The blanks around the number make it match whole: "ino:51" is not found in a line
            // with "ino:513".
            if (line.rfind("inotify ", 0) == 0 && line.find(" " + inode + " ") != std::string::npos)
                ++count;
        }
    }
    return count;
}

QStringList SelectedNames(TOpenDialogWindow* dialog) {
    auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
    QStringList names;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        names << Model(dialog)->EntryAt(index.row()).ShownName();
    // Sorted by name, so that the result does not depend on the order in which the rows were
    // selected.
    names.sort();
    return names;
}

} // namespace

// Most tests run in two steps: a lambda given to UseDialog drives the open dialog and copies what
// it sees into locals, and the locals are compared after the dialog has gone. A QVERIFY that fails
// inside the lambda leaves the lambda alone; UseDialog then cancels the dialog and the test goes
// on to its comparisons, so the locals start with values that fail them. The card made in
// initTestCase is shared and left unchanged; tests that need other files make their own folder.
class DialogReachTest : public QObject {
    Q_OBJECT

private:
    // A member, so that the theme's files exist for as long as the tests may ask for an icon.
    QTemporaryDir icons_;
    QTemporaryDir folder_; // a card: four files of the kinds a camera writes, and a folder
    // The path of folder_ as cleaned raw bytes, the form in which dialog->Folder() is compared.
    std::string card_;

private slots:
    void initTestCase() {
        // A theme that has the JPEG's own icon and the videos' generic one, nothing else.
        QVERIFY(QDir(icons_.path()).mkpath(QStringLiteral("test/16x16/mimetypes")));
        // The index names the one directory made above; an icon saved elsewhere would not be
        // found.
        std::ofstream(Bytes(icons_.path()) + "/test/index.theme")
            << "[Icon Theme]\nName=test\nDirectories=16x16/mimetypes\n\n"
               "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n";
        QImage pixels(16, 16, QImage::Format_ARGB32);
        pixels.fill(Qt::red);
        for (const char* name : {"image-jpeg", "video-x-generic"})
            QVERIFY(pixels.save(icons_.path() + "/test/16x16/mimetypes/" + name + ".png"));
        // Replaces the search paths instead of adding to them, so that the themes installed on the
        // machine do not decide the result.
        QIcon::setThemeSearchPaths({icons_.path()});
        QIcon::setThemeName(QStringLiteral("test"));

        card_ = Bytes(QDir::cleanPath(folder_.path()));
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("DCIM")));
        for (const char* name : {"IMG_0001.JPG", "img_0002.jpg", "MVI_0003.MOV", "RAW_0004.CR2"})
            WriteFile(card_, name);
    }

    void tabReachesThePlacesAndReturnOpensOne() {
        QString afterPathBox, afterPlaces; // the widgets with the focus
        QString current;
        std::string opened;
        bool stillOpen = false;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // UseDialog has waited for the folder alone; the places have a flag of their own, and
            // the keys below need them in the list.
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsReadingPlaces(); }, 5000));
            // A fixed starting point for the Tab order: from the path box to the places, and from
            // there to the file list.
            Key(Qt::Key_L, Qt::ControlModifier);
            Key(Qt::Key_Tab);
            afterPathBox = Focus()->objectName();
            Key(Qt::Key_Tab);
            afterPlaces = Focus()->objectName();
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            // The arrows move among the places: the first of them is the home folder.
            Key(Qt::Key_End);
            // End comes first so that Home is a real move, even if the first place was the current
            // one from the start.
            Key(Qt::Key_Home);
            QListWidgetItem* item =
                static_cast<QListWidget*>(Child(dialog, "places"))->currentItem();
            // Without a current item the text stays empty, and the comparison below fails instead
            // of the test crashing.
            current = item ? item->text() : QString();
            Key(Qt::Key_Return);
            opened = dialog->Folder();
            // Has to be read here: UseDialog closes a dialog still open when the lambda ends, so
            // afterwards it could not be told.
            stillOpen = dialog->isVisible();
        });
        QCOMPARE(afterPathBox, QStringLiteral("places"));
        QCOMPARE(afterPlaces, QStringLiteral("fileList"));
        QCOMPARE(current, QStringLiteral("Домашняя папка"));
        QCOMPARE(QByteArray::fromStdString(opened), QFile::encodeName(QDir::homePath()));
        QVERIFY2(stillOpen, "Return on a place confirmed the dialog");
    }

    // Three photos whose every order differs: by name 1 2 3, by size 2 3 1, by date 3 1 2, by
    // shot time 2 1 3. The menu opens each of its four ways, takes a direction, then a column.
    void menuSortsByEachColumn_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("direction"); // the mnemonic
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<QStringList>("order");
        // The letters are the menu's mnemonics: "в" for ascending and "у" for descending, then
        // "р", "м", "с" or "и" for size, date, shot time or name.
        QTest::newRow("Menu key, by size") << "menu key"
                                           << "в"
                                           << "р" << int(TFolderModel::SizeColumn)
                                           << QStringList{"IMG_2.jpg", "IMG_3.jpg", "IMG_1.jpg"};
        QTest::newRow("Shift+F10, by date, descending")
            << "shift+f10"
            << "у"
            << "м" << int(TFolderModel::DateColumn)
            << QStringList{"IMG_2.jpg", "IMG_1.jpg", "IMG_3.jpg"};
        // The same order of rows as by date descending above; the sort column and the direction of
        // the indicator tell the two cases apart.
        QTest::newRow("right click on the list, by shot time")
            << "list"
            << "в"
            << "с" << int(TFolderModel::ShotColumn)
            << QStringList{"IMG_2.jpg", "IMG_1.jpg", "IMG_3.jpg"};
        QTest::newRow("right click on the header, by name, descending")
            << "header"
            << "у"
            << "и" << int(TFolderModel::NameColumn)
            << QStringList{"IMG_3.jpg", "IMG_2.jpg", "IMG_1.jpg"};
    }

    void menuSortsByEachColumn() {
        QFETCH(QString, how);
        QFETCH(QString, direction);
        QFETCH(QString, column);
        QFETCH(int, sortColumn);
        QFETCH(QStringList, order);
        QTemporaryDir photos;
        const std::string at = Bytes(photos.path());
        // The last two arguments are the modification time and the padding. Paddings of 900, 300
        // and 600 give 2 3 1 by size; times ending in 200, 300 and 100 give 3 1 2 by date.
        WritePhoto(at, "IMG_1.jpg", "2024:05:02 10:00:00", 1600000200, 900);
        WritePhoto(at, "IMG_2.jpg", "2024:05:01 10:00:00", 1600000300, 300);
        WritePhoto(at, "IMG_3.jpg", "2024:05:03 10:00:00", 1600000100, 600);
        QStringList shown;
        int indicator = -1;
        const Qt::SortOrder wantedOrder =
            direction == "у" ? Qt::DescendingOrder : Qt::AscendingOrder;
        Qt::SortOrder indicatorOrder = Qt::AscendingOrder;
        UseDialog(photos.path(), [&](TOpenDialogWindow* dialog) {
            // The shot times are read apart from the folder. With them in place, the menu acts on
            // a list that has settled.
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsReadingShotTimes(); }, 5000));
            auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
            QHeaderView* header = Header(dialog);
            // Opens the menu in the way the row asks for. It is called twice per row, so the same
            // way has to work again after a first choice.
            const auto open = [&] {
                if (how == "menu key" || how == "shift+f10") {
                    list->setFocus();
                    QTest::keyClick(list, how == "menu key" ? Qt::Key_Menu : Qt::Key_F10,
                                    how == "menu key" ? Qt::NoModifier : Qt::ShiftModifier);
                } else {
                    // Through the window, as the window system gives a click: the press of
                    // the right button asks for the menu.
                    QWidget* on = how == "list" ? list->viewport() : header->viewport();
                    // A point in the viewport's own coordinates: the middle of the second row, or
                    // 5 pixels into the header's section 1. It is mapped to the window below,
                    // because the click goes to the window.
                    const QPoint at =
                        how == "list"
                            ? list->visualRect(list->model()->index(1, 0)).center()
                            : QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2);
                    QTest::mouseClick(dialog->windowHandle(), Qt::RightButton, {},
                                      on->mapTo(dialog, at));
                }
                // The menu may come up a few events after the key or click, so it is waited for. A
                // failed check here leaves just this lambda.
                QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 5000));
                QCOMPARE(QApplication::activePopupWidget()->objectName(),
                         QStringLiteral("sortMenu"));
            };
            // Taking an entry closes the menu, so the direction and the column need an opening
            // each. The column comes second, which also checks that choosing it keeps the
            // direction already chosen.
            for (const QString& choice : {direction, column}) {
                open();
                MenuKeys("с" + choice); // «Сортировать по», then the choice
                // The menu has to be gone before the next opening, or its wait would be met at
                // once by the old menu.
                QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000));
            }
            // A sort by shot time may still be waiting for times; the rows are read once it has
            // been carried out.
            QVERIFY(QTest::qWaitFor([&] { return !Model(dialog)->IsShotSortWaiting(); }, 5000));
            shown = ShownRows(dialog);
            indicator = header->sortIndicatorSection();
            indicatorOrder = header->sortIndicatorOrder();
        });
        QCOMPARE(shown, order);
        QCOMPARE(indicator, sortColumn);
        QCOMPARE(indicatorOrder, wantedOrder);
        // Kept as a click on the header keeps it.
        auto kept = KeptSettings();
        // UseDialog cleared the settings before the dialog opened, so these values come from this
        // run, and KeptSettings has waited until they were written.
        QCOMPARE(kept->value(QStringLiteral("sortColumn")).toInt(), sortColumn);
        QCOMPARE(kept->value(QStringLiteral("sortDescending")).toBool(),
                 wantedOrder == Qt::DescendingOrder);
    }

    void altRightGoesForwardAfterAltLeft() {
        // The folder after each step; Key returns once the dialog has finished reading, so
        // Folder() is up to date.
        std::vector<std::string> visited;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            Key(Qt::Key_L, Qt::ControlModifier);
            Keys(QStringLiteral("DCIM"));
            Key(Qt::Key_Return);
            visited.push_back(dialog->Folder());
            Key(Qt::Key_Left, Qt::AltModifier);
            visited.push_back(dialog->Folder());
            Key(Qt::Key_Right, Qt::AltModifier);
            visited.push_back(dialog->Folder());
            Key(Qt::Key_Right, Qt::AltModifier); // nothing further on
            visited.push_back(dialog->Folder());
        });
        const std::string dcim = card_ + "/DCIM";
        // The last step repeats DCIM: with no folder ahead, the key changes nothing. The outer
        // parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(visited, (std::vector<std::string>{dcim, card_, dcim, dcim}));
    }

    void typedPatternFiltersTheFiles_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // DCIM stands first in each expected list although it does not match, since patterns leave
        // folders alone.
        QTest::newRow("*.jpg") << "*.jpg" << QStringList{"DCIM", "IMG_0001.JPG", "img_0002.jpg"};
        QTest::newRow("*.JPG, the case not counting")
            << "*.JPG" << QStringList{"DCIM", "IMG_0001.JPG", "img_0002.jpg"};
        // IMG_0001.JPG fits as three letters, "_000", one digit, the dot and the rest; the other
        // three files fit the same way.
        QTest::newRow("? for one letter")
            << "???_000?.*"
            << QStringList{"DCIM", "IMG_0001.JPG", "img_0002.jpg", "MVI_0003.MOV", "RAW_0004.CR2"};
        QTest::newRow("a star inside") << "*4*" << QStringList{"DCIM", "RAW_0004.CR2"};
        QTest::newRow("nothing matches") << "*.txt" << QStringList{"DCIM"};
    }

    // The pattern shows the files that match (the folders all); Ctrl+A in the list and «Открыть»
    // take just those, in the list's order.
    void typedPatternFiltersTheFiles() {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        QStringList shown;
        QString status;
        const TOutcome outcome = UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            // Typed where the focus is when the dialog opens, without a click first.
            Keys(typed);
            Key(Qt::Key_Return);
            shown = ShownRows(dialog);
            status = StatusText(dialog);
            // Shift+Tab leads from the name box back to the list, so that Ctrl+A selects rows and
            // not the text typed.
            Key(Qt::Key_Tab, Qt::ShiftModifier);
            Key(Qt::Key_A, Qt::ControlModifier);
            QTest::mouseClick(Child(dialog, "openButton"), Qt::LeftButton);
        });
        QCOMPARE(shown, rows);
        // One less than the rows, because DCIM is not counted: for *.jpg three rows are shown and
        // the status says 2 of 4.
        QVERIFY2(
            status.contains(
                QStringLiteral("Фильтр: %1 — показано %2 из 4").arg(typed).arg(rows.size() - 1)),
            qPrintable(status));
        QStringList chosen;
        for (const QString& path : outcome.files)
            chosen << QFileInfo(path).fileName();
        // DCIM is dropped from the expected names: Ctrl+A covers the folder's row too, yet just
        // files are given back. For *.txt that leaves an empty list, and no warning box may appear
        // either.
        QCOMPARE(chosen, rows.mid(1));
        QCOMPARE(outcome.warnings, QStringList());
    }

    void emptyReturnShowsEveryFileAgain() {
        QStringList filtered, again;
        QString status;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            Keys(QStringLiteral("*.MOV"));
            Key(Qt::Key_Return);
            filtered = ShownRows(dialog);
            // Emptied directly and not by keys; the Return that follows is what takes the filter
            // off.
            static_cast<QLineEdit*>(Child(dialog, "fileNameBox"))->clear();
            Key(Qt::Key_Return);
            again = ShownRows(dialog);
            status = StatusText(dialog);
        });
        QCOMPARE(filtered, (QStringList{"DCIM", "MVI_0003.MOV"}));
        QCOMPARE(again, (QStringList{"DCIM", "IMG_0001.JPG", "img_0002.jpg", "MVI_0003.MOV",
                                     "RAW_0004.CR2"}));
        // The filter's note has to leave the status together with the filter.
        QVERIFY2(!status.contains(QStringLiteral("Фильтр")), qPrintable(status));
    }

    // A name with a star that is the name of a file is that file, as any typed name is.
    void typedNameWithAStarIsThatFile() {
        QTemporaryDir odd;
        WriteFile(Bytes(odd.path()), "a*b.txt");
        // Matches a*b.txt as a pattern too. Had the text been taken as one, the dialog would have
        // filtered the list to both files and stayed open instead of confirming.
        WriteFile(Bytes(odd.path()), "axb.txt");
        const TOutcome outcome = UseDialog(odd.path(), [&](TOpenDialogWindow*) {
            Keys(QStringLiteral("a*b.txt"));
            Key(Qt::Key_Return);
        });
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.files, QStringList{odd.path() + "/a*b.txt"});
    }

    void patternMatches_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // The star stands for no letters at all here.
        QTest::newRow("star matches nothing too") << "IMG*.JPG"
                                                  << "IMG.JPG" << true;
        // The first "b" after the "a" is not the end of the name, so the second star has to take
        // more: "x", "a", "xba", "b".
        QTest::newRow("star steps back") << "*a*b"
                                         << "xaxbab" << true;
        // ".jpg" is found, but ".mov" is left over, and a pattern has to cover the whole name.
        QTest::newRow("end must match") << "*.jpg"
                                        << "x.jpg.mov" << false;
        QTest::newRow("Cyrillic, case not counting") << "ЛЕТО*"
                                                     << "лето 2019.jpg" << true;
        QTest::newRow("? is one letter, not one unit") << "?.png"
                                                       << "😀.png" << true;
        QTest::newRow("? is not none") << "IMG_?.JPG"
                                       << "IMG_.JPG" << false;
    }

    void patternMatches() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        // The pattern is text as typed, the name is bytes as the file system has it.
        QCOMPARE(TNameFilter(pattern).Matches(Bytes(name)), matches);
    }

    // xdg-user-dirs names the folders in the user's language: those are their names. A folder
    // the configuration does not set, found by Qt's default, keeps Qt's name.
    void userFoldersByTheirOwnNames() {
        // The temporary home that RunDialogTests set, so the folders below are not made in the
        // user's own.
        const QString home = QDir::homePath();
        for (const char* name : {"Видео", "Фото с камеры", "Desktop"})
            QVERIFY(QDir(home).mkpath(QString::fromUtf8(name)));
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs";
        // The file allows both forms, a path from $HOME and an absolute one; one folder is set in
        // each. Desktop is left out on purpose, to be found by the default.
        std::ofstream(Bytes(config)) << "# written by xdg-user-dirs-update\n"
                                        "XDG_VIDEOS_DIR=\"$HOME/Видео\"\n"
                                        "XDG_PICTURES_DIR=\""
                                     << Bytes(home) << "/Фото с камеры\"\n";
        // Looked up by folder, so the order of the places does not matter; one that is missing
        // gives an empty name and fails its check.
        QMap<QString, QString> places;
        for (const TPlace& place : ReadPlaces().places)
            places[QFile::decodeName(place.folder.c_str())] = place.name;
        // Removed before the checks: a failed QCOMPARE returns at once and would leave the file to
        // the tests that follow.
        QFile::remove(config);
        QCOMPARE(places.value(home + "/Видео"), QStringLiteral("Видео"));
        QCOMPARE(places.value(home + "/Фото с камеры"), QStringLiteral("Фото с камеры"));
        // Qt's name in Russian, which depends on the translation installed by RunDialogTests.
        QCOMPARE(places.value(home + "/Desktop"), QStringLiteral("Рабочий стол"));
    }

    // Another program adds a file and removes one while the dialog shows the folder: the list
    // follows without F5, the selection and the top row stay; once the dialog has gone, and for
    // a folder left, no watch is left.
    void listFollowsAnotherProgram() {
        QTemporaryDir card;
        const std::string at = Bytes(QDir::cleanPath(card.path()));
        QVERIFY(QDir(card.path()).mkpath(QStringLiteral("DCIM")));
        // So many files that the list has to scroll; otherwise the top row could not show whether
        // the view stayed in place. The number is padded to four digits: 7 gives IMG_0007.JPG.
        for (int i = 1; i <= 300; ++i) {
            WriteFile(at,
                      QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')).toStdString());
        }
        QStringList before, after, selectedAfter;
        QString topBefore, topAfter;
        // -1 stands for not measured, so a lambda that ends early fails the checks below.
        int watchesShown = -1, watchesLeft = -1, watchesOnDcim = -1, resets = 0;
        UseDialog(card.path(), [&](TOpenDialogWindow* dialog) {
            auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
            watchesShown = WatchesOn(at);
            ClickRow(dialog, QStringLiteral("IMG_0200.JPG"));
            // Ctrl adds to the selection and leaves a gap at 0201, so rows restored as one range
            // would be noticed.
            ClickRow(dialog, QStringLiteral("IMG_0202.JPG"), Qt::ControlModifier);
            // Comes after the clicks, because ClickRow scrolls the list itself.
            list->scrollTo(list->model()->index(RowOf(dialog, "IMG_0150.JPG"), 0),
                           QAbstractItemView::PositionAtTop);
            // The row at the viewport's top left corner, remembered by name because its number may
            // change.
            topBefore = Model(dialog)->EntryAt(list->indexAt(QPoint(0, 0)).row()).ShownName();
            before = ShownRows(dialog);
            // Counted for the message at the end; the test does not limit the number.
            const QMetaObject::Connection counting =
                QObject::connect(Model(dialog), &QAbstractItemModel::modelReset, [&] { ++resets; });
            WriteFile(at, "AAA_0000.JPG"); // above the rows in view
            QVERIFY(QFile::remove(card.path() + "/IMG_0100.JPG"));
            // The two changes may reach the list in separate readings, so the wait asks for both
            // in one look at the rows.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const QStringList rows = ShownRows(dialog);
                    return rows.contains("AAA_0000.JPG") && !rows.contains("IMG_0100.JPG");
                },
                5000));
            after = ShownRows(dialog);
            selectedAfter = SelectedNames(dialog);
            topAfter = Model(dialog)->EntryAt(list->indexAt(QPoint(0, 0)).row()).ShownName();
            // Stops before the folder is left, since a reset for DCIM is not to be counted.
            QObject::disconnect(counting);
            Keys(QStringLiteral("DCIM"));
            Key(Qt::Key_Return);
            // Taken with the dialog still open, in DCIM: the watch has to have moved along with
            // the folder shown.
            watchesLeft = WatchesOn(at);
            watchesOnDcim = WatchesOn(at + "/DCIM");
            Key(Qt::Key_Escape);
        });
        QCOMPARE(watchesShown, 1);
        // One file came and one went: 301 rows before and after, DCIM included.
        QCOMPARE(after.size(), before.size());
        // Row 0 is the folder DCIM, so the new file, first by name among the files, is row 1.
        QCOMPARE(after.mid(1, 1), QStringList{"AAA_0000.JPG"});
        QVERIFY(!after.contains("IMG_0100.JPG"));
        QCOMPARE(selectedAfter, (QStringList{"IMG_0200.JPG", "IMG_0202.JPG"}));
        QCOMPARE(topAfter, topBefore);
        qInfo("one file added and one removed: the folder read again %d time(s)", resets);
        QCOMPARE(watchesLeft, 0);
        QCOMPARE(watchesOnDcim, 1);
        // The temporary folder still exists at this point, so 0 means no watch; a folder already
        // removed would give -1.
        QCOMPARE(WatchesOn(at + "/DCIM"), 0); // the dialog has closed
    }

    // The JPEG has its own icon in the theme, the video only its kind's generic one, a raw file
    // neither: the style's file icon.
    void iconByTheFilesType() {
        QStringList names;
        UseDialog(folder_.path(), [&](TOpenDialogWindow* dialog) {
            for (const char* file : {"IMG_0001.JPG", "MVI_0003.MOV", "RAW_0004.CR2"}) {
                const QModelIndex index = Model(dialog)->index(RowOf(dialog, file), 0);
                // An icon taken from the theme knows the name it was found under; one from the
                // style has an empty name.
                names << Model(dialog)->data(index, Qt::DecorationRole).value<QIcon>().name();
            }
        });
        QCOMPARE(names, (QStringList{"image-jpeg", "video-x-generic", QString()}));
        // The empty name above would also fit an icon that is missing, so this checks that there
        // is one.
        QVERIFY(!FileTypeIcon("RAW_0004.CR2").isNull());
    }
};

// RunDialogTests in place of Qt's own main macro, because the home and configuration folders have
// to be set before the application object is made.
int main(int argc, char** argv) {
    return RunDialogTests<DialogReachTest>(argc, argv);
}

#include "dialog_reach_test.moc"
