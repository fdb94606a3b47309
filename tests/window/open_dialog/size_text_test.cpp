// The sizes of the dialog's «Размер» column: a count of bytes takes the Russian plural of
// «байт», larger sizes a unit with one decimal.
#include "window/open_dialog/size_text.h"

#include <QTest>

// Checks SizeText against a table of byte counts and the exact Russian text for each. QtTest calls
// the test once per row of the matching _data method, so a new case needs only a new row. The rows
// sit where the wording changes: around the teens, at last digits, and at the step to a larger
// unit.
class SizeTextTest : public QObject {
    Q_OBJECT

private slots:
    void bytesTakeTheirPlural_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 байт";
        QTest::newRow("1") << qint64(1) << "1 байт";
        QTest::newRow("2") << qint64(2) << "2 байта";
        QTest::newRow("4") << qint64(4) << "4 байта";
        QTest::newRow("5") << qint64(5) << "5 байт";
        QTest::newRow("11") << qint64(11) << "11 байт";
        QTest::newRow("12") << qint64(12) << "12 байт";
        // The teens override the last digit: 14 takes «байт», though 4 and 22 take «байта».
        QTest::newRow("14") << qint64(14) << "14 байт";
        QTest::newRow("21") << qint64(21) << "21 байт";
        QTest::newRow("22") << qint64(22) << "22 байта";
        QTest::newRow("111") << qint64(111) << "111 байт";
        QTest::newRow("112") << qint64(112) << "112 байт";
        // 122 ends in 22, not 12, so «байта» returns.
        QTest::newRow("122") << qint64(122) << "122 байта";
        QTest::newRow("1001") << qint64(1001) << "1001 байт";
        QTest::newRow("1023") << qint64(1023) << "1023 байта";
        QTest::newRow("1024, a kilobyte") << qint64(1024) << "1,0 КБ";
        QTest::newRow("2 MiB") << qint64(2) * 1024 * 1024 << "2,0 МБ";
    }

    void bytesTakeTheirPlural() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SizeText(bytes), text);
    }
};

QTEST_MAIN(SizeTextTest)
#include "size_text_test.moc"
