// A volume's identity and label read from its first sectors as udev spells them: the exFAT and
// FAT serial number, the ext UUID, each file system's label, and nothing from other bytes.
#include "engine/volume_superblock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using THead = std::array<unsigned char, kSuperblockBytes>;

void Put32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

TEST(VolumeSuperblock, Fat32SerialAndLabel) {
    THead head{};
    std::memcpy(head.data() + 82, "FAT32   ", 8);
    Put32(head.data() + 67, 0xC7653117);
    std::memcpy(head.data() + 71, "CARD       ", 11);
    const TSuperblock read = ReadSuperblock(head.data());
    EXPECT_EQ(read.identity, "uuid:C765-3117");
    EXPECT_EQ(read.label, "CARD");
    EXPECT_FALSE(read.exfatRootKnown);
    // FAT16 keeps them earlier; "NO NAME" is no label.
    THead fat16{};
    std::memcpy(fat16.data() + 54, "FAT16   ", 8);
    Put32(fat16.data() + 39, 0x00010002);
    std::memcpy(fat16.data() + 43, "NO NAME    ", 11);
    EXPECT_EQ(ReadSuperblock(fat16.data()).identity, "uuid:0001-0002");
    EXPECT_EQ(ReadSuperblock(fat16.data()).label, "");
}

TEST(VolumeSuperblock, ExfatSerialAndLabelAmongTheRootEntries) {
    THead head{};
    std::memcpy(head.data() + 3, "EXFAT   ", 8);
    Put32(head.data() + 100, 0xFFBFFC76);
    Put32(head.data() + 88, 2048); // the cluster heap's first sector
    Put32(head.data() + 96, 5);    // the root folder's first cluster
    head[108] = 9;                 // 512-byte sectors
    head[109] = 3;                 // 8 sectors a cluster
    const TSuperblock read = ReadSuperblock(head.data());
    EXPECT_EQ(read.identity, "uuid:FFBF-FC76");
    ASSERT_TRUE(read.exfatRootKnown);
    EXPECT_EQ(read.exfatRootAt, (2048u + (3u << 3)) << 9);
    std::array<unsigned char, kExfatRootBytes> entries{};
    unsigned char* label = entries.data() + 64; // the third entry
    label[0] = 0x83;
    label[1] = 3;
    const char16_t text[] = u"Ка1";
    for (int i = 0; i < 3; ++i) {
        label[2 + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        label[3 + 2 * i] = static_cast<unsigned char>(text[i] >> 8);
    }
    EXPECT_EQ(ExfatLabel(entries.data()), "Ка1");
    // A root cluster below the heap's first is no exFAT root.
    Put32(head.data() + 96, 1);
    EXPECT_FALSE(ReadSuperblock(head.data()).exfatRootKnown);
}

TEST(VolumeSuperblock, ExtUuidAndLabel) {
    THead head{};
    unsigned char* super = head.data() + 1024;
    super[56] = 0x53;
    super[57] = 0xEF;
    const unsigned char uuid[16] = {0x73, 0xa0, 0xe8, 0xfb, 0x34, 0x8f, 0x4b, 0x53,
                                    0x84, 0xd2, 0x35, 0x93, 0x79, 0xed, 0x03, 0x77};
    std::memcpy(super + 104, uuid, sizeof uuid);
    std::memcpy(super + 120, "photos", 6);
    const TSuperblock read = ReadSuperblock(head.data());
    EXPECT_EQ(read.identity, "uuid:73a0e8fb-348f-4b53-84d2-359379ed0377");
    EXPECT_EQ(read.label, "photos");
}

TEST(VolumeSuperblock, OtherBytesTellNothing) {
    THead head{};
    head.fill(0xFF);
    const TSuperblock read = ReadSuperblock(head.data());
    EXPECT_EQ(read.identity, "");
    EXPECT_EQ(read.label, "");
    EXPECT_FALSE(read.exfatRootKnown);
    const std::array<unsigned char, kExfatRootBytes> entries{};
    EXPECT_EQ(ExfatLabel(entries.data()), "");
}

} // namespace
