// The application's set-up: its title, version and desktop entry, and Qt's own texts (the
// standard buttons, the edit boxes' context menu) in Russian.
#include "window/app_main.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

class AppMainTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void applicationCarriesTheTitle() {
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Зелумбар"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral(ZELUMBAR_VERSION));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(ZELUMBAR_APP_ID));
    }

    void qtTextsSpeakRussian() {
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Копировать"));
    }
};

QTEST_MAIN(AppMainTest)
#include "app_main_test.moc"
