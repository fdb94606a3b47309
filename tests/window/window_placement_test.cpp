// The main window on one given screen, as the offscreen platform makes it from a screen
// description, at a given scale: where its frame stands and that «Обзор» can be reached.
// ZELUMBAR_EXPECTED_FRAME gives the frame's place and size in the screen's logical pixels.
#include "window/main_window.h"

#include <QScreen>
#include <QTest>

#include <memory>

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void frameStandsOnTheScreen() {
        const QStringList expected = qEnvironmentVariable("ZELUMBAR_EXPECTED_FRAME").split(',');
        QCOMPARE(expected.size(), 4);
        const QRect frame(expected[0].toInt(), expected[1].toInt(), expected[2].toInt(),
                          expected[3].toInt());

        auto form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect available = form->screen()->availableGeometry();
        QCOMPARE(form->frameGeometry(), frame);
        QVERIFY(available.contains(form->frameGeometry()));

        QWidget* browse = form->SpeedButton1;
        const QRect button(browse->mapToGlobal(QPoint(0, 0)), browse->size());
        QVERIFY2(available.contains(button),
                 qPrintable(QStringLiteral("«Обзор» at %1,%2").arg(button.x()).arg(button.y())));
        QVERIFY(
            form->rect().contains(QRect(browse->mapTo(form.get(), QPoint(0, 0)), browse->size())));
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
