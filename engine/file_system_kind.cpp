#include "engine/file_system_kind.h"

bool FolderSyncWritesRenamesWhole(std::int64_t fsType) {
    switch (fsType) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0xF2F52010: // F2FS
    case 0x3153464a: // JFS
    case 0x52654973: // ReiserFS
    case 0x2fc12fc1: // ZFS
    case 0x01021994: // tmpfs
        return true;
    default:
        return false;
    }
}
