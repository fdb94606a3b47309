// The order of the dialog's list is the Russian one under every locale of the user: Cyrillic
// before Latin, Ё as a variant of Е (so «Ёж» before «ель»), letter case not counting, numbers by
// their value.
#include "window/open_dialog/natural_order.h"

#include <QTest>

#include <QCollator>

#include <algorithm>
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
        TNaturalCollator collator;
        for (const QString& name : shuffled) {
            entries.push_back(TFolderEntry{QFile::encodeName(name).toStdString()});
            collator.AppendKey(entries.back().name, keys);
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

    // The listing's sort against the plain one: every pair compared by Qt's Russian collator
    // (numeric, case ignored), ties by the bytes, folders first. Camera names share long key
    // prefixes; names that are prefixes of others, names equal but for case, bytes that are not
    // UTF-8, and names whose keys outgrow their first guess are among them.
    void sameOrderAsCollatorPairs() {
        std::vector<TFolderEntry> entries;
        for (int i = 0; i < 3000; ++i) {
            const int number = (i * 7919) % 3000;
            const std::string digits = std::to_string(number);
            entries.push_back({"IMG_" + std::string(7 - digits.size(), '0') + digits + ".JPG"});
            if (number % 10 == 0)
                entries.push_back({"img_" + digits + ".jpg"});
            if (number % 97 == 0)
                entries.push_back({"DCIM" + digits, 0, 0, true});
        }
        for (const char* name : {"IMG", "IMG_", "img", "IMG_0000001.JPG.bak", "\xff\xfe.jpg",
                                 "\xd0.jpg", "Ёж.txt", "ель.txt", "Ель.txt", "е\xcc\x88ж.txt",
                                 "résumé", "resume", "Resume", "10", "9", "010"})
            entries.push_back({name});
        std::string longName;
        std::string ligatures;
        for (int i = 0; i < 85; ++i) {
            longName += i % 2 ? "漢" : "字"; // 255 bytes
            ligatures += "ﷺ"; // one letter, a key of some 25 bytes: past the first guess
        }
        for (const std::string& name : {longName, ligatures}) {
            entries.push_back({name});
            entries.push_back({name.substr(0, 252)});
        }
        // Told apart only past the first guess, and there not in the bytes' order.
        entries.push_back({ligatures.substr(0, 252) + "b"});
        entries.push_back({ligatures.substr(0, 252) + "Б"});

        const QCollator collator = [] {
            QCollator russian(QLocale(QLocale::Russian, QLocale::Russia));
            russian.setNumericMode(true);
            russian.setCaseSensitivity(Qt::CaseInsensitive);
            return russian;
        }();
        std::vector<TFolderEntry> expected = entries;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const TFolderEntry& a, const TFolderEntry& b) {
                             if (a.isFolder != b.isFolder)
                                 return a.isFolder;
                             if (const int order = collator.compare(a.ShownName(), b.ShownName()))
                                 return order < 0;
                             return a.name < b.name;
                         });

        TSortKeys keys;
        TNaturalCollator natural;
        for (const TFolderEntry& entry : entries)
            natural.AppendKey(entry.name, keys);
        const std::int64_t folders = SortForListing(entries, std::move(keys));
        QCOMPARE(folders, std::count_if(expected.begin(), expected.end(),
                                        [](const TFolderEntry& e) { return e.isFolder; }));
        QCOMPARE(entries.size(), expected.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(QByteArray::fromStdString(entries[i].name),
                     QByteArray::fromStdString(expected[i].name));
        }
    }
};

QTEST_MAIN(NaturalOrderTest)
#include "natural_order_test.moc"
