#include "window/open_dialog/file_name_text.h"

QStringList ParseFileNames(const QString& text) {
    QStringList names;
    QString unquoted;
    auto takeUnquoted = [&] {
        const QString name = unquoted.trimmed();
        if (!name.isEmpty())
            names << name;
        unquoted.clear();
    };
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] != QLatin1Char('"')) {
            unquoted += text[at++];
            continue;
        }
        takeUnquoted();
        const qsizetype close = text.indexOf(QLatin1Char('"'), at + 1);
        const QString name = text.mid(at + 1, close < 0 ? -1 : close - at - 1);
        if (!name.isEmpty())
            names << name;
        at = close < 0 ? text.size() : close + 1;
    }
    takeUnquoted();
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
