// The journals a start must not trust: names that are not bare ones, files that are no journal
// (a FIFO, a link to /dev/zero, a huge file, a folder), a journal the system cannot read right
// now, a folder that does not answer, and another folder now at the journal's path. None moves
// a file; each is set aside, kept or left for a later start as it should be, and the start
// never waits on it.
#include "engine/journal_format.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"
#include "engine/volume_identity.h"

#include "call_hooks.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kPassing = "zelumbar-999999999-1-a.TXT";

// A file under the passing name of a run that is gone, with the journal that plans its rename.
struct TInterrupted {
    TTestFolder folder;
    TTestFolder state;
    std::string journals = state.Path() + "/zelumbar";
    TRunJournal journal;

    TInterrupted() {
        folder.Create({kPassing, "b.txt"});
        fs::create_directory(journals);
        struct stat status;
        stat(folder.Path().c_str(), &status);
        journal.folderPath = folder.Path();
        journal.device = status.st_dev;
        journal.inode = status.st_ino;
        journal.processId = 999999999;
        journal.processStart = 12345;
        journal.renames = {{"a.TXT", "a.txt", true}};
    }
    std::string Put(const std::string& text, const std::string& name = "run-9-9-1.journal") {
        const std::string path = journals + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::map<std::string, std::string> AsLeft() const {
        return {{kPassing, TTestFolder::ContentFor(kPassing)},
                {"b.txt", TTestFolder::ContentFor("b.txt")}};
    }
    std::vector<std::string> Journals() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(journals)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct TBadName {
    const char* name;
    std::string oldName;
    std::string newName;
};

TEST(JournalEdges, NamesThatAreNotBareAreSetAsideAndNothingMoves) {
    const std::string tooLong(256, 'x');
    const TBadName rows[] = {
        {"up and out", "a.TXT", "../x"},
        {"absolute", "a.TXT", "/x"},
        {"dot", "a.TXT", "."},
        {"dot dot", "a.TXT", ".."},
        {"NUL", "a.TXT", std::string("a\0b", 3)},
        {"too long", "a.TXT", tooLong},
        {"old name up and out", "../a.TXT", "a.txt"},
        {"old name with a slash", "x/a.TXT", "a.txt"},
    };
    for (const TBadName& row : rows) {
        SCOPED_TRACE(row.name);
        TInterrupted left;
        fs::create_directory(left.folder.PathOf("x"));
        left.journal.renames = {{"a.TXT", "a.txt", true}, {row.oldName, row.newName, true}};
        left.Put(EncodeJournal(left.journal));
        const TRecovery recovery = RecoverInterruptedRuns(left.journals);
        EXPECT_EQ(recovery.unreadable.size(), 1u);
        EXPECT_TRUE(recovery.folders.empty());
        auto expected = left.AsLeft();
        expected["x"] = "<folder>";
        EXPECT_EQ(left.folder.Listing(), expected);
        EXPECT_EQ(left.Journals(), std::vector<std::string>{"run-9-9-1.unreadable"});
    }
}

// Each made in the journal folder under a journal's name.
TEST(JournalEdges, WhatIsNoJournalIsSetAsideAtOnce) {
    const char* const rows[] = {"FIFO", "link to /dev/zero", "1 GiB file", "folder"};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        TInterrupted left;
        const std::string path = left.journals + "/run-9-9-1.journal";
        const std::string what = row;
        if (what == "FIFO") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (what == "link to /dev/zero") {
            fs::create_symlink("/dev/zero", path);
        } else if (what == "1 GiB file") {
            std::ofstream(path) << EncodeJournal(left.journal);
            fs::resize_file(path, std::uintmax_t(1) << 30);
        } else {
            fs::create_directory(path);
        }
        const TRecovery recovery = RecoverInterruptedRuns(left.journals);
        EXPECT_EQ(recovery.unreadable.size(), 1u);
        EXPECT_EQ(left.folder.Listing(), left.AsLeft());
        EXPECT_EQ(left.Journals(), std::vector<std::string>{"run-9-9-1.unreadable"});
    }
}

// EIO or EPERM on the journal's open or read: nothing done, and the journal stays a journal,
// put to use by the next start that can read it.
TEST(JournalEdges, JournalNotReadableNowStaysForALaterStart) {
    for (const TCallKind kind : {ckOpenat, ckRead}) {
        for (const int error : {EIO, EPERM}) {
            SCOPED_TRACE(std::string(CallName(kind)) + " " + strerror(error));
            TInterrupted left;
            const std::string path = left.Put(EncodeJournal(left.journal));
            TRecovery recovery;
            {
                TCallHooks hooks;
                hooks.fail = [&](const TSystemCall& call) {
                    return call.kind == kind && (kind == ckRead || call.name == path) ? error : 0;
                };
                recovery = RecoverInterruptedRuns(left.journals);
            }
            EXPECT_TRUE(recovery.unreadable.empty());
            EXPECT_EQ(left.folder.Listing(), left.AsLeft());
            EXPECT_EQ(left.Journals(), std::vector<std::string>{"run-9-9-1.journal"});
            EXPECT_EQ(PutRightCount(RecoverInterruptedRuns(left.journals)), 1);
            EXPECT_TRUE(left.Journals().empty());
        }
    }
}

// The folder's listing fails: nothing is changed, and the journal stays.
TEST(JournalEdges, FolderNotListedKeepsTheJournal) {
    TInterrupted left;
    left.Put(EncodeJournal(left.journal));
    TRecovery recovery;
    {
        TCallHooks hooks;
        int listings = 0;
        hooks.fail = [&](const TSystemCall& call) {
            return call.kind == ckFdopendir && ++listings > 1 ? EIO : 0;
        };
        recovery = RecoverInterruptedRuns(left.journals);
    }
    EXPECT_EQ(PutRightCount(recovery), 0);
    EXPECT_EQ(left.folder.Listing(), left.AsLeft());
    EXPECT_EQ(left.Journals(), std::vector<std::string>{"run-9-9-1.journal"});
}

// The card stalls: the open of its folder does not come back. The start goes on without it and
// keeps the journal; the stalled open ends by itself later.
TEST(JournalEdges, FolderThatDoesNotAnswerIsLeftForALaterStart) {
    TInterrupted left;
    left.Put(EncodeJournal(left.journal));
    std::atomic<bool> answer{false};
    std::atomic<int> stalled{0};
    TRecovery recovery;
    {
        TCallHooks hooks;
        hooks.before = [&](const TSystemCall& call) {
            if (call.kind == ckOpenat && call.name == left.folder.Path()) {
                ++stalled;
                while (!answer) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                --stalled;
            }
        };
        const double wait = RecoveryFolderWait;
        RecoveryFolderWait = 0.2;
        recovery = RecoverInterruptedRuns(left.journals);
        RecoveryFolderWait = wait;
        EXPECT_EQ(stalled, 1) << "the open is still waiting on the card";
        answer = true;
        while (stalled != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // out of the hook
    }
    ASSERT_EQ(recovery.kept.size(), 1u);
    EXPECT_EQ(recovery.kept[0].folderPath, left.folder.Path());
    EXPECT_EQ(left.folder.Listing(), left.AsLeft());
    EXPECT_EQ(left.Journals(), std::vector<std::string>{"run-9-9-1.journal"});
}

// The run's folder moved away and another made at its path, on the same volume: the other is
// not touched, not even an empty file under a planned name; the journal waits, and puts the
// run's folder right once it is back.
TEST(JournalEdges, AnotherFolderAtThePathIsNotTouched) {
    TInterrupted left;
    struct stat status;
    stat(left.folder.Path().c_str(), &status);
    const TVolume volume = VolumeOf(status.st_dev);
    left.journal.volume = volume.identity;
    left.journal.withinVolume = PathWithinVolume(left.folder.Path(), status.st_dev);
    left.journal.started = time(nullptr);
    left.Put(EncodeJournal(left.journal));
    const std::string aside = left.folder.Path() + ".moved";
    fs::rename(left.folder.Path(), aside);
    fs::create_directory(left.folder.Path());
    std::ofstream(left.folder.PathOf("IMG_9999.JPG")) << "another photo";
    std::ofstream(left.folder.PathOf("a.txt")); // empty
    const TRecovery recovery = RecoverInterruptedRuns(left.journals);
    EXPECT_EQ(recovery.kept.size(), 1u);
    EXPECT_EQ(left.folder.Listing(), (std::map<std::string, std::string>{
                                         {"IMG_9999.JPG", "another photo"}, {"a.txt", ""}}));
    EXPECT_EQ(left.Journals(), std::vector<std::string>{"run-9-9-1.journal"});
    fs::remove_all(left.folder.Path());
    fs::rename(aside, left.folder.Path());
    EXPECT_EQ(PutRightCount(RecoverInterruptedRuns(left.journals)), 1);
    EXPECT_TRUE(left.Journals().empty());
}

} // namespace
