// The order of the open dialog's list, as file managers sort: folders first, then files; letter
// case ignored and digit runs compared by their value (IMG_2 before IMG_10), ties by the bytes.
#pragma once

#include "folder_entry.h"

#include <QCollator>

#include <cstdint>
#include <vector>

// The collator of the user's language in numeric mode, ignoring case. Qt's collator compares
// code points alone in the C locale, so there it takes the neutral English one.
QCollator NaturalCollator();

// Sorts the entries in place; gives the number of folders, which come first.
std::int64_t SortForListing(std::vector<TFolderEntry>& entries);
