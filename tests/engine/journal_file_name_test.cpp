// The journal folder's file names: made and read back by one unit, each kind told by its ending,
// and no other name taken for a journal's.
#include "engine/journal_file_name.h"

#include <gtest/gtest.h>

namespace {

TEST(JournalFileName, ReadsBackEachKind) {
    // The start is the largest unsigned 64-bit value, so a reader that went through a signed type
    // would fail the round trip.
    const TJournalFileName name{{4194304, 18446744073709551615ull}, 12};
    for (const TJournalFileKind kind : {jfJournal, jfBeingWritten, jfUnreadable}) {
        const std::string text = JournalFileName(name, kind);
        EXPECT_EQ(KindOfJournalFile(text), kind) << text;
        // Declared anew for each kind, so that no field can pass on a value left from the kind
        // before.
        TJournalFileName read;
        ASSERT_TRUE(ParseJournalFileName(text, read)) << text;
        EXPECT_EQ(read.process.id, name.process.id);
        EXPECT_EQ(read.process.start, name.process.start);
        EXPECT_EQ(read.serial, name.serial);
    }
    // Literal texts pin the format itself: the round trip above would still pass if writer and
    // reader changed together.
    EXPECT_EQ(JournalFileName(name, jfJournal), "run-4194304-18446744073709551615-12.journal");
    EXPECT_EQ(WithJournalKind("run-1-2-3.journal", jfUnreadable), "run-1-2-3.unreadable");
    EXPECT_EQ(WithJournalKind("by hand.journal", jfUnreadable), "by hand.unreadable");
}

TEST(JournalFileName, OtherNamesAreNotRead) {
    TJournalFileName read;
    // The last text is one above the largest 64-bit start, so it must be refused, not wrapped to
    // 0.
    for (const char* text :
         {"run-1-2.journal", "run-1-2-3", "run--1-2-3.journal", "run-1--2-3.tmp",
          "run-1-2-3-4.journal", "run- 1-2-3.journal", "run-1-2-x.journal", "by hand.journal",
          "run-1-2-.journal", "run-1-2-3.journal.bak", "run-1-18446744073709551616-3.tmp"}) {
        EXPECT_FALSE(ParseJournalFileName(text, read)) << text;
    }
    // The ending alone decides the kind, even for a name the parser refuses.
    EXPECT_EQ(KindOfJournalFile("by hand.journal"), jfJournal);
    EXPECT_EQ(KindOfJournalFile("run-1-2-3.journal.bak"), jfOther);
}

} // namespace
