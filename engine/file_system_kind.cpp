/*
 * Answers two separate questions from a file system's type number; an unlisted number, 0 included,
 * gets false from both.
 */
#include "engine/file_system_kind.h"

bool FolderSyncWritesRenamesWhole(std::int64_t fsType) {
    switch (fsType) {
    case kExtMagic:
    case kXfsMagic:
    case kBtrfsMagic:
    case kF2fsMagic:
    case kJfsMagic:
    case kReiserfsMagic:
    case kZfsMagic:
    case kTmpfsMagic:
        return true;
    default:
        return false;
    }
}

bool MovesLongerNames(std::int64_t fsType) {
    return fsType == kExfatMagic || fsType == kFuseMagic;
}
