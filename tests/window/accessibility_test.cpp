// What a screen reader finds in the main window on each page, in the progress dialog and in
// the list of refused files: every object it can reach has a role it knows, and a name
// wherever its role needs one; the window is a frame named by its caption, each page a panel
// named by its heading, and every control can take the focus.
#include "engine/run_report.h"
#include "window/main_window.h"
#include "window/run/run_progress.h"
#include "window/wizard_flow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Roles that AT-SPI has no word for: a screen reader says "unknown".
bool RoleUnknownToScreenReaders(QAccessible::Role role) {
    switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Grip:
    case QAccessible::Sound:
    case QAccessible::Caret:
    case QAccessible::Indicator:
    case QAccessible::Clock:
    case QAccessible::UserRole:
        return true;
    default:
        return false;
    }
}

// Frames that only hold others, passed over without a name, and the scroll bars of a box,
// which the box's name covers.
bool NeedsNoName(QAccessible::Role role) {
    return role == QAccessible::Client || role == QAccessible::Border ||
           role == QAccessible::Grouping || role == QAccessible::Pane ||
           role == QAccessible::ScrollBar;
}

QString Describe(QAccessibleInterface* object) {
    QObject* owner = object->object();
    return QStringLiteral("%1 %2 (role %3, name «%4»)")
        .arg(owner ? owner->metaObject()->className() : "?")
        .arg(owner ? owner->objectName() : "")
        .arg(int(object->role()))
        .arg(object->text(QAccessible::Name));
}

// Every object below `root` that a screen reader reaches and could not tell the user about.
QStringList Unspoken(QAccessibleInterface* root) {
    QStringList found;
    QList<QAccessibleInterface*> pending = {root};
    while (!pending.isEmpty()) {
        QAccessibleInterface* object = pending.takeFirst();
        if (object->state().invisible)
            continue;
        const bool unnamed = object->text(QAccessible::Name).trimmed().isEmpty();
        if (RoleUnknownToScreenReaders(object->role()) || (unnamed && !NeedsNoName(object->role())))
            found << Describe(object);
        for (int i = 0; i < object->childCount(); ++i)
            pending << object->child(i);
    }
    return found;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyPageIsSpoken_data() {
        QTest::addColumn<QString>("page");
        for (const char* page : {"Panel1", "Panel2", "Panel3", "Panel4"})
            QTest::newRow(page) << page;
    }

    void everyPageIsSpoken() {
        QFETCH(QString, page);
        TForm1 form;
        for (QWidget* each : {form.Panel1, form.Panel2, form.Panel3, form.Panel4})
            each->setVisible(each->objectName() == page);
        // Everything a page can show at once.
        form.CheckBox1->show();
        form.Nacnum1->show();
        form.Label7->show();
        form.SpeedButton8->show();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QStringList unspoken = Unspoken(QAccessible::queryAccessibleInterface(&form));
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join('\n')));
    }

    // The window is a frame that bears its caption, the root of what a screen reader reads.
    void windowIsFrameNamedByItsCaption() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("ЗЕЛУМБАР"));
        for (QWidget* page : {form.Panel1, form.Panel2, form.Panel3, form.Panel4})
            QCOMPARE(QAccessible::queryAccessibleInterface(page)->parent(), window);
    }

    // Each page is a panel named by its heading as the heading reads at the time, so that a
    // screen reader says which page the focus has come to.
    void pageIsPanelNamedByItsHeading_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("heading");
        // clang-format off
        QTest::newRow("files") << "Panel1" << "" << "Выберите файлы для переименования" << "Label1";
        QTest::newRow("files, none chosen") << "Panel1" << "cancel" << "Не выбран ни один файл!" << "Label1";
        QTest::newRow("operations") << "Panel4" << "" << "Что вы хотите сделать" << "Label4";
        QTest::newRow("name") << "Panel2" << "name" << "Новое имя файла без расширения" << "Label2";
        QTest::newRow("extension") << "Panel2" << "extension" << "Новое расширение файла" << "Label2";
        QTest::newRow("name, empty text") << "Panel2" << "enter" << "Введите данные!" << "Label2";
        QTest::newRow("finish") << "Panel3" << "finish" << "Завершено!" << "Label3";
        // clang-format on
    }

    void pageIsPanelNamedByItsHeading() {
        QFETCH(QString, page);
        QFETCH(QString, step);
        QFETCH(QString, name);
        QFETCH(QString, heading);
        ResetWizardValues();
        TForm1 form;
        form.OpenDialog1->Interact = [] { return std::optional<QStringList>(); };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (step == "cancel")
            form.SpeedButton1Click();
        if (step == "name" || step == "enter")
            form.SpeedButton4Click();
        if (step == "extension")
            form.SpeedButton5Click();
        if (step == "enter")
            form.SpeedButton2Click();
        if (step == "finish")
            ShowFinishPage(form);
        auto* panel = form.findChild<QWidget*>(page);
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(panel);
        QCOMPARE(object->role(), QAccessible::Pane);
        QCOMPARE(object->text(QAccessible::Name), name);
        const auto labels = object->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), form.findChild<QWidget*>(heading));
    }

    // Every button and box of every page can take the focus, and a screen reader is told so;
    // the one with the focus says it has it.
    void everyControlCanTakeTheFocus() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        for (QWidget* control : form.findChildren<QWidget*>()) {
            // A list's own parts (the table's corner button) are the list's, not the page's.
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
                !qobject_cast<QAbstractItemView*>(control))
                continue;
            if (qobject_cast<QAbstractItemView*>(control->parentWidget()))
                continue;
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(object->state().focusable, qPrintable(control->objectName()));
        }
        QVERIFY(QAccessible::queryAccessibleInterface(form.SpeedButton1)->state().focused);
    }

    void progressDialogIsSpoken() {
        QWidget window;
        window.resize(306, 217);
        window.show();
        TRunProgress progress(&window);
        TRunReport report;
        report.visited = 2;
        progress.Start(std::make_shared<const TSelection>(
                           TSelection{{"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"}, 3, {}}),
                       report);
        QTRY_VERIFY(progress.Dialog() && progress.Dialog()->isVisible());
        const QStringList unspoken =
            Unspoken(QAccessible::queryAccessibleInterface(progress.Dialog()));
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join('\n')));
        progress.Finish();
    }

    void refusalListIsSpoken() {
        TForm1 form;
        form.LastReport->refusals.assign(3,
                                         TRefusal{"a.txt", "b.txt", rfNameTaken, 0, "", "B.TXT"});
        form.LastReport->visited = 3;
        ShowFinishPage(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList unspoken = {"the list did not come"};
        QString listName;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(list);
            QVERIFY(QTest::qWaitForWindowExposed(list));
            unspoken = Unspoken(QAccessible::queryAccessibleInterface(list));
            listName = QAccessible::queryAccessibleInterface(list->findChild<QPlainTextEdit*>())
                           ->text(QAccessible::Name);
            list->accept();
        });
        form.SpeedButton8Click();
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join('\n')));
        QCOMPARE(listName, QStringLiteral("Не переименованы: 3 из 3"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
