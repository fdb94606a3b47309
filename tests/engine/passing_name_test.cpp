// The passing name as the case-only rename makes it and the recovery reads it back: never
// longer than a name may be, cut only at a character's start, and found again for its old
// name alone, at every length around the cut.
#include "engine/passing_name.h"

#include "engine/name_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool StartsACharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

TEST(PassingName, ReadsBackForItsOldNameAtEveryLength) {
    // ASCII, two-byte Cyrillic and a four-byte emoji at the point where the cut falls.
    for (const std::string unit : {"a", "\u0416", "\U0001F4F7"}) {
        for (std::size_t length = 1; length <= kLongestName + 8; ++length) {
            std::string oldName;
            while (oldName.size() < length) {
                oldName += unit;
            }
            oldName += ".JPG";
            SCOPED_TRACE(std::to_string(oldName.size()) + " bytes of " + unit);
            const std::string passing = PassingName(oldName, 4242, 4000000000u);
            ASSERT_LE(passing.size(), kLongestName);
            TPassingName parsed;
            ASSERT_TRUE(ParsePassingName(passing, parsed));
            EXPECT_EQ(parsed.processId, 4242);
            EXPECT_EQ(parsed.serial, 4000000000u);
            ASSERT_FALSE(parsed.heldName.empty());
            EXPECT_TRUE(StartsACharacter(parsed.heldName.front()));
            EXPECT_TRUE(IsPassingNameOf(passing, parsed, oldName));
            EXPECT_FALSE(IsPassingNameOf(passing, parsed, oldName + "x"));
            if (parsed.heldName.size() == oldName.size()) {
                EXPECT_FALSE(IsPassingNameOf(passing, parsed, "b" + oldName.substr(1)));
            } else {
                // Cut where the whole would not fit, and no shorter than it must be.
                EXPECT_GT(passing.size() + unit.size(), kLongestName);
            }
        }
    }
}

// A long name that is not UTF-8 has no character's start to cut at: it still reads back.
TEST(PassingName, LongNameOfNoCharactersReadsBack) {
    const std::string oldName(300, '\x80');
    const std::string passing = PassingName(oldName, 1, 2);
    EXPECT_EQ(passing.size(), kLongestName);
    TPassingName parsed;
    ASSERT_TRUE(ParsePassingName(passing, parsed));
    EXPECT_TRUE(IsPassingNameOf(passing, parsed, oldName));
}

TEST(PassingName, OtherNamesAreNoPassingNames) {
    TPassingName parsed;
    for (const char* name :
         {"zelumbar-1-2-", "zelumbar-1-a.TXT", "zelumbar--1-2-a.TXT", "zelumbar-x-2-a.TXT",
          "zelumbar-1-4294967296-a.TXT", "Zelumbar-1-2-a.TXT", "IMG_0001.JPG", "zelumbar-"}) {
        EXPECT_FALSE(ParsePassingName(name, parsed)) << name;
    }
    ASSERT_TRUE(ParsePassingName("zelumbar-17-3-zelumbar-1-2-a.TXT", parsed));
    EXPECT_EQ(parsed.heldName, "zelumbar-1-2-a.TXT");
    // A whole old name that only ends like the one held is not it.
    EXPECT_FALSE(IsPassingNameOf("zelumbar-17-3-a.TXT",
                                 {17, 3, std::string_view("zelumbar-17-3-a.TXT").substr(14)},
                                 "data.TXT"));
}

// exFAT's directory entries of a name: one name entry for each 15 UTF-16 units.
std::int64_t NameEntries(const std::string& name) {
    return (NameLength(name, nuUtf16Units) + 14) / 15;
}

TEST(ShortPassingName, NeedsNoMoreEntriesThanTheOldNameAtEveryLength) {
    for (const std::string unit : {"a", "\u0416", "\U0001F4F7"}) {
        for (std::size_t length = 1; length <= 70; ++length) {
            std::string oldName;
            while (NameLength(oldName, nuUtf16Units) < static_cast<std::int64_t>(length)) {
                oldName += unit;
            }
            oldName += ".JPG";
            SCOPED_TRACE(std::to_string(length) + " of " + unit);
            // The longest process id of Linux, and the last attempt.
            const std::string passing = ShortPassingName(oldName, 4194304, 7);
            EXPECT_EQ(NameEntries(passing), NameEntries(oldName)) << passing;
            TPassingName parsed;
            ASSERT_TRUE(ParseShortPassingName(passing, parsed));
            EXPECT_FALSE(ParsePassingName(passing, parsed));
            ASSERT_TRUE(ParseShortPassingName(passing, parsed));
            EXPECT_EQ(parsed.processId, 4194304);
            EXPECT_EQ(parsed.serial, 7u);
            ASSERT_FALSE(parsed.heldName.empty());
            EXPECT_TRUE(StartsACharacter(parsed.heldName.front()));
            EXPECT_TRUE(IsShortPassingNameOf(passing, parsed, oldName));
            // Names that end otherwise; one that ends alike may be it (the repair tells them
            // apart).
            EXPECT_FALSE(
                IsShortPassingNameOf(passing, parsed, oldName.substr(0, oldName.size() - 1) + "X"));
            EXPECT_FALSE(IsShortPassingNameOf(passing, {4194304, 6, parsed.heldName}, oldName));
            EXPECT_NE(passing, ShortPassingName(oldName, 4194304, 6));
        }
    }
}

TEST(ShortPassingName, OtherNamesAreNoShortPassingNames) {
    TPassingName parsed;
    for (const char* name : {"~", "~1-0~", "~1~a.JPG", "~01-0~a.JPG", "~1-00~a.JPG", "~A-0~a.JPG",
                             "~1-0a.JPG", "1-0~a.JPG", "~-0~a.JPG", "~1-~a.JPG",
                             "~1y2p0ij32e8e8-0~a.JPG", "zelumbar-1-2-a.TXT", "IMG_0001.JPG"}) {
        EXPECT_FALSE(ParseShortPassingName(name, parsed)) << name;
    }
    ASSERT_TRUE(ParseShortPassingName("~2hwcg-7~IMG_0001.JPG", parsed));
    EXPECT_EQ(parsed.processId, 4194304);
    EXPECT_EQ(parsed.heldName, "IMG_0001.JPG");
}

} // namespace
