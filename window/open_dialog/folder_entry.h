// One entry of a folder as the open dialog lists it: the name's bytes as the file system holds
// them, and the kind, size and date read once with the listing. The name shown is made from
// the bytes when it is needed, so that a listing holds each name once.
#pragma once

#include "window/texts/visible_name.h"

#include <QString>

#include <cstdint>
#include <string>

struct TFolderEntry {
    std::string name; // the bytes on disk; the choice is made by these
    std::int64_t size = 0;
    std::int64_t modified = 0; // seconds since the epoch
    bool isFolder = false;     // a folder, or a link to one
    bool isHidden = false;     // the name begins with a dot

    // Bytes that are not UTF-8 show as replacement characters.
    QString ShownName() const { return ::ShownName(name); }
};
