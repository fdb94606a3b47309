// The runs on the kernel's own vfat, a FAT32 card as a desktop mounts it: names ending in a
// dot or a space, a run of 10 000 photos, and the calls per file of each way. Run inside
// user-mode Linux by run_in_uml.sh, which gives the card in ZELUMBAR_VFAT_FOLDER.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_in_place.h"
#include "engine/run_report.h"

#include "call_hooks.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class Vfat : public testing::Test {
protected:
    void SetUp() override {
        if (VfatFolder().empty()) {
            GTEST_SKIP() << "no vfat card given (tests/vfat/run_in_uml.sh gives one)";
        }
    }
};

enum TRun { ruNumbered, ruReplace, ruLower };

void RunOnCard(TRun run, const TSelection& selection, TRunReport& report) {
    TNumberingOptions options;
    switch (run) {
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

// vfat drops the dots that end a name, when it stores one and when it looks one up: an old name
// so ending finds the file of the shorter name. The run refuses it and says why, whichever file
// that is. A name ending in a space vfat neither holds nor finds: the file is not found. A new
// name so ending is stored without them, as everywhere.
TEST_F(Vfat, OldNameEndingInADotOrASpaceIsRefused) {
    struct TRow {
        const char* what;
        std::vector<std::string> onCard; // as vfat holds them
        std::string selected;
        TRun run;
        TRefusalReason reason;
    };
    const TRow rows[] = {
        {"given back unchanged", {"notes"}, "notes.", ruLower, rfEndNotHeld},
        {"renamed, the shorter name another file",
         {"notes", "b.txt"},
         "notes.",
         ruNumbered,
         rfEndNotHeld},
        {"ending in dots", {"clip"}, "clip..", ruReplace, rfEndNotHeld},
        {"ending in a space", {"memo.txt"}, "memo.txt ", ruReplace, rfFileGone},
        {"ending in a space and a dot", {"memo"}, "memo .", ruNumbered, rfFileGone},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        TTestFolder folder(VfatFolder());
        folder.Create(row.onCard);
        const std::int32_t totalBefore = ProcessedTotal;
        TRunReport report;
        RunOnCard(row.run, folder.Select({row.selected}), report);
        EXPECT_EQ(folder.Listing(), ExpectedListing(row.onCard, {}));
        EXPECT_EQ(report.renamed, 0);
        ASSERT_EQ(report.refusals.size(), 1u);
        EXPECT_EQ(report.refusals[0].reason, row.reason);
        EXPECT_EQ(report.refusals[0].bareName, row.selected);
        EXPECT_EQ(ProcessedTotal, totalBefore + 1);
    }
}

TEST_F(Vfat, NewNameEndingInADotIsStoredWithoutIt) {
    TTestFolder folder(VfatFolder());
    folder.Create({"readme", "a.txt"});
    TRunReport report;
    RunOnCard(ruNumbered, folder.Select({"readme", "a.txt"}), report);
    EXPECT_TRUE(report.refusals.empty());
    EXPECT_EQ(report.renamed, 2);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"readme", "a.txt"},
                                                {{"readme", "Отпуск1"}, {"a.txt", "Отпуск2.txt"}}));
}

std::string Photo(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
    return name;
}

std::string Renamed(TRun run, int i) {
    const std::string photo = Photo(i);
    switch (run) {
    case ruNumbered:
        return "Отпуск" + std::to_string(i + 1) + ".JPG";
    case ruReplace:
        return photo.substr(0, photo.size() - 3) + "jpeg";
    case ruLower:
        break;
    }
    return photo.substr(0, photo.size() - 3) + "jpg";
}

enum TWay { twOwn, twLinkThenUnlink, twCheckThenRename };

// Runs `run` over `files` photos in a new folder on the card, as on a file system that knows no
// way above `way`; checks the card afterwards and gives the engine's calls per file.
double CallsPerFile(TRun run, TWay way, int files) {
    TTestFolder folder(VfatFolder());
    std::vector<std::string> names;
    std::map<std::string, std::string> renames;
    for (int i = 0; i < files; ++i) {
        names.push_back(Photo(i));
        renames[names.back()] = Renamed(run, i);
    }
    folder.Create(names);
    std::int64_t calls = 0;
    TRunReport report;
    {
        TCallHooks hooks;
        hooks.fail = [&](const TSystemCall& call) {
            // The folder's open and the entries read are no calls of a file's rename.
            const bool ofTheFolder =
                call.kind == ckReaddir || (call.kind == ckOpenat && (call.flags & O_CREAT) == 0);
            calls += ofTheFolder ? 0 : 1;
            if (call.kind == ckRenameat2 && way != twOwn) {
                return EINVAL;
            }
            if (call.kind == ckLinkat && way == twCheckThenRename) {
                return EPERM;
            }
            return 0;
        };
        RunOnCard(run, folder.Select(names), report);
    }
    EXPECT_TRUE(report.refusals.empty());
    EXPECT_EQ(report.renamed, files);
    EXPECT_EQ(folder.Listing(), ExpectedListing(names, renames));
    return static_cast<double>(calls) / files;
}

// The card's own way is the no-replace flag; vfat refuses hard links (EPERM), so the link way
// falls to check then rename by itself. A case-only rename goes through a passing name.
TEST_F(Vfat, CallsPerFileOfEachWay) {
    struct TRow {
        const char* name;
        TRun run;
        TWay way;
        int files;
        double most;
    };
    const TRow rows[] = {
        // A bound above 1: the folder's own look and listing come once a run, not once a file.
        {"numbered, the card's own way", ruNumbered, twOwn, 10000, 1.01},
        {"replace, the card's own way", ruReplace, twOwn, 1000, 1.01},
        {"lower, the card's own way", ruLower, twOwn, 1000, 6.02},
        {"numbered, link then unlink", ruNumbered, twLinkThenUnlink, 1000, 4.01},
        {"lower, link then unlink", ruLower, twLinkThenUnlink, 1000, 8.02},
        {"numbered, check then rename", ruNumbered, twCheckThenRename, 1000, 3.01},
        {"lower, check then rename", ruLower, twCheckThenRename, 1000, 8.02},
    };
    std::printf("calls per file on vfat:\n");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const double perFile = CallsPerFile(row.run, row.way, row.files);
        std::printf("  %s, %d files: %.3f\n", row.name, row.files, perFile);
        EXPECT_LE(perFile, row.most);
    }
}

} // namespace
