// How long a name a folder takes and the longest name a run would store: the length in bytes
// and in UTF-16 units, the limit of each kind of file system as fstatfs and the mount table
// tell it, the longest name of each run over a selection, and the limit read from a real ext4
// (or other local) folder and a real exFAT image through FUSE.
#include "engine/name_limit.h"

#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/statfs.h>

namespace {

TEST(NameLength, BytesAndUtf16Units) {
    struct TRow {
        std::string name;
        std::int64_t bytes;
        std::int64_t units;
    };
    const std::vector<TRow> rows = {
        {"", 0, 0},
        {"IMG_0001.JPG", 12, 12},
        {"Фото", 8, 4}, // two bytes, one unit a letter
        {"€", 3, 1},    // three bytes, one unit
        {"x😀", 5, 3},   // beyond the BMP: four bytes, a surrogate pair
        {"a\xff"
         "b",
         3, 3},          // a byte that begins no sequence
        {"a\xd0", 2, 2}, // a sequence cut short
        {"\xe2\x82"
         "x",
         3, 3},             // a sequence broken by an ASCII byte
        {"\xc0\xaf", 2, 2}, // an overlong form
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(NameLength(row.name, nuBytes), row.bytes) << row.name;
        EXPECT_EQ(NameLength(row.name, nuUtf16Units), row.units) << row.name;
    }
}

TEST(NameLimitOf, EachKindOfFileSystem) {
    struct TRow {
        const char* what;
        std::int64_t fsType;
        std::int64_t nameMax;
        const char* mountType;
        std::int64_t maximum;
        TNameUnit unit;
    };
    const std::vector<TRow> rows = {
        {"ext4", 0xEF53, 255, "ext4", 255, nuBytes},
        {"tmpfs", 0x01021994, 255, "tmpfs", 255, nuBytes},
        {"a file system with a shorter limit", 0x58465342, 100, "xfs", 100, nuBytes},
        // The kernel's FAT drivers give the bytes a local code page may need.
        {"vfat", 0x4d44, 1530, "vfat", 255, nuUtf16Units},
        {"exFAT in the kernel", 0x2011BAB0, 1530, "exfat", 255, nuUtf16Units},
        {"ntfs3", 0x7366746e, 255, "ntfs3", 255, nuUtf16Units},
        {"exFAT through FUSE", 0x65735546, 255, "fuseblk", 255, nuUtf16Units},
        {"FUSE named by its subtype", 0x65735546, 255, "fuse.exfat", 255, nuUtf16Units},
        {"a FUSE file system of bytes", 0x65735546, 255, "fuse.sshfs", 255, nuBytes},
        {"FUSE not found in the table", 0x65735546, 255, "", 255, nuBytes},
        {"no limit told", 0xEF53, 0, "ext4", 0, nuBytes},
    };
    for (const TRow& row : rows) {
        const TNameLimit limit = NameLimitOf(row.fsType, row.nameMax, row.mountType);
        EXPECT_EQ(limit.maximum, row.maximum) << row.what;
        EXPECT_EQ(limit.unit, row.unit) << row.what;
    }
}

TEST(NamePasses, AtAndOverTheLimit) {
    EXPECT_TRUE(NamePasses(255, {255, nuBytes}));
    EXPECT_FALSE(NamePasses(256, {255, nuBytes}));
    EXPECT_TRUE(NamePasses(100000, {}));
}

TSelection Selection(const std::vector<std::string>& names) {
    TSelection selection;
    for (const std::string& name : names) {
        selection.paths.push_back("/card/DCIM/" + name);
    }
    selection.count = static_cast<std::int32_t>(names.size());
    return selection;
}

TEST(LongestNumberedName, TheLongestNameAsStored) {
    struct TRow {
        const char* what;
        std::vector<std::string> files;
        std::string base;
        std::int32_t first;
        bool twoDigit;
        std::int64_t bytes;
        std::int64_t units;
    };
    const std::vector<TRow> rows = {
        // Фото01.JPG, Фото02.jpeg, Фото03 (the dot at the end dropped)
        {"the longest extension", {"IMG_1.JPG", "b.jpeg", "c"}, "Фото", 1, true, 15, 11},
        {"the number grows a digit", {"a.x", "b.x"}, "N", 9, false, 5, 5},
        {"the last extension is short", {"a.jpeg", "b.x"}, "N", 9, false, 7, 7},
        {"a negative number", {"a.x", "b.x", "c.x"}, "N", -1, false, 5, 5},
        {"two-digit before a negative number", {"a.x"}, "N", -1, true, 6, 6},
        {"the numbers wrap", {"a.x", "b.x"}, "N", INT_MAX, false, 14, 14},
        {"the last part of a double extension", {"arch.tar.gz"}, "Ёж", 1, false, 8, 6},
        {"no file", {}, "N", 1, false, 0, 0},
    };
    for (const TRow& row : rows) {
        const TSelection selection = Selection(row.files);
        EXPECT_EQ(LongestNumberedName(selection, row.base, row.first, row.twoDigit, nuBytes),
                  row.bytes)
            << row.what;
        EXPECT_EQ(LongestNumberedName(selection, row.base, row.first, row.twoDigit, nuUtf16Units),
                  row.units)
            << row.what;
    }
}

TEST(LongestReplacedName, TheLongestBaseWithTheNewExtension) {
    struct TRow {
        const char* what;
        std::vector<std::string> files;
        std::string extension;
        std::int64_t bytes;
        std::int64_t units;
    };
    const std::vector<TRow> rows = {
        {"the longest base", {"a.b.c", "long name.jpg", "no dot at all, left alone"}, "ёж", 14, 12},
        {"a blank at the end dropped", {"long name.jpg"}, "x ", 11, 11},
        {"only names without a dot", {"c", "readme"}, "md", 0, 0},
    };
    for (const TRow& row : rows) {
        const TSelection selection = Selection(row.files);
        EXPECT_EQ(LongestReplacedName(selection, row.extension, nuBytes), row.bytes) << row.what;
        EXPECT_EQ(LongestReplacedName(selection, row.extension, nuUtf16Units), row.units)
            << row.what;
    }
}

// The limit as a local folder has it, whatever its file system: the kernel's own values.
TEST(FolderNameLimit, ALocalFolderAsStatfsTellsIt) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    struct statfs system {};
    ASSERT_EQ(statfs(folder.Path().c_str(), &system), 0);
    if (system.f_type != 0xEF53 && system.f_type != 0x01021994) {
        GTEST_SKIP() << "the temporary folder is neither on ext4 nor on tmpfs";
    }
    const TNameLimit limit = SelectionNameLimit(folder.Select({"a.txt"}));
    EXPECT_EQ(limit.maximum, 255);
    EXPECT_EQ(limit.unit, nuBytes);
}

TEST(FolderNameLimit, ExfatThroughFuseCountsUtf16Units) {
    TExfatMount mount;
    if (const std::string whyNot = mount.Mount(); !whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    TTestFolder folder(mount.MountPoint());
    folder.Create({"a.txt"});
    // Held as the dialog holds it, and by its path.
    TSelection selection = folder.Select({"a.txt"});
    selection.folders = HoldFolders(selection.paths);
    for (const TSelection& chosen : {selection, folder.Select({"a.txt"})}) {
        const TNameLimit limit = SelectionNameLimit(chosen);
        EXPECT_EQ(limit.maximum, 255);
        EXPECT_EQ(limit.unit, nuUtf16Units);
    }
    // What the limit says is what the file system does: 255 Cyrillic letters are 510 bytes.
    const std::string longest = [] {
        std::string name;
        for (int i = 0; i < 255; ++i) {
            name += "я";
        }
        return name;
    }();
    const TFileDescriptor made(
        open(folder.PathOf(longest).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    EXPECT_TRUE(made.Valid());
    const TFileDescriptor tooLong(
        open(folder.PathOf(longest + "я").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    EXPECT_FALSE(tooLong.Valid());
}

} // namespace
