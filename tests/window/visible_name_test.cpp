// Names and paths as the program's texts show them: each control character as a visible sign,
// so that a name holding a line break stays on its one line; everything else as the file
// views decode it.
#include "window/texts/visible_name.h"

#include <QFile>
#include <QTest>

class VisibleNameTest : public QObject {
    Q_OBJECT

private slots:
    void controlsShowAsSigns_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("a plain name") << QByteArray("Фото 1.jpg") << QStringLiteral("Фото 1.jpg");
        QTest::newRow("a line feed") << QByteArray("a\nb.jpg") << QStringLiteral("a␊b.jpg");
        QTest::newRow("CR LF at the end") << QByteArray("a.jpg\r\n") << QStringLiteral("a.jpg␍␊");
        QTest::newRow("a tab") << QByteArray("a\tb") << QStringLiteral("a␉b");
        QTest::newRow("a terminal's escape") << QByteArray("\x1b[31mred") << QStringLiteral("␛[31mred");
        QTest::newRow("form feed, vertical tab") << QByteArray("a\f\vb") << QStringLiteral("a␌␋b");
        QTest::newRow("DEL") << QByteArray("a\x7f") << QStringLiteral("a␡");
        QTest::newRow("next line (C1)") << QByteArray("a\xc2\x85" "b") << QStringLiteral("a[U+0085]b");
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8" "b") << QStringLiteral("a[U+2028]b");
        QTest::newRow("paragraph separator") << QByteArray("a\xe2\x80\xa9" "b") << QStringLiteral("a[U+2029]b");
        QTest::newRow("a byte that is no UTF-8") << QByteArray("a\xff" "b") << QStringLiteral("a\uFFFDb");
        // clang-format on
    }

    void controlsShowAsSigns() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(VisibleNameText(bytes.toStdString()), shown);
        QCOMPARE(WithVisibleControls(QString::fromUtf8(bytes)), shown);
    }

    // Every character below U+0020, and the NUL byte a std::string may hold, takes its sign.
    void everyC0ControlIsShown() {
        for (int code = 0; code < 0x20; ++code) {
            const std::string name = std::string("a") + char(code) + "b";
            QCOMPARE(VisibleNameText(name), QStringLiteral("a") + QChar(0x2400 + code) + "b");
        }
    }

    // The file views show the name as decoded and nothing else: its controls stay as they are.
    void theViewsShowTheDecodedBytes() {
        QCOMPARE(ShownName("Фото 1.jpg"), QStringLiteral("Фото 1.jpg"));
        QCOMPARE(ShownName("a\nb.jpg"), QStringLiteral("a\nb.jpg"));
        QCOMPARE(ShownName("a\xff"
                           "b"),
                 QStringLiteral("a\uFFFDb"));
        QCOMPARE(ShownName("/media/карта/DCIM"), QFile::decodeName("/media/карта/DCIM"));
        QCOMPARE(VisibleNameText("a\nb"), WithVisibleControls(ShownName("a\nb")));
    }
};

QTEST_APPLESS_MAIN(VisibleNameTest)
#include "visible_name_test.moc"
