// The kinds of file system the engine tells apart by statfs's f_type (linux/magic.h): which
// count a name's length in UTF-16 units (name_limit.h), and on which a sync of a folder alone
// makes the renames in it durable (durable_renames.h).
#pragma once

#include <cstdint>

constexpr std::int64_t kMsdosMagic = 0x4d44; // vfat and msdos
constexpr std::int64_t kExfatMagic = 0x2011BAB0;
constexpr std::int64_t kNtfsMagic = 0x5346544e;  // ntfs
constexpr std::int64_t kNtfs3Magic = 0x7366746e; // ntfs3
constexpr std::int64_t kFuseMagic = 0x65735546;

// File systems whose own journal (or copy on write) orders a folder's changes, so that a sync
// of the folder writes its renames whole: ext2 to ext4 (one magic), XFS, Btrfs, F2FS, JFS,
// ReiserFS, ZFS; and tmpfs, which keeps nothing over a power cut anyway.
bool FolderSyncWritesRenamesWhole(std::int64_t fsType);
