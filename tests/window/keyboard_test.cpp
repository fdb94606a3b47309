// The whole wizard by keyboard in Form1, with the file dialog's answer given and real files in a
// temporary folder: the control each page opens with and that its focus is drawn, the space bar
// and Return pressing the button with the focus with one click event per press and none for the
// repeats of a held key, Return in the name page's boxes pressing «Ввод», Escape on the progress
// window stopping the run, Escape on a page doing nothing, and the focus back on «Обзор» after
// the start's repair.
#include "engine/rename_batch.h"
#include "engine/system_calls.h"
#include "window/app_main.h"
#include "window/main_window.h"
#include "window/start_recovery.h"
#include "window/wizard_flow.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

const QString kNamePrompt = QStringLiteral("Новое имя файла без расширения:");

// A folder on which every rename takes a while, so that a run lasts long enough to be stopped.
int SlowRenameat2(int fromFolder, const char* from, int toFolder, const char* to,
                  unsigned int flags) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

// The key as the system delivers it to the widget with the focus, shortcuts first: a press, for
// a key held down `repeats` more releases and presses marked as repeats, then the release. The
// focus may move meanwhile, and the keys that follow go where it has gone.
void Press(Qt::Key key, int repeats = 0) {
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyPress(QApplication::focusWidget(), key, modifiers);
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    for (int i = 0; i < repeats; ++i) {
        for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            QKeyEvent event(type, key, modifiers, text, true);
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        }
    }
    QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
}

void Type(const QString& text) {
    for (const QChar character : text)
        QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TForm1> form_;
    std::optional<QStringList> answer_;

    QWidget* Control(const QString& name) const { return form_->findChild<QWidget*>(name); }
    QString FocusName() const {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none";
    }

    QString PageInView() const {
        QStringList shown;
        for (QWidget* page : {form_->Panel1, form_->Panel2, form_->Panel3, form_->Panel4}) {
            if (page->isVisible())
                shown << page->objectName();
        }
        return shown.join(',');
    }

    void MakeFiles(const QStringList& names) {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QStringList paths;
        for (const QString& name : names) {
            QFile file(QDir(folder_->path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(("content of " + name).toUtf8());
            paths << file.fileName();
        }
        answer_ = paths;
    }

    // Every file of the folder as "name=the name it was made with".
    QStringList Listing() const {
        QStringList found;
        for (const QString& name : QDir(folder_->path()).entryList(QDir::Files, QDir::Name)) {
            QFile file(QDir(folder_->path()).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return {"unreadable " + name};
            found << name + "=" + QString::fromUtf8(file.readAll()).section(' ', 2);
        }
        return found;
    }

    // Until the run that a key started has ended and its finish page is shown.
    bool WaitForRun() {
        if (!form_->RunGoingOn())
            return true;
        QEventLoop loop;
        connect(form_.get(), &TForm1::RunEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return !form_->RunGoingOn();
    }

    // From the start by keys alone to the page, with the focus where that page puts it.
    void GoTo(const QString& page) {
        if (page == "Panel1")
            return;
        Press(Qt::Key_Return);
        if (page == "Panel4")
            return;
        if (page == "Panel2") {
            Press(Qt::Key_Return);
            return;
        }
        Press(Qt::Key_Tab);
        Press(Qt::Key_Tab);
        Press(Qt::Key_Return); // «Повысить регистр расширения»
        QVERIFY(WaitForRun());
    }

private slots:
    void initTestCase() { SetUpApplication(); }

    void init() {
        ResetWizardValues();
        ProcessedTotal = 0;
        MakeFiles({"a.txt", "b.JPG", "c"});
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->OpenDialog1->Interact = [this] { return answer_; };
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() {
        SystemCalls = TSystemCalls();
        Form1 = nullptr;
        form_.reset();
    }

    // A whole use by keys: each page opens with the focus on what it asks for, Tab reaches
    // the operation, the space bar or Return presses it, Return in the name box starts the run
    // and Return on «Выход» ends the program.
    void keyboardRoad_data() {
        QTest::addColumn<int>("tabs"); // from «Изменить имя файла» to the operation
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("text"); // typed on the name page; none for the case runs
        QTest::addColumn<QStringList>("files");
        // clang-format off
        QTest::newRow("change name, space bar") << 0 << Qt::Key_Space << "Foto"
            << QStringList{"Foto1.txt=a.txt", "Foto2.JPG=b.JPG", "Foto3=c"};
        QTest::newRow("change extension, Return") << 1 << Qt::Key_Return << "md"
            << QStringList{"a.md=a.txt", "b.md=b.JPG", "c=c"};
        QTest::newRow("upper case, keypad Enter") << 2 << Qt::Key_Enter << ""
            << QStringList{"a.TXT=a.txt", "b.JPG=b.JPG", "c=c"};
        QTest::newRow("lower case, space bar") << 3 << Qt::Key_Space << ""
            << QStringList{"a.txt=a.txt", "b.jpg=b.JPG", "c=c"};
        // clang-format on
    }

    void keyboardRoad() {
        QFETCH(int, tabs);
        QFETCH(Qt::Key, key);
        QFETCH(QString, text);
        QFETCH(QStringList, files);

        QCOMPARE(FocusName(), "SpeedButton1");
        Press(key);
        QCOMPARE(PageInView(), "Panel4");
        QCOMPARE(FocusName(), "SpeedButton4");
        for (int i = 0; i < tabs; ++i)
            Press(Qt::Key_Tab);
        Press(key);
        if (!text.isEmpty()) {
            QCOMPARE(PageInView(), "Panel2");
            QCOMPARE(FocusName(), "MaskEdit1");
            Type(text);
            Press(Qt::Key_Return);
        }
        QVERIFY(WaitForRun());
        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label3->text(), QStringLiteral("Завершено!"));
        QCOMPARE(FocusName(), "SpeedButton3");
        QCOMPARE(Listing(), files);

        QObject guard;
        QTimer::singleShot(0, &guard, [&] { Press(key); });
        QTimer::singleShot(10000, &guard, [] { QCoreApplication::exit(77); });
        QCOMPARE(QApplication::exec(), 0);
    }

    // Each page shows where the keys go as soon as it opens: its first control is drawn
    // otherwise with the focus than without it.
    void focusIsDrawn_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::newRow("files") << "Panel1"
                               << "SpeedButton1";
        QTest::newRow("operations") << "Panel4"
                                    << "SpeedButton4";
        QTest::newRow("name") << "Panel2"
                              << "MaskEdit1";
        QTest::newRow("finish") << "Panel3"
                                << "SpeedButton3";
    }

    void focusIsDrawn() {
        QFETCH(QString, page);
        QFETCH(QString, control);
        GoTo(page);
        QCOMPARE(PageInView(), page);
        QCOMPARE(FocusName(), control);
        QVERIFY(form_->testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage focused = Control(control)->grab().toImage();
        form_->setFocus();
        QCOMPARE(FocusName(), "TForm1");
        QVERIFY(focused != Control(control)->grab().toImage());
    }

    // One click event per press, as one click of the mouse gives; a second press gives a
    // second click, which flips an option back.
    void eachPressClicksOnce_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("presses");
        // clang-format off
        QTest::newRow("Обзор, space bar, cancelled") << "Panel1" << "SpeedButton1" << Qt::Key_Space << 2;
        QTest::newRow("Обзор, Return, cancelled") << "Panel1" << "SpeedButton1" << Qt::Key_Return << 2;
        QTest::newRow("Изменить имя файла, space bar") << "Panel4" << "SpeedButton4" << Qt::Key_Space << 1;
        QTest::newRow("Изменить имя файла, Return") << "Panel4" << "SpeedButton4" << Qt::Key_Return << 1;
        QTest::newRow("start number, space bar") << "Panel2" << "Selfnum1" << Qt::Key_Space << 1;
        QTest::newRow("start number, Return") << "Panel2" << "Selfnum1" << Qt::Key_Return << 1;
        QTest::newRow("start number, two space bars") << "Panel2" << "Selfnum1" << Qt::Key_Space << 2;
        QTest::newRow("start number, two Returns") << "Panel2" << "Selfnum1" << Qt::Key_Return << 2;
        QTest::newRow("start number, three Enters") << "Panel2" << "Selfnum1" << Qt::Key_Enter << 3;
        QTest::newRow("two digits, space bar") << "Panel2" << "CheckBox1" << Qt::Key_Space << 1;
        QTest::newRow("two digits, two space bars") << "Panel2" << "CheckBox1" << Qt::Key_Space << 2;
        QTest::newRow("from zero, three space bars") << "Panel2" << "CheckBox2" << Qt::Key_Space << 3;
        QTest::newRow("Ввод, empty text, space bar") << "Panel2" << "SpeedButton2" << Qt::Key_Space << 1;
        QTest::newRow("Ввод, empty text, Return") << "Panel2" << "SpeedButton2" << Qt::Key_Return << 2;
        // clang-format on
    }

    void eachPressClicksOnce() {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(Qt::Key, key);
        QFETCH(int, presses);
        GoTo(page);
        if (page == "Panel1")
            answer_.reset();
        auto* button = qobject_cast<QAbstractButton*>(Control(control));
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        for (int i = 0; i < presses; ++i)
            Press(key);
        QCOMPARE(clicks.count(), presses);

        const bool odd = presses % 2 == 1;
        if (control == "SpeedButton1")
            QCOMPARE(form_->Label1->text(), QStringLiteral("Не выбран ни один файл!"));
        if (control == "SpeedButton4")
            QCOMPARE(PageInView(), "Panel2");
        if (control == "Selfnum1") {
            QCOMPARE(NumberingOptions.UseStartNumber, odd);
            QCOMPARE(form_->Nacnum1->isVisible(), odd);
        }
        if (control == "CheckBox1")
            QCOMPARE(NumberingOptions.TwoDigit, odd);
        if (control == "CheckBox2")
            QCOMPARE(NumberingOptions.FromZero, odd);
        if (control == "SpeedButton2")
            QCOMPARE(form_->Label2->text(), QStringLiteral("Введите данные!"));
    }

    // A key held down presses once: its repeats neither press the button again nor, once the
    // next page has opened, the control that page puts the focus on.
    void heldKeyClicksOnce_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("start number, space bar") << "Panel2" << Qt::Key_Space;
        QTest::newRow("start number, Return") << "Panel2" << Qt::Key_Return;
        QTest::newRow("operation, Return") << "Panel4" << Qt::Key_Return;
        QTest::newRow("operation, space bar") << "Panel4" << Qt::Key_Space;
    }

    void heldKeyClicksOnce() {
        QFETCH(QString, page);
        QFETCH(Qt::Key, key);
        GoTo(page);
        if (page == "Panel2")
            form_->Selfnum1->setFocus(Qt::TabFocusReason);
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(button);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QSignalSpy enter(form_->SpeedButton2, &QAbstractButton::clicked);
        Press(key, 5);
        QCOMPARE(clicks.count(), 1);
        if (page == "Panel2") {
            QVERIFY(NumberingOptions.UseStartNumber);
        } else {
            QCOMPARE(PageInView(), "Panel2");
            QCOMPARE(enter.count(), 0);
            QCOMPARE(form_->Label2->text(), kNamePrompt);
        }
    }

    // Return in either box of the name page presses «Ввод» once, with what is typed in both.
    void returnInBoxPressesEnter_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("name") << "MaskEdit1";
        QTest::newRow("start number") << "Nacnum1";
    }

    void returnInBoxPressesEnter() {
        QFETCH(QString, box);
        GoTo("Panel2");
        Type("X");
        form_->Selfnum1->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Space);
        Press(Qt::Key_Tab);
        QCOMPARE(FocusName(), "Nacnum1");
        Type("5");
        Control(box)->setFocus(Qt::TabFocusReason);
        QSignalSpy enter(form_->SpeedButton2, &QAbstractButton::clicked);
        Press(Qt::Key_Return, 3);
        QCOMPARE(enter.count(), 1);
        QVERIFY(WaitForRun());
        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(Listing(), (QStringList{"X5.txt=a.txt", "X6.JPG=b.JPG", "X7=c"}));
        QCOMPARE(FocusName(), "SpeedButton3");
    }

    // Escape on the progress window stops the run as «Остановить» does: the files renamed by
    // then keep their new names, the finish page says so and takes the focus on «Выход».
    void escapeOnProgressStopsTheRun() {
        QStringList names;
        for (int i = 0; i < 300; ++i)
            names << QStringLiteral("f%1.txt").arg(i, 3, 10, QChar('0'));
        MakeFiles(names);
        SystemCalls.renameat2 = SlowRenameat2;
        GoTo("Panel2");
        Type("x");
        Press(Qt::Key_Return);
        QVERIFY(form_->RunGoingOn());
        QTRY_VERIFY_WITH_TIMEOUT(
            form_->RunProgress().Dialog() && form_->RunProgress().Dialog()->isVisible(), 10000);
        QProgressDialog* progress = form_->RunProgress().Dialog();
        progress->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(progress));
        Press(Qt::Key_Escape);
        QVERIFY(WaitForRun());

        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label3->text(), QStringLiteral("Остановлено!"));
        QVERIFY(form_->UntouchedLine->isVisible());
        const QStringList files = Listing();
        const auto renamed = std::count_if(files.begin(), files.end(),
                                           [](const QString& file) { return file[0] == 'x'; });
        QVERIFY2(renamed > 0 && renamed < names.size(), qPrintable(QString::number(renamed)));
        QCOMPARE(form_->focusWidget(), form_->SpeedButton3);
    }

    // «Обзор» waits, disabled, while the start puts right what an interrupted run left; once
    // the repair is over the focus is back on it, and Return opens the dialog.
    void focusBackOnBrowseAfterTheRepair() {
        QCOMPARE(FocusName(), "SpeedButton1");
        QTemporaryDir journals;
        QVERIFY(journals.isValid());
        auto* recovery = new TStartRecovery(*form_);
        QSignalSpy done(recovery, &TStartRecovery::Done);
        recovery->Start(QFile::encodeName(journals.path()).toStdString());
        QVERIFY(!form_->SpeedButton1->isEnabled());
        QVERIFY(done.wait(10000));
        QCOMPARE(FocusName(), "SpeedButton1");
        Press(Qt::Key_Return);
        QCOMPARE(PageInView(), "Panel4");
    }

    // Escape on a page presses nothing and leaves the page and the program as they were.
    void escapeOnPageDoesNothing_data() {
        QTest::addColumn<QString>("page");
        for (const char* page : {"Panel1", "Panel4", "Panel2", "Panel3"})
            QTest::newRow(page) << page;
    }

    void escapeOnPageDoesNothing() {
        QFETCH(QString, page);
        GoTo(page);
        const QString focus = FocusName();
        QList<std::shared_ptr<QSignalSpy>> clicks;
        for (QAbstractButton* button : form_->findChildren<QAbstractButton*>())
            clicks << std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked);
        QObject guard;
        QTimer::singleShot(0, &guard, [] { Press(Qt::Key_Escape); });
        QTimer::singleShot(100, &guard, [] { QCoreApplication::exit(77); });
        QCOMPARE(QApplication::exec(), 77);
        for (const auto& spy : clicks)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(PageInView(), page);
        QCOMPARE(FocusName(), focus);
        QVERIFY(form_->isVisible());
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
