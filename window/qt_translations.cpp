#include "window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslations() {
    // Owned by the application, so it lives exactly as long as the texts are needed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The interface is Russian whatever the user's locale says.
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}
