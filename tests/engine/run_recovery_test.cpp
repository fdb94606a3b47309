// A run cut at every step of each two-step way, as a crash or a pulled card cuts it, and the
// next start's recovery over that folder: every file ends under its old or its planned new
// name, once, with nothing under a passing name and no placeholder. And the journals that must
// not be acted on: cut short, garbage, of a process still running, of a folder not there now.
#include "engine/extension_case.h"
#include "engine/numbered_renaming.h"
#include "engine/passing_name.h"
#include "engine/process_identity.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The full paths of the files the recovery could not put right.
std::vector<std::string> NotPutRight(const TRecovery& recovery) {
    std::vector<std::string> paths;
    for (const TFolderRepair& folder : recovery.folders) {
        for (const TUnrepairedFile& file : folder.notPutRight) {
            paths.push_back(folder.folderPath + "/" + file.name);
        }
    }
    return paths;
}

enum TWayForced { wfNone, wfLink, wfCheck };

struct TCutCase {
    const char* name;
    bool caseOnly; // the lower-case run, else the numbered one
    TWayForced way;
    // The file system is made to take a case-only new name for the file itself while the old
    // name is there, as exFAT does: the rename goes through a passing name.
    bool foldsCase;
    bool onExfat;
};

void PrintTo(const TCutCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<std::string> kFiles = {"a.TXT", "b.Doc", "photo 1.JPG", "Отпуск.PNG"};

std::map<std::string, std::string> Planned(const TCutCase& row) {
    std::map<std::string, std::string> planned;
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        const std::string& name = kFiles[i];
        const std::size_t dot = name.rfind('.');
        if (row.caseOnly) {
            std::string lower = name;
            for (std::size_t at = dot; at < lower.size(); ++at) {
                lower[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[at])));
            }
            planned[name] = lower;
        } else {
            planned[name] = "X" + std::to_string(i + 1) + name.substr(dot);
        }
    }
    return planned;
}

// The calls of a run that rename a file: neither the folder's open nor the entries read.
bool OfAFile(const TSystemCall& call) {
    return call.kind != ckReaddir && !(call.kind == ckOpenat && (call.flags & O_CREAT) == 0);
}

// Runs the case's run in a child, which ends at once, as a crash would, just before its call
// number `cut` (never with 0); gives how many calls of a file the run made.
int RunCutAt(const TCutCase& row, const TTestFolder& folder, const std::string& journals, int cut) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return 0;
    }
    const std::map<std::string, std::string> planned = Planned(row);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        RunJournalFolder = journals;
        TCallHooks hooks;
        int calls = 0;
        hooks.fail = [&](const TSystemCall& call) {
            if (!OfAFile(call)) {
                return 0;
            }
            if (++calls == cut) {
                _exit(0);
            }
            if (call.kind == ckRenameat2 && row.way != wfNone) {
                return EINVAL;
            }
            if (call.kind == ckLinkat && row.way == wfCheck) {
                return EPERM;
            }
            if (row.foldsCase &&
                (call.kind == ckRenameat2 || call.kind == ckLinkat || call.kind == ckMknodat)) {
                const std::string& target = call.kind == ckMknodat ? call.name : call.target;
                for (const auto& [oldName, newName] : planned) {
                    if (target == newName && access(folder.PathOf(oldName).c_str(), F_OK) == 0) {
                        return EEXIST; // the old name, in other letters
                    }
                }
            }
            return 0;
        };
        TRunReport report;
        if (row.caseOnly) {
            ChangeExtensionCase(folder.Select(kFiles), cdLower, report);
        } else {
            TNumberingOptions options;
            RenameNumbered(folder.Select(kFiles), "X", options, report);
        }
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &calls, sizeof calls);
        _exit(0);
    }
    close(pipeEnds[1]);
    int calls = 0;
    const bool whole = read(pipeEnds[0], &calls, sizeof calls) == sizeof calls;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return whole ? calls : 0;
}

class RunRecovery : public testing::TestWithParam<TCutCase> {};

TEST_P(RunRecovery, EveryCutIsPutRight) {
    const TCutCase& row = GetParam();
    TExfatMount mount;
    if (row.onExfat) {
        const std::string whyNot = mount.Mount();
        if (!whyNot.empty()) {
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
        }
    }
    const std::string parent = row.onExfat ? mount.MountPoint() : "";
    const std::map<std::string, std::string> planned = Planned(row);
    int calls = 0;
    {
        TTestFolder folder(parent);
        TTestFolder state;
        folder.Create(kFiles);
        calls = RunCutAt(row, folder, state.Path() + "/zelumbar", 0);
        EXPECT_EQ(folder.Listing(), ExpectedListing(kFiles, planned));
        EXPECT_EQ(JournalsIn(state.Path() + "/zelumbar"), std::vector<std::string>())
            << "a whole run leaves no journal";
    }
    ASSERT_GT(calls, 0);
    int putRight = 0;
    for (int cut = 1; cut <= calls; ++cut) {
        SCOPED_TRACE("cut before call " + std::to_string(cut) + " of " + std::to_string(calls));
        TTestFolder folder(parent);
        TTestFolder state;
        const std::string journals = state.Path() + "/zelumbar";
        folder.Create(kFiles);
        RunCutAt(row, folder, journals, cut);
        const TRecovery recovery = RecoverInterruptedRuns(journals);
        putRight += PutRightCount(recovery);
        EXPECT_EQ(NotPutRight(recovery), std::vector<std::string>());
        EXPECT_EQ(recovery.unreadable, std::vector<std::string>());
        EXPECT_EQ(recovery.kept.size(), 0u);
        EXPECT_EQ(Broken(folder.Listing(), planned), "");
        EXPECT_EQ(JournalsIn(journals), std::vector<std::string>());
    }
    // Each way leaves something between its steps at some cut.
    EXPECT_GT(putRight, 0);
}

const TCutCase kCutCases[] = {
    {"numbered_check_then_rename", false, wfCheck, false, false},
    {"numbered_link_then_unlink", false, wfLink, false, false},
    {"lower_passing_name_by_the_flag", true, wfNone, true, false},
    {"lower_passing_name_link_then_unlink", true, wfLink, true, false},
    {"lower_passing_name_check_then_rename", true, wfCheck, true, false},
    {"lower_on_exFAT", true, wfNone, false, true},
    {"numbered_on_exFAT", false, wfNone, false, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, RunRecovery, testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file left under the passing name of a process that is gone, with its journal.
struct TLeftOver {
    TTestFolder folder;
    TTestFolder state;
    std::string journals = state.Path() + "/zelumbar";
    std::string passing = "zelumbar-999999999-1-a.TXT";
    TRunJournal journal;

    TLeftOver() {
        folder.Create({passing, "b.txt"});
        struct stat status;
        stat(folder.Path().c_str(), &status);
        journal.folderPath = folder.Path();
        journal.device = status.st_dev;
        journal.inode = status.st_ino;
        journal.processId = 999999999;
        journal.processStart = 12345;
        journal.renames = {{"a.TXT", "a.txt", true}, {"b.TXT", "b.txt", true}};
    }
    // The journal of a run that has ended: written, and its lock let go.
    std::string Write() {
        TWrittenJournal written;
        EXPECT_EQ(WriteRunJournal(journals, journal, written), 0);
        return written.path;
    }
    std::map<std::string, std::string> AsLeft() {
        return {{passing, TTestFolder::ContentFor(passing)},
                {"b.txt", TTestFolder::ContentFor("b.txt")}};
    }
};

TEST(RunJournal, ReadsBackWhatWasWritten) {
    TRunJournal journal;
    journal.folderPath = "/media/карта/DCIM 100%\n";
    journal.device = 2049;
    journal.inode = 1;
    journal.volume = "uuid:1234-ABCD";
    journal.processId = 4242;
    journal.processStart = 987654321;
    journal.renames = {{"a b.JPG", "a b.jpg", true}, {"x%41\x01.txt", "X1.txt", false}};
    TRunJournal read;
    ASSERT_TRUE(DecodeJournal(EncodeJournal(journal), read));
    EXPECT_EQ(read.folderPath, journal.folderPath);
    EXPECT_EQ(read.volume, journal.volume);
    EXPECT_EQ(read.processStart, journal.processStart);
    ASSERT_EQ(read.renames.size(), 2u);
    EXPECT_EQ(read.renames[1].oldName, "x%41\x01.txt");
    EXPECT_FALSE(read.renames[1].newNameWasFree);
}

// `text`, a whole journal, with the value of its line `key` set to `value` and its last line
// summed again, as the journal's writer sums it (FNV-1a, 64 bits).
std::string WithField(const std::string& text, const std::string& key, const std::string& value) {
    std::string body = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    const std::size_t at = body.find("\n" + key + " ") + key.size() + 2;
    body.replace(at, body.find('\n', at) - at, value);
    std::uint64_t sum = 14695981039346656037ull;
    for (const char c : body) {
        sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char last[32];
    std::snprintf(last, sizeof last, "end %016llx\n", static_cast<unsigned long long>(sum));
    return body + last;
}

// A field read back as written, an empty one included; a number past what it holds refused.
TEST(RunJournal, FieldsReadBackOrAreRefused) {
    TRunJournal journal;
    journal.folderPath = "/media/card/DCIM";
    journal.device = 2049;
    journal.volume = "uuid:1234-ABCD";
    journal.volumeLabel = "CARD";
    journal.withinVolume = "/DCIM";
    journal.processId = 4242;
    journal.renames = {{"a.JPG", "a.jpg", true}};
    const std::string text = EncodeJournal(journal);
    const struct {
        const char* what;
        const char* key;
        const char* value;
        bool read;
    } rows[] = {
        {"an empty volume", "volume", "", true},
        {"an empty label", "label", "", true},
        {"an empty path within the volume", "within", "", true},
        {"the largest device number", "device", "18446744073709551615", true},
        {"a device number past 2^64 - 1", "device", "18446744073709551616", false},
        {"twenty nines", "inode", "99999999999999999999", false},
        {"an empty device number", "device", "", false},
        {"a process id past 2^63 - 1", "process", "9223372036854775808 1", false},
        {"a process start past 2^64 - 1", "process", "1 18446744073709551616", false},
        {"a start time past 2^63 - 1", "started", "9223372036854775808", false},
        {"an empty start time", "started", "", false},
        {"a count of renames past 2^64 - 1", "renames", "18446744073709551616", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TRunJournal read;
        ASSERT_EQ(DecodeJournal(WithField(text, row.key, row.value), read), row.read);
        // Read whole: written again, it is the same text.
        if (row.read) {
            EXPECT_EQ(EncodeJournal(read), WithField(text, row.key, row.value));
        }
    }
}

TEST(RunJournal, LeftOverOfAGoneProcessIsPutRight) {
    TLeftOver left;
    left.Write();
    const TRecovery recovery = RecoverInterruptedRuns(left.journals);
    EXPECT_EQ(PutRightCount(recovery), 1);
    EXPECT_EQ(left.folder.Listing(),
              (std::map<std::string, std::string>{{"a.txt", TTestFolder::ContentFor(left.passing)},
                                                  {"b.txt", TTestFolder::ContentFor("b.txt")}}));
    EXPECT_EQ(JournalsIn(left.journals), std::vector<std::string>());
}

// Where the new name is taken by now, the file goes back to its old name; nothing replaced.
TEST(RunJournal, FileGoesBackWhereTheNewNameIsTaken) {
    TLeftOver left;
    left.folder.Create({"a.txt"});
    left.Write();
    const TRecovery recovery = RecoverInterruptedRuns(left.journals);
    EXPECT_EQ(PutRightCount(recovery), 1);
    EXPECT_EQ(left.folder.Listing(),
              (std::map<std::string, std::string>{{"a.TXT", TTestFolder::ContentFor(left.passing)},
                                                  {"a.txt", TTestFolder::ContentFor("a.txt")},
                                                  {"b.txt", TTestFolder::ContentFor("b.txt")}}));
}

// A short passing name holds only the end of a long old name, and a shorter old name of the same
// run may end alike: the file is the one under neither its old nor its new name, and where
// that tells no single one, the entry stays and so does the journal.
TEST(RunJournal, ShortPassingNameGoesToTheRenameItCanOnlyBe) {
    struct TCase {
        const char* name;
        std::vector<std::string> besides;         // also in the folder
        std::map<std::string, std::string> after; // name: the file whose content it holds
        bool journalStays;
    };
    const std::string passing = ShortPassingName("IMG_0001.JPG", 999999999, 0);
    ASSERT_EQ(passing, ShortPassingName("1.JPG", 999999999, 0)) << "the two must end alike";
    const TCase cases[] = {
        {"the shorter one renamed already",
         {"1.jpg"},
         {{"IMG_0001.jpg", passing}, {"1.jpg", "1.jpg"}},
         false},
        {"the longer one not reached yet",
         {"IMG_0001.JPG"},
         {{"1.jpg", passing}, {"IMG_0001.JPG", "IMG_0001.JPG"}},
         false},
        {"neither there: either could be it", {}, {{passing, passing}}, true},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        TLeftOver left;
        std::filesystem::remove(left.folder.PathOf(left.passing));
        std::filesystem::remove(left.folder.PathOf("b.txt"));
        left.folder.Create({passing});
        left.folder.Create(row.besides);
        left.journal.renames = {{"IMG_0001.JPG", "IMG_0001.jpg", true}, {"1.JPG", "1.jpg", true}};
        left.Write();
        const TRecovery recovery = RecoverInterruptedRuns(left.journals);
        std::map<std::string, std::string> expected;
        for (const auto& [name, from] : row.after) {
            expected[name] = TTestFolder::ContentFor(from);
        }
        EXPECT_EQ(left.folder.Listing(), expected);
        EXPECT_EQ(JournalsIn(left.journals).size(), row.journalStays ? 1u : 0u);
    }
}

TEST(RunJournal, JournalCutShortOrGarbageIsNotActedOn) {
    for (const int cutBy : {1, 10, 40, 1000}) {
        SCOPED_TRACE("cut by " + std::to_string(cutBy));
        TLeftOver left;
        const std::string path = left.Write();
        const auto size = fs::file_size(path);
        fs::resize_file(path, size > static_cast<std::uintmax_t>(cutBy) ? size - cutBy : 0);
        const TRecovery recovery = RecoverInterruptedRuns(left.journals);
        EXPECT_EQ(PutRightCount(recovery), 0);
        ASSERT_EQ(recovery.unreadable.size(), 1u);
        EXPECT_EQ(left.folder.Listing(), left.AsLeft());
        // Told once: the next start does not find it again.
        EXPECT_EQ(RecoverInterruptedRuns(left.journals).unreadable.size(), 0u);
    }
    TLeftOver left;
    const std::string path = left.Write();
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    text[text.find("a.txt")] = 'q'; // one byte changed: the sum no longer holds
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(left.journals + "/run-1-2-3.journal") << "\x7f\x45LF garbage\n";
    const TRecovery recovery = RecoverInterruptedRuns(left.journals);
    EXPECT_EQ(PutRightCount(recovery), 0);
    EXPECT_EQ(recovery.unreadable.size(), 2u);
    EXPECT_EQ(left.folder.Listing(), left.AsLeft());
}

// A run still going holds its journal locked: left alone, whatever process id it names (here
// one that is gone), and acted on once the lock is let go.
TEST(RunJournal, JournalOfALiveRunIsLeftAlone) {
    TLeftOver left;
    TWrittenJournal live;
    ASSERT_EQ(WriteRunJournal(left.journals, left.journal, live), 0);
    const TRecovery recovery = RecoverInterruptedRuns(left.journals);
    EXPECT_EQ(PutRightCount(recovery), 0);
    EXPECT_EQ(left.folder.Listing(), left.AsLeft());
    EXPECT_EQ(JournalsIn(left.journals).size(), 1u);
    live.lock.Reset();
    EXPECT_EQ(PutRightCount(RecoverInterruptedRuns(left.journals)), 1);
    EXPECT_EQ(JournalsIn(left.journals).size(), 0u);
}

// The card is not inserted: its folder is missing, or another file system is mounted there.
TEST(RunJournal, JournalOfAFolderNotReachableIsKept) {
    for (const bool otherVolume : {false, true}) {
        SCOPED_TRACE(otherVolume ? "another volume at the path" : "no folder at the path");
        TLeftOver left;
        if (otherVolume) {
            left.journal.volume = "uuid:0000-0000";
        } else {
            left.journal.folderPath = left.folder.Path() + "/card not inserted";
        }
        left.Write();
        const TRecovery recovery = RecoverInterruptedRuns(left.journals);
        EXPECT_EQ(recovery.kept.size(), 1u);
        EXPECT_EQ(PutRightCount(recovery), 0);
        EXPECT_EQ(left.folder.Listing(), left.AsLeft());
        EXPECT_EQ(JournalsIn(left.journals).size(), 1u);
    }
}

// A placeholder under a new name that another file held when the run began may be that
// file: it stays, and the recovery names it.
TEST(RunJournal, EmptyFileUnderANameHeldBeforeTheRunStays) {
    TLeftOver left;
    left.folder.Create({"a.TXT"});
    std::ofstream(left.folder.PathOf("X1.txt")); // empty
    fs::remove(left.folder.PathOf(left.passing));
    left.journal.renames = {{"a.TXT", "X1.txt", false}};
    left.Write();
    const TRecovery recovery = RecoverInterruptedRuns(left.journals);
    EXPECT_EQ(PutRightCount(recovery), 0);
    EXPECT_EQ(NotPutRight(recovery), std::vector<std::string>{left.folder.PathOf("X1.txt")});
    EXPECT_TRUE(fs::exists(left.folder.PathOf("X1.txt")));
}

// The folder's listing cannot be made (the descriptor table full, say): the descriptor made for
// it is closed all the same, and nothing is moved without the listing.
TEST(RunJournal, FailedListingLeavesNoDescriptorOpen) {
    TLeftOver left;
    left.Write();
    const int before = OpenDescriptorCount();
    TRecovery recovery;
    int failed = 0;
    {
        TCallHooks hooks;
        int listings = 0;
        hooks.fail = [&](const TSystemCall& call) {
            // All but the journal folder's own listing.
            if (call.kind == ckFdopendir && ++listings > 1) {
                ++failed;
                return EMFILE;
            }
            return 0;
        };
        recovery = RecoverInterruptedRuns(left.journals);
    }
    EXPECT_GE(failed, 1) << "the repair's one listing of the folder";
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(PutRightCount(recovery), 0);
    EXPECT_EQ(left.folder.Listing(), left.AsLeft());
}

// Each call of the journal's writing and removal fails in turn: the run renames all the same,
// and leaves no journal behind but a whole one, where its removal failed.
TEST(RunJournal, JournalThatCannotBeWrittenStopsNoRun) {
    int journalCalls = 0;
    int notWritten = 0; // runs whose report says the journal could not be written
    // The first pass, without a fault, counts the journal's calls.
    for (int failing = 0; failing == 0 || failing <= journalCalls; ++failing) {
        SCOPED_TRACE("journal call " + std::to_string(failing) + " fails");
        TTestFolder folder;
        TTestFolder state;
        const std::string journals = state.Path() + "/zelumbar";
        folder.Create(kFiles);
        RunJournalFolder = journals;
        TRunReport report;
        {
            TCallHooks hooks;
            int calls = 0;
            hooks.fail = [&](const TSystemCall& call) {
                if (call.kind == ckRenameat2) {
                    return EINVAL; // the run goes in two steps, so it writes its journal
                }
                const bool ofTheJournal = call.kind == ckMkdirat || call.kind == ckWrite ||
                                          call.kind == ckFsync || call.kind == ckFlock ||
                                          call.kind == ckSyncfs ||
                                          call.name.rfind(state.Path(), 0) == 0;
                return ofTheJournal && ++calls == failing ? EIO : 0;
            };
            TNumberingOptions options;
            RenameNumbered(folder.Select(kFiles), "X", options, report);
            if (failing == 0) {
                journalCalls = calls;
            }
        }
        RunJournalFolder.clear();
        const auto renamed =
            ExpectedListing(kFiles, Planned({"numbered", false, wfNone, false, false}));
        EXPECT_EQ(report.renamed, static_cast<std::int32_t>(kFiles.size()));
        EXPECT_EQ(folder.Listing(), renamed);
        if (report.journalError != 0) {
            EXPECT_EQ(report.journalError, EIO);
            EXPECT_EQ(JournalsIn(journals), std::vector<std::string>());
            ++notWritten;
        }
        // A journal whose removal failed stays whole, for the next start (this process, still
        // running, is not it); never a part of one.
        for (const std::string& name : JournalsIn(journals)) {
            std::ifstream file(journals + "/" + name, std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(file), {});
            TRunJournal journal;
            EXPECT_EQ(KindOfJournalFile(name), jfJournal) << name;
            EXPECT_TRUE(DecodeJournal(text, journal)) << name;
            EXPECT_EQ(journal.renames.size(), kFiles.size());
        }
    }
    EXPECT_GE(journalCalls, 8) << "the folder, the file, its lock, its text, its sync, its name, "
                                  "the folder's sync, the card folder's sync";
    EXPECT_GE(notWritten, 5);
}

// The card's folder cannot be synced when the run ends: its renames may not be on the card yet,
// so the journal stays; the next start syncs and lets it go.
TEST(RunJournal, JournalStaysUntilTheFolderIsSynced) {
    TTestFolder folder;
    TTestFolder state;
    const std::string journals = state.Path() + "/zelumbar";
    folder.Create(kFiles);
    RunJournalFolder = journals;
    TRunReport report;
    {
        TCallHooks hooks;
        int syncs = 0;
        hooks.fail = [&](const TSystemCall& call) {
            if (call.kind == ckRenameat2) {
                return EINVAL;
            }
            // The journal's file and folder first, then the card's folder.
            return (call.kind == ckFsync && ++syncs == 3) || call.kind == ckSyncfs ? EIO : 0;
        };
        TNumberingOptions options;
        RenameNumbered(folder.Select(kFiles), "X", options, report);
    }
    RunJournalFolder.clear();
    EXPECT_EQ(report.renamed, static_cast<std::int32_t>(kFiles.size()));
    EXPECT_EQ(report.journalError, 0);
    EXPECT_EQ(JournalsIn(journals).size(), 1u);
    const TRecovery recovery = RecoverInterruptedRuns(journals);
    EXPECT_EQ(PutRightCount(recovery), 0);
    EXPECT_EQ(JournalsIn(journals), std::vector<std::string>());
}

// 10 000 planned renames, the run cut in the middle of its 5 000th.
TEST(RunJournal, LargeRunCutMidwayIsPutRight) {
    TTestFolder folder;
    TTestFolder state;
    const std::string journals = state.Path() + "/zelumbar";
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        names.push_back("f" + std::to_string(i) + ".JPG");
    }
    folder.Create(names);
    const pid_t child = fork();
    if (child == 0) {
        RunJournalFolder = journals;
        TCallHooks hooks;
        int renames = 0;
        hooks.fail = [&](const TSystemCall& call) {
            if (call.kind == ckRenameat2) {
                return EINVAL;
            }
            if (call.kind == ckLinkat) {
                return EPERM;
            }
            if (call.kind == ckMknodat && ++renames == 5000) {
                hooks.after = [](const TSystemCall&, int) { _exit(0); };
            }
            return 0;
        };
        TRunReport report;
        TNumberingOptions options;
        RenameNumbered(folder.Select(names), "N", options, report);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(folder.Listing().size(), names.size() + 1) << "the placeholder is there";
    const TRecovery recovery = RecoverInterruptedRuns(journals);
    EXPECT_EQ(PutRightCount(recovery), 1);
    std::map<std::string, std::string> planned;
    for (int i = 0; i < 4999; ++i) {
        planned[names[static_cast<std::size_t>(i)]] = "N" + std::to_string(i + 1) + ".JPG";
    }
    EXPECT_EQ(folder.Listing(), ExpectedListing(names, planned));
}

} // namespace
