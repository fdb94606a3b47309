/*
 * Converts between one line of text and a list of file names: without any quote the trimmed text
 * is a single name, otherwise only the quoted parts count.
 */
#include "file_name_text.h"

QStringList ParseFileNames(const QString& text) {
    if (!text.contains(QLatin1Char('"'))) {
        const QString name = text.trimmed();
        return name.isEmpty() ? QStringList{} : QStringList{name};
    }
    QStringList names;
    qsizetype at = text.indexOf(QLatin1Char('"'));
    while (at >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), at + 1);
        // With no closing quote, -1 takes the rest of the text, so "a" "b still gives a and b.
        const QString name = text.mid(at + 1, close < 0 ? -1 : close - at - 1);
        if (!name.isEmpty())
            names << name;
        if (close < 0)
            break;
        at = text.indexOf(QLatin1Char('"'), close + 1);
    }
    return names;
}

QString QuoteFileNames(const QStringList& names) {
    QString text;
    for (const QString& name : names) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char('"') + name + QLatin1Char('"');
    }
    return text;
}
