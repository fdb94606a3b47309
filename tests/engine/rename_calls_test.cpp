// The calls a run makes per file on each no-replace way, counted through the engine's call
// table: a way that makes more calls than its promise needs is slow on a memory card, where
// each call is a round trip to the file system's process. The renames are checked on disk too.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_in_place.h"
#include "engine/run_report.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum TRun { ruNumbered, ruReplace, ruLower };

struct TCallsCase {
    const char* name;
    TRun run;
    TRenameFolder::TNoReplaceWay way;
    int files;
    double mostCallsPerFile; // a case-only rename is two moves
};

// A case prints as its name: ctest's names then hold no bytes of the parameter.
void PrintTo(const TCallsCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

std::string OldName(TRun run, int i) {
    return run == ruNumbered ? "IMG_" + std::to_string(i + 1000) + ".JPG"
                             : "p" + std::to_string(i) + ".JPG";
}

std::string NewName(TRun run, int i) {
    switch (run) {
    case ruNumbered:
        return "Отпуск" + std::to_string(i + 1) + ".JPG";
    case ruReplace:
        return "p" + std::to_string(i) + ".jpeg";
    case ruLower:
        break;
    }
    return "p" + std::to_string(i) + ".jpg";
}

// Runs `run` over `files` files in a new folder below `parent`, as on a file system that knows
// no ways above `way`; gives the engine's calls per file and checks the folder afterwards.
double CallsPerFile(const TCallsCase& row, const std::string& parent) {
    TTestFolder folder(parent);
    std::vector<std::string> names;
    std::map<std::string, std::string> renames;
    for (int i = 0; i < row.files; ++i) {
        names.push_back(OldName(row.run, i));
        renames[names.back()] = NewName(row.run, i);
    }
    folder.Create(names);
    const TSelection selection = folder.Select(names);
    std::int64_t calls = 0;
    TRunReport report;
    {
        TCallHooks hooks;
        hooks.fail = [&](const TSystemCall& call) {
            // The folder's open, its identity, its kind, the entries read and its sync once
            // the run is over are no calls of a file's rename.
            const bool ofTheFolder = call.kind == ckReaddir || call.kind == ckFdopendir ||
                                     call.kind == ckFstat || call.kind == ckFstatfs ||
                                     call.kind == ckFsync || call.kind == ckSyncfs ||
                                     (call.kind == ckOpenat && (call.flags & O_CREAT) == 0);
            calls += ofTheFolder ? 0 : 1;
            if (call.kind == ckRenameat2 && row.way != TRenameFolder::nwRenameFlag) {
                return EINVAL;
            }
            if (call.kind == ckLinkat && row.way == TRenameFolder::nwCheckThenRename) {
                return EPERM;
            }
            return 0;
        };
        TNumberingOptions options;
        switch (row.run) {
        case ruNumbered:
            RenameNumbered(selection, "Отпуск", options, report);
            break;
        case ruReplace:
            ReplaceExtensions(selection, "jpeg", report);
            break;
        case ruLower:
            ChangeExtensionCase(selection, cdLower, report);
            break;
        }
    }
    EXPECT_TRUE(report.refusals.empty());
    EXPECT_EQ(folder.Listing(), ExpectedListing(names, renames));
    return static_cast<double>(calls) / row.files;
}

const TCallsCase kCases[] = {
    {"numbered_check_then_rename", ruNumbered, TRenameFolder::nwCheckThenRename, 10000, 3.01},
    {"replace_check_then_rename", ruReplace, TRenameFolder::nwCheckThenRename, 10000, 3.01},
    {"lower_check_then_rename", ruLower, TRenameFolder::nwCheckThenRename, 10000, 4.01},
    {"numbered_link_then_unlink", ruNumbered, TRenameFolder::nwLinkThenUnlink, 10000, 4.01},
    {"numbered_rename_flag", ruNumbered, TRenameFolder::nwRenameFlag, 100000, 1.0},
    {"lower_rename_flag", ruLower, TRenameFolder::nwRenameFlag, 10000, 1.0},
};

class RenameCalls : public testing::TestWithParam<TCallsCase> {};

TEST_P(RenameCalls, NoMoreCallsPerFileThanTheWayNeeds) {
    EXPECT_LE(CallsPerFile(GetParam(), ""), GetParam().mostCallsPerFile);
}

INSTANTIATE_TEST_SUITE_P(Ways, RenameCalls, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// exFAT through FUSE knows neither the flag nor hard links, and ignores letter case: a
// case-only rename goes through a passing name, two moves of three calls, once the folder is
// known to take the new name for the file itself, since a plain rename there would lose a file
// held open under its new spelling.
TEST(RenameCallsOnExfat, CaseOnlyAndNumberedRenames) {
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    EXPECT_LE(CallsPerFile({"lower", ruLower, TRenameFolder::nwRenameFlag, 1000, 6.02},
                           mount.MountPoint()),
              6.02);
    EXPECT_LE(CallsPerFile({"numbered", ruNumbered, TRenameFolder::nwRenameFlag, 1000, 3.01},
                           mount.MountPoint()),
              3.01);
    // Where the probe finds the letter case changed in place, with no open target moved aside:
    // one plain rename a file after the first two, which learn the folder's ways. vfat's plain
    // rename changes nothing, so there the passing name stays, held probe or not.
    if (!VfatFolder().empty()) {
        return;
    }
    const TCaseProbeHeldUnderItsOwnName probeHeld;
    EXPECT_LE(CallsPerFile({"lower_in_place", ruLower, TRenameFolder::nwRenameFlag, 1000, 1.02},
                           mount.MountPoint()),
              1.02);
}

} // namespace
