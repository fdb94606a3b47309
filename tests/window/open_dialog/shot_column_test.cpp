// The column «Снято» of the real dialog over real JPEG files whose Exif dates disagree with their
// modification dates: the sort by it, with and without dates mixed, as the order of the choice;
// the column absent where no file can carry a date, and nothing read there; the rows out of
// view read only once scrolled into view or asked for by the sort; a sort and a choice made
// before the dates are read waiting for them, «Отмена» still working; the read ending when the
// dialog goes to another folder; dates read once not read again; a batch of dates changing only
// its own rows.
#include "tests/shot_time/shot_time_fixtures.h"
#include "tests/window/open_dialog/dialog_driver.h"

#include "shot_time/folder_shot_times.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

namespace fx = shot_fixtures;

// A real 1×1 JPEG taken at `date` ("" for one without Exif), modified at `modified`.
void WritePhoto(const std::string& folder, const std::string& name, const std::string& date,
                std::time_t modified, const std::string& subSeconds = "") {
    fx::TTiff tiff;
    tiff.ifd0 = {fx::Ascii(fx::kMake, "Camera of " + name)}; // each file's bytes its own
    tiff.exif = fx::Shot(date, subSeconds);
    const std::string bytes = date.empty() ? fx::PlainJpeg() + name : fx::Jpeg(fx::Tiff(tiff));
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0);
}

TFolderModel* Model(TOpenDialogWindow* dialog) {
    return static_cast<TFolderModel*>(
        static_cast<TFileListView*>(Child(dialog, "fileList"))->model());
}

QString StatusText(TOpenDialogWindow* dialog) {
    return static_cast<QLabel*>(Child(dialog, "status"))->text();
}

// Into the list, as a user clicks its first row.
void ClickFirstRow(TOpenDialogWindow* dialog) {
    auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
}

bool WaitDatesRead(TOpenDialogWindow* dialog) {
    return QTest::qWaitFor([dialog] { return !dialog->IsReadingShotTimes(); }, 20000);
}

// Holds the reads of one folder's files until opened, counting them. What the hook uses is
// shared with it: a reader thread of an earlier test may still be inside it when the gate goes.
class TReadGate {
public:
    explicit TReadGate(std::string folder) : state_(std::make_shared<TState>()) {
        state_->folder = std::move(folder);
        SetShotReadHook([state = state_](const std::string& folder, const std::string&) {
            if (folder != state->folder)
                return;
            ++state->reads;
            std::unique_lock lock(state->lock);
            state->opened.wait_for(lock, std::chrono::seconds(20), [&] { return state->open; });
        });
    }
    ~TReadGate() {
        Open();
        SetShotReadHook(nullptr);
    }
    void Open() {
        const std::lock_guard lock(state_->lock);
        state_->open = true;
        state_->opened.notify_all();
    }
    int Reads() const { return state_->reads; }

private:
    struct TState {
        std::string folder;
        std::atomic<int> reads{0};
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<TState> state_;
};

// Counts the files read, of any folder, and keeps their names; shared with the hook as above.
class TReadCount {
public:
    TReadCount() : state_(std::make_shared<TState>()) {
        SetShotReadHook([state = state_](const std::string&, const std::string& name) {
            const std::lock_guard lock(state->lock);
            state->names.push_back(name);
        });
    }
    ~TReadCount() { SetShotReadHook(nullptr); }
    int Reads() const {
        const std::lock_guard lock(state_->lock);
        return static_cast<int>(state_->names.size());
    }
    bool WasRead(const std::string& name) const {
        const std::lock_guard lock(state_->lock);
        return std::find(state_->names.begin(), state_->names.end(), name) != state_->names.end();
    }

private:
    struct TState {
        std::mutex lock;
        std::vector<std::string> names;
    };
    std::shared_ptr<TState> state_;
};

QStringList Names(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names << path.section(QLatin1Char('/'), -1);
    return names;
}

} // namespace

class ShotColumnTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir photos_;
    std::string at_;

private slots:
    // Modified in the order of their names; taken in another order; one burst of two within a
    // second told apart by its thousandths; a JPEG and a text without a date; a folder.
    void initTestCase() {
        at_ = Bytes(photos_.path());
        WritePhoto(at_, "IMG_1.jpg", "2024:05:03 08:00:07", 1600000001);
        WritePhoto(at_, "IMG_2.JPG", "2024:05:01 10:00:00", 1600000002);
        WritePhoto(at_, "IMG_4.jpeg", "2024:05:02 12:00:00", 1600000004, "5");
        WritePhoto(at_, "IMG_10.jpg", "2024:05:02 12:00:00", 1600000010);
        WritePhoto(at_, "IMG_3.jpg", "", 1600000003);
        WriteFile(at_, "a.txt");
        QVERIFY(QDir(photos_.path()).mkpath(QStringLiteral("sub")));
    }

    void sortByShotTimeIsTheOrderOfFiles_data() {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("oldest first") << 1 << QStringList{"IMG_2.JPG", "IMG_10.jpg", "IMG_4.jpeg",
                                                          "IMG_1.jpg", "a.txt",      "IMG_3.jpg"};
        QTest::newRow("reversed, files without a date still last")
            << 2 << QStringList{"IMG_1.jpg", "IMG_4.jpeg", "IMG_10.jpg",
                                "IMG_2.JPG", "a.txt",      "IMG_3.jpg"};
    }

    void sortByShotTimeIsTheOrderOfFiles() {
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        QStringList rows;
        QString shownDate, shownSeconds, shownNone;
        bool columnShown = false;
        const TOutcome outcome = UseDialog(photos_.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(WaitDatesRead(dialog));
            columnShown = !Header(dialog)->isSectionHidden(TFolderModel::ShotColumn);
            for (int i = 0; i < clicks; ++i)
                ClickHeader(dialog, TFolderModel::ShotColumn);
            rows = ShownRows(dialog);
            TFolderModel* model = Model(dialog);
            shownDate = model->index(RowOf(dialog, "IMG_4.jpeg"), TFolderModel::ShotColumn)
                            .data()
                            .toString();
            shownSeconds = model->index(RowOf(dialog, "IMG_1.jpg"), TFolderModel::ShotColumn)
                               .data()
                               .toString();
            shownNone = model->index(RowOf(dialog, "IMG_3.jpg"), TFolderModel::ShotColumn)
                            .data()
                            .toString();
            ClickFirstRow(dialog);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_Return);
        });
        QVERIFY(columnShown);
        QCOMPARE(rows, QStringList{"sub"} + order);
        QCOMPARE(shownDate, QStringLiteral("02.05.2024 12:00:00"));
        QCOMPARE(shownSeconds, QStringLiteral("03.05.2024 08:00:07"));
        QCOMPARE(shownNone, QString());
        QVERIFY(outcome.confirmed);
        QCOMPARE(Names(outcome.files), order);
        // The sort is kept for the next dialog.
        auto kept = KeptSettings();
        QCOMPARE(kept->value("sortColumn").toInt(), int(TFolderModel::ShotColumn));
        QCOMPARE(kept->value("sortDescending").toBool(), clicks == 2);
    }

    // The kept sort by «Снято» in the next dialog waits for the dates, then holds.
    void keptSortByShotTime() {
        UseDialog(photos_.path(), [&](TOpenDialogWindow* dialog) {
            ClickHeader(dialog, TFolderModel::ShotColumn);
            Key(Qt::Key_Escape);
        });
        QStringList rows;
        int column = -1;
        UseDialog(
            photos_.path(),
            [&](TOpenDialogWindow* dialog) {
                QVERIFY(WaitDatesRead(dialog));
                column = Header(dialog)->sortIndicatorSection();
                rows = ShownRows(dialog);
                Key(Qt::Key_Escape);
            },
            true);
        QCOMPARE(column, int(TFolderModel::ShotColumn));
        QCOMPARE(rows, (QStringList{"sub", "IMG_2.JPG", "IMG_10.jpg", "IMG_4.jpeg", "IMG_1.jpg",
                                    "a.txt", "IMG_3.jpg"}));
    }

    void columnOnlyWherePhotosAre_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("shown");
        QTest::newRow("texts and pictures without Exif")
            << QStringList{"a.txt", "b.png", "c.gif", "jpg", ".jpg"} << false;
        QTest::newRow("a folder named as a photo") << QStringList{"a.txt", "dir.jpg/"} << false;
        QTest::newRow("one photo among texts") << QStringList{"a.txt", "b.JPG"} << true;
        QTest::newRow("a movie") << QStringList{"clip.MOV"} << true;
        QTest::newRow("a raw file") << QStringList{"x.cr2"} << true;
    }

    void columnOnlyWherePhotosAre() {
        QFETCH(QStringList, names);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        for (const QString& name : names) {
            if (name.endsWith('/')) {
                QVERIFY(QDir(dir.path()).mkpath(name));
            } else {
                WriteFile(Bytes(dir.path()), Bytes(name));
            }
        }
        TReadCount count;
        bool hidden = false;
        UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(WaitDatesRead(dialog));
            hidden = Header(dialog)->isSectionHidden(TFolderModel::ShotColumn);
            Key(Qt::Key_Escape);
        });
        QCOMPARE(hidden, !shown);
        // Nothing opened where no file can hold a date; only the photos where some can.
        QCOMPARE(count.Reads(), shown ? 1 : 0);
    }

    // The read of a folder of 300 photos held at its first files; the dialog goes up.
    void readStopsOnAnotherFolder() {
        QTemporaryDir parent;
        const std::string folder = Bytes(parent.path()) + "/card";
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        for (int i = 0; i < 300; ++i) {
            WritePhoto(folder, "IMG_" + std::to_string(i) + ".jpg",
                       "2024:01:01 00:" + std::to_string(10 + i / 60) + ":" +
                           std::to_string(10 + i % 50),
                       1600000000 - i);
        }
        TReadGate gate(folder);
        int readsBefore = 0, readsAfter = 0;
        bool readingBefore = false, readingAfter = true, columnAfter = false;
        std::string shown;
        UseDialog(QString::fromStdString(folder), [&](TOpenDialogWindow* dialog) {
            QVERIFY(QTest::qWaitFor([&] { return gate.Reads() > 0; }, 5000));
            readingBefore = dialog->IsReadingShotTimes();
            Key(Qt::Key_Up, Qt::AltModifier);
            shown = dialog->Folder();
            readingAfter = dialog->IsReadingShotTimes();
            columnAfter = !Header(dialog)->isSectionHidden(TFolderModel::ShotColumn);
            readsBefore = gate.Reads();
            gate.Open();
            QTest::qWait(500);
            readsAfter = gate.Reads();
            Key(Qt::Key_Escape);
        });
        QVERIFY(readingBefore);
        QCOMPARE(QByteArray::fromStdString(shown), QByteArray::fromStdString(Bytes(parent.path())));
        QVERIFY(!readingAfter);
        QVERIFY(!columnAfter);
        // Each reading thread ends with the file it was at: at most 4 of them.
        QVERIFY2(readsAfter <= 4, qPrintable(QString::number(readsAfter)));
        QCOMPARE(readsAfter, readsBefore);
    }

    // A sort by «Снято» and a select-all with Return before the dates are read: the rows stay
    // until the last date comes, then the choice is opened in the order of the dates;
    // «Отмена» ends the dialog meanwhile.
    void sortAndChoiceWaitForTheDates_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the choice waits") << false;
        QTest::newRow("«Отмена» meanwhile") << true;
    }

    void sortAndChoiceWaitForTheDates() {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        QStringList expected;
        // Names in natural order against dates the other way round; modified in name order.
        for (int i = 0; i < 40; ++i) {
            const std::string name = "P" + std::to_string(i) + ".jpg";
            char date[32];
            std::snprintf(date, sizeof date, "2023:12:%02d 10:%02d:00", 31 - i % 30, 10 + i);
            WritePhoto(at, name, date, 1600000000 + i);
        }
        {
            // The order of the dates: day 31 - i % 30, then minute 10 + i.
            std::vector<std::pair<std::pair<int, int>, int>> keys;
            for (int i = 0; i < 40; ++i)
                keys.push_back({{31 - i % 30, 10 + i}, i});
            std::sort(keys.begin(), keys.end());
            for (const auto& key : keys)
                expected << QStringLiteral("P%1.jpg").arg(key.second);
        }
        TReadGate gate(at);
        QStringList rowsWaiting;
        QString statusWaiting;
        bool busyWaiting = false, closedAtOnce = false;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(QTest::qWaitFor([&] { return gate.Reads() > 0; }, 5000));
            ClickHeader(dialog, TFolderModel::ShotColumn);
            rowsWaiting = ShownRows(dialog);
            statusWaiting = StatusText(dialog);
            ClickFirstRow(dialog);
            QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
            if (cancel) {
                QTest::mouseClick(Child(dialog, "cancelButton"), Qt::LeftButton);
                closedAtOnce = !dialog->isVisible();
                return;
            }
            QTest::keyClick(Focus(), Qt::Key_Return);
            busyWaiting = dialog->IsBusy() && dialog->isVisible();
            gate.Open();
            QVERIFY(WaitShown(dialog));
        });
        QStringList byName;
        for (int i = 0; i < 40; ++i)
            byName << QStringLiteral("P%1.jpg").arg(i);
        QCOMPARE(rowsWaiting, byName);
        QVERIFY2(statusWaiting.contains(QStringLiteral("Сортировка по дате съёмки ждёт")),
                 qPrintable(statusWaiting));
        if (cancel) {
            QVERIFY(closedAtOnce);
            QVERIFY(!outcome.confirmed);
            return;
        }
        QVERIFY(busyWaiting);
        QVERIFY(outcome.confirmed);
        QCOMPARE(Names(outcome.files), expected);
    }

    // F5 reads the folder again but none of its dates; a file touched since is read again.
    void datesReadOnceAreKept() {
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        WritePhoto(at, "A.jpg", "2022:01:01 10:00:00", 1600000000);
        WritePhoto(at, "B.jpg", "2022:01:02 10:00:00", 1600000000);
        TReadCount count;
        int first = -1, again = -1, touched = -1;
        QString shown;
        UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(WaitDatesRead(dialog));
            first = count.Reads();
            Key(Qt::Key_F5);
            QVERIFY(WaitDatesRead(dialog));
            again = count.Reads() - first;
            shown = Model(dialog)
                        ->index(RowOf(dialog, "B.jpg"), TFolderModel::ShotColumn)
                        .data()
                        .toString();
            const timespec times[2] = {{1600000500, 0}, {1600000500, 0}};
            utimensat(AT_FDCWD, (at + "/A.jpg").c_str(), times, 0);
            Key(Qt::Key_F5);
            QVERIFY(WaitDatesRead(dialog));
            touched = count.Reads() - first;
            Key(Qt::Key_Escape);
        });
        QCOMPARE(first, 2);
        QCOMPARE(again, 0);
        QCOMPARE(shown, QStringLiteral("02.01.2022 10:00:00"));
        QCOMPARE(touched, 1);
    }

    // A hidden photo is not read until it is shown; once read it takes its place by its date.
    void hiddenPhotosReadWhenShown() {
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        WritePhoto(at, "a.jpg", "2022:05:02 10:00:00", 1600000000);
        WritePhoto(at, ".b.jpg", "2022:05:01 10:00:00", 1600000001);
        WritePhoto(at, "c.jpg", "2022:05:03 10:00:00", 1600000002);
        TReadCount count;
        int readsHidden = -1, readsShown = -1;
        QStringList rows;
        UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(WaitDatesRead(dialog));
            ClickHeader(dialog, TFolderModel::ShotColumn);
            readsHidden = count.Reads();
            Key(Qt::Key_H, Qt::ControlModifier);
            QVERIFY(WaitDatesRead(dialog));
            readsShown = count.Reads();
            rows = ShownRows(dialog);
            Key(Qt::Key_Escape);
        });
        QCOMPARE(readsHidden, 2);
        QCOMPARE(readsShown, 3);
        QCOMPARE(rows, (QStringList{".b.jpg", "a.jpg", "c.jpg"}));
    }

    // 10 000 photos: the sort by «Снято» reads every date, and their order is the choice's.
    void tenThousandPhotos() {
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        const int count = 10000;
        for (int i = 0; i < count; ++i) {
            // Taken in the reverse of their names' order, a second apart.
            const int second = count - i;
            char date[32];
            std::snprintf(date, sizeof date, "2021:03:%02d %02d:%02d:%02d", 1 + second / 86400,
                          second / 3600 % 24, second / 60 % 60, second % 60);
            WritePhoto(at, "IMG_" + std::to_string(i) + ".jpg", date, 1600000000 + i);
        }
        QStringList files;
        int readsShown = 0;
        const TOutcome outcome = UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(WaitDatesRead(dialog));
            ClickHeader(dialog, TFolderModel::ShotColumn);
            QVERIFY(WaitDatesRead(dialog));
            QVERIFY(!Model(dialog)->IsShotSortWaiting());
            for (int row = 0; row < RowCount(dialog); ++row) {
                readsShown += !Model(dialog)
                                   ->index(row, TFolderModel::ShotColumn)
                                   .data()
                                   .toString()
                                   .isEmpty();
            }
            ClickFirstRow(dialog);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_Return);
        });
        QCOMPARE(readsShown, count);
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.files.size(), count);
        const QStringList names = Names(outcome.files);
        for (int i = 0; i < count; ++i) {
            if (names[i] != QStringLiteral("IMG_%1.jpg").arg(count - 1 - i))
                QFAIL(qPrintable(QStringLiteral("file %1 out of order").arg(i)));
        }
    }

    // The model alone over 10 000 and 100 000 entries, a third of the photos without a date,
    // dates drawn from few values so that many tie, a tenth of the entries folders.
    void modelSortByShotTime_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("descending");
        for (int count : {10000, 100000}) {
            for (bool descending : {false, true}) {
                QTest::addRow("%d rows%s", count, descending ? ", descending" : "")
                    << count << descending;
            }
        }
    }

    void modelSortByShotTime() {
        QFETCH(int, count);
        QFETCH(bool, descending);
        const int folders = count / 10;
        std::vector<TFolderEntry> entries(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            TFolderEntry& entry = entries[static_cast<std::size_t>(i)];
            entry.isFolder = i < folders;
            // In natural order already: the index is the name's place. Folders named as photos
            // too, which never get a date.
            entry.name = (i < folders ? "d" : "f") + std::to_string(i) + (i % 5 ? ".jpg" : ".txt");
        }
        TFolderModel model;
        model.SetEntries(std::move(entries), folders);
        QVERIFY(model.HasShotTimeFiles());
        model.sort(TFolderModel::ShotColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QVERIFY(model.IsShotSortWaiting()); // nothing read yet: the rows wait
        const TShotRequest request = model.UnreadShotTimes();
        QCOMPARE(qsizetype(request.Count()), qsizetype((count - folders) * 4 / 5));
        std::vector<TShotResult> dates;
        for (std::size_t i = 0; i < request.Count(); ++i) {
            TShotResult result{request.indices[i], {}};
            const std::uint32_t index = request.indices[i];
            result.date.state = index % 3 == 0 ? TShotDate::None : TShotDate::Dated;
            result.date.key = static_cast<std::int64_t>((index * 7919u) % 50) * 1000;
            dates.push_back(result);
        }
        model.SetShotTimes(dates);
        QCOMPARE(model.UnreadShotTimeCount(), 0);
        model.sort(TFolderModel::ShotColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QVERIFY(!model.IsShotSortWaiting());
        auto index = [&](int row) { return static_cast<int>(model.IndexAt(row)); };
        auto dated = [&](int row) {
            const int i = index(row);
            return i >= folders && i % 5 != 0 && i % 3 != 0;
        };
        auto key = [&](int row) { return (static_cast<unsigned>(index(row)) * 7919u) % 50; };
        QCOMPARE(model.rowCount(), count);
        for (int row = 1; row < count; ++row) {
            const bool folderBefore = model.EntryAt(row - 1).isFolder,
                       folder = model.EntryAt(row).isFolder;
            if (folderBefore != folder) {
                QVERIFY(folderBefore && row == folders);
                continue;
            }
            const bool inOrder =
                dated(row - 1) && !dated(row)   ? true
                : !dated(row - 1) && dated(row) ? false
                : !dated(row) || key(row - 1) == key(row)
                    ? index(row - 1) < index(row)
                    : (descending ? key(row - 1) > key(row) : key(row - 1) < key(row));
            if (!inOrder)
                QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(row)));
        }
    }

    // 2 000 photos: those in view and about them are read at once, the last one only when the
    // list is scrolled to it, or when a sort by «Снято» asks for every date.
    void rowsOutOfViewWaitUntilAsked_data() {
        QTest::addColumn<bool>("bySort");
        QTest::newRow("scrolled into view") << false;
        QTest::newRow("sorted by «Снято»") << true;
    }

    void rowsOutOfViewWaitUntilAsked() {
        QFETCH(bool, bySort);
        QTemporaryDir dir;
        const std::string at = Bytes(dir.path());
        const int count = 2000;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            WritePhoto(at, name, i == count - 1 ? "2020:02:03 04:05:06" : "", 1600000000 + i);
        }
        TReadCount reads;
        int readsAtFirst = -1, readsAfter = -1;
        bool lastReadAtFirst = true;
        QString lastShown;
        UseDialog(dir.path(), [&](TOpenDialogWindow* dialog) {
            QVERIFY(WaitDatesRead(dialog));
            readsAtFirst = reads.Reads();
            lastReadAtFirst = reads.WasRead("IMG_1999.JPG");
            auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
            if (bySort) {
                ClickHeader(dialog, TFolderModel::ShotColumn);
            } else {
                list->scrollToBottom();
            }
            QVERIFY(QTest::qWaitFor([&] { return reads.WasRead("IMG_1999.JPG"); }, 5000));
            QVERIFY(WaitDatesRead(dialog));
            QVERIFY(!Model(dialog)->IsShotSortWaiting());
            readsAfter = reads.Reads();
            lastShown = Model(dialog)
                            ->index(RowOf(dialog, "IMG_1999.JPG"), TFolderModel::ShotColumn)
                            .data()
                            .toString();
            Key(Qt::Key_Escape);
        });
        // The rows in view and as many again above and below: far fewer than all.
        QVERIFY2(readsAtFirst > 0 && readsAtFirst < 200, qPrintable(QString::number(readsAtFirst)));
        QVERIFY(!lastReadAtFirst);
        QCOMPARE(lastShown, QStringLiteral("03.02.2020 04:05:06"));
        // A sort reads every file, each once; a scroll only those it shows.
        if (bySort) {
            QCOMPARE(readsAfter, count);
        } else {
            QVERIFY2(readsAfter < 2 * readsAtFirst + 10, qPrintable(QString::number(readsAfter)));
        }
    }

    // A batch of dates changes the rows of its entries, wherever the sort has put them, and no
    // other: a run of neighbouring rows as one change, a hidden entry none.
    void batchChangesItsOwnRows() {
        const int count = 1000;
        std::vector<TFolderEntry> entries(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            TFolderEntry& entry = entries[static_cast<std::size_t>(i)];
            entry.name = "IMG_" + std::to_string(1000 + i) + ".JPG";
            entry.size = count - i; // by size the rows are the names' order turned round
            entry.isHidden = i == 700;
        }
        TFolderModel model;
        model.SetEntries(std::move(entries), 0);
        model.sort(TFolderModel::SizeColumn);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        std::vector<TShotResult> dates;
        for (const std::uint32_t index : {10u, 11u, 12u, 500u, 700u}) {
            TShotResult result{index, {}};
            result.date.state = TShotDate::Dated;
            result.date.year = 2024;
            result.date.month = 1;
            result.date.day = 2;
            result.date.second = static_cast<std::int8_t>(index % 60);
            dates.push_back(result);
        }
        model.SetShotTimes(dates);
        // Entry i is at row count - 1 - i; entry 700 is hidden and the rows after it move up.
        QList<std::pair<int, int>> ranges;
        for (const QList<QVariant>& signal : changed) {
            const auto top = signal[0].value<QModelIndex>(),
                       bottom = signal[1].value<QModelIndex>();
            QCOMPARE(top.column(), int(TFolderModel::ShotColumn));
            QCOMPARE(bottom.column(), int(TFolderModel::ShotColumn));
            ranges.push_back({top.row(), bottom.row()});
        }
        const int row10 = model.RowOfIndex(10), row500 = model.RowOfIndex(500);
        QCOMPARE(row10, count - 2 - 10);
        QCOMPARE(ranges, (QList<std::pair<int, int>>{{row500, row500}, {row10 - 2, row10}}));
        QCOMPARE(model.index(row10, TFolderModel::ShotColumn).data().toString(),
                 QStringLiteral("02.01.2024 00:00:10"));
        QCOMPARE(model.UnreadShotTimeCount(), count - 1 - 4);
    }

    void threadsByFileSystem_data() {
        QTest::addColumn<qlonglong>("type");
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("ext4") << qlonglong(0xEF53) << 4u;
        QTest::newRow("tmpfs") << qlonglong(0x01021994) << 4u;
        QTest::newRow("btrfs") << qlonglong(0x9123683E) << 4u;
        QTest::newRow("vfat") << qlonglong(0x4D44) << 1u;
        QTest::newRow("exfat") << qlonglong(0x2011BAB0) << 1u;
        QTest::newRow("fuse and fuseblk") << qlonglong(0x65735546) << 1u;
        QTest::newRow("nfs") << qlonglong(0x6969) << 1u;
        QTest::newRow("cifs") << qlonglong(0xFF534D42) << 1u;
        QTest::newRow("smb2") << qlonglong(0xFE534D42) << 1u;
        QTest::newRow("ntfs3") << qlonglong(0x7366746E) << 1u;
    }

    void threadsByFileSystem() {
        QFETCH(qlonglong, type);
        QFETCH(unsigned, threads);
        QCOMPARE(ShotReadThreadsFor(static_cast<long>(type)), threads);
    }
};

int main(int argc, char** argv) {
    return RunDialogTests<ShotColumnTest>(argc, argv);
}

#include "shot_column_test.moc"
