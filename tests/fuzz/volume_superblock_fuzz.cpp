// The reading of a volume's own first sectors on any bytes, as a cut card, a device of another
// kind or a file system made by hand gives them: it never reads past the sectors read, and what
// it tells has the form udev gives: a "uuid:" identity, a label of at most 11 characters.
#include "engine/volume_superblock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arrays of exactly the bytes the device read gives, so that a read past them is caught.
    unsigned char head[kSuperblockBytes] = {};
    std::memcpy(head, data, std::min(size, kSuperblockBytes));
    const TSuperblock read = ReadSuperblock(head);
    if (!read.identity.empty() && read.identity.rfind("uuid:", 0) != 0) {
        std::abort();
    }
    unsigned char entries[kExfatRootBytes] = {};
    if (size > kSuperblockBytes) {
        std::memcpy(entries, data + kSuperblockBytes,
                    std::min(size - kSuperblockBytes, kExfatRootBytes));
    }
    // 11 UTF-16 units of at most three bytes each.
    if (ExfatLabel(entries).size() > 33) {
        std::abort();
    }
    return 0;
}
