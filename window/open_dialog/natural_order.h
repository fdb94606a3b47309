// The order of the open dialog's list, as file managers sort: folders first, then files; letter
// case ignored and digit runs compared by their value (IMG_2 before IMG_10), ties by the bytes.
#pragma once

#include "window/open_dialog/folder_entry.h"

#include <QCollator>

#include <cstdint>
#include <optional>
#include <vector>

// The collator of the interface's language, Russian, in numeric mode, ignoring case, whatever
// the user's locale.
QCollator NaturalCollator();

// The sort key of each entry's shown name, made by NaturalCollator, in the entries' order.
using TSortKeys = std::vector<std::optional<QCollatorSortKey>>;

// Sorts the entries in place by their keys; gives the number of folders, which come first.
std::int64_t SortForListing(std::vector<TFolderEntry>& entries, TSortKeys keys);
