// What a screen reader finds in the main window on each page and in the progress dialog:
// every object it can reach has a role it knows, and a name wherever it is not a plain frame.
#include "engine/run_report.h"
#include "window/main_window.h"
#include "window/run/run_progress.h"

#include <QAccessible>
#include <QProgressDialog>
#include <QTest>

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

// Frames that only hold others and are passed over without a name.
bool IsPlainFrame(QAccessible::Role role) {
    return role == QAccessible::Client || role == QAccessible::Border ||
           role == QAccessible::Grouping || role == QAccessible::Pane;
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
        if (RoleUnknownToScreenReaders(object->role()) ||
            (unnamed && !IsPlainFrame(object->role())))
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
        progress.Start({"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"}, report);
        QTRY_VERIFY(progress.Dialog() && progress.Dialog()->isVisible());
        const QStringList unspoken =
            Unspoken(QAccessible::queryAccessibleInterface(progress.Dialog()));
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join('\n')));
        progress.Finish();
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
