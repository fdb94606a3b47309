#include "window/open_dialog/file_name_text.h"

namespace {

bool IsQuote(QChar c) {
    return c == QLatin1Char('"');
}

} // namespace

QStringList ParseFileNames(const QString& text) {
    QStringList names;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        while (at < size && text[at].isSpace())
            ++at;
        if (at == size)
            break;
        if (IsQuote(text[at])) {
            // A quote ends the name only before a blank or the end: a"b".txt stays one name.
            qsizetype close = at + 1;
            while (close < size &&
                   !(IsQuote(text[close]) && (close + 1 == size || text[close + 1].isSpace())))
                ++close;
            const QString name = text.mid(at + 1, close - at - 1);
            if (!name.isEmpty())
                names << name;
            at = close + 1;
            continue;
        }
        // Unquoted text runs to a quote after a blank, and loses the blanks around it.
        qsizetype end = at;
        while (end < size && !(IsQuote(text[end]) && text[end - 1].isSpace()))
            ++end;
        const QString name = text.mid(at, end - at).trimmed();
        if (!name.isEmpty())
            names << name;
        at = end;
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
