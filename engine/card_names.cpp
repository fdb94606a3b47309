/*
 * Settles first, from the magic number and mount type, whether FAT-family limits apply, and
 * separately scans a text for the first thing that breaks them.
 */
#include "engine/card_names.h"

#include "engine/file_system_kind.h"

namespace {

bool IsFatForbidden(unsigned char character) {
    if (character >= 0x01 && character <= 0x1F) {
        return true;
    }
    switch (character) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

bool KeepsFatNames(std::int64_t fsType, std::string_view mountType) {
    if (fsType == kMsdosMagic || fsType == kExfatMagic) {
        return true;
    }
    // FUSE file systems share one magic number, so the mount type decides: "fuse.sshfs" gives
    // false.
    return fsType == kFuseMagic &&
           (mountType == "fuseblk" || mountType == "fuseblk.exfat" || mountType == "fuse.exfat");
}

TUnstorable UnstorableOnCard(std::string_view typed, bool endsTheName) {
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above: only ASCII is looked at.
    for (const char character : typed) {
        if (IsFatForbidden(static_cast<unsigned char>(character))) {
            return {ukCharacter, character};
        }
    }
    // Reached only when no character is forbidden, so "a?." reports '?' and not the dot; only the
    // last byte counts, so "a. " reports the space.
    if (endsTheName && !typed.empty()) {
        if (typed.back() == '.') {
            return {ukEndsInDot};
        }
        if (typed.back() == ' ') {
            return {ukEndsInSpace};
        }
    }
    return {};
}
