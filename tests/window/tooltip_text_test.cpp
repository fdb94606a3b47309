// A tooltip's text broken into lines of a width: every line within it, nothing lost or added
// but the breaks, a break after a space or «/» where the line's second half has one, else
// between two letters, and the text's own breaks kept.
#include "window/fit/tooltip_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

class TooltipTextTest : public QObject {
    Q_OBJECT

private slots:
    void linesFitTheirWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("letters"); // the width, in average letters
        QTest::addColumn<QString>("firstLineEnd");
        QTest::newRow("short") << QStringLiteral("IMG_0001.JPG") << 40 << QString();
        QTest::newRow("path") << QStringLiteral("/media/user/Карта памяти/DCIM/100CANON/Отпуск")
                              << 30 << QStringLiteral("/");
        QTest::newRow("words") << QStringLiteral("Свободно 12,3 ГБ из 29,7 ГБ на карте памяти")
                               << 25 << QStringLiteral(" ");
        QTest::newRow("one long word") << QString(255, QChar(0x0416)) << 40 << QString();
        QTest::newRow("own breaks") << QStringLiteral("/media/user/CARD\nСвободно 1 ГБ из 2 ГБ")
                                    << 60 << QStringLiteral("D");
    }

    void linesFitTheirWidth() {
        QFETCH(QString, text);
        QFETCH(int, letters);
        QFETCH(QString, firstLineEnd);
        const QFontMetrics metrics(QToolTip::font());
        const int width = letters * metrics.averageCharWidth();
        const QString wrapped = WrappedText(text, metrics, width);
        const QStringList lines = wrapped.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
            QVERIFY(!line.isEmpty());
        }
        QCOMPARE(QString(wrapped).remove(QLatin1Char('\n')),
                 QString(text).remove(QLatin1Char('\n')));
        QCOMPARE(lines.size() > text.count(QLatin1Char('\n')) + 1,
                 metrics.horizontalAdvance(text) > width && !text.contains(QLatin1Char('\n')));
        if (!firstLineEnd.isEmpty())
            QVERIFY2(lines.first().endsWith(firstLineEnd), qPrintable(lines.first()));
    }

    // A name that looks like markup is shown as it is named, in whatever the tooltip becomes.
    void namesLikeMarkupAreShownAsNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << QStringLiteral("<b>IMG_0001</b>.jpg");
        QTest::newRow("an image") << QStringLiteral("<img src=x>.png");
        QTest::newRow("an entity") << QStringLiteral("&amp; <i>.txt");
        QTest::newRow("long, broken into lines")
            << QStringLiteral("<b>") + QString(300, QLatin1Char('x')) + QStringLiteral("</b>");
    }

    void namesLikeMarkupAreShownAsNamed() {
        QFETCH(QString, name);
        QWidget over;
        const QString tip = WrappedToolTip(name, over);
        QTextDocument shown;
        if (Qt::mightBeRichText(tip)) {
            shown.setHtml(tip);
        } else {
            shown.setPlainText(tip);
        }
        // Its breaks aside, the tooltip says the name.
        QString said = shown.toPlainText();
        said.remove(QChar::LineSeparator).remove(QLatin1Char('\n'));
        QCOMPARE(said, name);
    }
};

QTEST_MAIN(TooltipTextTest)
#include "tooltip_text_test.moc"
