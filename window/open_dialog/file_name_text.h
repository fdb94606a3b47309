// The text of the open dialog's file-name box: the names typed into it, and the text that
// shows the names of a selection in the list.
#pragma once

#include <QString>
#include <QStringList>

// Each name in double quotes as it stands, a quote inside it kept: only a quote before a blank
// or the end closes it. Text outside quotes is a name too, without the blanks around it, up to
// a quote after a blank. An unclosed quote runs to the end of the text.
QStringList ParseFileNames(const QString& text);

// The names each in double quotes, separated by a blank: what ParseFileNames reads back, for
// every name that holds no quote followed by a blank.
QString QuoteFileNames(const QStringList& names);
