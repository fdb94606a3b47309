// A card lost in the middle of a run, on exFAT through FUSE: the card's process killed at some
// call of the run, the card out, then back in (a new device, new inode numbers, no udev links
// here). The journal waits for the card, naming its label and folder, and puts every file under
// its old or planned name once it is back. And what the medium holds the moment a whole run has
// removed its journal: no passing name, no empty file.
#include "engine/extension_case.h"
#include "engine/journal_format.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 40;

std::vector<std::string> Photos() {
    std::vector<std::string> names;
    for (int i = 1; i <= kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        names.emplace_back(name);
    }
    return names;
}

std::string Lower(const std::string& name) {
    return name.substr(0, name.size() - 3) + "jpg";
}

// Every photo once, under its old or its lower-case name, with its own content; nothing else.
std::string Broken(const std::string& folder) {
    std::string broken;
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content(std::istreambuf_iterator<char>(file), {});
        bool known = false;
        for (const std::string& photo : Photos()) {
            if (content == TTestFolder::ContentFor(photo) &&
                (name == photo || name == Lower(photo))) {
                known = seen.insert(photo).second;
            }
        }
        if (!known) {
            broken += "'" + name + "' (" + (content.empty() ? "empty" : content) + ") ";
        }
    }
    if (seen.size() != Photos().size()) {
        broken += std::to_string(Photos().size() - seen.size()) + " lost";
    }
    return broken;
}

// Puts the photos in `folder` of `card` and lower-cases their extensions, the card's process
// killed just before the run's call number `killAt` on it.
void RunKilledAt(TExfatMount& card, const std::string& folder, const std::string& journals,
                 int killAt, TRunReport& report) {
    fs::create_directory(folder);
    for (const std::string& photo : Photos()) {
        std::ofstream(folder + "/" + photo, std::ios::binary) << TTestFolder::ContentFor(photo);
    }
    RunJournalFolder = journals;
    TCallHooks hooks;
    int calls = 0;
    hooks.before = [&](const TSystemCall& call) {
        const bool ofTheCard = call.kind == ckRenameat2 || call.kind == ckRenameat ||
                               call.kind == ckLinkat || call.kind == ckMknodat ||
                               call.kind == ckUnlinkat || call.kind == ckFstatat;
        if (ofTheCard && ++calls == killAt) {
            card.KillDaemon();
        }
    };
    TSelection selection;
    for (const std::string& photo : Photos()) {
        selection.paths.push_back(folder + "/" + photo);
    }
    selection.count = kPhotos;
    ChangeExtensionCase(selection, cdLower, report);
    RunJournalFolder.clear();
}

TEST(CardLoss, CardProcessKilledMidRunIsPutRightWhenTheCardIsBack) {
    int withDebris = 0;
    int putRight = 0;
    for (const int killAt : {3, 8, 14, 25, 37, 50, 66, 81}) {
        SCOPED_TRACE("the card's process killed before call " + std::to_string(killAt));
        TExfatMount card;
        const std::string whyNot = card.Mount(true, "PHOTOS");
        if (!whyNot.empty()) {
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
        }
        const std::string folder = card.MountPoint() + "/DCIM";
        TTestFolder state;
        const std::string journals = state.Path() + "/zelumbar";
        TRunReport report;
        RunKilledAt(card, folder, journals, killAt, report);
        ASSERT_FALSE(report.refusals.empty()) << "the card went in the middle of the run";
        ASSERT_EQ(JournalsIn(journals).size(), 1u) << "the run keeps its journal";
        // And says both, for its last page.
        const int gone = report.mediumGone.load();
        EXPECT_TRUE(gone == ECONNABORTED || gone == ENOTCONN) << gone;
        EXPECT_TRUE(report.journalKept.load());
        {
            // Marked with what the run knew it left between two steps.
            std::ifstream file(journals + "/" + JournalsIn(journals)[0], std::ios::binary);
            TRunJournal kept;
            ASSERT_TRUE(DecodeJournal(std::string(std::istreambuf_iterator<char>(file), {}), kept));
            std::set<std::string> open(kept.leftOpen.begin(), kept.leftOpen.end());
            for (const TRefusal& refusal : report.refusals) {
                for (const std::string& name : {refusal.leftAs, refusal.emptyFileLeftAs}) {
                    EXPECT_TRUE(name.empty() || open.count(name) != 0) << name;
                }
            }
        }
        // The card dead, then out: the journal waits for it, and says for which.
        for (const bool out : {false, true}) {
            if (out) {
                ASSERT_TRUE(card.Unmount());
            }
            const TRecovery recovery = RecoverInterruptedRuns(journals);
            ASSERT_EQ(recovery.kept.size(), 1u);
            EXPECT_EQ(recovery.kept[0].folderPath, folder);
            EXPECT_EQ(recovery.kept[0].volumeLabel, "PHOTOS");
            EXPECT_EQ(JournalsIn(journals).size(), 1u);
        }
        ASSERT_EQ(card.Remount(), "");
        const std::string before = Broken(folder);
        withDebris += before.find("zelumbar-") != std::string::npos ||
                              before.find("empty") != std::string::npos
                          ? 1
                          : 0;
        const TRecovery recovery = RecoverInterruptedRuns(journals);
        EXPECT_TRUE(recovery.kept.empty());
        EXPECT_EQ(Broken(folder), "") << "before the recovery: " << before;
        EXPECT_TRUE(JournalsIn(journals).empty());
        if (!recovery.folders.empty()) {
            EXPECT_EQ(recovery.folders[0].folderPath, folder);
            EXPECT_EQ(recovery.folders[0].volumeLabel, "PHOTOS");
            putRight += static_cast<int>(recovery.folders[0].putRight.size());
            EXPECT_TRUE(recovery.folders[0].notPutRight.empty());
        }
    }
    std::cout << "trials with a passing name or an empty file on the card: " << withDebris
              << " of 8; files put right: " << putRight << "\n";
}

// The card back in after a lost run, but its folder renamed and another made at its path: the
// other is not touched, not even an empty file under a planned name; the journal waits, and
// puts the run's folder right once it has its name again.
TEST(CardLoss, AnotherFolderAtThePathOnTheCardIsNotTouched) {
    TExfatMount card;
    const std::string whyNot = card.Mount(true, "PHOTOS");
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    const std::string folder = card.MountPoint() + "/DCIM";
    TTestFolder state;
    const std::string journals = state.Path() + "/zelumbar";
    TRunReport report;
    RunKilledAt(card, folder, journals, 25, report);
    ASSERT_TRUE(card.Unmount());
    ASSERT_EQ(card.Remount(), "");
    fs::rename(folder, folder + ".old");
    fs::create_directory(folder);
    std::ofstream(folder + "/IMG_0001.JPG") << "another photo";
    std::ofstream(folder + "/IMG_0002.jpg"); // empty
    const TRecovery recovery = RecoverInterruptedRuns(journals);
    EXPECT_EQ(recovery.kept.size(), 1u);
    EXPECT_TRUE(recovery.folders.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    EXPECT_EQ(fs::file_size(folder + "/IMG_0002.jpg"), 0u);
    EXPECT_EQ(JournalsIn(journals).size(), 1u);
    fs::remove_all(folder);
    fs::rename(folder + ".old", folder);
    EXPECT_TRUE(RecoverInterruptedRuns(journals).kept.empty());
    EXPECT_EQ(Broken(folder), "");
    EXPECT_TRUE(JournalsIn(journals).empty());
}

// The run's renames are on the medium before its journal goes: a copy of the image taken right
// after the run holds every photo under its new name and nothing between two steps.
TEST(CardLoss, MediumRightAfterTheRunHoldsNoDebris) {
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TExfatMount card;
        const std::string whyNot = card.Mount(true);
        if (!whyNot.empty()) {
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
        }
        const std::string folder = card.MountPoint() + "/DCIM";
        fs::create_directory(folder);
        for (const std::string& photo : Photos()) {
            std::ofstream(folder + "/" + photo, std::ios::binary) << TTestFolder::ContentFor(photo);
        }
        TTestFolder state;
        RunJournalFolder = state.Path() + "/zelumbar";
        TSelection selection;
        for (const std::string& photo : Photos()) {
            selection.paths.push_back(folder + "/" + photo);
        }
        selection.count = kPhotos;
        TRunReport report;
        ChangeExtensionCase(selection, cdLower, report);
        ASSERT_TRUE(JournalsIn(RunJournalFolder).empty());
        EXPECT_FALSE(report.journalKept.load());
        EXPECT_EQ(report.mediumGone.load(), 0);
        RunJournalFolder.clear();
        TExfatMount snapshot;
        ASSERT_EQ(snapshot.MountSnapshotOf(card), "");
        const std::string copy = snapshot.MountPoint() + "/DCIM";
        EXPECT_EQ(Broken(copy), "");
        for (const std::string& photo : Photos()) {
            EXPECT_TRUE(fs::exists(copy + "/" + Lower(photo))) << photo;
        }
    }
}

} // namespace
