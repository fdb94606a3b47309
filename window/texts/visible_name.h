// Names and paths as the program's texts show them: one line each, whatever bytes they hold.
#pragma once

#include <QString>

#include <string>

// `text` with each character that would break or hide its line drawn as a visible sign: a C0
// control as its symbol (U+2400 on, "a␊b" for "a\nb"), DEL as "␡", a C1 control and the
// Unicode line and paragraph separators as "[U+0085]". A name so shown stays on its one line
// and cannot pass for two names, or for a line of the message around it.
QString WithVisibleControls(const QString& text);

// A name or path as the file system holds it, decoded as the file views decode it, with its
// control characters visible.
QString VisibleNameText(const std::string& bytes);
