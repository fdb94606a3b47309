// The application's set-up: its title, version and desktop entry, and Qt's own dialogs speaking
// Russian.
#include "app_main.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

class AppMainTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Qt's file dialog keeps its own history in the settings; not in the user's.
        QStandardPaths::setTestModeEnabled(true);
        SetUpApplication();
    }

    void applicationCarriesTheTitle() {
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Зелумбар"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral(ZELUMBAR_VERSION));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(ZELUMBAR_APP_ID));
    }

    void fileDialogSpeaksRussian() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(dialog.labelText(QFileDialog::Accept), QStringLiteral("&Открыть"));
        QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Перейти к:"));
    }
};

QTEST_MAIN(AppMainTest)
#include "app_main_test.moc"
