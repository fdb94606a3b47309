// The words of the box the start shows after an interrupted run: nothing when nothing was
// done, the count of files put right, and the names of what could not be, cut after twenty.
#include "window/run/recovery_message.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "tests/window/modal_watch.h"
#include <cerrno>

Q_DECLARE_METATYPE(TRecovery)

class RecoveryMessageTest : public QObject {
    Q_OBJECT

private slots:
    void messageSaysWhatWasDone_data() {
        QTest::addColumn<TRecovery>("recovery");
        QTest::addColumn<QString>("text");
        const QString interrupted = QStringLiteral("Прошлое переименование было прервано. ");
        TRecovery none;
        none.kept = {{"/media/карта", "CARD"}}; // a card not inserted: nothing to tell yet
        QTest::newRow("nothing done") << none << QString();
        TRecovery two;
        two.folders = {{"/media/карта", "", {{"a", "b"}, {"c", "d"}}, {}, 0}};
        QTest::newRow("two put right")
            << two << interrupted + QStringLiteral("Файлов приведено в порядок: 2.");
        TRecovery stuck;
        stuck.folders = {
            {"/media/карта", "", {{"a", "b"}}, {{"zelumbar-77-1-IMG_0003.JPG", EIO}}, 0}};
        QTest::newRow("one could not be")
            << stuck
            << interrupted + QStringLiteral("Файлов приведено в порядок: 1.\n\nНе удалось "
                                            "привести в порядок, оставлены как есть:\n"
                                            "/media/карта/zelumbar-77-1-IMG_0003.JPG");
        TRecovery unreadable;
        for (int i = 0; i < 25; ++i)
            unreadable.unreadable.push_back("/s/run-" + std::to_string(i) + ".unreadable");
        QString list;
        for (int i = 0; i < 20; ++i)
            list += QStringLiteral("\n/s/run-%1.unreadable").arg(i);
        QTest::newRow("25 journals unreadable")
            << unreadable
            << QStringLiteral("Журнал прерванного переименования не читается целиком, по нему "
                              "ничего не сделано:") +
                   list + QStringLiteral("\n…и ещё 5");
    }

    void messageSaysWhatWasDone() {
        QFETCH(TRecovery, recovery);
        QFETCH(QString, text);
        QCOMPARE(RecoveryMessageText(recovery), text);
    }

    // The box opens over the window it is given, not in the middle of the screen.
    void boxOpensOverTheWindow() {
        QWidget window;
        window.resize(306, 217);
        window.move(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TRecovery two;
        two.folders.push_back({"/media/card/DCIM", "", {{"a", "b"}, {"c", "d"}}, {}, 0});
        QWidget* parent = nullptr;
        QRect shown;
        WhenModalShows([&](QWidget* modal) {
            parent = modal->parentWidget();
            shown = modal->frameGeometry();
            modal->close();
        });
        ShowRecoveryMessage(two, &window);
        QCOMPARE(parent, &window);
        QVERIFY(shown.contains(window.frameGeometry().center()));
    }
};

QTEST_MAIN(RecoveryMessageTest)
#include "recovery_message_test.moc"
