#include "window/app_main.h"

#include "window/error_box.h"
#include "window/main_window.h"
#include "window/qt_translations.h"

#include <QApplication>
#include <QIcon>

#include <memory>

void SetUpApplication() {
    // The title is the application name and not a display name: on X11 Qt adds a display name
    // to every window title, and the main window's caption must read as designed.
    QApplication::setApplicationName(QStringLiteral("Зелумбар"));
    QApplication::setApplicationVersion(QStringLiteral(ZELUMBAR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZELUMBAR_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zelumbar.svg")));
    InstallQtTranslations();
}

int AppMain(int& argc, char** argv) {
    QApplication application(argc, argv);
    std::unique_ptr<TForm1> window;

    RunGuarded([&] {
        SetUpApplication();
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        Form1->show();
        QApplication::exec();
    });

    Form1 = nullptr;
    return 0;
}
