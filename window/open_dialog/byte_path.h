// Paths as the file system's bytes, for the open dialog: names that are not UTF-8 must keep
// their bytes from the listing to the rename.
#pragma once

#include <string>

// `name` taken in `folder` unless it is absolute; ".", ".." and repeated slashes resolved.
std::string ResolvePath(const std::string& folder, const std::string& name);

// The folder that holds `path` ("/" for "/" itself).
std::string ParentFolder(const std::string& path);
