// A run's renames are on their medium before the run returns: a card synced whole (syncfs), a
// folder of a journaled file system synced by itself, and a journal that covers a card's renames
// until that sync is done. The card is a real folder whose file system the tests name vfat
// through the table of system calls.
#include "engine/durable_renames.h"
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/file_system_kind.h"
#include "engine/numbered_renaming.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include "call_hooks.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

enum TRunKind { rkNumbered, rkExtension, rkLower };

void RunOfKind(TRunKind kind, const TSelection& selection, TRunReport& report) {
    TNumberingOptions options;
    switch (kind) {
    case rkNumbered:
        RenameNumbered(selection, "Фото", options, report);
        break;
    case rkExtension:
        ReplaceExtensions(selection, "jpeg", report);
        break;
    case rkLower:
        ChangeExtensionCase(selection, cdLower, report);
        break;
    }
}

// Every folder's file system is taken for vfat while it lives, the calls still made for real.
class TAsOnACard {
public:
    explicit TAsOnACard(TCallHooks&) {
        SystemCalls.fstatfs = [](int descriptor, struct statfs* status) {
            const int result = ::fstatfs(descriptor, status);
            status->f_type = kMsdosMagic;
            return result;
        };
    }
};

// A folder of camera photos and a journal folder beside it, used as the program uses them.
class DurableRuns : public testing::TestWithParam<TRunKind> {
protected:
    void SetUp() override {
        for (int i = 1; i <= 20; ++i) {
            names_.push_back("IMG_" + std::to_string(1000 + i) + ".JPG");
        }
        photos_.Create(names_);
        RunJournalFolder = state_.Path() + "/zelumbar";
    }
    void TearDown() override { RunJournalFolder.clear(); }

    std::vector<std::string> Journals() const { return JournalsIn(RunJournalFolder); }

    TTestFolder photos_;
    TTestFolder state_;
    std::vector<std::string> names_;
};

TEST_P(DurableRuns, ACardIsSyncedWholeBeforeItsJournalGoes) {
    const TSelection selection = photos_.Select(names_);
    TRunReport report;
    int syncs = 0;
    bool journalAtFirstRename = false;
    bool journalAtSync = false;
    int renames = 0;
    {
        TCallHooks hooks;
        TAsOnACard card(hooks);
        hooks.before = [&](const TSystemCall& call) {
            if (IsMove(call) && call.name.rfind("IMG_", 0) == 0 && renames++ == 0) {
                journalAtFirstRename = Journals().size() == 1;
            }
            if (call.kind == ckSyncfs) {
                ++syncs;
                journalAtSync = Journals().size() == 1;
            }
        };
        RunOfKind(GetParam(), selection, report);
    }
    EXPECT_EQ(report.renamed, 20);
    EXPECT_TRUE(journalAtFirstRename) << "a one-step rename on a card needs its journal too";
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(journalAtSync) << "the journal went before the card was synced";
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(report.syncError.load(), 0);
    EXPECT_FALSE(report.writingToCard.load());
}

TEST_P(DurableRuns, ACardThatFailsItsSyncKeepsTheJournalForTheNextStart) {
    const TSelection selection = photos_.Select(names_);
    TRunReport report;
    {
        TCallHooks hooks;
        TAsOnACard card(hooks);
        hooks.fail = [](const TSystemCall& call) { return call.kind == ckSyncfs ? EIO : 0; };
        RunOfKind(GetParam(), selection, report);
    }
    EXPECT_EQ(report.renamed, 20);
    EXPECT_EQ(report.syncError.load(), EIO);
    ASSERT_EQ(Journals().size(), 1u);

    // The card answers again: the next start finds every file renamed and lets the journal go.
    TRecovery recovery;
    {
        TCallHooks hooks;
        TAsOnACard card(hooks);
        recovery = RecoverInterruptedRuns(RunJournalFolder);
    }
    EXPECT_TRUE(Journals().empty());
    EXPECT_TRUE(recovery.kept.empty());
    for (const TFolderRepair& folder : recovery.folders) {
        EXPECT_TRUE(folder.notPutRight.empty());
        EXPECT_TRUE(folder.emptied.empty());
        EXPECT_TRUE(folder.missing.empty());
    }
}

TEST_P(DurableRuns, AFolderOfAJournaledFileSystemIsSyncedByItself) {
    const TSelection selection = photos_.Select(names_);
    TRunReport report;
    int syncfsCalls = 0;
    int fsyncsAfterTheLastRename = 0;
    int renames = 0;
    {
        TCallHooks hooks;
        hooks.before = [&](const TSystemCall& call) {
            syncfsCalls += call.kind == ckSyncfs ? 1 : 0;
            fsyncsAfterTheLastRename += call.kind == ckFsync && renames == 20 ? 1 : 0;
            renames += IsMove(call) && call.name.rfind("IMG_", 0) == 0 ? 1 : 0;
        };
        RunOfKind(GetParam(), selection, report);
    }
    const TFileDescriptor folder(
        ::open(photos_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (DurableWayOf(folder.Get()) != dwFolderSync) {
        GTEST_SKIP() << "the temporary folder is on a file system synced whole";
    }
    EXPECT_EQ(report.renamed, 20);
    EXPECT_EQ(syncfsCalls, 0);
    EXPECT_EQ(fsyncsAfterTheLastRename, 1);
    EXPECT_TRUE(Journals().empty());
}

// A refusal that left the file under its old name keeps no journal: nothing is between two
// steps, and a journal kept would report an interrupted run at every start.
TEST_P(DurableRuns, ACardThatIsFullKeepsNoJournal) {
    const TSelection selection = photos_.Select(names_);
    TRunReport report;
    {
        TCallHooks hooks;
        TAsOnACard card(hooks);
        hooks.fail = [](const TSystemCall& call) {
            return IsMove(call) && call.name.rfind("IMG_", 0) == 0 ? ENOSPC : 0;
        };
        RunOfKind(GetParam(), selection, report);
    }
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(report.refusals.size(), 20u);
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(photos_.Listing(), ExpectedListing(names_, {}));
}

std::string RunName(const testing::TestParamInfo<TRunKind>& info) {
    return info.param == rkNumbered    ? "numbered"
           : info.param == rkExtension ? "extension"
                                       : "lower";
}

INSTANTIATE_TEST_SUITE_P(Runs, DurableRuns, testing::Values(rkNumbered, rkExtension, rkLower),
                         RunName);

// The kernel writes a card's blocks by itself once they are 30 s old, while the inodes of the
// files renamed since wait: a long run syncs the card every few seconds, not only at its end.
TEST(DurableLongRun, ACardIsSyncedWhileALongRunGoesOn) {
    TTestFolder photos;
    TTestFolder state;
    RunJournalFolder = state.Path() + "/zelumbar";
    const std::vector<std::string> names = {"A.JPG", "B.JPG", "C.JPG", "D.JPG", "E.JPG", "F.JPG"};
    photos.Create(names);
    const TSelection selection = photos.Select(names);
    TRunReport report;
    int renames = 0;
    int syncsBeforeTheLastRename = 0;
    {
        TCallHooks hooks;
        TAsOnACard card(hooks);
        hooks.before = [&](const TSystemCall& call) {
            syncsBeforeTheLastRename += call.kind == ckSyncfs && renames < 6 ? 1 : 0;
        };
        // Each rename as slow as a card that takes its time: 1.5 s, so that six outlast the
        // longest interval between two syncs (5 s) after the first.
        hooks.after = [&](const TSystemCall& call, int) {
            if (IsMove(call) && call.name.size() == 5) {
                ++renames;
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
        };
        RunOfKind(rkExtension, selection, report);
    }
    RunJournalFolder.clear();
    EXPECT_EQ(report.renamed, 6);
    EXPECT_GE(syncsBeforeTheLastRename, 1);
}

} // namespace
