// The error channel: the full-stop rule of the box's text, and an exception thrown in a click
// handler shown in the box while the message loop goes on.
#include "window/app_main.h"
#include "window/error_box.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "tests/window/modal_watch.h"

#include <stdexcept>

namespace {

// The defaults stand for no box: `shown` stays false unless a QMessageBox came up and was
// recorded.
struct ShownBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    QRect frame;
};

// Records the next error box and closes it with its one button, as the user would.
void CloseNextBox(ShownBox& seen) {
    // This only arms the watch, so it must come before the click that raises the box, and `seen`
    // must outlive the wait.
    WhenModalShows([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            // A modal of another kind is closed so that it does not block the test, and `seen`
            // stays unshown, which fails the check later.
            modal->close();
            return;
        }
        // The values follow the order of ShownBox's fields. They are copied before the click on
        // OK, as the box may not outlive it.
        seen = {true,
                box->windowTitle(),
                box->text(),
                box->icon(),
                box->standardButtons(),
                box->buttons().size(),
                box->windowModality(),
                box->parentWidget(),
                box->frameGeometry()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

} // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    // The rows fit one comparison: a stop is added when the last character's code is above that of
    // the stop itself, 0x2E. So "/" (0x2F) gets one, while "-" (0x2D), "," (0x2C) and a blank
    // (0x20) do not, nor does a text already ending in a stop. An empty text stays empty.
    void fullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("letter") << "'12a' is not a valid integer value" << "'12a' is not a valid integer value.";
        QTest::newRow("digit") << "код 9" << "код 9.";
        QTest::newRow("Cyrillic letter") << "Нет доступа" << "Нет доступа.";
        QTest::newRow("slash, just above the stop") << "/home/" << "/home/.";
        QTest::newRow("colon") << "Ошибка:" << "Ошибка:.";
        QTest::newRow("question mark") << "Что?" << "Что?.";
        QTest::newRow("ellipsis sign, 0x85 in cp1251") << "Ждите…" << "Ждите….";
        QTest::newRow("full stop") << "Готово." << "Готово.";
        QTest::newRow("hyphen, just below the stop") << "a-" << "a-";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("exclamation") << "Стоп!" << "Стоп!";
        QTest::newRow("apostrophe") << "'12a'" << "'12a'";
        QTest::newRow("closing parenthesis") << "(x)" << "(x)";
        QTest::newRow("trailing blank") << "текст " << "текст ";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("single letter") << "ж" << "ж.";
        // clang-format on
    }

    void fullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(message), shown);
    }

    // `kind` picks the throw in the handler below, and `text` is what the box must show for it,
    // with the full-stop rule already applied.
    void handlerErrorShownAndLoopGoesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("conversion error") << 0 << "'12a' is not a valid integer value.";
        QTest::newRow("UTF-8 message") << 1 << "Файл «а.txt» занят.";
        QTest::newRow("message with its stop") << 2 << "Готово.";
        // A thrown int carries no message, so the box is expected with an empty text, to which no
        // stop is added.
        QTest::newRow("not a std::exception") << 3 << "";
    }

    void handlerErrorShownAndLoopGoesOn() {
        QFETCH(int, kind);
        QFETCH(QString, text);

        bool restOfHandlerRan = false;
        int handlerRuns = 0;
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            // The guard stands inside the slot because an exception must not leave a slot and pass
            // through Qt's event handling.
            RunGuarded([&] {
                ++handlerRuns;
                switch (kind) {
                case 0:
                    throw std::invalid_argument("'12a' is not a valid integer value");
                case 1:
                    throw std::runtime_error("Файл «а.txt» занят");
                case 2:
                    throw std::logic_error("Готово.");
                default:
                    throw 42;
                }
                // Every branch of the switch throws, so this line is reached only if the throw did
                // not end the body.
                restOfHandlerRan = true;
            });
        });
        // Near the corner of the screen, where a box centred on a screen of usual size would not
        // cover the button.
        button.move(30, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        // Two clicks inside a running loop: each one gives its box, and after the second box
        // the loop still handles the event that ends it.
        ShownBox first, second;
        QEventLoop loop;
        bool loopWentOn = false;
        // The zero timer fires once loop.exec() runs, so both clicks happen inside a running loop.
        QTimer::singleShot(0, &button, [&] {
            // Armed anew for each click, since one watch serves one box. The handler runs within
            // mouseClick, so arming after it would be too late.
            CloseNextBox(first);
            QTest::mouseClick(&button, Qt::LeftButton);
            CloseNextBox(second);
            QTest::mouseClick(&button, Qt::LeftButton);
            // Queued after both clicks, this fires only if the loop goes back to handling events
            // once the second box is closed.
            QTimer::singleShot(0, &loop, [&] {
                loopWentOn = true;
                loop.quit();
            });
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit); // against a hang only
        // If the time limit ends the loop instead, loopWentOn is still false and the first check
        // below fails.
        loop.exec();

        QVERIFY(loopWentOn);
        QCOMPARE(handlerRuns, 2);
        QVERIFY(!restOfHandlerRan);
        for (const ShownBox* box : {&first, &second}) {
            QVERIFY(box->shown);
            QCOMPARE(box->title, QStringLiteral("Зелумбар"));
            QCOMPARE(box->text, text);
            QCOMPARE(box->icon, QMessageBox::Critical);
            QCOMPARE(box->buttons, QMessageBox::Ok);
            QCOMPARE(box->buttonCount, 1);
            QCOMPARE(box->modality, Qt::ApplicationModal);
            // Over the window that was clicked, not in the middle of the screen.
            QCOMPARE(box->parent, &button);
            // The box's frame must cover the centre of the button, which ties its place to the
            // clicked window and not only its parent pointer.
            QVERIFY(box->frame.contains(button.frameGeometry().center()));
        }
    }

    // A start number as long as a user may type, one word without a blank: the box breaks it
    // into lines and stays within the screen, its text whole but for the breaks.
    void longMessageStaysOnTheScreen() {
        const QString message =
            QStringLiteral("'%1' is not a valid integer value").arg(QString(300, QLatin1Char('7')));
        ShownBox seen;
        CloseNextBox(seen);
        ShowErrorBox(message, nullptr);
        QVERIFY(seen.shown);
        QCOMPARE(QString(seen.text).remove(QLatin1Char('\n')), message + QLatin1Char('.'));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(seen.frame), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                             .arg(seen.frame.width())
                                                             .arg(seen.frame.height())
                                                             .arg(screen.width())
                                                             .arg(screen.height())));
    }

    // The other side of the guard: a body that does not throw runs to its end before RunGuarded
    // returns, as `ran` is read straight after, and no modal window is left up.
    void bodyWithoutErrorShowsNoBox() {
        bool ran = false;
        RunGuarded([&] { ran = true; });
        QVERIFY(ran);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
