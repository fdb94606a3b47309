/*
 * Reads a volume's identity and label out of raw bytes, with no I/O of its own. ReadSuperblock
 * tries exFAT, then the two FAT layouts, then ext, and the first signature that matches decides;
 * bytes that match none give an empty result. For exFAT the label takes a second step: the caller
 * reads the root folder at exfatRootAt and hands those bytes to ExfatLabel.
 */
#include "engine/volume_superblock.h"

#include "engine/file_system_kind.h"

#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

std::uint32_t Little32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// "1A2B-3C4D": a FAT or exFAT volume serial number as udev's by-uuid link spells it.
std::string SerialText(const unsigned char* bytes) {
    char text[16];
    // The number is stored little-endian, so bytes 4D 3C 2B 1A print as 1A2B-3C4D.
    std::snprintf(text, sizeof text, "%04X-%04X", Little32(bytes) >> 16, Little32(bytes) & 0xFFFF);
    return text;
}

std::string Trimmed(const char* text, std::size_t size) {
    std::string trimmed(text, strnlen(text, size));
    // On text of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    return trimmed;
}

// The exFAT root folder's place: its first cluster past the cluster heap's start.
TSuperblock Exfat(const unsigned char* boot) {
    TSuperblock read{"uuid:" + SerialText(boot + 100), {}};
    const std::uint32_t heap = Little32(boot + 88);
    const std::uint32_t rootCluster = Little32(boot + 96);
    const unsigned sectorShift = boot[108];
    const unsigned clusterShift = boot[109];
    // Cluster numbers start at 2, so a smaller one would wrap in the subtraction below; the shifts
    // are bounded before use. A refused value still leaves the identity, only without a root to
    // read.
    if (rootCluster < 2 || sectorShift < 9 || sectorShift > 12 || clusterShift > 25) {
        return read;
    }
    read.exfatRootKnown = true;
    // Sectors first, then bytes: heap 4096, root cluster 5, shifts 6 and 9 give (4096 + (3 << 6))
    // << 9 = 2195456.
    read.exfatRootAt = (static_cast<std::uint64_t>(heap) +
                        (static_cast<std::uint64_t>(rootCluster - 2) << clusterShift))
                       << sectorShift;
    return read;
}

} // namespace

TSuperblock ReadSuperblock(const unsigned char* head) {
    const auto text = reinterpret_cast<const char*>(head);
    if (std::memcmp(text + 3, "EXFAT   ", 8) == 0) {
        return Exfat(head);
    }
    // FAT32 keeps its type text, serial and label at other offsets than FAT12 and FAT16.
    for (const auto& [type, serial, label] : {std::tuple{82, 67, 71}, std::tuple{54, 39, 43}}) {
        if (std::memcmp(text + type, "FAT", 3) == 0) {
            const std::string name = Trimmed(text + label, 11);
            return {"uuid:" + SerialText(head + serial), name == "NO NAME" ? "" : name};
        }
    }
    const unsigned char* super = head + 1024;
    if ((super[56] | (super[57] << 8)) == kExtMagic) {
        char uuid[40];
        const unsigned char* u = super + 104;
        std::snprintf(uuid, sizeof uuid,
                      "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0],
                      u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12],
                      u[13], u[14], u[15]);
        return {std::string("uuid:") + uuid,
                Trimmed(reinterpret_cast<const char*>(super + 120), 16)};
    }
    return {};
}

std::string ExfatLabel(const unsigned char* entries) {
    // An entry of type 0x83, its characters in UTF-16.
    for (std::size_t entry = 0; entry < kExfatRootBytes; entry += 32) {
        if (entries[entry] != 0x83) {
            continue;
        }
        std::string label;
        // The length byte is capped at 11 units, which keeps the reads inside the 32-byte entry.
        for (unsigned i = 0; i < entries[entry + 1] && i < 11; ++i) {
            const unsigned unit = entries[entry + 2 + 2 * i] | (entries[entry + 3 + 2 * i] << 8);
            if (unit < 0x80) {
                label += static_cast<char>(unit);
            } else if (unit < 0x800) {
                // Two bytes of UTF-8: 0xE9 becomes C3 A9.
                label += static_cast<char>(0xC0 | (unit >> 6));
                label += static_cast<char>(0x80 | (unit & 0x3F));
            } else {
                label += static_cast<char>(0xE0 | (unit >> 12));
                label += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                label += static_cast<char>(0x80 | (unit & 0x3F));
            }
        }
        return label;
    }
    return {};
}
