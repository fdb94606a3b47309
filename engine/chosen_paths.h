// The chosen files (TSelection) and their full paths taken apart: the bare name and the folder
// of each, and the folders held open from the choice on, so that a run renames where the user
// chose whatever the paths name by then.
#pragma once

#include "handles/file_descriptor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The chosen files: full paths in the order the dialog lists them, the bytes of the names as on
// disk, which need not be UTF-8 (a card written under another code page).
struct TSelection {
    std::vector<std::string> paths;
    std::int32_t count = 0;
    // The folder of each path, held open since the choice: the run renames in it, whatever
    // the path names by then (a symbolic link repointed, another card mounted there). Empty,
    // or a null entry: that folder is opened by its path when the run comes to it.
    std::vector<std::shared_ptr<const TFileDescriptor>> folders;
};

// The folder held for the file at `index` since the choice; nullptr where none is.
const TFileDescriptor* HeldFolderOf(const TSelection& selection, std::int32_t index);

// The text after the last '/'; backslash and colon are ordinary characters in Linux names.
std::string_view BareName(std::string_view path);

// The folder part of `path`, whose bare name is `bareName`: without the separating '/', except
// for the root itself.
std::string_view FolderOf(std::string_view path, std::string_view bareName);

// Holds the folder of each full path open (O_PATH), one descriptor for each distinct folder
// text; a null entry where a folder cannot be opened.
std::vector<std::shared_ptr<const TFileDescriptor>>
HoldFolders(const std::vector<std::string>& paths);

// Composes the new bare name of the file at `index` into `newName`; false leaves it alone.
using TComposeName =
    std::function<bool(std::int32_t index, std::string_view bareName, std::string& newName)>;
