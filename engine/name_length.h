// A name's length as its file system counts it: ext4 and most Linux file systems in bytes,
// exFAT, FAT and NTFS in UTF-16 code units (a Cyrillic letter is two bytes but one unit).
#pragma once

#include <cstdint>
#include <string_view>

enum TNameUnit : std::int32_t { nuBytes, nuUtf16Units };

// The length of `name`, UTF-8 bytes, in `unit`; a byte that is no part of a well-formed
// sequence counts as one unit, as the kernel's converters take it.
std::int64_t NameLength(std::string_view name, TNameUnit unit);
