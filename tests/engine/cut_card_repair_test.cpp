// What a power cut can leave on a FAT card, and what the start's repair does with it: it never
// deletes or replaces what it cannot tell apart, and it tells what it found. The states are
// made on a real folder as the cut cards showed them: one entry that both spellings of a name
// find, two entries of one file, an entry left empty under the new name, a file under none of
// its names. And the journals a repair must not act on, and the card that does not answer.
#include "engine/journal_format.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"
#include "engine/system_calls.h"

#include "call_hooks.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TListing = std::map<std::string, std::string>;

// A folder left by a cut run and the journal of that run, of a process that is gone.
struct TCutRun {
    TTestFolder folder;
    TTestFolder state;
    std::string journals = state.Path() + "/zelumbar";
    TRunJournal journal;

    explicit TCutRun(std::vector<TJournalRename> renames) {
        fs::create_directory(journals);
        struct stat status;
        stat(folder.Path().c_str(), &status);
        journal.folderPath = folder.Path();
        journal.device = status.st_dev;
        journal.inode = status.st_ino;
        journal.processId = 999999999;
        journal.processStart = 12345;
        journal.renames = std::move(renames);
    }
    void Put(const std::string& name, const std::string& content) const {
        std::ofstream(folder.PathOf(name), std::ios::binary) << content;
    }
    std::string PutJournal(const std::string& name = "run-999999999-12345-1.journal") const {
        const std::string path = journals + "/" + name;
        {
            std::ofstream file(path, std::ios::binary);
            file << EncodeJournal(journal);
        }
        chmod(path.c_str(), 0600);
        return path;
    }
    std::vector<std::string> Journals() const { return JournalsIn(journals); }
};

// The folder whose look-ups fold letter case as vfat's do: "IMG_0003.jpg" finds the entry
// "IMG_0003.JPG", whichever of the two the listing shows.
int FoldingFstatat(int folder, const char* name, struct stat* status, int flags) {
    const std::string asked = name;
    if (asked == "IMG_0003.jpg") {
        return ::fstatat(folder, "IMG_0003.JPG", status, flags);
    }
    return ::fstatat(folder, name, status, flags);
}

TEST(CutCardRepair, BothSpellingsOfOneEntryAreLeftAndTold) {
    if (!VfatFolder().empty()) {
        GTEST_SKIP()
            << "vfat holds no two spellings of a name; the state is made on another file system";
    }
    TCutRun cut({{"IMG_0003.JPG", "IMG_0003.jpg", true}});
    cut.Put("IMG_0003.JPG", "photo 3");
    cut.Put("IMG_0003.jpg", "photo 3");
    cut.PutJournal();
    TRecovery recovery;
    {
        TCallHooks hooks;
        SystemCalls.fstatat = FoldingFstatat;
        recovery = RecoverInterruptedRuns(cut.journals);
    }
    EXPECT_EQ(cut.folder.Listing(),
              (TListing{{"IMG_0003.JPG", "photo 3"}, {"IMG_0003.jpg", "photo 3"}}));
    ASSERT_EQ(recovery.folders.size(), 1u);
    ASSERT_EQ(recovery.folders[0].doubled.size(), 1u);
    EXPECT_EQ(recovery.folders[0].doubled[0].before, "IMG_0003.JPG");
    EXPECT_EQ(recovery.folders[0].doubled[0].after, "IMG_0003.jpg");
    EXPECT_TRUE(recovery.folders[0].putRight.empty());
    EXPECT_EQ(cut.Journals().size(), 1u) << "the journal stays while the card holds both";
}

struct TCutCase {
    const char* name;
    std::vector<TJournalRename> renames;
    TListing left;   // the folder as the cut left it: name to content ("" for an empty file)
    bool linked;     // the first two entries of `left` are one file of two links
    TListing repair; // the folder after the repair
    std::vector<std::string> emptied;
    std::vector<std::string> missing;
    std::size_t doubled;
    std::int32_t putRight;
    bool journalStays;
};

class CutCardRepairCases : public testing::TestWithParam<TCutCase> {};

TEST_P(CutCardRepairCases, NothingIsRemovedThatCannotBeToldApart) {
    const TCutCase& row = GetParam();
    if (row.linked && !VfatFolder().empty()) {
        GTEST_SKIP() << "vfat makes no hard links";
    }
    TCutRun cut(row.renames);
    for (const auto& [name, content] : row.left) {
        if (!row.linked || name != row.left.rbegin()->first) {
            cut.Put(name, content);
        }
    }
    if (row.linked) {
        fs::create_hard_link(cut.folder.PathOf(row.left.begin()->first),
                             cut.folder.PathOf(row.left.rbegin()->first));
    }
    cut.PutJournal();
    const TRecovery recovery = RecoverInterruptedRuns(cut.journals);
    EXPECT_EQ(cut.folder.Listing(), row.repair);
    ASSERT_EQ(recovery.folders.size(), 1u);
    const TFolderRepair& folder = recovery.folders[0];
    EXPECT_EQ(folder.emptied, row.emptied);
    EXPECT_EQ(folder.missing, row.missing);
    EXPECT_EQ(folder.doubled.size(), row.doubled);
    EXPECT_EQ(static_cast<std::int32_t>(folder.putRight.size()), row.putRight);
    EXPECT_TRUE(recovery.kept.empty()) << "the run's folder taken for another";
    EXPECT_EQ(cut.Journals().size(), row.journalStays ? 1u : 0u);
}

const TCutCase kCutCases[] = {
    {"two_entries_of_one_content",
     {{"IMG_0004.JPG", "Фото4.JPG", true}},
     {{"IMG_0004.JPG", "photo 4"}, {"Фото4.JPG", "photo 4"}},
     false,
     {{"IMG_0004.JPG", "photo 4"}, {"Фото4.JPG", "photo 4"}},
     {},
     {},
     1,
     0,
     true},
    {"empty_under_the_new_name",
     {{"IMG_0005.JPG", "Фото5.JPG", true}, {"IMG_0006.JPG", "Фото6.JPG", true}},
     {{"Фото5.JPG", ""}, {"Фото6.JPG", "photo 6"}},
     false,
     {{"Фото5.JPG", ""}, {"Фото6.JPG", "photo 6"}},
     {"Фото5.JPG"},
     {},
     0,
     0,
     false},
    {"one_under_none_of_its_names",
     {{"IMG_0001.JPG", "Фото1.JPG", true},
      {"IMG_0002.JPG", "Фото2.JPG", true},
      {"IMG_0003.JPG", "Фото3.JPG", true}},
     {{"Фото1.JPG", "photo 1"}, {"IMG_0003.JPG", "photo 3"}},
     false,
     {{"Фото1.JPG", "photo 1"}, {"IMG_0003.JPG", "photo 3"}},
     {},
     {"IMG_0002.JPG"},
     0,
     0,
     false},
    // A file system of hard links: the second link is the run's own, and goes.
    {"a_true_second_link",
     {{"IMG_0007.JPG", "Фото7.JPG", true}},
     {{"IMG_0007.JPG", "photo 7"}, {"Фото7.JPG", "photo 7"}},
     true,
     {{"Фото7.JPG", "photo 7"}},
     {},
     {},
     0,
     1,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cuts, CutCardRepairCases, testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A journal is a plan to move files: one that another user owns, or that others may write,
// is set aside unread, and nothing moves.
TEST(CutCardRepair, JournalsNotTheUsersOwnAreSetAsideUnread) {
    if (!VfatFolder().empty()) {
        GTEST_SKIP() << "vfat keeps no owner or mode of a file of its own";
    }
    for (const bool byAnotherUser : {false, true}) {
        SCOPED_TRACE(byAnotherUser ? "owned by another user" : "writable by others");
        if (byAnotherUser && geteuid() != 0) {
            continue; // only root can give a file away
        }
        TCutRun cut({{"IMG_0001.JPG", "Фото1.JPG", true}});
        cut.Put("IMG_0001.JPG", "photo 1");
        cut.Put("Фото1.JPG", "");
        const std::string path = cut.PutJournal();
        ASSERT_EQ(byAnotherUser ? chown(path.c_str(), 4242, 4242) : chmod(path.c_str(), 0666), 0);
        const TRecovery recovery = RecoverInterruptedRuns(cut.journals);
        ASSERT_EQ(recovery.notOwned.size(), 1u);
        EXPECT_EQ(recovery.notOwned[0], cut.journals + "/run-999999999-12345-1.unreadable");
        EXPECT_TRUE(recovery.folders.empty());
        EXPECT_EQ(cut.folder.Listing(), (TListing{{"IMG_0001.JPG", "photo 1"}, {"Фото1.JPG", ""}}));
    }
}

// Ten journals of one card that does not answer: one wait for all, not one each.
TEST(CutCardRepair, JournalsOfACardThatDoesNotAnswerShareOneWait) {
    TCutRun cut({{"IMG_0001.JPG", "Фото1.JPG", true}});
    cut.Put("IMG_0001.JPG", "photo 1");
    for (int i = 1; i <= 10; ++i) {
        cut.PutJournal("run-999999999-12345-" + std::to_string(i) + ".journal");
    }
    std::atomic<bool> answer{false};
    std::atomic<int> stalled{0};
    std::atomic<int> opens{0};
    TRecovery recovery;
    {
        TCallHooks hooks;
        hooks.before = [&](const TSystemCall& call) {
            if (call.kind == ckOpenat && call.name == cut.folder.Path()) {
                ++opens;
                ++stalled;
                while (!answer) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                --stalled;
            }
        };
        const double wait = RecoveryFolderWait;
        RecoveryFolderWait = 0.2;
        recovery = RecoverInterruptedRuns(cut.journals);
        RecoveryFolderWait = wait;
        answer = true;
        while (stalled != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // out of the hook
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(recovery.kept.size(), 10u);
    EXPECT_EQ(cut.Journals().size(), 10u);
}

} // namespace
