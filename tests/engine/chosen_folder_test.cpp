// The folder chosen is the folder renamed: the run works in the folders held open since the
// choice, whatever their paths name by then; and a folder whose volume goes away mid-run (the
// card pulled, the file system's process killed) refuses the rest of its files after one call.
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_batch.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/types.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TSelection Through(const std::string& folder, const std::vector<std::string>& names) {
    TSelection selection;
    for (const std::string& name : names) {
        selection.paths.push_back(folder + "/" + name);
    }
    selection.count = static_cast<std::int32_t>(names.size());
    return selection;
}

// A symbolic link repointed, or another card mounted at the path, between choice and run.
TEST(ChosenFolder, RunRenamesInTheFolderChosenWhateverThePathNamesNow) {
    TTestFolder parent;
    TTestFolder chosen(parent.Path());
    TTestFolder other(parent.Path());
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.doc"};
    chosen.Create(names);
    other.Create(names);
    const std::string link = parent.PathOf("card");
    fs::create_directory_symlink(chosen.Path(), link);
    TSelection selection = Through(link, names);
    selection.folders = HoldFolders(selection.paths);
    ASSERT_EQ(selection.folders.size(), 3u);
    EXPECT_EQ(selection.folders[0], selection.folders[2]) << "one descriptor a folder";

    fs::remove(link);
    fs::create_directory_symlink(other.Path(), link);
    TRunReport report;
    ReplaceExtensions(selection, "md", report);

    EXPECT_EQ(other.Listing(), ExpectedListing(names, {})) << "the other folder changed";
    EXPECT_EQ(chosen.Listing(),
              ExpectedListing(names, {{"a.txt", "a.md"}, {"b.txt", "b.md"}, {"c.doc", "c.md"}}));
    EXPECT_TRUE(report.refusals.empty());
}

// Once a call has found the volume gone, the folder's remaining files are refused with that
// errno and no call at all; a folder on another volume goes on.
TEST(ChosenFolder, GoneVolumeRefusesTheRestAfterOneCall) {
    for (const int error : {ENODEV, EIO, ENOTCONN, ECONNABORTED}) {
        SCOPED_TRACE(strerror(error));
        TTestFolder card;
        TTestFolder disk;
        std::vector<std::string> names;
        for (int i = 0; i < 10000; ++i) {
            names.push_back("IMG_" + std::to_string(i) + ".JPG");
        }
        card.Create(names);
        disk.Create({"kept.JPG"});
        TSelection selection = card.Select(names);
        selection.paths.push_back(disk.PathOf("kept.JPG"));
        selection.count += 1;
        int cardCalls = 0;
        TRunReport report;
        {
            TCallHooks hooks;
            hooks.fail = [&](const TSystemCall& call) {
                const bool onTheCard = call.name.rfind("IMG_", 0) == 0;
                cardCalls += onTheCard ? 1 : 0;
                return onTheCard ? error : 0;
            };
            TNumberingOptions options;
            RenameNumbered(selection, "N", options, report);
        }
        EXPECT_EQ(cardCalls, 1);
        ASSERT_EQ(report.refusals.size(), names.size());
        EXPECT_EQ(report.refusals.back().systemError, error);
        EXPECT_EQ(report.refusals.back().bareName, names.back());
        EXPECT_EQ(report.renamed, 1);
        EXPECT_TRUE(fs::exists(disk.PathOf("N10001.JPG")));
        EXPECT_EQ(card.Listing(), ExpectedListing(names, {}));
    }
}

// The process of the FUSE file system, found by its mount point among the processes.
pid_t FileSystemProcess(const std::string& mountPoint) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), {});
        if (line.rfind("mount.exfat-fuse", 0) != std::string::npos &&
            line.find(mountPoint) != std::string::npos) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return 0;
}

// The card's file system process killed mid-run, as when the card is pulled: the rest of the
// files are refused, each after no call, and the run ends as any other.
TEST(ChosenFolder, CardPulledMidRunOnExfat) {
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    const pid_t fileSystem = FileSystemProcess(mount.MountPoint());
    if (fileSystem == 0) {
        GTEST_SKIP() << "the exFAT process is not found";
    }
    TTestFolder card(mount.MountPoint());
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("DSC" + std::to_string(i) + ".JPG");
    }
    card.Create(names);
    TSelection selection = card.Select(names);
    selection.folders = HoldFolders(selection.paths);
    TRunReport report;
    int callsAfter = 0;
    {
        TCallHooks hooks;
        int renames = 0;
        bool killed = false;
        hooks.after = [&](const TSystemCall& call, int) {
            // The card's sync at the end is asked once, and fails: the renames done are not
            // known to be on the card.
            callsAfter += killed && call.kind != ckSyncfs ? 1 : 0;
            if (call.kind == ckRenameat && ++renames == 500 && !killed) {
                killed = kill(fileSystem, SIGKILL) == 0;
            }
        };
        TNumberingOptions options;
        RenameNumbered(selection, "P", options, report);
    }
    EXPECT_EQ(report.renamed, 500);
    ASSERT_EQ(report.refusals.size(), names.size() - 500);
    const int gone = report.refusals.front().systemError;
    EXPECT_TRUE(gone == ECONNABORTED || gone == ENOTCONN) << strerror(gone);
    for (const TRefusal& refusal : report.refusals) {
        EXPECT_EQ(refusal.systemError, gone) << refusal.bareName;
    }
    EXPECT_LE(callsAfter, 1);
    EXPECT_NE(report.syncError.load(), 0);
}

} // namespace
