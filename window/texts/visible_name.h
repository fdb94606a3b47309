// Names and paths as the program shows them: in the file views as their bytes decode, in the
// messages on one line each, whatever bytes they hold.
#pragma once

#include <QString>

#include <string>

// `text` with each character that would break or hide its line drawn as a visible sign: a C0
// control as its symbol (U+2400 on, "a␊b" for "a\nb"), DEL as "␡", a C1 control and the
// Unicode line and paragraph separators as "[U+0085]". A name so shown stays on its one line
// and cannot pass for two names, or for a line of the message around it.
QString WithVisibleControls(const QString& text);

// A name or path as the file system holds it, decoded as the file views show it: as QFile
// decodes the file system's bytes (UTF-8; bytes that are not UTF-8 as replacement characters).
QString ShownName(const std::string& bytes);

// ShownName with its control characters visible, for messages.
QString VisibleNameText(const std::string& bytes);
