// The renames on a real case-insensitive file system: exFAT through FUSE on a loop device.
#include "engine/case_folding.h"
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/file_system_kind.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_in_place.h"
#include "handles/file_descriptor.h"

#include "engine/run_report.h"
#include "engine/system_calls.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/statfs.h>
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

// A new name the card cannot store is told as such, not as a file gone: exfat-fuse answers
// ENOENT for it, the kernel's drivers EINVAL. Nothing on the card changes.
TEST_F(Exfat, NameTheCardCannotStoreIsToldAsSuch) {
    Folder().Create({"a.doc", "b.doc"});
    TRunReport report;
    ReplaceExtensions(Folder().Select({"a.doc", "gone.doc", "b.doc"}), "t*t", report);
    ASSERT_EQ(report.refusals.size(), 3u);
    const bool kernel = !VfatFolder().empty();
    for (const std::size_t i : {0u, 2u}) {
        EXPECT_EQ(report.refusals[i].reason, kernel ? rfNameNotAllowed : rfNameNotStored)
            << report.refusals[i].bareName;
        EXPECT_TRUE(report.refusals[i].leftAs.empty());
    }
    // The kernel judges the new name before it looks for the old one.
    EXPECT_EQ(report.refusals[1].reason, kernel ? rfNameNotAllowed : rfFileGone);
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(Folder().Listing(), ExpectedListing({"a.doc", "b.doc"}, {}));
}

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

// Where the probe finds a plain rename changing the letter case in place, a case-only rename is
// that one call, against another program at its worst moment: exFAT keeps one entry for both
// spellings, so nothing can be created under the new one meanwhile, and the rename renames the
// entry the old name finds, replacing none. A name of other letters than Latin ones is no
// such rename: exFAT may hold it beside the old one, and the passing name stays.
TEST_F(Exfat, CaseChangeInPlaceNeverReplaces) {
    if (!VfatFolder().empty()) {
        GTEST_SKIP() << "vfat's plain rename changes no letter case: it has no such way";
    }
    enum TActor { acCreateNew, acMoveOursAway, acMoveOursAwayAndCreateOld };
    struct TRow {
        std::string oldName, newName;
        TActor actor; // right before the first call that names the new name
        bool renamed;
        std::map<std::string, std::string> left; // "ours" stands for our file's content
    };
    const std::vector<TRow> rows = {
        {"a.txt", "A.TXT", acCreateNew, true, {{"A.TXT", "ours"}}},
        {"ǆ1.txt", "ǅ1.txt", acCreateNew, false, {{"ǆ1.txt", "ours"}, {"ǅ1.txt", "other"}}},
        {"a.txt", "A.TXT", acMoveOursAway, false, {{"moved.txt", "ours"}}},
        {"a.txt",
         "A.TXT",
         acMoveOursAwayAndCreateOld,
         true,
         {{"moved.txt", "ours"}, {"A.TXT", "other"}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.oldName + " to " + row.newName + ", actor " + std::to_string(row.actor));
        TTestFolder folder(Folder().Path());
        folder.Create({row.oldName, "b.txt", "c.txt"});
        const TCaseProbeHeldUnderItsOwnName probeHeld;
        TRenameFolder renameFolder(folder.Path());
        // The folder is found to ignore case on one file, the probe is made at the next.
        ASSERT_TRUE(RenameInPlace(renameFolder, "b.txt", "B.txt"));
        ASSERT_TRUE(RenameInPlace(renameFolder, "c.txt", "C.txt"));
        TCallHooks hooks;
        int calls = 0;
        bool acted = false;
        hooks.before = [&](const TSystemCall& call) {
            ++calls;
            if (acted || (call.name != row.newName && call.target != row.newName)) {
                return;
            }
            acted = true;
            if (row.actor != acCreateNew) {
                ASSERT_EQ(
                    rename(folder.PathOf(row.oldName).c_str(), folder.PathOf("moved.txt").c_str()),
                    0);
            }
            if (row.actor != acMoveOursAway) {
                const std::string name = row.actor == acCreateNew ? row.newName : "a.Txt";
                const TFileDescriptor other(open(folder.PathOf(name).c_str(),
                                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                // Under another spelling of a name that is there, exFAT refuses the file.
                ASSERT_EQ(other.Valid(), row.newName != "A.TXT" || row.actor != acCreateNew);
                if (other.Valid()) {
                    ASSERT_EQ(write(other.Get(), "other", 5), 5);
                }
            }
        };
        TRefusal refusal;
        EXPECT_EQ(RenameInPlace(renameFolder, row.oldName, row.newName, &refusal), row.renamed);
        EXPECT_TRUE(acted);
        if (row.newName == "A.TXT") {
            EXPECT_EQ(calls, 1) << "one plain rename";
        }
        std::map<std::string, std::string> expected = {{"B.txt", TTestFolder::ContentFor("b.txt")},
                                                       {"C.txt", TTestFolder::ContentFor("c.txt")}};
        for (const auto& [name, content] : row.left) {
            expected[name] = content == "ours" ? TTestFolder::ContentFor(row.oldName) : content;
        }
        EXPECT_EQ(folder.Listing(), expected);
    }
}

// The kernel's vfat takes a plain rename to another letter case for one of the file onto itself:
// it gives 0 and changes nothing. The probe sees that in the listing, and the run keeps the
// passing name, so every file does get its new letter case.
TEST_F(Exfat, PlainRenameChangingNothingKeepsThePassingName) {
    const std::vector<std::string> files = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
    Folder().Create(files);
    const TCaseProbeHeldUnderItsOwnName probeHeld;
    static int (*realRename)(int, const char*, int, const char*) = SystemCalls.renameat;
    static int inPlace = 0;
    inPlace = 0;
    SystemCalls.renameat = [](int fromFolder, const char* from, int toFolder, const char* to) {
        std::string fromFolded;
        std::string toFolded;
        FoldName(from, fromFolded);
        FoldName(to, toFolded);
        if (fromFolded == toFolded) {
            ++inPlace; // as vfat answers: done, though nothing was
            return 0;
        }
        return realRename(fromFolder, from, toFolder, to);
    };
    TRunReport report;
    ChangeExtensionCase(Folder().Select(files), cdLower, report);
    EXPECT_TRUE(report.refusals.empty());
    SystemCalls.renameat = realRename;
    EXPECT_EQ(inPlace, 1) << "the probe's rename alone";
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, {{"IMG_0001.JPG", "IMG_0001.jpg"},
                                                          {"IMG_0002.JPG", "IMG_0002.jpg"},
                                                          {"IMG_0003.JPG", "IMG_0003.jpg"}}));
}

// The folded names of the folder in the order of their entries, as readdir meets them.
std::vector<std::string> EntryOrder(const std::string& path) {
    std::vector<std::string> order;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        return order;
    }
    while (const dirent* entry = readdir(folder)) {
        order.emplace_back();
        FoldName(entry->d_name, order.back());
    }
    closedir(folder);
    return order;
}

// The kernel's exFAT moves the entries of a file whose new name needs more of them (15 UTF-16
// units a name entry) to free ones elsewhere, and a cut can then find neither. A case-only run
// passes through names no longer than the entries hold: every file keeps its place (a moved
// one would come elsewhere in the order), whatever the length of its name around 15 units.
TEST_F(Exfat, CaseOnlyRunLeavesEveryEntryInItsPlace) {
    struct statfs system {};
    ASSERT_EQ(statfs(Folder().Path().c_str(), &system), 0);
    if (static_cast<std::int64_t>(system.f_type) != kExfatMagic) {
        GTEST_SKIP() << "the order that readdir gives is the kernel exFAT's order of entries only";
    }
    std::vector<std::string> files;
    for (int i = 1; i <= 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        files.push_back(name);
    }
    for (const char* name : {"a.JPG", "abcdefghij.JPG", "abcdefghijk.JPG", "abcdefghijkl.JPG",
                             "\u0424\u043e\u0442\u043e \u043c\u043e\u0440\u044f 01.JPG",
                             "20230101_123456_0001.JPG", "abcdefghijklmnopqrstuvwxyz1.JPG"}) {
        files.push_back(name);
    }
    Folder().Create(files);
    const std::vector<std::string> before = EntryOrder(Folder().Path());
    TRunReport report;
    ChangeExtensionCase(Folder().Select(files), cdLower, report);
    EXPECT_TRUE(report.refusals.empty());
    EXPECT_EQ(EntryOrder(Folder().Path()), before);
    std::map<std::string, std::string> renamed;
    for (const std::string& name : files) {
        renamed[name] = name.substr(0, name.size() - 3) + "jpg";
    }
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, renamed));
}

// Another program holds a photo open under the spelling it is about to get. A plain rename would
// have libfuse move it aside to a hidden name and remove it at that program's close; the run
// keeps it, under its new name, with its content.
TEST_F(Exfat, PhotoHeldOpenUnderItsNewSpellingIsKept) {
    const std::vector<std::string> files = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
    Folder().Create(files);
    TRunReport report;
    {
        const TFileDescriptor held(
            open(Folder().PathOf("IMG_0003.jpg").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(held.Valid());
        ChangeExtensionCase(Folder().Select(files), cdLower, report);
    }
    EXPECT_TRUE(report.refusals.empty());
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, {{"IMG_0001.JPG", "IMG_0001.jpg"},
                                                          {"IMG_0002.JPG", "IMG_0002.jpg"},
                                                          {"IMG_0003.JPG", "IMG_0003.jpg"}}));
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
