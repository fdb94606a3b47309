// The icon of a file by its type, from the desktop's icon theme: the type guessed from the name
// alone (nothing is read from the file), its icon by name, else its kind's generic icon, else
// the style's file icon. One icon a type, kept while the program runs; GUI thread only.
#pragma once

#include <QIcon>

#include <string>

// `name` as the file system's bytes.
QIcon FileTypeIcon(const std::string& name);
