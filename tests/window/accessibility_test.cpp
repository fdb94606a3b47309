// What a screen reader finds in the main window on each page, in the progress dialog and in
// the list of refused files: every object it can reach has a role it knows, and a name
// wherever its role needs one.
#include "engine/run_report.h"
#include "window/main_window.h"
#include "window/run/run_progress.h"
#include "window/wizard_flow.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <memory>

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
