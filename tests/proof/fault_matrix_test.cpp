// The runs with the file system failing at each of its calls in turn, and with a second actor
// changing the folder just before each call: whatever happens, every file is still there once
// under a visible name, no file of the other actor is replaced or removed, and the run's report
// lists each file that did not get its new name.
#include "engine/case_probe.h"
#include "engine/run_report.h"
#include "handles/file_descriptor.h"

#include "call_interposer.h"
#include "engine_run.h"
#include "exfat_mount.h"
#include "model_folder.h"
#include "pinned_outcomes.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

bool OfCaseProbe(const TCall& call) {
    return IsCaseProbe(call.name) || IsCaseProbe(call.target);
}

struct TScenario {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> selection;
    TModelRun run;
    bool caseSensitiveOnly; // two names of one folding, which exFAT cannot hold
    // A name the second actor creates as soon as the folder is read, so that the folder's
    // index no longer knows every name.
    std::string takenAfterRead;
};

const std::vector<TScenario>& Scenarios() {
    static const std::vector<TScenario> scenarios = {
        // A taken name, a chain, a name without a dot, a case-only rename; d.doc not selected.
        {"numbered",
         {"a.txt", "X1.txt", "b.TXT", "c", "x5.doc", "d.doc"},
         {"a.txt", "X1.txt", "b.TXT", "c", "x5.doc"},
         {TModelRun::rkNumbered, "X", false, false, false, "", {}},
         false,
         ""},
        // Case-only renames, a name given back unchanged, one taken in other letters.
        {"lower case",
         {"a.TXT", "B.Jpg", "c.txt", "e.DOC", "e.doc", "README"},
         {"a.TXT", "B.Jpg", "c.txt", "e.DOC", "README"},
         {TModelRun::rkLowerExtensions, "", false, false, false, "", {}},
         true,
         ""},
        {"lower case, tricky letters",
         {"\u01C5.TXT", "\u017F.TXT", "\u0416.DOC", "k.Jpg"},
         {"\u01C5.TXT", "\u017F.TXT", "\u0416.DOC", "k.Jpg"},
         {TModelRun::rkLowerExtensions, "", false, false, false, "", {}},
         false,
         ""},
        // New names that fold like the old ones where exFAT's upcase table keeps them apart
        // (ǅ, ſ), and where it takes them alike (S).
        {"numbered, \u01C5 for \u01C6 and \u01C4",
         {"\u01C61.txt", "\u01C42.doc"},
         {"\u01C61.txt", "\u01C42.doc"},
         {TModelRun::rkNumbered, "\u01C5", false, false, false, "", {}},
         false,
         ""},
        {"numbered, s for \u017F and S",
         {"\u017F1.txt", "S2.txt"},
         {"\u017F1.txt", "S2.txt"},
         {TModelRun::rkNumbered, "s", false, false, false, "", {}},
         false,
         ""},
        // A name a later file still holds, and one that ends with its dot.
        {"replace",
         {"r.doc", "s.doc", "r.txt", "notes."},
         {"r.doc", "s.doc", "r.txt", "notes."},
         {TModelRun::rkReplaceExtensions, "txt", false, false, false, "", {}},
         false,
         ""},
        // The name is taken only when the rename comes: the case-only rename goes by the
        // passing name and must come back from it, or say where the file stays.
        {"lower case, new name taken after the folder is read",
         {"a.TXT", "b.TXT"},
         {"a.TXT", "b.TXT"},
         {TModelRun::rkLowerExtensions, "", false, false, false, "", {}},
         true,
         "a.txt"},
    };
    return scenarios;
}

// What the second actor does, and to which name of the call it does it.
enum TActorMove {
    amNone,
    amCreateAtTarget, // creates its own file at the name the call is to create
    amReplaceName,    // moves its own file over the name the call removes or renames onto
    amMoveSourceAway, // moves the file the call is about to rename to a name of its own
};

// Files the runs left under the passing name of a case-only rename, reported so.
int leftUnderPassingName = 0;

// The file system and the second actor of one case, and the folder as they left it.
class TCase {
public:
    TCase(const TScenario& scenario, const std::string& parent)
        : scenario_(scenario), folder_(parent) {
        folder_.Create(scenario.files);
        if (!scenario.takenAfterRead.empty()) {
            calls_.Before(
                [this](const TCall& call) {
                    return call.kind != ckReaddir && calls_.Count(ckReaddir) > 0;
                },
                [this](const TCall&) {
                    const TFileDescriptor folder(
                        open(folder_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                    CreateActorFile(folder.Get(), scenario_.takenAfterRead);
                });
        }
    }

    TCallInterposer& Calls() { return calls_; }

    // The actor acts just before the first call for which `when` holds.
    void Actor(TActorMove move, std::function<bool(const TCall&)> when) {
        if (move == amNone) {
            return;
        }
        calls_.Before(std::move(when), [this, move](const TCall& call) { Act(move, call); });
    }

    // Runs the scenario; empty when every promise held, else what broke.
    std::string Check() {
        TRunReport report;
        RunOnEngine(scenario_.run, folder_.Select(scenario_.selection), report);
        listing_ = folder_.Listing();
        refusals_ = report.refusals;
        const auto& listing = listing_;
        std::ostringstream broken;
        std::map<std::string, std::string> refusedLeftAs; // bare name to where it was left
        std::set<std::string> refusedEmpty;               // empty files the report names
        for (const TRefusal& refusal : report.refusals) {
            refusedLeftAs[refusal.bareName] = refusal.leftAs;
            refusedEmpty.insert(refusal.emptyFileLeftAs);
            leftUnderPassingName += refusal.leftAs.empty() ? 0 : 1;
        }
        std::map<std::string, std::string> nameOfContent;
        for (const auto& [name, content] : listing) {
            const auto [first, added] = nameOfContent.emplace(content, name);
            if (added) {
                continue;
            }
            // Where no name at all can be removed, a file stays under its old name and the
            // new one; allowed only when the report names the second.
            const std::string& other = first->second;
            const auto refused = refusedLeftAs.find(other);
            if (refused != refusedLeftAs.end() && refused->second == name) {
                continue;
            }
            const auto refusedHere = refusedLeftAs.find(name);
            if (refusedHere != refusedLeftAs.end() && refusedHere->second == other) {
                first->second = name; // the file counts as under its old name
                continue;
            }
            broken << "'" << content << "' is there twice\n";
        }
        for (const auto& [actorName, content] : actorFiles_) {
            const auto found = listing.find(actorName);
            if (found == listing.end() || found->second != content) {
                broken << "the other program's file '" << actorName << "' is replaced or gone\n";
            }
        }
        for (std::size_t i = 0; i < scenario_.files.size(); ++i) {
            const std::string& original = scenario_.files[i];
            const auto found = nameOfContent.find(TTestFolder::ContentFor(original));
            if (found == nameOfContent.end()) {
                broken << "'" << original << "' is lost\n";
                continue;
            }
            const std::string& now = found->second;
            if (movedAway_.count(original) != 0) {
                if (now != movedAway_[original]) {
                    broken << "'" << original << "', moved away by the other program, is '" << now
                           << "'\n";
                }
                continue;
            }
            if (now[0] == '.' && original[0] != '.') {
                broken << "'" << original << "' is hidden as '" << now << "'\n";
            }
            const auto at =
                std::find(scenario_.selection.begin(), scenario_.selection.end(), original);
            if (at == scenario_.selection.end()) {
                if (now != original) {
                    broken << "'" << original << "', not selected, is '" << now << "'\n";
                }
                continue;
            }
            const auto index = static_cast<std::int32_t>(at - scenario_.selection.begin());
            const std::optional<std::string> composed =
                ComposedName(scenario_.run, index, original);
            std::string target = composed.value_or(original);
            if (target != original) {
                target.erase(target.find_last_not_of(". ") + 1);
            }
            const auto refused = refusedLeftAs.find(original);
            if (now == target && target != original && refused != refusedLeftAs.end()) {
                broken << "'" << original << "' is renamed to '" << now
                       << "' and reported as not\n";
            }
            if (now != target && refused == refusedLeftAs.end()) {
                broken << "'" << original << "' is '" << now << "', not '" << target
                       << "', and not reported\n";
            }
            if (now != target && now != original &&
                (refused == refusedLeftAs.end() || refused->second != now)) {
                broken << "'" << original << "' is left as '" << now << "', not reported so\n";
            }
        }
        // Each file given a new name is either renamed or refused.
        std::size_t composedNames = 0;
        for (std::size_t i = 0; i < scenario_.selection.size(); ++i) {
            composedNames +=
                ComposedName(scenario_.run, static_cast<std::int32_t>(i), scenario_.selection[i])
                    ? 1
                    : 0;
        }
        if (static_cast<std::size_t>(report.renamed) + report.refusals.size() != composedNames) {
            broken << report.renamed << " renamed and " << report.refusals.size() << " refused, of "
                   << composedNames << " files given a new name\n";
        }
        for (const auto& [name, content] : listing) {
            // The one entry a single failure may leave: the empty file of the case probe, when
            // it cannot be removed; the report names it.
            if (content.empty() && IsCaseProbe(name) && refusedEmpty.count(name) != 0) {
                continue;
            }
            if (content.rfind("content of ", 0) != 0 && content.rfind("actor's ", 0) != 0) {
                broken << "a stray entry '" << name << "' (" << content << ")\n";
            }
        }
        if (broken.tellp() > 0) {
            broken << "calls:\n";
            for (const std::string& line : calls_.Log()) {
                broken << "  " << line << "\n";
            }
        }
        return broken.str();
    }

    // What the run left, as one line: each entry as name=origin, origin being the file whose
    // content it holds, or nothing for an empty file; then where the report says a refused file
    // was left. Passing names without their serial.
    std::string Outcome() const {
        static const std::regex longPassing("(zelumbar|ZELUMBAR)-[0-9]+-[0-9]+-");
        static const std::regex shortPassing("^~[0-9a-z]+-[0-9a-z]+~");
        const auto withoutSerial = [](const std::string& name) {
            return std::regex_replace(std::regex_replace(name, longPassing, "$1-<pid>-<n>-"),
                                      shortPassing, "~<pid>-<n>~");
        };
        std::string outcome;
        for (const auto& [name, content] : listing_) {
            const std::string prefix = "content of ";
            const std::string origin = content.rfind(prefix, 0) == 0
                                           ? content.substr(prefix.size())
                                           : (content.empty() ? "" : "?" + content);
            outcome += (outcome.empty() ? "" : "\t") + withoutSerial(name) + "=" + origin;
        }
        // Where the report says a refused file, or an empty one of the run's making, was left.
        for (const TRefusal& refusal : refusals_) {
            if (!refusal.leftAs.empty()) {
                outcome +=
                    "\treported: " + refusal.bareName + " left as " + withoutSerial(refusal.leftAs);
            }
            if (!refusal.emptyFileLeftAs.empty()) {
                outcome +=
                    "\treported: an empty file left as " + withoutSerial(refusal.emptyFileLeftAs);
            }
        }
        return outcome;
    }

    // What the run left and its report does not say: a file under a second name, an empty file
    // of its own making.
    std::string Unreported() const {
        std::ostringstream broken;
        std::set<std::string> reported;
        for (const TRefusal& refusal : refusals_) {
            reported.insert(refusal.leftAs);
            reported.insert(refusal.emptyFileLeftAs);
        }
        std::map<std::string, std::string> nameOfContent;
        for (const auto& [name, content] : listing_) {
            if (content.empty() && reported.count(name) == 0) {
                broken << "an empty file '" << name << "', not reported\n";
            }
            if (content.empty()) {
                continue;
            }
            const auto [first, added] = nameOfContent.emplace(content, name);
            if (!added && reported.count(name) == 0 && reported.count(first->second) == 0) {
                broken << "'" << content << "' under '" << first->second << "' and '" << name
                       << "', neither reported\n";
            }
        }
        return broken.str();
    }

    // The least a run may leave whatever fails: every file still there, the other program's
    // too, and nothing but those files and, from a clean-up that could not be made, empty ones.
    std::string NothingLost() const {
        std::ostringstream broken;
        std::set<std::string> contents;
        for (const auto& [name, content] : listing_) {
            contents.insert(content);
            if (!content.empty() && content.rfind("content of ", 0) != 0 &&
                content.rfind("actor's ", 0) != 0) {
                broken << "a stray entry '" << name << "' (" << content << ")\n";
            }
        }
        for (const auto& [actorName, content] : actorFiles_) {
            const auto found = listing_.find(actorName);
            if (found == listing_.end() || found->second != content) {
                broken << "the other program's file '" << actorName << "' is replaced or gone\n";
            }
        }
        for (const std::string& original : scenario_.files) {
            if (contents.count(TTestFolder::ContentFor(original)) == 0) {
                broken << "'" << original << "' is lost\n";
            }
        }
        return broken.str();
    }

private:
    void Act(TActorMove move, const TCall& call) {
        const TFileDescriptor opened(
            open(folder_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int folder = opened.Get();
        const std::string name = call.target.empty() ? call.name : call.target;
        const std::string content = "actor's " + name;
        if (move == amCreateAtTarget) {
            CreateActorFile(folder, name);
        } else if (move == amReplaceName) {
            TFileDescriptor file(
                openat(folder, "actor-new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (file.Valid()) {
                const bool written = write(file.Get(), content.data(), content.size()) ==
                                     static_cast<ssize_t>(content.size());
                file.Reset();
                const std::string& over = call.kind == ckUnlinkat ? call.name : call.target;
                if (written && renameat(folder, "actor-new", folder, over.c_str()) == 0) {
                    actorFiles_[over] = content;
                }
            }
        } else if (move == amMoveSourceAway) {
            const std::string away = "moved by the actor";
            for (const std::string& original : scenario_.files) {
                if (original == call.name &&
                    renameat(folder, call.name.c_str(), folder, away.c_str()) == 0) {
                    movedAway_[original] = away;
                }
            }
        }
    }

    void CreateActorFile(int folder, const std::string& name) {
        const std::string content = "actor's " + name;
        const TFileDescriptor file(
            openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (file.Valid() && write(file.Get(), content.data(), content.size()) ==
                                static_cast<ssize_t>(content.size())) {
            actorFiles_[name] = content;
        }
    }

    const TScenario& scenario_;
    TTestFolder folder_;
    TCallInterposer calls_;
    std::map<std::string, std::string> actorFiles_;
    std::map<std::string, std::string> movedAway_;
    std::map<std::string, std::string> listing_;
    std::vector<TRefusal> refusals_;
};

const TRenameFolder::TNoReplaceWay kWays[] = {
    TRenameFolder::nwRenameFlag, TRenameFolder::nwLinkThenUnlink, TRenameFolder::nwCheckThenRename};
const char* const kWayNames[] = {"rename flag", "link then unlink", "check then rename"};
const int kErrors[] = {EIO, ENOSPC, EXDEV, EPERM};

// The calls that name an entry: not the listing, nor a look at an open descriptor.
bool HasName(TCallKind kind) {
    return kind != ckReaddir && kind != ckFdopendir && kind != ckFstat && kind != ckRead &&
           kind != ckWrite && kind != ckFsync;
}

// vfat cannot hold a name that ends in a dot (it stores "notes." as "notes"): a scenario with
// one has no fixture there; the refusal of such names is tested on vfat in tests/vfat.
bool UnfitForVfat(const TScenario& scenario) {
    return !VfatFolder().empty() &&
           std::any_of(scenario.files.begin(), scenario.files.end(),
                       [](const std::string& name) { return name.back() == '.'; });
}

bool HasTarget(const TCall& call) {
    return !call.target.empty() || call.kind == ckFstatat;
}

// How many calls of each kind a clean run of the scenario makes on `way`.
std::array<int, kCallKinds> CleanCounts(const TScenario& scenario, TRenameFolder::TNoReplaceWay way,
                                        const std::string& parent) {
    TCase clean(scenario, parent);
    clean.Calls().ForceWay(way);
    const std::string broken = clean.Check();
    EXPECT_EQ(broken, "") << scenario.name << ", no fault";
    std::array<int, kCallKinds> counts{};
    for (int kind = 0; kind < kCallKinds; ++kind) {
        counts[static_cast<std::size_t>(kind)] = clean.Calls().Count(static_cast<TCallKind>(kind));
    }
    return counts;
}

// Tallies cases and failures by a label, for the summary the test prints. A `shownOnly` case
// (a window the engine's comments name as left open, two failures at once) is counted and
// shown, not failed.
struct TTally {
    std::map<std::string, std::pair<int, int>> byLabel;
    void Add(const std::string& label, const std::string& broken, const std::string& what,
             bool shownOnly = false) {
        auto& [cases, failures] = byLabel[label];
        ++cases;
        if (!broken.empty()) {
            ++failures;
            if (failures <= 2 && !shownOnly) {
                ADD_FAILURE() << what << ":\n" << broken;
            }
        }
    }
    void Print(const char* title) const {
        std::cout << title << "\n";
        for (const auto& [label, counts] : byLabel) {
            std::cout << "  " << label << ": " << counts.first << " cases, " << counts.second
                      << " broken\n";
        }
    }
};

// Each call of a clean run fails in turn, with each error.
// What the double faults leave is pinned per file system, in `pins` beside this file.
void FaultMatrix(const std::string& parent, bool caseInsensitive, bool forceWays,
                 const char* pins) {
    TTally tally;
    TPinnedOutcomes pinned(std::string(ZELUMBAR_PINNED_DIR) + "/" + pins);
    int pinnedBeyondOneFault = 0;
    for (const TScenario& scenario : Scenarios()) {
        if ((caseInsensitive && scenario.caseSensitiveOnly) || UnfitForVfat(scenario)) {
            continue;
        }
        for (int w = 0; w < (forceWays ? 3 : 1); ++w) {
            const auto way = forceWays ? kWays[w] : TRenameFolder::nwRenameFlag;
            const char* wayName = forceWays ? kWayNames[w] : "the file system's own way";
            const auto counts = CleanCounts(scenario, way, parent);
            for (int kind = 0; kind < kCallKinds; ++kind) {
                const auto callKind = static_cast<TCallKind>(kind);
                for (int number = 1; number <= counts[static_cast<std::size_t>(kind)]; ++number) {
                    for (const int error : kErrors) {
                        for (const bool onwards : {false, true}) {
                            TCase faulty(scenario, parent);
                            faulty.Calls().ForceWay(way);
                            faulty.Calls().FailAt(callKind, number, error, onwards);
                            std::ostringstream what;
                            what << scenario.name << ", " << wayName << ": " << CallName(callKind)
                                 << " #" << number << (onwards ? " and every later one" : "")
                                 << " fails with " << ErrorName(error);
                            tally.Add(std::string(wayName) + ", " + CallName(callKind) +
                                          (onwards ? " from a call on" : " at one call"),
                                      faulty.Check(), what.str());
                        }
                    }
                    // The engine's clean-up fails as well. Where it cannot remove what it made,
                    // a file may stay under two names, or an empty one under the new name: what
                    // each such case leaves is pinned, and any other outcome fails.
                    if (callKind != ckUnlinkat) {
                        TCase faulty(scenario, parent);
                        faulty.Calls().ForceWay(way);
                        faulty.Calls().FailAt(callKind, number, EIO);
                        faulty.Calls().AlwaysFail(ckUnlinkat, EIO);
                        std::ostringstream what;
                        what << scenario.name << ", " << wayName << ": " << CallName(callKind)
                             << " #" << number << " and every unlinkat fail with EIO";
                        pinnedBeyondOneFault += faulty.Check().empty() ? 0 : 1;
                        tally.Add(std::string(wayName) + ", " + CallName(callKind) +
                                      " at one call, every unlinkat too (pinned)",
                                  faulty.NothingLost() + faulty.Unreported() +
                                      pinned.Compare(what.str(), faulty.Outcome()),
                                  what.str());
                    }
                }
            }
        }
    }
    tally.Print("faults, by way and failing call:");
    std::cout << "double faults pinned: " << pinned.Count() << ", of which " << pinnedBeyondOneFault
              << " leave more than a single fault may (two names, or an empty file)\n";
    std::cout << "files left under the passing name, and reported there: " << leftUnderPassingName
              << "\n";
    leftUnderPassingName = 0;
}

TEST(FaultMatrix, EachCallFailsInTurn) {
    FaultMatrix("", false, true, "double_faults.txt");
}

TEST(FaultMatrix, EachCallFailsInTurnOnExfat) {
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    FaultMatrix(mount.MountPoint(), true, false, "double_faults_exfat.txt");
}

// The kernel's own vfat, inside the vfat stage (tests/vfat/run_in_uml.sh).
TEST(FaultMatrix, EachCallFailsInTurnOnVfat) {
    if (VfatFolder().empty()) {
        GTEST_SKIP() << "no vfat card given (tests/vfat/run_in_uml.sh gives one)";
    }
    FaultMatrix(VfatFolder(), true, false, "double_faults_vfat.txt");
}

// As on a file system that changes the letter case in place and keeps an open target: a
// case-only rename of Latin letters is one plain rename there.
TEST(FaultMatrix, EachCallFailsInTurnOnExfatInPlace) {
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    const TCaseProbeHeldUnderItsOwnName probeHeld;
    FaultMatrix(mount.MountPoint(), true, false, "double_faults_exfat_in_place.txt");
}

// The second actor before each call of a clean run, and right after each failing call.
// With `spareProbe`, the other program leaves the case probe's file alone.
void RaceMatrix(const std::string& parent, bool caseInsensitive, bool forceWays,
                bool spareProbe = false) {
    TTally tally;
    const TActorMove moves[] = {amCreateAtTarget, amReplaceName, amMoveSourceAway};
    const char* const moveNames[] = {"", "creates at the new name", "replaces the removed name",
                                     "moves the file away"};
    for (const TScenario& scenario : Scenarios()) {
        // The one actor has its part in that scenario already.
        if ((caseInsensitive && scenario.caseSensitiveOnly) || !scenario.takenAfterRead.empty() ||
            UnfitForVfat(scenario)) {
            continue;
        }
        for (int w = 0; w < (forceWays ? 3 : 1); ++w) {
            const auto way = forceWays ? kWays[w] : TRenameFolder::nwRenameFlag;
            const char* wayName = forceWays ? kWayNames[w] : "the file system's own way";
            const auto counts = CleanCounts(scenario, way, parent);
            for (int kind = 0; kind < kCallKinds; ++kind) {
                for (int number = 1; number <= counts[static_cast<std::size_t>(kind)]; ++number) {
                    for (const TActorMove move : moves) {
                        const auto callKind = static_cast<TCallKind>(kind);
                        const bool fits = move == amReplaceName
                                              ? callKind == ckUnlinkat || callKind == ckRenameat
                                          : move == amMoveSourceAway
                                              ? callKind == ckRenameat2 || callKind == ckRenameat ||
                                                    callKind == ckLinkat
                                              : HasName(callKind) && callKind != ckUnlinkat;
                        if (!fits) {
                            continue;
                        }
                        // Just before the call; and, with the call before it failing, just
                        // before whatever the engine does next.
                        for (const bool afterFault : {false, true}) {
                            TCase race(scenario, parent);
                            race.Calls().ForceWay(way);
                            if (afterFault) {
                                race.Calls().FailAt(callKind, number, EIO);
                                TCallInterposer* calls = &race.Calls();
                                race.Actor(
                                    move, [calls, callKind, number, spareProbe](const TCall& call) {
                                        if (spareProbe && OfCaseProbe(call)) {
                                            return false;
                                        }
                                        const bool next =
                                            calls->Count(callKind) > number ||
                                            (calls->Count(callKind) == number &&
                                             !(call.kind == callKind && call.number == number));
                                        return next && (HasTarget(call) || call.kind == ckUnlinkat);
                                    });
                            } else {
                                race.Actor(move, [callKind, number, spareProbe](const TCall& call) {
                                    return call.kind == callKind && call.number == number &&
                                           !(spareProbe && OfCaseProbe(call));
                                });
                            }
                            std::ostringstream what;
                            what << scenario.name << ", " << wayName << ": the other program "
                                 << moveNames[move]
                                 << (afterFault ? " after the EIO of " : " before ")
                                 << CallName(callKind) << " #" << number;
                            // Between the engine's check of a name by device and inode and
                            // its unlink of that name, or its rename onto its placeholder, two
                            // calls apart: the windows the engine's comments say are left.
                            const bool window = move == amReplaceName && !afterFault;
                            tally.Add(std::string(wayName) + ", " + moveNames[move] +
                                          (afterFault ? ", after a failed call" : "") +
                                          (window ? " (a window the engine names)" : ""),
                                      race.Check(), what.str(), window);
                        }
                    }
                }
            }
        }
    }
    tally.Print("races, by way and what the other program does:");
}

TEST(FaultMatrix, SecondActorAtEachCall) {
    RaceMatrix("", false, true);
}

TEST(FaultMatrix, SecondActorAtEachCallOnExfat) {
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    RaceMatrix(mount.MountPoint(), true, false);
}

TEST(FaultMatrix, SecondActorAtEachCallOnVfat) {
    if (VfatFolder().empty()) {
        GTEST_SKIP() << "no vfat card given (tests/vfat/run_in_uml.sh gives one)";
    }
    RaceMatrix(VfatFolder(), true, false);
}

TEST(FaultMatrix, SecondActorAtEachCallOnExfatInPlace) {
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    // Held under the other spelling, the probe's file replaced by another program takes
    // exfat-fuse down: it removes an open file that libfuse did not move aside.
    const TCaseProbeHeldUnderItsOwnName probeHeld;
    RaceMatrix(mount.MountPoint(), true, false, true);
}

} // namespace
