/*
 * Turns the bytes of a file name into one line of text: they are decoded first, then checked
 * character by character for controls.
 */
#include "window/texts/visible_name.h"

#include <QFile>

QString WithVisibleControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x20) {
            // The symbols follow the order of the codes: a tab, 0x09, becomes U+2409.
            shown += QChar(char16_t(0x2400 + code));
        } else if (code == 0x7f) {
            // Outside that row: 0x2400 + 0x7f would give U+247F.
            shown += QChar(char16_t(0x2421));
        } else if ((code >= 0x80 && code < 0xa0) || code == 0x2028 || code == 0x2029) {
            // No symbol of their own in Unicode.
            shown += QStringLiteral("[U+%1]").arg(int(code), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += character;
        }
    }
    return shown;
}

QString ShownName(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString VisibleNameText(const std::string& bytes) {
    return WithVisibleControls(ShownName(bytes));
}
