// The words of the box the start shows after an interrupted run: nothing when nothing was
// done; else the folder with its card's label, every file put right with its names before and
// after, the files that could not be and why, the files the run never reached, those a cut card
// left empty, under two names or under none, the journals that wait for a card or a folder, the
// unreadable ones and another user's, all of them, every name on its one line. The box opens
// over the window, as large as its lines within the screen, and scrolls where they are more.
#include "window/run/recovery_message.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "tests/window/modal_watch.h"
#include <cerrno>
#include <functional>

Q_DECLARE_METATYPE(TRecovery)

namespace {

const QString kInterrupted = QStringLiteral("Прошлое переименование было прервано.");

// A folder of `count` files put right, IMG_0001.JPG → IMG_0001.jpg and on.
TRecovery ManyPutRight(int count) {
    TFolderRepair folder{"/media/u/CARD/DCIM", "CARD", {}, {}, 0};
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.", i);
        folder.putRight.push_back({std::string(name) + "JPG", std::string(name) + "jpg"});
    }
    TRecovery recovery;
    recovery.folders.push_back(folder);
    return recovery;
}

// Shows the box over a window and gives its text box, as the user sees it, then closes it.
struct TShownBox {
    QWidget* parent = nullptr;
    QRect frame;
    QRect screen;
    QString text;
    bool scrolls = false;         // either scroll bar can move
    bool scrollsSideways = false; // the horizontal one can
    bool warns = false;           // the box's icon is the style's warning, not its information
};

TShownBox ShowOver(QWidget& window, const TRecovery& recovery) {
    TShownBox shown;
    WhenModalShows([&](QWidget* modal) {
        shown.parent = modal->parentWidget();
        shown.frame = modal->frameGeometry();
        shown.screen = modal->screen()->availableGeometry();
        auto* text = modal->findChild<QPlainTextEdit*>(QStringLiteral("RecoveryMessageText"));
        if (text != nullptr) {
            shown.text = text->toPlainText();
            shown.scrollsSideways = text->horizontalScrollBar()->maximum() > 0;
            shown.scrolls = text->verticalScrollBar()->maximum() > 0 || shown.scrollsSideways;
        }
        for (const QLabel* icon : modal->findChildren<QLabel*>()) {
            if (icon->pixmap().isNull())
                continue;
            const QPixmap warning = modal->style()
                                        ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, modal)
                                        .pixmap(icon->pixmap().deviceIndependentSize().toSize());
            shown.warns = icon->pixmap().toImage() == warning.toImage();
        }
        modal->close();
    });
    ShowRecoveryMessage(recovery, &window);
    return shown;
}

} // namespace

class RecoveryMessageTest : public QObject {
    Q_OBJECT

private slots:
    void messageSaysWhatWasDone_data() {
        QTest::addColumn<TRecovery>("recovery");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing done") << TRecovery() << QString();

        TRecovery two;
        two.folders = {
            {"/media/u/CARD/DCIM", "CARD", {{"a.JPG", "a.jpg"}, {"c.JPG", "c.JPG"}}, {}, 0}};
        QTest::newRow("two put right, one went back")
            << two
            << kInterrupted + QStringLiteral(" Файлов приведено в порядок: 2.\n\n"
                                             "Папка: /media/u/CARD/DCIM (карта «CARD»)\n"
                                             "Приведены в порядок (2):\n"
                                             "a.JPG → a.jpg\n"
                                             "c.JPG — прежнее имя");

        TRecovery stuck;
        stuck.folders = {{"/media/карта",
                          "",
                          {{"IMG_0001.JPG", "IMG_0001.jpg"}},
                          {{"zelumbar-77-1-IMG_0003.JPG", EIO}, {"IMG_0004.jpg", 0}},
                          3}};
        QTest::newRow("could not be, never reached")
            << stuck
            << kInterrupted +
                   QStringLiteral(" Файлов приведено в порядок: 1.\n\n"
                                  "Папка: /media/карта\n"
                                  "Приведены в порядок (1):\n"
                                  "IMG_0001.JPG → IMG_0001.jpg\n"
                                  "Не удалось привести в порядок, оставлены как есть (2):\n"
                                  "zelumbar-77-1-IMG_0003.JPG — ошибка ввода-вывода: носитель "
                                  "повреждён или извлечён\n"
                                  "IMG_0004.jpg — файл не из прерванного переименования\n"
                                  "Не тронуты прерванным переименованием, остались с прежними "
                                  "именами: 3");

        TRecovery kept;
        kept.kept = {{"/media/u/CARD/DCIM", "CARD"}, {"/mnt/photos", ""}};
        QTest::newRow("kept for a card and for a folder")
            << kept
            << kInterrupted + QStringLiteral("\n\nЖдёт карту «CARD» (папка /media/u/CARD/DCIM): "
                                             "её файлы будут приведены в порядок при запуске "
                                             "программы, когда карта будет вставлена.\n\n"
                                             "Ждёт папку /mnt/photos: её файлы будут приведены "
                                             "в порядок при запуске программы, когда папка будет "
                                             "доступна.");

        TRecovery unreadable;
        QString list;
        for (int i = 0; i < 25; ++i) {
            unreadable.unreadable.push_back("/s/run-" + std::to_string(i) + ".unreadable");
            list += QStringLiteral("\n/s/run-%1.unreadable").arg(i);
        }
        QTest::newRow("25 journals unreadable, all named")
            << unreadable
            << QStringLiteral("Журнал прерванного переименования не читается целиком, по нему "
                              "ничего не сделано:") +
                   list;
    }

    void messageSaysWhatWasDone() {
        QFETCH(TRecovery, recovery);
        QFETCH(QString, text);
        QCOMPARE(RecoveryMessageText(recovery), text);
    }

    // What a cut card left, in the folder's section after what was put right: the files found
    // empty, those under two names, those under none; and, program-wide after the unreadable
    // ones, the journals of another user set aside.
    void cutCardResultsAreTold_data() {
        QTest::addColumn<TRecovery>("recovery");
        QTest::addColumn<QString>("text");
        const QString folder = QStringLiteral("Папка: /media/u/CARD/DCIM (карта «CARD»)\n");
        const QString emptied =
            QStringLiteral("Пусты после отключения носителя, их содержимое не записано на него");
        const QString doubled = QStringLiteral(
            "Записаны на носителе под двумя именами, оставлены как есть — проверьте носитель "
            "(fsck) прежде чем удалять какое-либо из них");
        const QString missing = QStringLiteral("Не найдены ни под прежним, ни под новым именем");
        const QString notOwned =
            QStringLiteral("Журналы другого пользователя отложены, не прочитаны");
        const auto inFolder = [](TFolderRepair repair) {
            repair.folderPath = "/media/u/CARD/DCIM";
            repair.volumeLabel = "CARD";
            TRecovery recovery;
            recovery.folders.push_back(repair);
            return recovery;
        };

        TFolderRepair two;
        two.emptied = {"IMG_0001.jpg", "IMG_0002.jpg"};
        QTest::newRow("emptied") << inFolder(two)
                                 << kInterrupted + " Файлов приведено в порядок: 0.\n\n" + folder +
                                        emptied + " (2):\nIMG_0001.jpg\nIMG_0002.jpg";

        TFolderRepair twice;
        twice.doubled = {{"IMG_0001.JPG", "IMG_0001.jpg"}};
        QTest::newRow("doubled") << inFolder(twice)
                                 << kInterrupted + " Файлов приведено в порядок: 0.\n\n" + folder +
                                        doubled + " (1):\nIMG_0001.JPG → IMG_0001.jpg";

        TFolderRepair none;
        none.missing = {"IMG_0003.JPG"};
        QTest::newRow("missing") << inFolder(none)
                                 << kInterrupted + " Файлов приведено в порядок: 0.\n\n" + folder +
                                        missing + " (1):\nIMG_0003.JPG";

        TFolderRepair all{"", "", {{"a.JPG", "a.jpg"}}, {{"b.JPG", EIO}}, 4};
        all.emptied = {"c.jpg"};
        all.doubled = {{"d.JPG", "d.jpg"}, {"e.JPG", "e.jpg"}};
        all.missing = {"f.JPG"};
        QTest::newRow("after the sections put right, in this order")
            << inFolder(all)
            << kInterrupted + " Файлов приведено в порядок: 1.\n\n" + folder +
                   "Приведены в порядок (1):\na.JPG → a.jpg\n"
                   "Не удалось привести в порядок, оставлены как есть (1):\nb.JPG — ошибка "
                   "ввода-вывода: носитель повреждён или извлечён\n"
                   "Не тронуты прерванным переименованием, остались с прежними именами: 4\n" +
                   emptied + " (1):\nc.jpg\n" + doubled + " (2):\nd.JPG → d.jpg\ne.JPG → e.jpg\n" +
                   missing + " (1):\nf.JPG";

        TRecovery others;
        others.notOwned = {"/s/run-1.journal", "/s/run-2.journal"};
        QTest::newRow("another user's journals")
            << others << notOwned + " (2):\n/s/run-1.journal\n/s/run-2.journal";

        TRecovery both;
        both.unreadable = {"/s/run-3.unreadable"};
        both.notOwned = {"/s/run-1.journal"};
        QTest::newRow("after the unreadable ones")
            << both
            << QStringLiteral("Журнал прерванного переименования не читается целиком, по нему "
                              "ничего не сделано:\n/s/run-3.unreadable\n\n") +
                   notOwned + " (1):\n/s/run-1.journal";
    }

    void cutCardResultsAreTold() {
        QFETCH(TRecovery, recovery);
        QFETCH(QString, text);
        QCOMPARE(RecoveryMessageText(recovery), text);
    }

    // The box warns while anything is left for the user to look at: a file not put right, one
    // a cut card left empty, under two names or under none, a journal set aside.
    void boxWarnsOfWhatIsLeft_data() {
        QTest::addColumn<TRecovery>("recovery");
        QTest::addColumn<bool>("warns");
        const auto inFolder = [](const std::function<void(TFolderRepair&)>& leave) {
            TFolderRepair folder{"/media/u/CARD/DCIM", "CARD", {{"a.JPG", "a.jpg"}}, {}, 0};
            leave(folder);
            TRecovery recovery;
            recovery.folders.push_back(folder);
            return recovery;
        };
        TRecovery others = inFolder([](TFolderRepair&) {});
        others.notOwned = {"/s/run-1.journal"};
        // clang-format off
        QTest::newRow("all put right") << inFolder([](TFolderRepair&) {}) << false;
        QTest::newRow("not put right") << inFolder([](TFolderRepair& f) { f.notPutRight = {{"b.JPG", EIO}}; }) << true;
        QTest::newRow("emptied") << inFolder([](TFolderRepair& f) { f.emptied = {"c.jpg"}; }) << true;
        QTest::newRow("doubled") << inFolder([](TFolderRepair& f) { f.doubled = {{"d.JPG", "d.jpg"}}; }) << true;
        QTest::newRow("missing") << inFolder([](TFolderRepair& f) { f.missing = {"f.JPG"}; }) << true;
        QTest::newRow("another user's journal") << others << true;
        // clang-format on
    }

    void boxWarnsOfWhatIsLeft() {
        QFETCH(TRecovery, recovery);
        QFETCH(bool, warns);
        QWidget window;
        window.resize(306, 217);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TShownBox shown = ShowOver(window, recovery);
        QCOMPARE(shown.text, RecoveryMessageText(recovery));
        QCOMPARE(shown.warns, warns);
    }

    // A name, path or label holding a line break, in any place of the message, stays on its one
    // line with the break shown as a sign: the message has the lines it would have with an
    // ordinary letter there.
    void nameWithALineBreakStaysOnItsLine_data() {
        QTest::addColumn<QString>("where");
        for (const char* where : {"folder", "label", "put right, before", "put right, after",
                                  "went back", "not put right", "emptied", "doubled, before",
                                  "doubled, after", "missing", "kept folder", "kept label",
                                  "kept folder without a label", "unreadable", "another user's"})
            QTest::newRow(where) << QString::fromLatin1(where);
    }

    void nameWithALineBreakStaysOnItsLine() {
        QFETCH(QString, where);
        // The recovery with `odd` in the one place the row names, ordinary names elsewhere.
        const auto with = [&where](const std::string& odd) {
            const auto at = [&](const char* place, const std::string& usual) {
                return where == QLatin1String(place) ? odd : usual;
            };
            TFolderRepair folder{
                at("folder", "/media/u/CARD/DCIM"),
                at("label", "CARD"),
                {{at("put right, before", "a.JPG"), at("put right, after", "a.jpg")},
                 {at("went back", "g.JPG"), at("went back", "g.JPG")}},
                {{at("not put right", "b.JPG"), EIO}},
                1};
            folder.emptied = {at("emptied", "c.jpg")};
            folder.doubled = {{at("doubled, before", "d.JPG"), at("doubled, after", "d.jpg")}};
            folder.missing = {at("missing", "f.JPG")};
            TRecovery recovery;
            recovery.folders.push_back(folder);
            recovery.kept = {{at("kept folder", "/media/u/OTHER"), at("kept label", "OTHER")},
                             {at("kept folder without a label", "/mnt/photos"), ""}};
            recovery.unreadable = {at("unreadable", "/s/run-3.unreadable")};
            recovery.notOwned = {at("another user's", "/s/run-1.journal")};
            return recovery;
        };
        const QString shown = RecoveryMessageText(with("IMG\n_1"));
        const QString usual = RecoveryMessageText(with("IMG__1"));
        QVERIFY2(shown.contains(QStringLiteral("IMG␊_1")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("IMG\n")), qPrintable(shown));
        QCOMPARE(shown, QString(usual).replace(QStringLiteral("IMG__1"), QStringLiteral("IMG␊_1")));
    }

    // Every one of 100 000 files is named, each on its line.
    void everyFileIsNamed() {
        const QString text = RecoveryMessageText(ManyPutRight(100000));
        QVERIFY(text.contains(QStringLiteral("\nIMG_0001.JPG → IMG_0001.jpg\n")));
        QVERIFY(text.endsWith(QStringLiteral("\nIMG_100000.JPG → IMG_100000.jpg")));
        QCOMPARE(text.count(QLatin1Char('\n')), 100000 + 3);
    }

    // A few lines fit whole in a box over the window; ten thousand scroll in a box that stays
    // on the screen.
    void boxFitsItsLines_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("2 files") << 2 << false;
        QTest::newRow("10 000 files") << 10000 << true;
    }

    void boxFitsItsLines() {
        QFETCH(int, files);
        QFETCH(bool, scrolls);
        QWidget window;
        window.resize(306, 217);
        window.move(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TRecovery recovery = ManyPutRight(files);
        const TShownBox shown = ShowOver(window, recovery);
        QCOMPARE(shown.parent, &window);
        QVERIFY(shown.frame.contains(window.frameGeometry().center()));
        QVERIFY2(shown.screen.contains(shown.frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(shown.frame.x())
                                                                    .arg(shown.frame.y())
                                                                    .arg(shown.frame.width())
                                                                    .arg(shown.frame.height())));
        QCOMPARE(shown.text, RecoveryMessageText(recovery));
        QCOMPARE(shown.scrolls, scrolls);
    }

    // A start with the card out names the card and its folder in one long line, and a name may
    // be as long as a name goes: the box stays within the screen, at every scale, and wraps
    // them, so that nothing hides behind a scroll bar.
    void longLinesWrapWithinTheScreen() {
        TRecovery recovery;
        const std::string longName = std::string(240, 'x') + "_HDR.JPG";
        TFolderRepair folder{"/media/u/CARD/DCIM/100CANON", "CARD", {}, {}, 0};
        folder.putRight = {{longName, longName + ".jpg"}, {"IMG_0001.JPG", "IMG_0001.jpg"}};
        recovery.folders.push_back(folder);
        recovery.kept = {{"/media/u/Карта памяти фотоаппарата/DCIM/Отпуск на море летом 2024",
                          "Карта памяти фотоаппарата"}};
        QWidget window;
        window.resize(306, 217);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TShownBox shown = ShowOver(window, recovery);
        const QString where = QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                  .arg(shown.frame.x())
                                  .arg(shown.frame.y())
                                  .arg(shown.frame.width())
                                  .arg(shown.frame.height())
                                  .arg(shown.screen.width())
                                  .arg(shown.screen.height());
        QVERIFY2(shown.screen.contains(shown.frame), qPrintable(where));
        QVERIFY2(!shown.scrolls, qPrintable(where));
        QCOMPARE(shown.text, RecoveryMessageText(recovery));
    }
};

QTEST_MAIN(RecoveryMessageTest)
#include "recovery_message_test.moc"
