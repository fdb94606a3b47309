// The report of a run: every file that kept its name, with the reason, on real folders; the
// refusals of the file system itself (no permission, read-only, busy) in a child process that
// drops root or mounts the folder read-only in a mount namespace of its own.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_batch.h"
#include "engine/run_report.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include "call_hooks.h"
#include "engine/rename_in_place.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A plain copy of a refusal that tests can compare as a value: the defaulted equality goes member
// by member, so a row matches only if the names, the reason, the error number and what was left
// behind all agree.
struct TSeenRefusal {
    std::string bareName, newName;
    TRefusalReason reason;
    // Stays 0 where no system call failed, as for a name held in another letter case.
    int systemError;
    std::string leftAs;
    // Has a default so that expected rows with no holder can leave it out.
    std::string holderName = {};
    bool operator==(const TSeenRefusal&) const = default;
};

// Lets gtest print a readable row when a comparison fails. It sits in the same namespace as the
// struct because gtest finds it by argument-dependent look-up.
std::ostream& operator<<(std::ostream& out, const TSeenRefusal& refusal) {
    return out << refusal.bareName << " -> " << refusal.newName << " reason " << refusal.reason
               << " errno " << refusal.systemError << " left as '" << refusal.leftAs
               << "' held by '" << refusal.holderName << "'";
}

// Keeps the report's order, so comparing the result also checks that refusals come in the order in
// which they were met.
std::vector<TSeenRefusal> Seen(const TRunReport& report) {
    std::vector<TSeenRefusal> seen;
    for (const TRefusal& refusal : report.refusals) {
        seen.push_back({refusal.bareName, refusal.newName, refusal.reason, refusal.systemError,
                        refusal.leftAs, refusal.holderName});
    }
    return seen;
}

// A name taken in another letter case by a file outside the selection, for each run: that
// file is refused and reported, the others are renamed.
struct TTakenCase {
    // Also becomes the last part of the test's name through the generator below, so it may hold
    // only letters and digits and must differ from row to row.
    std::string what;
    std::vector<std::string> files;
    std::vector<std::string> selected;
    std::function<void(const TSelection&, TRunReport&)> run;
    // Old name to new name for the files that do get renamed; a file of the row missing here is
    // expected to keep its name.
    std::map<std::string, std::string> renames;
    TSeenRefusal refusal;
};

std::ostream& operator<<(std::ostream& out, const TTakenCase& row) {
    return out << row.what;
}

class NameTakenInAnotherLetterCase : public testing::TestWithParam<TTakenCase> {};

// Each row selects two files and expects one refusal, so one file must still go through. A run
// that gave up at the first clash would fail on the listing as well as on the counts.
TEST_P(NameTakenInAnotherLetterCase, RefusedAndReported) {
    const TTakenCase& row = GetParam();
    TTestFolder folder;
    folder.Create(row.files);
    // The total is a global that runs add to and nothing here resets, so the test measures the
    // difference and does not depend on which tests ran before.
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport report;
    row.run(folder.Select(row.selected), report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(row.files, row.renames));
    const auto selected = static_cast<std::int32_t>(row.selected.size());
    EXPECT_EQ(ProcessedTotal, totalBefore + selected);
    EXPECT_EQ(report.visited.load(), selected);
    // Visited counts the refused file too, renamed does not: with two files selected, visited is 2
    // and renamed is 1.
    EXPECT_EQ(report.renamed, selected - 1);
    EXPECT_EQ(Seen(report), std::vector<TSeenRefusal>{row.refusal});
}

// In each row the wanted name differs from an unselected file's name only in letter case. The test
// folder keeps both spellings apart, so the kernel would let the rename pass; the run itself has
// to find the clash, which is why the error number is 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, NameTakenInAnotherLetterCase,
    testing::Values(TTakenCase{"RenameNumbered",
                               {"IMG_1.jpg", "IMG_2.jpg", "photo1.JPG"},
                               {"IMG_1.jpg", "IMG_2.jpg"},
                               [](const TSelection& selection, TRunReport& report) {
                                   // With default options the numbers start at 1, and a refused
                                   // file still uses up its number: IMG_1.jpg fails on Photo1.jpg,
                                   // yet IMG_2.jpg becomes Photo2.jpg and does not move up to
                                   // Photo1.jpg.
                                   TNumberingOptions options;
                                   RenameNumbered(selection, "Photo", options, report);
                               },
                               {{"IMG_2.jpg", "Photo2.jpg"}},
                               {"IMG_1.jpg", "Photo1.jpg", rfNameTaken, 0, "", "photo1.JPG"}},
                    TTakenCase{"ReplaceExtensions",
                               {"notes.doc", "NOTES.TXT", "memo.doc"},
                               {"notes.doc", "memo.doc"},
                               [](const TSelection& selection, TRunReport& report) {
                                   ReplaceExtensions(selection, "txt", report);
                               },
                               {{"memo.doc", "memo.txt"}},
                               {"notes.doc", "notes.txt", rfNameTaken, 0, "", "NOTES.TXT"}},
                    TTakenCase{"ChangeExtensionCaseLower",
                               {"photo.JPG", "PHOTO.jpg", "clip.MOV"},
                               {"photo.JPG", "clip.MOV"},
                               [](const TSelection& selection, TRunReport& report) {
                                   // Only the extension changes case: photo.JPG wants photo.jpg,
                                   // which clashes with PHOTO.jpg although the two stems differ in
                                   // case as well.
                                   ChangeExtensionCase(selection, cdLower, report);
                               },
                               {{"clip.MOV", "clip.mov"}},
                               {"photo.JPG", "photo.jpg", rfNameTaken, 0, "", "PHOTO.jpg"}},
                    TTakenCase{"ChangeExtensionCaseUpper",
                               {"song.mp3", "Song.MP3", "clip.mov"},
                               {"song.mp3", "clip.mov"},
                               [](const TSelection& selection, TRunReport& report) {
                                   ChangeExtensionCase(selection, cdUpper, report);
                               },
                               {{"clip.mov", "clip.MOV"}},
                               {"song.mp3", "song.MP3", rfNameTaken, 0, "", "Song.MP3"}}),
    [](const testing::TestParamInfo<TTakenCase>& info) { return info.param.what; });

TEST(RunReport, EachReasonOnARealFolder) {
    TTestFolder folder;
    // Linux file systems commonly limit a name to 255 bytes, so 300 is refused with ENAMETOOLONG.
    const std::string tooLong(300, 'n');
    const std::vector<std::string> files = {"keep.doc",  "long.doc", "dots.doc",  "README",
                                            "slash.doc", "same.txt", "taken.doc", "taken.TXT"};
    folder.Create(files);
    // gone.doc is selected but was never created, so it stands for a file that is missing from the
    // start.
    TSelection selection = folder.Select({"keep.doc", "long.doc", "gone.doc", "dots.doc", "README",
                                          "slash.doc", "same.txt", "taken.doc"});
    const std::int32_t totalBefore = ProcessedTotal;
    // Indexed by the position in the selection, so the order must match the list above. The empty
    // fifth entry belongs to README and is never read, because the callback returns before it gets
    // there.
    const std::vector<std::string> newNames = {"keep.txt", tooLong,   "gone.txt", "..",
                                               "",         "a/b.txt", "same.txt", "taken.txt"};
    TRunReport report;
    WalkSelection(selection, report,
                  [&](std::int32_t index, std::string_view bareName, std::string& newName) {
                      if (bareName == "README") {
                          return false; // left alone by the run's own rule: not a refusal
                      }
                      // The callback only proposes a name; whether it may be used is decided
                      // afterwards by the walk, which is why even ".." and "a/b.txt" can be handed
                      // over here.
                      newName = newNames[static_cast<std::size_t>(index)];
                      return true;
                  });
    // Every selected file counts as processed, whatever became of it: two renamed, five refused
    // and README left alone make 8.
    EXPECT_EQ(ProcessedTotal, totalBefore + 8);
    EXPECT_EQ(report.visited.load(), 8);
    // keep.doc renamed, and same.txt, which already bore its new name.
    EXPECT_EQ(report.renamed, 2);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"keep.doc", "keep.txt"}}));
    // README and same.txt are absent, since neither was refused. The names ".." and "a/b.txt"
    // carry error 0 because they are turned down for what they are and not by a failing call,
    // unlike the overlong one.
    const std::vector<TSeenRefusal> expected = {
        {"long.doc", tooLong, rfNameNotAllowed, ENAMETOOLONG, ""},
        {"gone.doc", "gone.txt", rfFileGone, ENOENT, ""},
        {"dots.doc", "..", rfNameNotAllowed, 0, ""},
        {"slash.doc", "a/b.txt", rfNameNotAllowed, 0, ""},
        {"taken.doc", "taken.txt", rfNameTaken, 0, "", "taken.TXT"},
    };
    EXPECT_EQ(Seen(report), expected);
}

// A file that another program removes after the folder was read, and a folder that is gone.
TEST(RunReport, VanishedFileAndFolder) {
    TTestFolder folder;
    folder.Create({"a.txt", "b.txt"});
    TSelection selection = folder.Select({"a.txt", "b.txt"});
    // Adds a path whose folder does not exist. The count is kept beside the paths and has to be
    // raised by hand to match.
    selection.paths.push_back(folder.PathOf("gone/c.txt"));
    selection.count = 3;
    TRunReport report;
    WalkSelection(
        selection, report, [&](std::int32_t index, std::string_view, std::string& newName) {
            // The callback for a.txt is used as the moment to delete b.txt: the run has listed the
            // folder by then, but has not yet come to b.txt.
            if (index == 0) {
                std::filesystem::remove(folder.PathOf("b.txt")); // after the folder was read
            }
            newName = "x" + std::to_string(index) + ".txt";
            return true;
        });
    // Both refusals carry a new name, so the callback was asked for these files too, and c.txt is
    // reported by its bare name without the missing folder.
    const std::vector<TSeenRefusal> expected = {
        {"b.txt", "x1.txt", rfFileGone, ENOENT, ""},
        {"c.txt", "x2.txt", rfFileGone, ENOENT, ""},
    };
    EXPECT_EQ(Seen(report), expected);
    EXPECT_EQ(report.renamed, 1);
}

// exFAT through FUSE answers ENOENT for a new name it cannot store, as if the file were gone:
// each way of moving a file stands in for it here. The file that is there is told as refused
// its new name; the one that is gone, as gone.
TEST(RunReport, NameTheFileSystemCannotStoreIsNoGoneFile) {
    // The three ways reach the file system through different calls, so the same ENOENT turns up at
    // different steps; the outcome must be the same for each.
    for (const auto way : {TRenameFolder::nwRenameFlag, TRenameFolder::nwLinkThenUnlink,
                           TRenameFolder::nwCheckThenRename}) {
        SCOPED_TRACE(way);
        TTestFolder folder;
        folder.Create({"a.doc", "b.doc"});
        TCallHooks hooks;
        // The hook returns the error a call should fail with, or 0 to let it through. The star is
        // looked for in both names because a call may carry the new name as its target or, in a
        // look-up, as its only name.
        hooks.fail = [](const TSystemCall& call) {
            const bool unstorable = call.name.find('*') != std::string::npos ||
                                    call.target.find('*') != std::string::npos;
            return unstorable ? ENOENT : 0;
        };
        TRenameFolder renames(folder.Path(), way);
        std::vector<TSeenRefusal> seen;
        // b.doc comes last and gets a storable name, which shows that the two ENOENT answers
        // before it did not make the folder unusable.
        for (const char* name : {"a.doc", "gone.doc", "b.doc"}) {
            TRefusal refusal;
            // Takes the first letter of the old name: a.doc gives a*.txt, gone.doc gives g*.txt,
            // and b.doc alone gives b.txt without a star.
            const std::string newName = std::string(name, 1) + (name[0] == 'b' ? ".txt" : "*.txt");
            if (!RenameInPlace(renames, name, newName, &refusal)) {
                seen.push_back({refusal.bareName, refusal.newName, refusal.reason,
                                refusal.systemError, refusal.leftAs, refusal.holderName});
            }
        }
        // The error number is the same in both rows, so the reason can only come from whether the
        // old name is still there.
        const std::vector<TSeenRefusal> expected = {
            {"a.doc", "a*.txt", rfNameNotStored, ENOENT, ""},
            {"gone.doc", "g*.txt", rfFileGone, ENOENT, ""},
        };
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(folder.Listing(), ExpectedListing({"a.doc", "b.doc"}, {{"b.doc", "b.txt"}}));
    }
}

TEST(RunReport, OtherErrorKeepsTheSystemError) {
    TTestFolder folder;
    folder.Create({"a.doc"});
    // The table of system calls is global, so it is copied here and put back right after the run,
    // before the checks; otherwise later tests would keep getting the failing call.
    const TSystemCalls saved = SystemCalls;
    // Fails as the real call does, with -1 and errno set. The lambda captures nothing, which is
    // what lets it serve as a plain function pointer.
    SystemCalls.renameat2 = [](int, const char*, int, const char*, unsigned) {
        errno = EIO;
        return -1;
    };
    TRunReport report;
    ReplaceExtensions(folder.Select({"a.doc"}), "txt", report);
    SystemCalls = saved;
    // An error with no reason of its own falls under the general one, and the number is kept so
    // that the cause is not lost.
    const std::vector<TSeenRefusal> expected = {{"a.doc", "a.txt", rfOtherError, EIO, ""}};
    EXPECT_EQ(Seen(report), expected);
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.doc"}, {}));
}

// Each run fills the report it is given and no other: a second run starts from nothing and
// leaves the first run's report as it was.
TEST(RunReport, NoRunSeesAnotherRunsLeftovers) {
    TTestFolder folder;
    // C.TXT is there to block c.doc in the first run, and README has no extension to replace, so
    // the second run passes over it without a refusal.
    const std::vector<std::string> files = {"a.doc", "b.doc", "c.doc", "C.TXT", "README"};
    folder.Create(files);
    TRunReport first;
    ReplaceExtensions(folder.Select({"gone.doc", "a.doc", "c.doc"}), "txt", first);
    TRunReport second;
    ReplaceExtensions(folder.Select({"b.doc", "README"}), "txt", second);

    const std::vector<TSeenRefusal> firstRefusals = {
        {"gone.doc", "gone.txt", rfFileGone, ENOENT, ""},
        {"c.doc", "c.txt", rfNameTaken, 0, "", "C.TXT"}};
    // The first report is read only now, after the second run has ended, so anything that run had
    // added to it would show.
    EXPECT_EQ(Seen(first), firstRefusals);
    EXPECT_EQ(first.visited.load(), 3);
    EXPECT_EQ(first.renamed, 1);
    EXPECT_TRUE(Seen(second).empty());
    EXPECT_EQ(second.visited.load(), 2);
    EXPECT_EQ(second.renamed, 1) << "README is left alone by the run's own rule";
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"a.doc", "a.txt"}, {"b.doc", "b.txt"}}));
}

// A stop asked before the run comes to its first file: nothing is visited or renamed.
TEST(RunReport, StopAskedBeforeTheFirstFile) {
    TTestFolder folder;
    folder.Create({"a.doc"});
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport report;
    // The flag is set in the report before the run gets it, so this also checks that a run does
    // not clear a stop request when it starts.
    report.stopRequested = true;
    ReplaceExtensions(folder.Select({"a.doc"}), "txt", report);
    EXPECT_EQ(report.visited.load(), 0);
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(ProcessedTotal, totalBefore);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.doc"}, {}));
}

// Runs `run` in a child process after `setUp` (which gives why it could not, or ""), and gives
// the child's refusals, or why it skipped.
struct TChildResult {
    std::string skipped;
    std::vector<TSeenRefusal> refusals;
};

// Set-up such as dropping root cannot be undone in the test process, so it happens in a forked
// child. The child's memory is its own copy, so the refusals come back as text through a pipe: "S"
// and a reason if set-up failed, otherwise one "R" line for each refusal. No text at all means
// that nothing was refused.
TChildResult RunInChild(const std::function<std::string()>& setUp,
                        const std::function<void(TRunReport&)>& run) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {"no pipe", {}};
    }
    TFileDescriptor readEnd(ends[0]);
    TFileDescriptor writeEnd(ends[1]);
    const pid_t child = fork();
    if (child == 0) {
        // The child only writes; giving up its copy of the read end lets a write fail if the
        // parent is gone, where it could otherwise block on a full pipe.
        readEnd.Reset();
        std::string report = setUp();
        if (report.empty()) {
            TRunReport runReport;
            run(runReport);
            std::ostringstream lines;
            for (const TRefusal& refusal : runReport.refusals) {
                // Tabs separate the fields and a newline ends the row, so the names used here must
                // contain neither. The last tab closes leftAs even when it is empty. The holder's
                // name is not sent, so it is empty in every result of this function.
                lines << "R\t" << refusal.bareName << '\t' << refusal.newName << '\t'
                      << refusal.reason << '\t' << refusal.systemError << '\t' << refusal.leftAs
                      << "\t\n";
            }
            report = lines.str();
        } else {
            report = "S\t" + report;
        }
        const char* at = report.data();
        std::size_t left = report.size();
        // A write to a pipe may take only part of the data, so the loop moves on by what was
        // accepted until nothing is left.
        while (left > 0) {
            const ssize_t written = write(writeEnd.Get(), at, left);
            if (written <= 0) {
                break;
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        // Leaves without unwinding or running exit handlers, so the child neither destroys its
        // copies of the test's objects nor carries on with the remaining tests.
        _exit(0);
    }
    // The parent must drop its own copy of the write end, or the read below would never see the
    // end of the data and would wait for ever.
    writeEnd.Reset();
    std::string report;
    char buffer[512];
    ssize_t got = 0;
    // Reads to the end before waiting for the child: a child with more to say than the pipe holds
    // would block in write, and waiting first would leave both stuck.
    while ((got = read(readEnd.Get(), buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix; the two characters are then cut off to leave the reason.
    if (report.rfind("S\t", 0) == 0) {
        return {report.substr(2), {}};
    }
    TChildResult result;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // A row for a.doc refused with EACCES, 13 on Linux, splits into R, a.doc, a.txt, the
        // reason as a number, 13 and an empty leftAs.
        std::istringstream fields(line);
        std::string tag, bareName, newName, reason, error, leftAs;
        std::getline(fields, tag, '\t');
        std::getline(fields, bareName, '\t');
        std::getline(fields, newName, '\t');
        std::getline(fields, reason, '\t');
        std::getline(fields, error, '\t');
        std::getline(fields, leftAs, '\t');
        result.refusals.push_back({bareName, newName,
                                   static_cast<TRefusalReason>(std::stoi(reason)), std::stoi(error),
                                   leftAs});
    }
    return result;
}

TEST(RunReport, FolderTheUserMayNotWrite) {
    // Only root may switch to another user, and root itself would pass the permission check that
    // this test wants to see fail.
    if (geteuid() != 0) {
        GTEST_SKIP() << "taking on another user's identity needs root";
    }
    TTestFolder folder;
    folder.Create({"a.doc", "b.doc"});
    // Readable and searchable by everyone, writable by root alone.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
    // Built before the fork, while still root; the child works on its inherited copy.
    const TSelection selection = folder.Select({"a.doc", "b.doc"});
    const TChildResult result = RunInChild(
        [] {
            // The order matters: groups go first and the user last, because once the user id is no
            // longer root the process may not change its groups any more.
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                setresuid(65534, 65534, 65534) != 0) {
                return std::string("cannot become user 65534");
            }
            return std::string();
        },
        [&](TRunReport& report) { ReplaceExtensions(selection, "txt", report); });
    if (!result.skipped.empty()) {
        GTEST_SKIP() << result.skipped;
    }
    // Renaming changes the folder and not the file, so write permission on the folder decides.
    // Both files are listed, so the run goes on after the first denial.
    const std::vector<TSeenRefusal> expected = {{"a.doc", "a.txt", rfNotPermitted, EACCES, ""},
                                                {"b.doc", "b.txt", rfNotPermitted, EACCES, ""}};
    EXPECT_EQ(result.refusals, expected);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.doc", "b.doc"}, {}));
}

// Mounts `folder` read-only over itself, and `file` of it over itself (a busy name), in a
// mount namespace of the child's own; gives why not, or "".
std::string MountReadOnlyInOwnNamespace(const std::string& folder, const std::string& file) {
    // The new namespace belongs to the calling process, so the mounts vanish when the child exits
    // and the parent never sees them. Called in the test process itself, this would change its
    // view of the folder for good.
    if (unshare(CLONE_NEWNS) != 0) {
        return "no mount namespace of its own (unshare: " + std::string(strerror(errno)) + ")";
    }
    // The steps build on each other. Making everything private keeps the mounts from spreading
    // back to the parent's namespace. The file is bound before the folder so that the recursive
    // bind carries it along. Read-only needs a remount of its own, since a bind mount ignores that
    // flag when it is first made. The chain stops at the first failure, so errno belongs to it.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return "cannot bind-mount read-only (mount: " + std::string(strerror(errno)) + ")";
    }
    return {};
}

TEST(RunReport, ReadOnlyFolderAndBusyName) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a private mount namespace needs root";
    }
    TTestFolder folder;
    folder.Create({"a.doc", "b.doc"});
    const TSelection selection = folder.Select({"a.doc", "b.doc"});
    const TChildResult readOnly = RunInChild(
        [&] { return MountReadOnlyInOwnNamespace(folder.Path(), folder.PathOf("b.doc")); },
        [&](TRunReport& report) { ReplaceExtensions(selection, "txt", report); });
    if (!readOnly.skipped.empty()) {
        GTEST_SKIP() << readOnly.skipped;
    }
    // The file mounted over itself is busy on a writable folder, too.
    const TChildResult busy = RunInChild(
        [&] {
            // Starts from the same mounts, then remounts the folder without the read-only flag.
            // The file's own mount stays, so only the busy name is left to stop the rename.
            std::string why = MountReadOnlyInOwnNamespace(folder.Path(), folder.PathOf("b.doc"));
            if (why.empty() && mount(nullptr, folder.Path().c_str(), nullptr, MS_BIND | MS_REMOUNT,
                                     nullptr) != 0) {
                why = "cannot remount writable";
            }
            return why;
        },
        [&](TRunReport& report) { ReplaceExtensions(folder.Select({"b.doc"}), "txt", report); });
    // b.doc is both busy and on a read-only mount, yet it reports EROFS like a.doc, so only the
    // writable folder of the second child can bring out EBUSY.
    const std::vector<TSeenRefusal> expectedReadOnly = {
        {"a.doc", "a.txt", rfNotPermitted, EROFS, ""},
        {"b.doc", "b.txt", rfNotPermitted, EROFS, ""}};
    EXPECT_EQ(readOnly.refusals, expectedReadOnly);
    // If the second set-up was not possible, only this part is left out; the read-only result
    // above has been checked already.
    if (busy.skipped.empty()) {
        const std::vector<TSeenRefusal> expectedBusy = {
            {"b.doc", "b.txt", rfNotPermitted, EBUSY, ""}};
        EXPECT_EQ(busy.refusals, expectedBusy);
    }
    // Looked at from the parent, outside both namespaces: neither child changed a name in the real
    // folder.
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.doc", "b.doc"}, {}));
}

// Where the clean-up after a failed step fails too, the report says what stays: the file under
// the new name as well (a link that cannot be removed), or an empty placeholder there; and that
// name counts as taken from then on.
TEST(RunReport, WhatAFailedCleanUpLeavesIsReported) {
    // Each row breaks one step after b.txt has come into being, and the removal that should tidy
    // it up as well. What stays depends on the way: a second link to the file has its content, a
    // placeholder is empty.
    struct TRow {
        const char* what;
        TRenameFolder::TNoReplaceWay way;
        TCallKind failing; // fails once on b.txt, and every unlinkat with it
        // Set when the file itself can also be reached under the new name; the next field is for
        // an empty file there. In each row exactly one of the two is filled.
        std::string leftAs;
        std::string emptyFileLeftAs;
        std::string contentUnderB;
    };
    const TRow rows[] = {
        {"link then unlink, look-up of the link", TRenameFolder::nwLinkThenUnlink, ckFstatat,
         "b.txt", "", TTestFolder::ContentFor("a.txt")},
        {"check then rename, the rename", TRenameFolder::nwCheckThenRename, ckRenameat, "", "b.txt",
         ""},
        {"check then rename, look-up of the placeholder", TRenameFolder::nwCheckThenRename,
         ckFstatat, "", "b.txt", ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        TTestFolder folder;
        folder.Create({"a.txt", "c.txt"});
        // One object serves both renames below, so the second one shows what it knows about the
        // folder after the failed first.
        TRenameFolder renameFolder(folder.Path(), row.way);
        TCallHooks hooks;
        bool failed = false;
        hooks.fail = [&](const TSystemCall& call) {
            // Tested first and without a limit, so no attempt at removing b.txt can succeed,
            // however often it is made.
            if (call.kind == ckUnlinkat) {
                return EIO;
            }
            const bool onB = call.name == "b.txt" || call.target == "b.txt";
            // Fails just once, so later look-ups of b.txt give true answers and the second rename
            // is judged by what is really there.
            if (!failed && call.kind == row.failing && onB) {
                failed = true;
                return ENOSPC; // not EIO, after which the folder's volume counts as gone
            }
            return 0;
        };
        TRefusal refusal;
        EXPECT_FALSE(RenameInPlace(renameFolder, "a.txt", "b.txt", &refusal));
        // The error reported is the one that stopped the rename, not the EIO from the clean-up
        // that followed.
        EXPECT_EQ(refusal.systemError, ENOSPC);
        EXPECT_EQ(refusal.leftAs, row.leftAs);
        EXPECT_EQ(refusal.emptyFileLeftAs, row.emptyFileLeftAs);
        // a.txt keeps its name and content in every row: a failed clean-up may leave something
        // extra but must not lose the file.
        const std::map<std::string, std::string> expected = {
            {"a.txt", TTestFolder::ContentFor("a.txt")},
            {"b.txt", row.contentUnderB},
            {"c.txt", TTestFolder::ContentFor("c.txt")}};
        EXPECT_EQ(folder.Listing(), expected);
        // B.TXT differs from the leftover only in letter case, so it is refused as taken, and the
        // holder is given as b.txt, the way it is spelled in the folder.
        EXPECT_FALSE(RenameInPlace(renameFolder, "c.txt", "B.TXT", &refusal));
        EXPECT_EQ(refusal.reason, rfNameTaken);
        EXPECT_EQ(refusal.holderName, "b.txt");
    }
}

} // namespace
