// How long a name a folder takes, counted as its file system counts: ext4 and most Linux file
// systems count the bytes of a name, exFAT, FAT and NTFS its UTF-16 code units (a Cyrillic
// letter is two bytes but one unit); and whether its names follow the FAT family's rules of
// characters (card_names.h). And the longest name a run would give a file of the selection, so
// that a text no file could take is refused before the first rename.
#pragma once

#include "engine/name_length.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_batch.h"

#include <cstdint>
#include <string_view>

struct TNameLimit {
    std::int64_t maximum = 0; // 0 when not known: every name passes
    TNameUnit unit = nuBytes;
    bool fatNames = false; // KeepsFatNames: a card's rules of characters apply
};

// The limit from what fstatfs tells (f_type, f_namelen) and the type that the mount table gives
// the folder's mount ("fuseblk", "fuse.sshfs"), which tells FUSE file systems apart.
TNameLimit NameLimitOf(std::int64_t fsType, std::int64_t nameMax, std::string_view mountType);

// The limit of the folder open as `folder` (O_PATH will do); not known when fstatfs fails.
TNameLimit FolderNameLimit(int folder);

// The limit of the folder of the selection's first file: the one a dialog's choice is made in.
TNameLimit SelectionNameLimit(const TSelection& selection);

bool NamePasses(std::int64_t length, const TNameLimit& limit);

// The length in `unit` of the longest name the change-name run would store for a file of
// `selection` with `baseText`, numbering from `firstNumber` (FirstNumber) as `twoDigit` says.
std::int64_t LongestNumberedName(const TSelection& selection, std::string_view baseText,
                                 std::int32_t firstNumber, bool twoDigit, TNameUnit unit);

// The same for the change-extension run with `newExtension`; names without a dot keep theirs.
std::int64_t LongestReplacedName(const TSelection& selection, std::string_view newExtension,
                                 TNameUnit unit);
