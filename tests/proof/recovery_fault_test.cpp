// The recovery with the file system failing at each of its calls in turn, and with the program
// killed just before each: whatever happens, no file is lost or replaced, none moves but to its
// old or planned name, nothing is made, and a start after a kill leaves all as a whole recovery
// does. What each failure leaves is pinned in recovery_faults.txt, as the runs' double faults are.
#include "engine/journal_format.h"
#include "engine/passing_name.h"
#include "engine/run_recovery.h"

#include "call_interposer.h"
#include "pinned_outcomes.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The process of the interrupted run: gone, as no process has that id.
constexpr std::int64_t kGoneProcess = 999999999;
constexpr std::uint64_t kGoneStart = 12345;

std::string LongName(const std::string& extension) {
    std::string name;
    while (name.size() < 240) {
        name += "Отпуск ";
    }
    return name + extension;
}

struct TDebris {
    std::string name;
    std::string origin; // the file whose content it holds; empty: an empty file
    bool linked;        // a second link of the entry of that origin made before
};

// What one interrupted run left, each way of the recovery once: a file under its passing name
// (its new name free, taken by an empty placeholder, taken by another program's file), a
// passing name that is a second link or an empty placeholder beside the old name, a second link
// and an empty file under the new name (free before the run, and not), a rename done, and a
// passing name cut at the front.
const std::vector<TDebris>& Debris() {
    static const std::vector<TDebris> debris = {
        {"zelumbar-999999999-1-a.TXT", "a.TXT", false},
        {"zelumbar-999999999-2-b.TXT", "b.TXT", false},
        {"b.txt", "", false},
        {"zelumbar-999999999-3-c.TXT", "c.TXT", false},
        {"c.txt", "c.txt", false},
        {"d.TXT", "d.TXT", false},
        {"zelumbar-999999999-4-d.TXT", "d.TXT", true},
        {"e.TXT", "e.TXT", false},
        {"zelumbar-999999999-5-e.TXT", "", false},
        {"f.JPG", "f.JPG", false},
        {"X1.JPG", "f.JPG", true},
        {"g.JPG", "g.JPG", false},
        {"X2.JPG", "", false},
        {"h.JPG", "h.JPG", false},
        {"X3.JPG", "", false},
        {"X4.JPG", "i.JPG", false},
        {PassingName(LongName(".JPG"), kGoneProcess, 6), LongName(".JPG"), false},
        {"k.txt", "k.txt", false},
    };
    return debris;
}

const std::vector<TJournalRename>& Planned() {
    static const std::vector<TJournalRename> planned = {
        {"a.TXT", "a.txt", true},  {"b.TXT", "b.txt", true},
        {"c.TXT", "c.txt", false}, {"d.TXT", "d.txt", true},
        {"e.TXT", "e.txt", true},  {"f.JPG", "X1.JPG", true},
        {"g.JPG", "X2.JPG", true}, {"h.JPG", "X3.JPG", false},
        {"i.JPG", "X4.JPG", true}, {LongName(".JPG"), LongName(".jpg"), true},
    };
    return planned;
}

// The journal folder as the interrupted run and others left it: the run's journal, one of a
// folder not there now, one that does not read back, one cut while it was written.
const char* const kJournalNames[] = {"run-999999999-12345-1.journal",
                                     "run-999999999-12345-2.journal", "run-1-2-3.journal",
                                     "run-999999999-12345-3.tmp"};

void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The debris and the journals of one case, and what the recovery made of them.
class TRecoveryCase {
public:
    TRecoveryCase() {
        for (const TDebris& entry : Debris()) {
            const std::string path = folder_.PathOf(entry.name);
            if (entry.linked) {
                fs::create_hard_link(folder_.PathOf(entry.origin), path);
            } else {
                Put(path, entry.origin.empty() ? "" : TTestFolder::ContentFor(entry.origin));
            }
        }
        struct stat status;
        stat(folder_.Path().c_str(), &status);
        TRunJournal journal;
        journal.folderPath = folder_.Path();
        journal.device = status.st_dev;
        journal.inode = status.st_ino;
        journal.processId = kGoneProcess;
        journal.processStart = kGoneStart;
        journal.renames = Planned();
        fs::create_directory(journals_);
        Put(journals_ + "/" + kJournalNames[0], EncodeJournal(journal));
        journal.folderPath += "/card not inserted";
        Put(journals_ + "/" + kJournalNames[1], EncodeJournal(journal));
        Put(journals_ + "/" + kJournalNames[2], "zelumbar run journal 1\nfolder /x\n");
        Put(journals_ + "/" + kJournalNames[3], "zelumbar run journal 1\n");
    }

    const std::string& Journals() const { return journals_; }

    void Recover() { recovery_ = RecoverInterruptedRuns(journals_); }

    // Recovers in a child that ends at once, as a kill would, just before its call number
    // `cut` of any kind.
    void RecoverKilledAt(int cut) {
        const pid_t child = fork();
        if (child == 0) {
            TCallHooks hooks;
            int calls = 0;
            hooks.fail = [&](const TSystemCall&) {
                if (++calls == cut) {
                    _exit(0);
                }
                return 0;
            };
            RecoverInterruptedRuns(journals_);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // Empty when every promise held, else what broke.
    std::string Broken() const {
        std::ostringstream broken;
        std::map<std::string, std::set<std::string>> allowed; // origin to the names it may have
        std::set<std::string> empties;
        for (const TDebris& entry : Debris()) {
            if (entry.origin.empty()) {
                empties.insert(entry.name);
            } else {
                allowed[entry.origin].insert(entry.name);
            }
        }
        for (const TJournalRename& rename : Planned()) {
            allowed[rename.oldName].insert({rename.oldName, rename.newName});
        }
        std::set<std::string> found;
        for (const auto& [name, content] : folder_.Listing()) {
            if (content.empty()) {
                if (empties.count(name) == 0) {
                    broken << "an empty file '" << Short(name) << "' made\n";
                }
                continue;
            }
            const std::string origin = OriginOf(content);
            if (allowed.count(origin) == 0) {
                broken << "a stray entry '" << Short(name) << "'\n";
            } else if (allowed[origin].count(name) == 0) {
                broken << "'" << Short(origin) << "' moved to '" << Short(name) << "'\n";
            }
            found.insert(origin);
        }
        for (const auto& [origin, names] : allowed) {
            if (found.count(origin) == 0) {
                broken << "'" << Short(origin) << "' is lost\n";
            }
        }
        for (const std::string& name : JournalFolder()) {
            // A journal that cannot be read now is set aside as one that does not read back.
            const bool aside =
                name.size() > 11 && name.substr(name.size() - 11) == ".unreadable" &&
                std::find(std::begin(kJournalNames), std::end(kJournalNames),
                          name.substr(0, name.size() - 11) + ".journal") != std::end(kJournalNames);
            if (!aside && std::find(std::begin(kJournalNames), std::end(kJournalNames), name) ==
                              std::end(kJournalNames)) {
                broken << "'" << name << "' in the journal folder\n";
            }
        }
        return broken.str();
    }

    // What is on disk, as one line: each entry of the folder as name=origin (nothing for an
    // empty file), then the journal folder.
    std::string Left() const {
        std::string left;
        for (const auto& [name, content] : folder_.Listing()) {
            left += (left.empty() ? "" : "\t") + Short(name) + "=" + Short(OriginOf(content));
        }
        left += "\tjournals:";
        for (const std::string& name : JournalFolder()) {
            left += " " + name;
        }
        return left;
    }

    // What is on disk and what the recovery said.
    std::string Outcome() const {
        std::string outcome = Left() + "\tput right " + std::to_string(PutRightCount(recovery_));
        // In the order of the names: the recovery's own follows the listing's.
        std::vector<std::string> notPutRight;
        for (const TFolderRepair& folder : recovery_.folders) {
            for (const TUnrepairedFile& file : folder.notPutRight) {
                notPutRight.push_back(file.name);
            }
        }
        std::sort(notPutRight.begin(), notPutRight.end());
        for (const std::string& name : notPutRight) {
            outcome += "\tnot put right: " + Short(name);
        }
        for (const std::string& path : recovery_.unreadable) {
            outcome += "\tunreadable: " + path.substr(journals_.size() + 1);
        }
        return outcome + "\tkept " + std::to_string(recovery_.kept.size());
    }

    // A passing name or an empty placeholder still there, with the run's journal gone: what
    // no later start will put right.
    bool DebrisWithoutJournal() const {
        const std::vector<std::string> journals = JournalFolder();
        if (std::find(journals.begin(), journals.end(), kJournalNames[0]) != journals.end()) {
            return false;
        }
        for (const auto& [name, content] : folder_.Listing()) {
            if (name.rfind("zelumbar-", 0) == 0 || (content.empty() && name != "X3.JPG")) {
                return true;
            }
        }
        return false;
    }

private:
    static std::string OriginOf(const std::string& content) {
        const std::string prefix = "content of ";
        return content.rfind(prefix, 0) == 0 ? content.substr(prefix.size()) : content;
    }

    // The long name as "<long>": the pinned lines stay readable.
    static std::string Short(std::string name) {
        const std::string stem = LongName("");
        for (std::size_t at = name.find(stem); at != std::string::npos; at = name.find(stem)) {
            name.replace(at, stem.size(), "<long>");
        }
        // The passing name holds the long name's end only.
        const std::string cut = PassingName(LongName(".JPG"), kGoneProcess, 6);
        return name == cut ? "zelumbar-999999999-6-<long, cut>.JPG" : name;
    }

    std::vector<std::string> JournalFolder() const {
        std::vector<std::string> names;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(journals_, missing)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TTestFolder folder_;
    TTestFolder state_;
    std::string journals_ = state_.Path() + "/zelumbar";
    TRecovery recovery_;
};

const int kErrors[] = {EIO, EPERM, ENOENT};

TEST(RecoveryFaults, EachCallFailsInTurnAndTheProgramIsKilledAtEach) {
    TPinnedOutcomes pinned(
        std::string(ZELUMBAR_PINNED_DIR) + "/recovery_faults.txt",
        "# What the recovery leaves, pinned by tests/proof/recovery_fault_test.cpp: the case,\n"
        "# then each entry of the folder as name=origin, origin being the name of the file\n"
        "# whose content it holds, or nothing for an empty file; the journal folder; then what\n"
        "# the recovery said. Written by the test with ZELUMBAR_PROOF_REPIN=1.\n");
    std::array<int, kCallKinds> counts{};
    std::string whole;
    int calls = 0;
    {
        TRecoveryCase clean;
        {
            TCallInterposer interposer;
            clean.Recover();
            for (int kind = 0; kind < kCallKinds; ++kind) {
                counts[static_cast<std::size_t>(kind)] =
                    interposer.Count(static_cast<TCallKind>(kind));
                calls += counts[static_cast<std::size_t>(kind)];
            }
        }
        ASSERT_EQ(clean.Broken(), "");
        EXPECT_EQ(pinned.Compare("no fault", clean.Outcome()), "");
        whole = clean.Left();
    }
    int cases = 0;
    int broken = 0;
    int debrisWithoutJournal = 0;
    for (int kind = 0; kind < kCallKinds; ++kind) {
        const auto callKind = static_cast<TCallKind>(kind);
        for (int number = 1; number <= counts[static_cast<std::size_t>(kind)]; ++number) {
            for (const int error : kErrors) {
                for (const bool onwards : {false, true}) {
                    TRecoveryCase faulty;
                    std::vector<std::string> log;
                    {
                        TCallInterposer interposer;
                        interposer.FailAt(callKind, number, error, onwards);
                        faulty.Recover();
                        log = interposer.Log();
                    }
                    std::ostringstream what;
                    what << CallName(callKind) << " #" << number
                         << (onwards ? " and every later one" : "") << " fails with "
                         << ErrorName(error);
                    std::string failed = faulty.Broken();
                    // Where a listing stops depends on the file system's order of entries:
                    // only the promises are held there.
                    if (error == EIO && callKind != ckReaddir) {
                        failed += pinned.Compare(what.str(), faulty.Outcome());
                    }
                    ++cases;
                    if (faulty.DebrisWithoutJournal()) {
                        ++debrisWithoutJournal;
                        failed += "a passing name or a placeholder stays, its journal gone\n";
                    }
                    if (!failed.empty() && ++broken <= 3) {
                        std::ostringstream calls;
                        for (const std::string& line : log) {
                            calls << "  " << line << "\n";
                        }
                        ADD_FAILURE() << what.str() << ":\n" << failed << "calls:\n" << calls.str();
                    }
                }
            }
        }
    }
    // Killed before each call, then started again: as if it had never been cut.
    for (int cut = 1; cut <= calls; ++cut) {
        TRecoveryCase killed;
        killed.RecoverKilledAt(cut);
        killed.Recover();
        ++cases;
        const std::string what = "killed before call " + std::to_string(cut) + ", started again";
        const std::string failed = killed.Broken() + pinned.Compare(what, killed.Outcome()) +
                                   (killed.Left() == whole ? "" : "left: " + killed.Left() + "\n");
        if (!failed.empty() && ++broken <= 6) {
            ADD_FAILURE() << what << ":\n" << failed;
        }
    }
    std::cout
        << "the recovery's calls: " << calls << "; cases: " << cases << ", broken: " << broken
        << "; pinned: " << pinned.Count() << "\n"
        << "failed calls after which a passing name or a placeholder stays, its journal gone: "
        << debrisWithoutJournal << "\n";
}

} // namespace
