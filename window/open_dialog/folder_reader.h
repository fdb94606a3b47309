// Reads a folder once for the open dialog, off the GUI thread: every entry's name, kind, size
// and date, sorted as file managers list them. A stop request ends the read early.
#pragma once

#include "window/open_dialog/folder_entry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TFolderListing {
    std::vector<TFolderEntry> entries; // folders first, then files, each in natural order
    std::int64_t folderCount = 0;      // the folders are entries [0, folderCount)
    int error = 0; // errno of a folder that could not be opened or read to its end
    bool opened = false;
};

// `read` counts the entries read so far, for a progress line; a set `stop` ends the read and
// gives what was read until then, unsorted.
TFolderListing ReadFolder(const std::string& folder, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>& read);

// The names of the subfolders of `folder` (links to folders too), hidden ones only if asked,
// for the completion of a typed path; empty when it cannot be read.
std::vector<std::string> ReadSubfolderNames(const std::string& folder, bool withHidden);

// For tests: called on the reading thread before a folder is opened. A non-zero errno that it
// returns fails the read with that error; it may also block, as a folder that never answers.
using TFolderReadHook = std::function<int(const std::string& folder)>;
void SetFolderReadHook(TFolderReadHook hook);
