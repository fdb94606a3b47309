// What a memory card's file system cannot hold in a name, so that the name page refuses such a
// text before the run instead of every rename of the run failing. vfat and exFAT, by the kernel
// or through FUSE, store no name holding " * / : < > ? \ | or a control character 0x01 to 0x1F
// (the kernel's drivers answer EINVAL, exfat-fuse 1.3 ENOENT); DEL, 0x7F, they store, as
// Windows does. A name that ends in a dot or a space Windows does not store either.
#pragma once

#include <cstdint>
#include <string_view>

// Whether the names of the file system that statfs gives as `fsType`, mounted as `mountType`
// ("vfat", "fuseblk"), follow the FAT family's rules: vfat and msdos, exFAT by the kernel, and
// exFAT through FUSE. exfat-fuse mounts as plain "fuseblk", as ntfs-3g does, so that NTFS
// through FUSE follows them too: Windows opens no such name on NTFS either.
bool KeepsFatNames(std::int64_t fsType, std::string_view mountType);

enum TUnstorableKind : std::int32_t {
    ukNone,
    ukCharacter, // `character` is one that no name may hold
    ukEndsInDot,
    ukEndsInSpace,
};

struct TUnstorable {
    TUnstorableKind kind = ukNone;
    char character = 0; // for ukCharacter
};

// What of the text `typed`, UTF-8, a FAT-family card would refuse in the names a run gives with
// it: its first character that no name may hold; else, when `endsTheName` (a new extension ends
// every name it is given), a dot or a space at its end. The run would drop that end unasked
// (StoredNewName, rename_in_place.h); on a card the page tells instead. A base text is always
// followed by the file's number, so its end is never the name's.
TUnstorable UnstorableOnCard(std::string_view typed, bool endsTheName);
