// What a card cannot hold in a name: which file systems keep the FAT family's rules, what of a
// typed text the rule refuses, and that the rule is what a real exFAT image through FUSE does:
// every character it refuses the card refuses too, every other ASCII character the card takes.
#include "engine/card_names.h"
#include "engine/name_limit.h"

#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

TEST(KeepsFatNames, EachKindOfFileSystem) {
    struct TRow {
        const char* what;
        std::int64_t fsType;
        const char* mountType;
        bool fatNames;
    };
    const std::vector<TRow> rows = {
        {"vfat", 0x4d44, "vfat", true},
        {"exFAT in the kernel", 0x2011BAB0, "exfat", true},
        {"exFAT through FUSE", 0x65735546, "fuseblk", true},
        {"FUSE named by its subtype", 0x65735546, "fuse.exfat", true},
        {"fuseblk with its subtype", 0x65735546, "fuseblk.exfat", true},
        {"ext4", 0xEF53, "ext4", false},
        {"tmpfs", 0x01021994, "tmpfs", false},
        {"ntfs3, which stores them", 0x7366746e, "ntfs3", false},
        {"sshfs", 0x65735546, "fuse.sshfs", false},
        {"FUSE not found in the table", 0x65735546, "", false},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(KeepsFatNames(row.fsType, row.mountType), row.fatNames) << row.what;
        EXPECT_EQ(NameLimitOf(row.fsType, 255, row.mountType).fatNames, row.fatNames) << row.what;
    }
}

TEST(UnstorableOnCard, WhatATypedTextHolds) {
    struct TRow {
        const char* what;
        std::string typed;
        bool endsTheName;
        TUnstorableKind kind;
        char character;
    };
    const std::vector<TRow> rows = {
        {"a plain base", "Лето 2019", false, ukNone, 0},
        {"a plain extension", "jpeg", true, ukNone, 0},
        {"an asterisk", "IMG*", false, ukCharacter, '*'},
        {"a question mark", "what?", false, ukCharacter, '?'},
        {"a double quote", "\"x\"", false, ukCharacter, '"'},
        {"a colon", "12:30", false, ukCharacter, ':'},
        {"angle brackets, the first told", "a>b<c", false, ukCharacter, '>'},
        {"a backslash", "a\\b", true, ukCharacter, '\\'},
        {"a bar", "a|b", false, ukCharacter, '|'},
        {"a slash", "a/b", false, ukCharacter, '/'},
        {"the first control character", "\x01", false, ukCharacter, '\x01'},
        {"a tab", "a\tb", false, ukCharacter, '\t'},
        {"a line break", "a\nb", true, ukCharacter, '\n'},
        {"the last control character", "a\x1f", false, ukCharacter, '\x1f'},
        {"DEL, which cards store", "a\x7f", false, ukNone, 0},
        {"a character before the end", "tx*.", true, ukCharacter, '*'},
        {"an extension ending in a dot", "jpg.", true, ukEndsInDot, 0},
        {"an extension ending in a space", "jpg ", true, ukEndsInSpace, 0},
        {"an extension of a dot alone", ".", true, ukEndsInDot, 0},
        {"dots inside an extension", "tar.gz", true, ukNone, 0},
        {"a leading space", " jpg", true, ukNone, 0},
        {"a base ending in a dot, a number after it", "Фото.", false, ukNone, 0},
        {"a base ending in a space", "Фото ", false, ukNone, 0},
        {"Cyrillic and other letters of many bytes", "Ёжик€😀", true, ukNone, 0},
    };
    for (const TRow& row : rows) {
        const TUnstorable found = UnstorableOnCard(row.typed, row.endsTheName);
        EXPECT_EQ(found.kind, row.kind) << row.what;
        EXPECT_EQ(found.character, row.character) << row.what;
    }
}

// Whether the folder takes a file named `name`; the errno when it does not.
int CreateError(const TTestFolder& folder, const std::string& name) {
    const std::string path = folder.PathOf(name);
    if (mknod(path.c_str(), S_IFREG | 0600, 0) != 0) {
        return errno;
    }
    unlink(path.c_str());
    return 0;
}

// The rule against the card itself, each ASCII character in the middle of a name: exFAT through
// FUSE here, and the kernel's vfat and exFAT in user-mode Linux (tests/vfat).
TEST(UnstorableOnCard, IsWhatARealCardRefuses) {
    TExfatMount mount;
    if (const std::string whyNot = mount.Mount(); !whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    TTestFolder folder(mount.MountPoint());
    folder.Create({"a.txt"});
    EXPECT_TRUE(SelectionNameLimit(folder.Select({"a.txt"})).fatNames);
    int refused = 0;
    for (int code = 1; code < 0x80; ++code) {
        const std::string name = std::string("a") + static_cast<char>(code) + "b";
        const bool ruleRefuses = UnstorableOnCard(name, false).kind == ukCharacter;
        if (code == '/') {
            continue; // a path's separator: no name of any file system
        }
        const int error = CreateError(folder, name);
        EXPECT_EQ(error != 0, ruleRefuses) << "character " << code << ", errno " << error;
        refused += error != 0 ? 1 : 0;
    }
    EXPECT_EQ(refused, 31 + 8); // 0x01 to 0x1F and " * : < > ? \ |
}

TEST(UnstorableOnCard, ALocalFolderKeepsNoCardRules) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    EXPECT_FALSE(SelectionNameLimit(folder.Select({"a.txt"})).fatNames);
    EXPECT_EQ(CreateError(folder, "a*b"), 0);
}

} // namespace
