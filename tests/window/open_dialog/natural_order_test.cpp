// The order of the dialog's list is the Russian one under every locale of the user: Cyrillic
// before Latin, Ё as a variant of Е (so «Ёж» before «ель»), letter case not counting, numbers by
// their value.
#include "window/open_dialog/natural_order.h"

#include <QTest>

#include <clocale>

class NaturalOrderTest : public QObject {
    Q_OBJECT

private slots:
    void russianOrderUnderEveryLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C.UTF-8") << "C.UTF-8";
        QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8";
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8";
    }

    void russianOrderUnderEveryLocale() {
        QFETCH(QString, locale);
        // Both ways Qt may learn the user's locale.
        std::setlocale(LC_ALL, locale.toLatin1().constData());
        QLocale::setDefault(QLocale(locale.section('.', 0, 0)));
        const QStringList shuffled = {"Zebra.txt", "ель.txt",    "10.txt", "apple.txt",
                                      "Ёж.txt",    "Арбуз.txt",  "9.txt",  "IMG_10.JPG",
                                      "img_2.jpg", "Яблоко.txt", "Ель.txt"};
        std::vector<TFolderEntry> entries;
        TSortKeys keys;
        const QCollator collator = NaturalCollator();
        for (const QString& name : shuffled) {
            entries.push_back(TFolderEntry{QFile::encodeName(name).toStdString()});
            keys.emplace_back(collator.sortKey(name));
        }
        SortForListing(entries, std::move(keys));
        QStringList sorted;
        for (const TFolderEntry& entry : entries)
            sorted << entry.ShownName();
        QCOMPARE(sorted,
                 (QStringList{"9.txt", "10.txt", "Арбуз.txt", "Ёж.txt", "Ель.txt", "ель.txt",
                              "Яблоко.txt", "apple.txt", "img_2.jpg", "IMG_10.JPG", "Zebra.txt"}));
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(NaturalOrderTest)
#include "natural_order_test.moc"
