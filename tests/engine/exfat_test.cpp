// The renames on a real case-insensitive file system: exFAT through FUSE on a loop device.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_in_place.h"
#include "handles/file_descriptor.h"

#include "engine/run_report.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

class Exfat : public testing::Test {
protected:
    static void SetUpTestSuite() {
        mount_ = std::make_unique<TExfatMount>();
        whyNot_ = mount_->Mount();
    }
    static void TearDownTestSuite() { mount_.reset(); }

    void SetUp() override {
        if (!whyNot_.empty()) {
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot_;
        }
        folder_ = std::make_unique<TTestFolder>(mount_->MountPoint());
    }
    void TearDown() override { folder_.reset(); }

    TTestFolder& Folder() { return *folder_; }

private:
    static inline std::unique_ptr<TExfatMount> mount_;
    static inline std::string whyNot_;
    std::unique_ptr<TTestFolder> folder_;
};

TEST_F(Exfat, CaseOnlyRenameTakesEffect) {
    Folder().Create({"x1.txt", "photo.JPG"});
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(Folder().Select({"x1.txt"}), "X", options, report);
    TRenameFolder folder(Folder().Path());
    EXPECT_TRUE(RenameInPlace(folder, "photo.JPG", "photo.jpg"));
    EXPECT_EQ(Folder().Listing(),
              ExpectedListing({"x1.txt", "photo.JPG"},
                              {{"x1.txt", "X1.txt"}, {"photo.JPG", "photo.jpg"}}));
}

TEST_F(Exfat, NameDifferingOnlyInCaseIsRefused) {
    const std::vector<std::string> files = {"a.txt", "REPORT1.txt"};
    Folder().Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(Folder().Select({"a.txt"}), "report", options, report);
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, {}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 1);
}

// The refusal names the holder as exFAT spells it, whatever letter case was wanted.
TEST_F(Exfat, RefusalNamesTheHolderAsSpeltOnDisk) {
    struct TRow {
        std::vector<std::string> files;
        std::string base;
        std::string wanted;
        std::string holder;
    };
    const TRow rows[] = {
        {{"a.txt", "X1.TXT"}, "x", "x1.txt", "X1.TXT"},
        {{"b.jpg", "ФОТО1.JPG"}, "фото", "фото1.jpg", "ФОТО1.JPG"},
        {{"c.txt", "Σ1.TXT"}, "σ", "σ1.txt", "Σ1.TXT"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.wanted);
        TTestFolder folder(Folder().Path());
        folder.Create(row.files);
        TNumberingOptions options;
        TRunReport report;
        RenameNumbered(folder.Select({row.files[0]}), row.base, options, report);
        EXPECT_EQ(folder.Listing(), ExpectedListing(row.files, {}));
        ASSERT_EQ(report.refusals.size(), 1u);
        EXPECT_EQ(report.refusals[0].reason, rfNameTaken);
        EXPECT_EQ(report.refusals[0].newName, row.wanted);
        EXPECT_EQ(report.refusals[0].holderName, row.holder);
    }
}

// exFAT through FUSE takes neither the no-replace flag nor hard links: the last way must
// still rename to free names and refuse taken ones.
TEST_F(Exfat, ChainOfNamesInSelectionOrder) {
    const std::vector<std::string> files = {"a.txt", "X1.txt", "b.txt", "x4.txt"};
    Folder().Create(files);
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(Folder().Select({"a.txt", "X1.txt", "b.txt"}), "X", options, report);
    EXPECT_EQ(Folder().Listing(),
              ExpectedListing(files, {{"X1.txt", "X2.txt"}, {"b.txt", "X3.txt"}}));
    TRenameFolder folder(Folder().Path());
    EXPECT_FALSE(RenameInPlace(folder, "X3.txt", "X4.TXT"));
    EXPECT_FALSE(RenameInPlace(folder, "X3.txt", "X2.txt"));
}

TEST_F(Exfat, ExtensionRunsChangeLetterCase) {
    const std::vector<std::string> files = {"photo.JPG", "song.Mp3", "a.txt", "a.doc"};
    Folder().Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport lower;
    ChangeExtensionCase(Folder().Select({"photo.JPG", "song.Mp3"}), cdLower, lower);
    TRunReport replace;
    ReplaceExtensions(Folder().Select({"song.mp3", "a.txt", "a.doc"}), "MP3", replace);
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, {{"photo.JPG", "photo.jpg"},
                                                          {"song.Mp3", "song.MP3"},
                                                          {"a.txt", "a.MP3"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 5);
}

// Another program creates the new name of a case-only rename at the worst moment: right after
// the folder was read, or while the file is under its passing name. exFAT folds a and A alike
// but tells ǆ from ǅ. The other program's file is never replaced, and ours is never lost.
TEST_F(Exfat, CaseOnlyRenameNeverReplacesANameCreatedMeanwhile) {
    struct TRow {
        std::string oldName, newName;
        bool whilePassing;   // else before the engine first names the new name
        std::string oldLeft; // the name our file keeps; empty when left under the passing name
    };
    const std::vector<TRow> rows = {
        {"a.txt", "A.TXT", true, ""},
        {"ǆ1.txt", "ǅ1.txt", false, "ǆ1.txt"},
        {"ſ.txt", "s.txt", false, "ſ.txt"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.oldName + " to " + row.newName);
        TTestFolder folder(Folder().Path());
        folder.Create({row.oldName});
        TRenameFolder renameFolder(folder.Path());
        TCallHooks hooks;
        bool created = false;
        const auto create = [&] {
            created = true;
            const TFileDescriptor other(open(folder.PathOf(row.newName).c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            ASSERT_TRUE(other.Valid()) << strerror(errno);
            ASSERT_EQ(write(other.Get(), "other program", 13), 13);
        };
        hooks.before = [&](const TSystemCall& call) {
            if (!created && !row.whilePassing &&
                (call.name == row.newName || call.target == row.newName)) {
                create();
            }
        };
        hooks.after = [&](const TSystemCall& call, int result) {
            if (!created && row.whilePassing && IsMove(call) && result == 0 &&
                call.name == row.oldName && call.target != row.newName) {
                create();
            }
        };
        TRefusal refusal;
        EXPECT_FALSE(RenameInPlace(renameFolder, row.oldName, row.newName, &refusal));
        EXPECT_TRUE(created);
        EXPECT_EQ(refusal.reason, rfNameTaken);
        const std::string ours = row.oldLeft.empty() ? refusal.leftAs : row.oldLeft;
        EXPECT_EQ(refusal.leftAs.empty(), !row.oldLeft.empty());
        const std::map<std::string, std::string> expected = {
            {row.newName, "other program"}, {ours, TTestFolder::ContentFor(row.oldName)}};
        EXPECT_EQ(folder.Listing(), expected);
    }
}

// The file cannot be brought on from its passing name, nor back: it stays there, visible,
// still holding its old name, and the run's report says where it is.
TEST_F(Exfat, FileStrandedUnderThePassingNameIsVisibleAndReported) {
    Folder().Create({"a.txt"});
    TCallHooks hooks;
    hooks.fail = [](const TSystemCall& call) {
        return IsMove(call) && call.name != "a.txt" ? EIO : 0;
    };
    TRunReport report;
    ChangeExtensionCase(Folder().Select({"a.txt"}), cdUpper, report);
    ASSERT_EQ(report.refusals.size(), 1u);
    const TRefusal& refusal = report.refusals.front();
    EXPECT_EQ(refusal.reason, rfOtherError);
    EXPECT_EQ(refusal.systemError, EIO);
    ASSERT_FALSE(refusal.leftAs.empty());
    EXPECT_NE(refusal.leftAs.front(), '.');
    EXPECT_NE(refusal.leftAs.find("a.txt"), std::string::npos) << refusal.leftAs;
    const std::map<std::string, std::string> expected = {
        {refusal.leftAs, TTestFolder::ContentFor("a.txt")}};
    EXPECT_EQ(Folder().Listing(), expected);
}

// A whole run against another program that keeps creating the new name of the file being
// renamed, as fast as it can: whenever it wins, both files stay, each exactly once, and the
// report lists ours with the name it is under.
TEST_F(Exfat, RunAgainstAnotherProgramCreatingTheNewNames) {
    const int files = 300;
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
    }
    Folder().Create(names);
    std::atomic<bool> done{false};
    std::atomic<int> created{0};
    TRunReport report;
    std::thread other([&] {
        while (!done.load()) {
            const int at = report.visited.load() - 1;
            if (at < 0) {
                continue;
            }
            const std::string name = "f" + std::to_string(at) + ".TXT";
            const TFileDescriptor file(
                open(Folder().PathOf(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file.Valid() && write(file.Get(), "other program", 13) == 13) {
                ++created;
            }
        }
    });
    ChangeExtensionCase(Folder().Select(names), cdUpper, report);
    done = true;
    other.join();

    std::map<std::string, std::string> expected;
    for (int i = 0; i < files; ++i) {
        expected["f" + std::to_string(i) + ".TXT"] = TTestFolder::ContentFor(names[i]);
    }
    for (const TRefusal& refusal : report.refusals) {
        SCOPED_TRACE(refusal.bareName);
        EXPECT_EQ(refusal.reason, rfNameTaken);
        const std::string ours = refusal.leftAs.empty() ? refusal.bareName : refusal.leftAs;
        expected[ours] = TTestFolder::ContentFor(refusal.bareName);
        expected[refusal.newName] = "other program";
    }
    const std::map<std::string, std::string> listing = Folder().Listing();
    EXPECT_EQ(listing, expected);
    // Every file the other program created is still there.
    EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                            [](const auto& entry) { return entry.second == "other program"; }),
              created.load());
    std::printf("the other program created %d of the new names first\n", created.load());
}

} // namespace
