// Case folding of file names: two names that fold to the same text are the same name for the
// renaming engine, as they are on a case-insensitive file system.
#pragma once

#include <string>
#include <string_view>

// Writes into `folded` the Unicode simple case folding of `name`, code point by code point.
// Bytes that are not valid UTF-8 go out escaped, so that they compare only as themselves.
void FoldName(std::string_view name, std::string& folded);
