// How the renames of a run reach the medium before the run says they are done.
//
// ext4, XFS, Btrfs and their like write a folder's renames whole with a sync of that folder.
// vfat does not: a rename writes the new entry empty (no first cluster, size 0) and fills it in
// only when the file's own inode is written back, some 30 s later. A sync of the folder writes
// exactly the empty entries and the removal of the old ones (measured under user-mode Linux on
// a FAT32 image cut 0.3 s after the sync: 50 of 50 renamed photos empty), and so does the
// kernel's own write-back of the card's blocks once they are 30 s old, while the files renamed
// since still wait; a sync of the whole file system (syncfs) writes the inodes first, then the
// blocks: 50 of 50 right. So every file system not known to be of the first kind (the FAT
// family, by the kernel or through FUSE, network file systems, a kind that cannot be told) gets
// syncfs: at the end of the run, and every few seconds during it, so that the kernel never gets
// to write a card's blocks by itself while its renamed files' inodes wait.
#pragma once

#include <cstdint>

enum TDurableWay {
    dwFolderSync, // fsync of the folder (a file system whose journal orders its changes)
    dwCardSync,   // syncfs of the folder's whole file system
};

// The kind of the file system of the folder open as `folder` (statfs's f_type,
// file_system_kind.h); 0 where it cannot be told.
std::int64_t FileSystemKindOf(int folder);

// The way for a folder on a file system of the kind `fsType`; dwCardSync where it is 0.
TDurableWay DurableWayOfKind(std::int64_t fsType);

// The way for the folder open as `folder`.
TDurableWay DurableWayOf(int folder);

// Makes the renames in `folder` durable in `way`; 0 or the errno.
int MakeRenamesDurable(int folder, TDurableWay way);

// How long a run renames on a card between two of its syncs, in nanoseconds: well within the
// kernel's own delay before it writes a changed block by itself (vm.dirty_expire_centisecs,
// 30 s unless set otherwise), at most 5 s.
std::int64_t CardSyncInterval();

// Nanoseconds of a clock that only goes forward, cheap enough to be read after every rename.
std::int64_t MonotonicNanoseconds();
