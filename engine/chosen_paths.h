// The full paths of the chosen files, taken apart: the bare name and the folder of each, and
// the folders held open from the choice on, so that a run renames where the user chose
// whatever the paths name by then.
#pragma once

#include "handles/file_descriptor.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The text after the last '/'; backslash and colon are ordinary characters in Linux names.
std::string_view BareName(std::string_view path);

// The folder part of `path`, whose bare name is `bareName`: without the separating '/', except
// for the root itself.
std::string_view FolderOf(std::string_view path, std::string_view bareName);

// Holds the folder of each full path open (O_PATH), one descriptor for each distinct folder
// text; a null entry where a folder cannot be opened.
std::vector<std::shared_ptr<const TFileDescriptor>>
HoldFolders(const std::vector<std::string>& paths);
