#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

bool QtTranslations::Install() {
    // The interface is Russian whatever the user's locale says.
    if (!translator_.load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator_);
}
