// Two starts repairing the same interrupted run at once, and two runs in one folder cut at once
// and then repaired, on the local disk and on exFAT through FUSE: every file ends once, under
// its old or planned name, with its own content; no empty file, no passing name, no journal
// stays.
#include "engine/extension_case.h"
#include "engine/numbered_renaming.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// rkLower runs with no call refused; rkNumberedByLink has renameat2 refused so that hard links
// must do; rkNumberedByPlaceholder has linkat refused as well.
enum TRunKind { rkLower, rkNumberedByLink, rkNumberedByPlaceholder };

std::vector<std::string> Photos(int first, int count) {
    std::vector<std::string> names;
    for (int i = first; i < first + count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        names.emplace_back(name);
    }
    return names;
}

// Maps each old name to the one a finished run gives it. For rkLower, IMG_0001.JPG becomes
// IMG_0001.jpg and `base` goes unused; otherwise the number is the position in `names` plus one,
// so the first is X1.JPG.
std::map<std::string, std::string> Planned(TRunKind kind, const std::vector<std::string>& names,
                                           const std::string& base = "X") {
    std::map<std::string, std::string> planned;
    for (std::size_t i = 0; i < names.size(); ++i) {
        planned[names[i]] = kind == rkLower ? names[i].substr(0, names[i].size() - 3) + "jpg"
                                            : base + std::to_string(i + 1) + ".JPG";
    }
    return planned;
}

// Runs `kind` over `names` in a child that ends at once, as a kill would, just before its call
// number `cut` that changes a file (0: never); gives that child's id. A child that runs to the
// end writes how many such calls it made to `calls`, when given.
pid_t StartRunCutAt(TRunKind kind, const TTestFolder& folder, const std::vector<std::string>& names,
                    const std::string& journals, int cut, int* calls = nullptr,
                    const std::string& base = "X") {
    int pipeEnds[2] = {-1, -1};
    if (calls != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so only the child's copy of this global changes.
        RunJournalFolder = journals;
        TCallHooks hooks;
        int made = 0;
        hooks.fail = [&](const TSystemCall& call) {
            const bool changes = call.kind == ckRenameat2 || call.kind == ckRenameat ||
                                 call.kind == ckLinkat || call.kind == ckUnlinkat ||
                                 call.kind == ckMknodat;
            // The attempt is counted before it may be refused below, so a cut can also fall on a
            // call that would have failed. With cut 3, two such calls are over and the third never
            // starts; 0 matches nothing, as the count is at least 1 here.
            if (changes && ++made == cut) {
                _exit(0);
            }
            if (call.kind == ckRenameat2 && kind != rkLower) {
                return EINVAL;
            }
            if (call.kind == ckLinkat && kind == rkNumberedByPlaceholder) {
                return EPERM;
            }
            return 0;
        };
        TRunReport report;
        if (kind == rkLower) {
            ChangeExtensionCase(folder.Select(names), cdLower, report);
        } else {
            TNumberingOptions options;
            RenameNumbered(folder.Select(names), base, options, report);
        }
        if (calls != nullptr) {
            [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &made, sizeof made);
        }
        // _exit runs no destructors, so the child's copies of the parent's folder objects cannot
        // clean up what the parent still uses.
        _exit(0);
    }
    if (calls != nullptr) {
        // While the parent's own write end is open, a child that ended without writing would leave
        // the read below waiting for good. Once it is closed, the read meets the end of the pipe
        // and `*calls` stays 0.
        close(pipeEnds[1]);
        *calls = 0;
        [[maybe_unused]] const ssize_t got = read(pipeEnds[0], calls, sizeof *calls);
        close(pipeEnds[0]);
    }
    // The child may still be running, so the caller must hand its id to Wait. When `calls` is
    // given, the read above has already held the caller until the child wrote or ended.
    return child;
}

void Wait(pid_t child) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Starts `count` recoveries of `journals` in children that wait for one another to begin.
void RecoverAtOnce(const std::string& journals, int count) {
    // Nothing is ever written to this pipe: each child blocks in its read until the last write end
    // is closed, and then all the reads return together.
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // An inherited write end left open here would keep the gate shut for every child.
            close(gate[1]);
            char ignored;
            [[maybe_unused]] const ssize_t opened = read(gate[0], &ignored, 1); // the gate opens
            RecoverInterruptedRuns(journals);
            _exit(0);
        }
        children.push_back(child);
    }
    close(gate[0]);
    // This opens the gate. It must come before the waits, or parent and children would wait for
    // one another.
    close(gate[1]);
    for (const pid_t child : children) {
        Wait(child);
    }
}

struct TPlace {
    const char* name;
    bool onExfat;
};

void PrintTo(const TPlace& place, std::ostream* out) {
    *out << place.name;
}

class RecoveryRace : public testing::TestWithParam<TPlace> {
protected:
    void SetUp() override {
        if (GetParam().onExfat) {
            const std::string whyNot = mount_.Mount();
            if (!whyNot.empty()) {
                GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
            }
        }
    }
    std::string Parent() const { return GetParam().onExfat ? mount_.MountPoint() : ""; }

    // A member of the fixture, so it outlives the folders that a test body creates on the mount.
    TExfatMount mount_;
};

// 100 rounds, each a run cut at another call and then two starts repairing it at once.
TEST_P(RecoveryRace, TwoRecoveriesAtOnceLoseNothing) {
    // exFAT has no hard links, so the kind that needs them runs on the local disk only.
    const std::vector<TRunKind> kinds =
        GetParam().onExfat ? std::vector<TRunKind>{rkLower, rkNumberedByPlaceholder}
                           : std::vector<TRunKind>{rkNumberedByLink, rkNumberedByPlaceholder};
    const std::vector<std::string> names = Photos(1, 12);
    // One uncut run of each kind counts its changing calls, which bounds the cuts below; a count
    // of 0 would also make the remainder there a division by zero.
    std::map<TRunKind, int> calls;
    for (const TRunKind kind : kinds) {
        TTestFolder folder(Parent());
        TTestFolder state;
        folder.Create(names);
        Wait(StartRunCutAt(kind, folder, names, state.Path() + "/zelumbar", 0, &calls[kind]));
        ASSERT_GT(calls[kind], 0);
    }
    int withDebris = 0;
    for (int round = 0; round < 100; ++round) {
        const TRunKind kind = kinds[static_cast<std::size_t>(round) % kinds.size()];
        // Dividing by the number of kinds first lets both kinds go through the same cuts. Rounds 6
        // and 7 both give 3, so each kind is cut before call 4; past the last call the cuts start
        // again at 1.
        const int cut = 1 + round / static_cast<int>(kinds.size()) % calls[kind];
        SCOPED_TRACE("round " + std::to_string(round) + ", cut before call " + std::to_string(cut));
        TTestFolder folder(Parent());
        TTestFolder state;
        const std::string journals = state.Path() + "/zelumbar";
        folder.Create(names);
        Wait(StartRunCutAt(kind, folder, names, journals, cut));
        const std::map<std::string, std::string> planned = Planned(kind, names);
        // Looked at before the repair, to count the rounds in which the cut really left the folder
        // between two states.
        withDebris += Broken(folder.Listing(), planned).empty() ? 0 : 1;
        RecoverAtOnce(journals, 2);
        ASSERT_EQ(Broken(folder.Listing(), planned), "");
        EXPECT_EQ(JournalsIn(journals), std::vector<std::string>());
    }
    // Without this the test could pass with cuts that leave nothing to repair.
    EXPECT_GT(withDebris, 10) << "the cuts leave something between two steps";
}

// Two runs over the two halves of one folder, each cut at its own call, then one start.
TEST_P(RecoveryRace, TwoRunsInOneFolderCutThenOneRecovery) {
    const TRunKind kind = GetParam().onExfat ? rkLower : rkNumberedByPlaceholder;
    const std::vector<std::string> first = Photos(1, 6);
    const std::vector<std::string> second = Photos(7, 6);
    // Different bases keep the planned names of the two runs apart: A1.JPG to A6.JPG and B1.JPG to
    // B6.JPG.
    std::map<std::string, std::string> planned = Planned(kind, first, "A");
    for (const auto& [oldName, newName] : Planned(kind, second, "B")) {
        planned[oldName] = newName;
    }
    // Both halves hold six files, so the count from one uncut run serves for both.
    int calls = 0;
    {
        TTestFolder folder(Parent());
        TTestFolder state;
        folder.Create(first);
        Wait(StartRunCutAt(kind, folder, first, state.Path() + "/zelumbar", 0, &calls, "A"));
        ASSERT_GT(calls, 0);
    }
    for (int trial = 0; trial < 30; ++trial) {
        const int firstCut = 1 + trial % calls;
        // The factor 7 pairs the cuts differently from trial to trial: with 18 calls, trial 0 cuts
        // at 1 and 4, trial 2 at 3 and 18.
        const int secondCut = 1 + (trial * 7 + 3) % calls;
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<std::string> all = first;
        all.insert(all.end(), second.begin(), second.end());
        TTestFolder folder(Parent());
        TTestFolder state;
        const std::string journals = state.Path() + "/zelumbar";
        folder.Create(all);
        // No `calls` is passed, so this returns without waiting and the two runs overlap.
        const pid_t one = StartRunCutAt(kind, folder, first, journals, firstCut, nullptr, "A");
        const pid_t two = StartRunCutAt(kind, folder, second, journals, secondCut, nullptr, "B");
        Wait(one);
        Wait(two);
        RecoverInterruptedRuns(journals);
        EXPECT_EQ(Broken(folder.Listing(), planned), "");
        EXPECT_EQ(JournalsIn(journals), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Places, RecoveryRace,
                         testing::Values(TPlace{"local_disk", false}, TPlace{"exFAT", true}),
                         [](const testing::TestParamInfo<TPlace>& info) {
                             // The test framework takes only letters, digits and underscores in
                             // these names.
                             return std::string(info.param.name);
                         });

} // namespace
