// What a volume's own first sectors say of it, bytes in, values out: the exFAT and FAT volume
// serial number and label, the ext UUID and label, spelt as udev spells them. The device is read
// by volume_identity.cpp; here any bytes are taken, so that the reading is fuzzed on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes read from the volume's start, and from the exFAT root folder's first entries.
constexpr std::size_t kSuperblockBytes = 2048;
constexpr std::size_t kExfatRootBytes = 4096;

struct TSuperblock {
    std::string identity; // "uuid:…"; empty where the bytes are of no file system known here
    std::string label;
    // exFAT keeps its label among the root folder's entries, which begin at exfatRootAt.
    bool exfatRootKnown = false;
    std::uint64_t exfatRootAt = 0;
};

// `head`: the first kSuperblockBytes bytes of the volume.
TSuperblock ReadSuperblock(const unsigned char* head);

// The exFAT label, in UTF-8, among `entries`, kExfatRootBytes bytes of the root folder; empty
// where there is none.
std::string ExfatLabel(const unsigned char* entries);
