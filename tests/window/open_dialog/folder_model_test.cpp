// The list's model over 10 000 and 100 000 entries: each column's sort keeps the folders first,
// its keys in order, ties by name (the listing's natural order), and hidden entries out.
#include "window/open_dialog/folder_model.h"

#include <QApplication>
#include <QTest>

#include <random>

namespace {

// Entries in natural order, as the reader gives them: folders first, then files; sizes and
// dates drawn from few values, so that many tie.
std::vector<TFolderEntry> Listing(int count, int folders) {
    std::mt19937 random(count);
    std::vector<TFolderEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TFolderEntry& entry = entries[static_cast<std::size_t>(i)];
        entry.name = (i < folders ? "d" : "f") + std::to_string(i);
        entry.isFolder = i < folders;
        entry.isHidden = i % 97 == 0;
        entry.size = random() % 50;
        entry.modified = 1'600'000'000 + random() % 30;
    }
    return entries;
}

// The entry's place in the natural order, from its name.
int Index(const TFolderEntry& entry) {
    return std::stoi(entry.name.substr(1));
}

} // namespace

class FolderModelTest : public QObject {
    Q_OBJECT

private slots:
    void sortByEachColumn_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("showHidden");
        for (int count : {10000, 100000}) {
            for (int column = 0; column <= TFolderModel::DateColumn; ++column) {
                for (bool descending : {false, true}) {
                    QTest::addRow("%d rows, column %d%s", count, column,
                                  descending ? ", descending" : "")
                        << count << column << descending << (column == 1);
                }
            }
        }
    }

    void sortByEachColumn() {
        QFETCH(int, count);
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(bool, showHidden);
        const int folders = count / 10;
        TFolderModel model;
        model.SetShowHidden(showHidden);
        model.SetEntries(Listing(count, folders), folders);
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        const int hidden = showHidden ? 0 : (count + 96) / 97;
        QCOMPARE(model.rowCount(), count - hidden);
        QCOMPARE(model.HiddenLeftOut(), hidden);
        const int foldersShown = folders - (showHidden ? 0 : (folders + 96) / 97);
        QCOMPARE(model.FirstFileRow(), foldersShown);
        auto key = [&](const TFolderEntry& entry) -> std::int64_t {
            if (column == TFolderModel::SizeColumn)
                return entry.isFolder ? 0 : entry.size;
            if (column == TFolderModel::DateColumn)
                return entry.modified;
            return Index(entry);
        };
        for (int row = 0; row < model.rowCount(); ++row) {
            const TFolderEntry& entry = model.EntryAt(row);
            QVERIFY(!entry.isHidden || showHidden);
            QCOMPARE(entry.isFolder, row < foldersShown);
            if (row == 0 || row == foldersShown)
                continue;
            const TFolderEntry& before = model.EntryAt(row - 1);
            const std::int64_t a = key(before), b = key(entry);
            const bool inOrder = descending ? a > b : a < b;
            // Ties by name, ascending, under «Размер» and «Изменён».
            if (!inOrder &&
                !(a == b && column != TFolderModel::NameColumn && Index(before) < Index(entry)))
                QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(row)));
        }
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv); // the model takes its icons from the style
    FolderModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "folder_model_test.moc"
