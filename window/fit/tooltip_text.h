// A tooltip's text broken into lines that fit the screen: Qt draws a plain tooltip on one line
// however long, and a 255-letter file name or a deep path would run past the screen's edge.
#pragma once

class QFontMetrics;
class QString;
class QWidget;

// `text` with a line break wherever a line would be wider than `width` by `metrics`: after a
// space, «/», «_», «-» or «.» in the line's second half, else between two letters. The breaks
// of `text` itself stay.
QString WrappedText(const QString& text, const QFontMetrics& metrics, int width);

// `text` wrapped for a tooltip over `over`: in the tooltip's font, to at most 80 average letters
// and well within the free area of the widget's screen.
QString WrappedToolTip(const QString& text, const QWidget& over);
