// The file-name box's text: the names read from what the user typed, and the quoted text of a
// selection, which must read back as the same names.
#include "window/open_dialog/file_name_text.h"

#include <QTest>

// Runs tables of box texts through ParseFileNames and tables of name lists through QuoteFileNames,
// comparing each result exactly. Every _data slot fills the rows, and Qt Test calls the slot of
// the same name once for each row. The quoting rows are also parsed back, which ties the two
// functions together: a change to the rule for closing a quote has to suit both tables.
class FileNameTextTest : public QObject {
    Q_OBJECT

private slots:
    void parseFileNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks only") << "   " << QStringList{};
        QTest::newRow("one name") << "a.txt" << QStringList{"a.txt"};
        // Without quotes the whole text is one name: the blank inside stays and those at the ends
        // go.
        QTest::newRow("blanks around cut") << "  a b.txt  " << QStringList{"a b.txt"};
        QTest::newRow("quoted") << "\"a\" \"b\"" << QStringList{"a", "b"};
        QTest::newRow("quoted, blanks kept") << "\" a \" \"b \"" << QStringList{" a ", "b "};
        // A quote closes a name only before a blank or at the end of the text. Those after a and b
        // are followed by a letter and a dot, so they belong to the name.
        QTest::newRow("quotes inside a quoted name")
            << "\"a\"b\".txt\" \"c\"" << QStringList{"a\"b\".txt", "c"};
        QTest::newRow("quotes inside an unquoted name")
            << "a\"b\".txt" << QStringList{"a\"b\".txt"};
        QTest::newRow("quote ending a name") << "\"a\"\" \"b\"" << QStringList{"a\"", "b"};
        // The first quote opens, the second has a quote after it and is kept, the third stands at
        // the end and closes.
        QTest::newRow("a quote alone") << "\"\"\"" << QStringList{"\""};
        QTest::newRow("no blank between quotes") << "\"a\"\"b\"" << QStringList{"a\"\"b"};
        QTest::newRow("tab and line break separate")
            << "\"a\"\t\"b\"\n c" << QStringList{"a", "b", "c"};
        QTest::newRow("unquoted beside quoted")
            << "c \"readme\" c.txt" << QStringList{"c", "readme", "c.txt"};
        // A name whose closing quote is missing runs to the end of the text, blanks included.
        QTest::newRow("unclosed quote") << "\"a\" \"b c" << QStringList{"a", "b c"};
        QTest::newRow("empty quotes") << "\"\" \"a\" \"\"" << QStringList{"a"};
        QTest::newRow("Cyrillic") << "\"мой отчёт.txt\" \"фото\""
                                  << QStringList{"мой отчёт.txt", "фото"};
        // The parser gives back what was typed, without merging equal names.
        QTest::newRow("duplicates kept") << "\"c\" \"c\"" << QStringList{"c", "c"};
    }

    void parseFileNames() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(ParseFileNames(text), names);
    }

    void quoteFileNames_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"a.txt"} << "\"a.txt\"";
        QTest::newRow("several in order") << QStringList{"b", "a", "b"} << "\"b\" \"a\" \"b\"";
        QTest::newRow("blanks inside")
            << QStringList{" a ", "мой отчёт"} << "\" a \" \"мой отчёт\"";
    }

    void quoteFileNames() {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(QuoteFileNames(names), text);
        QCOMPARE(ParseFileNames(text), names);
    }
};

QTEST_APPLESS_MAIN(FileNameTextTest)
#include "file_name_text_test.moc"
