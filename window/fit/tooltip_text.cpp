#include "window/fit/tooltip_text.h"

#include "window/fit/window_fit.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

bool BreaksAfter(QChar letter) {
    return letter == QLatin1Char(' ') || letter == QLatin1Char('/') || letter == QLatin1Char('_') ||
           letter == QLatin1Char('-') || letter == QLatin1Char('.');
}

// The length of the head of `line` that goes on a line of `width`: at least one letter.
qsizetype HeadLength(const QString& line, const QFontMetrics& metrics, int width) {
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, line);
    qsizetype fits = 0;
    qsizetype breakAt = 0;
    for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary()) {
        if (fits > 0 && metrics.horizontalAdvance(line.left(at)) > width)
            break;
        fits = at;
        if (BreaksAfter(line[at - 1]))
            breakAt = at;
    }
    return breakAt > fits / 2 ? breakAt : fits;
}

} // namespace

QString WrappedText(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString rest = line;
        while (metrics.horizontalAdvance(rest) > width) {
            const qsizetype head = HeadLength(rest, metrics, width);
            lines << rest.left(head);
            rest.remove(0, head);
        }
        lines << rest;
    }
    return lines.join(QLatin1Char('\n'));
}

QString WrappedToolTip(const QString& text, const QWidget& over) {
    const QFontMetrics metrics(QToolTip::font());
    const int letter = metrics.averageCharWidth();
    // The tooltip's frame and margins, and a little room to stand beside the pointer.
    const int width = std::min(80 * letter, FreeArea(over).width() - 8 * letter);
    const QString wrapped = WrappedText(text, metrics, std::max(width, 8 * letter));
    // Qt draws a tooltip that might be markup as markup: a file named «<b>IMG</b>.jpg» is shown
    // as it is named, its lines kept.
    if (!Qt::mightBeRichText(wrapped))
        return wrapped;
    return QStringLiteral("<p style='white-space:pre'>") +
           wrapped.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}
