// The kinds of file system the engine tells apart by statfs's f_type (linux/magic.h), the one
// table of their numbers: which count a name's length in UTF-16 units (name_limit.h), and on
// which a sync of a folder alone makes the renames in it durable (durable_renames.h).
#pragma once

#include <cstdint>

constexpr std::int64_t kMsdosMagic = 0x4d44; // vfat and msdos
constexpr std::int64_t kExfatMagic = 0x2011BAB0;
constexpr std::int64_t kNtfsMagic = 0x5346544e;  // ntfs
constexpr std::int64_t kNtfs3Magic = 0x7366746e; // ntfs3
constexpr std::int64_t kFuseMagic = 0x65735546;
// ext2 to ext4, one number; their superblock holds it too, as its 16-bit s_magic.
constexpr std::int64_t kExtMagic = 0xEF53;
constexpr std::int64_t kXfsMagic = 0x58465342;
constexpr std::int64_t kBtrfsMagic = 0x9123683E;
constexpr std::int64_t kF2fsMagic = 0xF2F52010;
constexpr std::int64_t kJfsMagic = 0x3153464a;
constexpr std::int64_t kReiserfsMagic = 0x52654973;
constexpr std::int64_t kZfsMagic = 0x2fc12fc1;
constexpr std::int64_t kTmpfsMagic = 0x01021994;

// File systems whose own journal (or copy on write) orders a folder's changes, so that a sync
// of the folder writes its renames whole: ext2 to ext4 (one magic), XFS, Btrfs, F2FS, JFS,
// ReiserFS, ZFS; and tmpfs, which keeps nothing over a power cut anyway.
bool FolderSyncWritesRenamesWhole(std::int64_t fsType);

// File systems on which a rename to a longer name may move the file's directory entries to
// free ones elsewhere in the folder, so that a cut can find the old ones gone and the new ones
// not yet written: exFAT by the kernel, whose entries hold 15 UTF-16 units of a name each, and
// every FUSE file system, exFAT through FUSE among them, whose daemon writes as it likes. vfat
// writes every renamed entry anew whatever its length.
bool MovesLongerNames(std::int64_t fsType);
