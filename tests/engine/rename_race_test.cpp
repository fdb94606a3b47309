// Another program changing the folder at the worst moment of a rename, and calls that fail
// half way: no file is ever replaced or removed, and every file stays under a visible name.
#include "engine/extension_replacement.h"
#include "engine/rename_batch.h"
#include "engine/rename_in_place.h"
#include "engine/run_report.h"

#include "call_hooks.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using TListing = std::map<std::string, std::string>;
constexpr auto kWays = {TRenameFolder::nwRenameFlag, TRenameFolder::nwLinkThenUnlink,
                        TRenameFolder::nwCheckThenRename};

bool Names(const TSystemCall& call, const std::string& name) {
    return call.name == name || call.target == name;
}

// A case-only rename while another program creates the new name (the file system does not
// fold case here, so the names are two entries): the other file must survive.
TEST(RenameRace, CaseOnlyRenameNeverReplacesANameCreatedMeanwhile) {
    for (const auto way : kWays) {
        SCOPED_TRACE("way " + std::to_string(way));
        TTestFolder folder;
        folder.Create({"a.txt"});
        TRenameFolder renameFolder(folder.Path(), way);
        TCallHooks hooks;
        bool created = false;
        hooks.before = [&](const TSystemCall& call) {
            if (!created && Names(call, "a.TXT")) {
                created = true;
                PutFileOver(folder.PathOf("a.TXT"), "other program");
            }
        };
        TRefusal refusal;
        EXPECT_FALSE(RenameInPlace(renameFolder, "a.txt", "a.TXT", &refusal));
        EXPECT_EQ(refusal.reason, rfNameTaken);
        EXPECT_EQ(refusal.leftAs, "");
        EXPECT_EQ(refusal.holderName, "a.TXT") << "unknown to the folder's index, found on disk";
        const TListing expected = {{"a.txt", TTestFolder::ContentFor("a.txt")},
                                   {"a.TXT", "other program"}};
        EXPECT_EQ(folder.Listing(), expected);
    }
}

// Another program saves a file under the new name right after the engine has found it free.
TEST(RenameRace, NewNameTakenAfterItWasFoundFree) {
    for (const auto way : kWays) {
        SCOPED_TRACE("way " + std::to_string(way));
        TTestFolder folder;
        folder.Create({"a.txt"});
        TRenameFolder renameFolder(folder.Path(), way);
        TCallHooks hooks;
        bool put = false;
        hooks.after = [&](const TSystemCall& call, int) {
            if (!put && call.name == "b.txt" && !IsMove(call)) {
                put = true;
                PutFileOver(folder.PathOf("b.txt"), "other program");
            }
        };
        // The flag and the link refuse by themselves: a file put there first is simply seen.
        hooks.before = [&](const TSystemCall& call) {
            if (!put && IsMove(call) && call.target == "b.txt" && call.kind != ckRenameat) {
                put = true;
                PutFileOver(folder.PathOf("b.txt"), "other program");
            }
        };
        TRefusal refusal;
        EXPECT_FALSE(RenameInPlace(renameFolder, "a.txt", "b.txt", &refusal));
        EXPECT_EQ(refusal.reason, rfNameTaken);
        EXPECT_EQ(refusal.holderName, "b.txt");
        const TListing expected = {{"a.txt", TTestFolder::ContentFor("a.txt")},
                                   {"b.txt", "other program"}};
        EXPECT_EQ(folder.Listing(), expected);
    }
}

// Another program saves a file under the old name while the file is under both names.
TEST(RenameRace, OldNameTakenWhileLinkedTwice) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    TRenameFolder renameFolder(folder.Path(), TRenameFolder::nwLinkThenUnlink);
    TCallHooks hooks;
    hooks.after = [&](const TSystemCall& call, int result) {
        if (call.kind == ckLinkat && result == 0) {
            PutFileOver(folder.PathOf("a.txt"), "other program");
        }
    };
    EXPECT_TRUE(RenameInPlace(renameFolder, "a.txt", "b.txt"));
    const TListing expected = {{"a.txt", "other program"},
                               {"b.txt", TTestFolder::ContentFor("a.txt")}};
    EXPECT_EQ(folder.Listing(), expected);
}

// The old name cannot be removed after the link: the new name is taken back, and the file is
// under its old name alone.
TEST(RenameRace, FailedUnlinkLeavesTheOldNameAlone) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    TRenameFolder renameFolder(folder.Path(), TRenameFolder::nwLinkThenUnlink);
    TCallHooks hooks;
    bool failed = false;
    hooks.fail = [&](const TSystemCall& call) {
        if (call.kind == ckUnlinkat && !failed) {
            failed = true;
            return EIO;
        }
        return 0;
    };
    TRefusal refusal;
    EXPECT_FALSE(RenameInPlace(renameFolder, "a.txt", "b.txt", &refusal));
    EXPECT_EQ(refusal.reason, rfOtherError);
    EXPECT_EQ(refusal.systemError, EIO);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {}));
}

// Calls that fail on the way to the new name leave the file as it was, on every way.
TEST(RenameRace, FailingCallsLeaveTheFileAsItWas) {
    struct TRow {
        TCallKind call;
        int error;
        TRefusalReason reason;
    };
    const std::vector<TRow> rows = {
        {ckRenameat2, EIO, rfOtherError},     {ckRenameat2, EXDEV, rfOtherError},
        {ckRenameat2, EPERM, rfNotPermitted}, {ckLinkat, EIO, rfOtherError},
        {ckLinkat, ENOSPC, rfOtherError},     {ckOpenat, ENOSPC, rfOtherError},
        {ckOpenat, EACCES, rfNotPermitted},   {ckMknodat, ENOSPC, rfOtherError},
        {ckMknodat, EACCES, rfNotPermitted},  {ckRenameat, EIO, rfOtherError},
        {ckRenameat, ENOSPC, rfOtherError},   {ckFstatat, EIO, rfOtherError},
    };
    for (const auto way : kWays) {
        for (const TRow& row : rows) {
            SCOPED_TRACE(std::string(CallName(row.call)) + " " + strerror(row.error) + ", way " +
                         std::to_string(way));
            TTestFolder folder;
            folder.Create({"a.txt"});
            TRenameFolder renameFolder(folder.Path(), way);
            TCallHooks hooks;
            bool failed = false;
            hooks.fail = [&](const TSystemCall& call) {
                if (call.kind == row.call) {
                    failed = true;
                    return row.error;
                }
                return 0;
            };
            TRefusal refusal;
            const bool renamed = RenameInPlace(renameFolder, "a.txt", "b.txt", &refusal);
            if (!failed) {
                EXPECT_TRUE(renamed); // this way does not make the call
                EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {{"a.txt", "b.txt"}}));
                continue;
            }
            EXPECT_FALSE(renamed);
            EXPECT_EQ(refusal.reason, row.reason);
            EXPECT_EQ(refusal.systemError, row.error);
            EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {}));
        }
    }
}

// Both moves from the passing name of a case-only rename fail: the file stays under a name
// that every file view shows, that still holds its old name, and the report says which.
TEST(RenameRace, FileStrandedUnderThePassingNameIsVisibleAndReported) {
    const std::string oldName = ".profile.txt";
    const std::string newName = ".profile.TXT";
    for (const auto way : kWays) {
        SCOPED_TRACE("way " + std::to_string(way));
        TTestFolder folder;
        folder.Create({oldName});
        TRenameFolder renameFolder(folder.Path(), way);
        TCallHooks hooks;
        // The new name is found taken, as the file itself on a case-insensitive file system;
        // every move away from the passing name fails.
        hooks.fail = [&](const TSystemCall& call) {
            if (Names(call, newName)) {
                return EEXIST;
            }
            return IsMove(call) && call.name != oldName ? EIO : 0;
        };
        TRefusal refusal;
        EXPECT_FALSE(RenameInPlace(renameFolder, oldName, newName, &refusal));
        EXPECT_EQ(refusal.reason, rfNameTaken);
        ASSERT_FALSE(refusal.leftAs.empty());
        EXPECT_NE(refusal.leftAs.front(), '.') << refusal.leftAs << " is hidden";
        EXPECT_NE(refusal.leftAs.find(oldName), std::string::npos) << refusal.leftAs;
        const TListing expected = {{refusal.leftAs, TTestFolder::ContentFor(oldName)}};
        EXPECT_EQ(folder.Listing(), expected);
    }
}

// One folder named by several paths (a doubled slash, a symbolic link) is one folder of the
// run, with one index of its names, whichever path the run meets first.
TEST(RenameRace, OneFolderUnderSeveralPathsSharesItsNames) {
    TTestFolder parent;
    TTestFolder folder(parent.Path());
    const std::vector<std::string> files = {"x.md", "y.md", "z.md", "a.txt", "A.doc", "a.PDF"};
    folder.Create(files);
    const std::string link = parent.PathOf("link");
    std::filesystem::create_directory_symlink(folder.Path(), link);
    TSelection selection;
    selection.paths = {folder.PathOf("x.md"),  folder.Path() + "//y.md",  link + "/z.md",
                       folder.PathOf("a.txt"), folder.Path() + "//A.doc", link + "/a.PDF"};
    selection.count = 6;
    TRunReport report;
    ReplaceExtensions(selection, "EXT", report);
    EXPECT_EQ(
        folder.Listing(),
        ExpectedListing(
            files, {{"x.md", "x.EXT"}, {"y.md", "y.EXT"}, {"z.md", "z.EXT"}, {"a.txt", "a.EXT"}}));
    EXPECT_EQ(report.renamed, 4);
    ASSERT_EQ(report.refusals.size(), 2u);
    EXPECT_EQ(report.refusals[0].reason, rfNameTaken);
    EXPECT_EQ(report.refusals[1].reason, rfNameTaken);
}

// open() would stop at the NUL byte and find another folder.
TEST(RenameRace, NulByteInTheFolderPartIsRefused) {
    TTestFolder folder;
    folder.CreateFolder("F");
    folder.Create({"F/a.txt"});
    TSelection selection;
    selection.paths = {folder.Path() + "/F" + std::string(1, '\0') + "x/a.txt"};
    selection.count = 1;
    TRunReport report;
    ReplaceExtensions(selection, "doc", report);
    EXPECT_TRUE(std::filesystem::exists(folder.PathOf("F/a.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("F/a.doc")));
    EXPECT_EQ(report.renamed, 0);
    ASSERT_EQ(report.refusals.size(), 1u);
    EXPECT_EQ(report.refusals[0].reason, rfOtherError);
    EXPECT_EQ(report.refusals[0].systemError, EINVAL);
}

} // namespace
