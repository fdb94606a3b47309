#include "window/font_substitutes.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutes() {
    const QString substitute = QStringLiteral("Liberation Sans");
    for (const QString& family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")}) {
        // Replacing rather than inserting keeps the table the same however often windows are built.
        QFont::removeSubstitutions(family);
        QFont::insertSubstitution(family, substitute);
    }
}
