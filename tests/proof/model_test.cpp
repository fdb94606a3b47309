// The real runs on real folders against the reference model, over thousands of random cases:
// on the file system of the temporary folder with each no-replace way, and on exFAT.
//
// A failure names its seed. To replay one case:   ZELUMBAR_PROOF_SEED=<seed> proof_model_tests
// To try other cases:      ZELUMBAR_PROOF_FIRST_SEED=<n> ZELUMBAR_PROOF_CASES=<count> ...
#include "engine/run_report.h"
#include "handles/file_descriptor.h"

#include "call_interposer.h"
#include "engine_run.h"
#include "exfat_mount.h"
#include "model_folder.h"
#include "random_case.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// An unset or empty variable gives the fallback. Text that does not start with a decimal number
// reads as 0, not as the fallback.
std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// The seeds to run: one to replay, or a range.
std::vector<std::uint64_t> Seeds(std::uint64_t first, std::uint64_t count) {
    // The single seed wins over a range. The same seed makes another case under another test's
    // settings, so a replay needs the filter that the failure message names too.
    if (std::getenv("ZELUMBAR_PROOF_SEED") != nullptr) {
        return {FromEnvironment("ZELUMBAR_PROOF_SEED", 0)};
    }
    first = FromEnvironment("ZELUMBAR_PROOF_FIRST_SEED", first);
    count = FromEnvironment("ZELUMBAR_PROOF_CASES", count);
    std::vector<std::uint64_t> seeds;
    // The end is exclusive: first 100001 with count 700 runs 100001 to 100700, and a count of 0
    // runs nothing.
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        seeds.push_back(seed);
    }
    return seeds;
}

const char* OutcomeName(TModelOutcome outcome) {
    // Indexed by the outcome's value, so the names must stay in the order of TModelOutcome.
    static const char* const names[] = {"renamed", "unchanged", "taken", "not allowed", "gone"};
    return names[outcome];
}

// Where a file is gone and its new name is taken or too long as well, either may be told.
bool ReasonFits(TRefusalReason reason, TModelOutcome outcome, bool oldThere, bool tooLong) {
    // The model looks for a taken name before a missing file, and for a missing file before the
    // length, so its one outcome can hide a second true reason. The two flags tell which other
    // reason the engine may give. A rename that succeeds in the model fits no refusal.
    switch (outcome) {
    case moTaken:
        return reason == rfNameTaken || (!oldThere && reason == rfFileGone);
    case moNotAllowed:
        return reason == rfNameNotAllowed;
    case moGone:
        return reason == rfFileGone || reason == rfNameTaken ||
               (tooLong && reason == rfNameNotAllowed);
    default:
        return false;
    }
}

// Creates the case's entries; on exFAT a name that the folder already holds in other letters
// is left out, as the file system would open that file instead.
void CreateEntries(const TRandomCase& randomCase, TTestFolder& folder, bool caseInsensitive) {
    std::set<std::string> folded;
    for (const std::string& name : randomCase.folders) {
        // Folders count towards the foldings on every file system, but only exFAT consults them
        // for files. ModelFold joins more letters than exFAT does, so there k and the Kelvin sign
        // are not both created either.
        if (folded.insert(ModelFold(name)).second) {
            folder.CreateFolder(name);
        }
    }
    for (const std::string& name : randomCase.files) {
        if (caseInsensitive && !folded.insert(ModelFold(name)).second) {
            continue;
        }
        // O_EXCL keeps a name listed twice, as duplicates in the selection are, from being opened
        // and written again.
        const TFileDescriptor file(
            open(folder.PathOf(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!file.Valid()) {
            // A repeated name or one that a folder holds is expected and skipped. Other errors end
            // only this function, so the caller has to ask for a fatal failure itself.
            ASSERT_TRUE(errno == EEXIST || errno == EISDIR) << name << ": " << strerror(errno);
            continue;
        }
        const std::string content = TTestFolder::ContentFor(name);
        ASSERT_EQ(write(file.Get(), content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
    }
}

// How often the model met each outcome, over the cases of one test.
using TOutcomeCounts = std::array<std::int64_t, 5>;

// Runs one case on the engine and on the model; empty when they agree, else what differs.
std::string RunCase(std::uint64_t seed, const std::string& parent, bool caseInsensitive,
                    TRenameFolder::TNoReplaceWay way, bool forceWay, int largeSelection,
                    TOutcomeCounts& counts) {
    const TRandomCase randomCase = MakeRandomCase(seed, caseInsensitive, largeSelection);
    TTestFolder folder(parent);
    CreateEntries(randomCase, folder, caseInsensitive);
    // A fatal failure stays set for the rest of the test, so the cases after it end here as well
    // until RunCases gives up.
    if (testing::Test::HasFatalFailure()) {
        return "the case could not be set up";
    }
    // The model starts from what is on disk, not from the case's list, so names that CreateEntries
    // skipped are absent on both sides.
    TModelFolder model(folder.Listing(), caseInsensitive);
    // A copy, since the renames below change the model's entries.
    const auto before = model.Entries();

    const TModelRun& run = randomCase.run;
    const TSelection selection = folder.Select(randomCase.selection);
    std::ostringstream differences;
    // What the model expects of one refused file, with the facts ReasonFits needs as they stood at
    // that moment; later renames may change whether the old name is there.
    struct TExpectedRefusal {
        std::string bareName;
        TModelOutcome outcome;
        bool oldThere;
        bool tooLong;
    };
    std::vector<TExpectedRefusal> expectedRefusals;
    std::int32_t expectedRenamed = 0;
    // A start number that does not convert must stop the run before its first rename, so the model
    // then renames nothing and every expected count is 0.
    const bool converts = !run.useStartNumber || run.startNumber.has_value();
    if (converts) {
        // The index counts every selected name, also those refused or left alone, so numbers are
        // not closed up. With start number 5 the file at index 2 gets 7; with no start number and
        // fromZero off it gets 3.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(randomCase.selection.size()); ++i) {
            const std::string& name = randomCase.selection[static_cast<std::size_t>(i)];
            const std::optional<std::string> newName = ComposedName(run, i, name);
            // An extension run leaves a name without a dot alone: neither renamed nor refused.
            if (!newName) {
                continue;
            }
            // Asked before Rename, which takes the old name away when it succeeds.
            const bool oldThere = model.Holds(name);
            const TModelOutcome outcome = model.Rename(name, *newName);
            ++counts[outcome];
            // A file whose new name equals its old one counts as renamed in the report.
            if (outcome == moRenamed || outcome == moUnchanged) {
                ++expectedRenamed;
            } else {
                expectedRefusals.push_back({name, outcome, oldThere, model.TooLong(*newName)});
            }
        }
    }

    // The total runs on from case to case, so only its rise is compared.
    const std::int32_t totalBefore = ProcessedTotal;
    bool threw = false;
    TRunReport report;
    std::vector<std::string> callLog;
    {
        // Passes every call on, forcing the way where asked, and keeps the log for a failure.
        TCallInterposer interposer;
        // The interposer lives in this block alone, so the listing and checks further down are
        // made without it.
        if (forceWay) {
            interposer.ForceWay(way);
        }
        try {
            const TNumberingOptions options = RunOnEngine(run, selection, report);
            // A start number above 0 must leave FromZero on even when the run began with it off; 0
            // or a negative one leaves it as it was.
            if (run.kind == TModelRun::rkNumbered && options.FromZero != StartsFromZero(run)) {
                differences << "FromZero after the run: " << options.FromZero << "\n";
            }
        } catch (const EConvertError& error) {
            // Refusing the number can be the right result, so it is only noted here and judged
            // after the block. The message must quote the text exactly as entered, spaces
            // included.
            threw = true;
            if (error.what() != "'" + run.startNumberText + "' is not a valid integer value") {
                differences << "message: " << error.what() << "\n";
            }
        }
        callLog = interposer.Log();
    }
    // Differs when the engine threw though the number converts, or did not throw though it does
    // not.
    if (threw != !converts) {
        differences << (threw ? "the start number was refused\n" : "the start number converted\n");
    }
    const std::int32_t counted = ProcessedTotal - totalBefore;
    // Every selected path counts as processed, whether renamed, refused, left alone or gone.
    const auto expectedCount = converts ? static_cast<std::int32_t>(selection.paths.size()) : 0;
    if (counted != expectedCount) {
        differences << "ProcessedTotal raised by " << counted << ", not " << expectedCount << "\n";
    }
    if (report.visited.load() != expectedCount) {
        differences << "visited " << report.visited.load() << ", not " << expectedCount << "\n";
    }
    if (report.renamed != expectedRenamed) {
        differences << "renamed " << report.renamed << ", not " << expectedRenamed << "\n";
    }

    const auto listing = folder.Listing();
    // Compares names and contents together. A name on both sides with different content is printed
    // in both lists below.
    if (listing != model.Entries()) {
        differences << "names on disk and in the model differ:\n";
        for (const auto& [name, content] : listing) {
            const auto modelled = model.Entries().find(name);
            if (modelled == model.Entries().end() || modelled->second != content) {
                differences << "  on disk only: '" << name << "' (" << content << ")\n";
            }
        }
        for (const auto& [name, content] : model.Entries()) {
            const auto real = listing.find(name);
            if (real == listing.end() || real->second != content) {
                differences << "  in the model only: '" << name << "' (" << content << ")\n";
            }
        }
    }
    // Each file once, whatever the names: nothing lost, nothing doubled.
    std::multiset<std::string> contentsBefore, contentsAfter;
    // Needs no model, so it would also catch a loss that engine and model agree on. Multisets,
    // because equal contents must keep their number.
    for (const auto& entry : before) {
        contentsBefore.insert(entry.second);
    }
    for (const auto& entry : listing) {
        contentsAfter.insert(entry.second);
    }
    if (contentsBefore != contentsAfter) {
        differences << "files lost or doubled\n";
    }
    if (!threw) {
        // The sizes are compared first, which keeps the index below within both lists. Refusals
        // must come in the order of the selection, and none may report its file left under another
        // name.
        bool same = report.refusals.size() == expectedRefusals.size();
        for (std::size_t i = 0; same && i < expectedRefusals.size(); ++i) {
            same = report.refusals[i].bareName == expectedRefusals[i].bareName &&
                   ReasonFits(report.refusals[i].reason, expectedRefusals[i].outcome,
                              expectedRefusals[i].oldThere, expectedRefusals[i].tooLong) &&
                   report.refusals[i].leftAs.empty();
        }
        if (!same) {
            differences << "refusals reported:";
            for (const TRefusal& refusal : report.refusals) {
                differences << " '" << refusal.bareName << "' (reason " << refusal.reason << ")";
            }
            differences << "\nrefusals expected:";
            for (const TExpectedRefusal& refusal : expectedRefusals) {
                differences << " '" << refusal.bareName << "' (" << OutcomeName(refusal.outcome)
                            << ")";
            }
            differences << "\n";
        }
    }
    // Nothing written leaves the position at 0, which means that engine and model agree.
    if (differences.tellp() > 0) {
        // A large case is replayed for its whole story.
        if (randomCase.selection.size() <= 100) {
            differences << Describe(randomCase) << "calls:\n";
            for (const std::string& line : callLog) {
                differences << "  " << line << "\n";
            }
        }
    }
    return differences.str();
}

// Runs `seeds` and reports each failing seed with what went wrong; stops after a few.
void RunCases(const std::vector<std::uint64_t>& seeds, const std::string& parent,
              bool caseInsensitive, TRenameFolder::TNoReplaceWay way, bool forceWay,
              int largeSelection = 0) {
    int failures = 0;
    TOutcomeCounts counts{};
    for (const std::uint64_t seed : seeds) {
        const std::string differences =
            RunCase(seed, parent, caseInsensitive, way, forceWay, largeSelection, counts);
        if (!differences.empty()) {
            // Does not end the test, so the next seeds still run, up to the fifth failure.
            ADD_FAILURE()
                << "seed " << seed << " (replay with ZELUMBAR_PROOF_SEED=" << seed
                << " and --gtest_filter="
                << testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() << "."
                << testing::UnitTest::GetInstance()->current_test_info()->name() << "):\n"
                << differences;
            if (++failures == 5) {
                return;
            }
        }
    }
    std::cout << seeds.size() << " cases; renames by outcome:";
    // Walks the enumerators by value, so moRenamed must stay the first and moGone the last. The
    // counts show whether the cases reached each outcome at all.
    for (int outcome = moRenamed; outcome <= moGone; ++outcome) {
        std::cout << " " << OutcomeName(static_cast<TModelOutcome>(outcome)) << " "
                  << counts[static_cast<std::size_t>(outcome)];
    }
    std::cout << "\n";
}

TEST(Model, RenameFlag) {
    // The way is not forced here, so the argument has no effect and the engine uses its own
    // choice. Each test has its own range of seeds.
    RunCases(Seeds(1, 2000), "", false, TRenameFolder::nwRenameFlag, false);
}

TEST(Model, LinkThenUnlink) {
    RunCases(Seeds(100001, 700), "", false, TRenameFolder::nwLinkThenUnlink, true);
}

TEST(Model, CheckThenRename) {
    RunCases(Seeds(200001, 700), "", false, TRenameFolder::nwCheckThenRename, true);
}

// Folders of the sizes users meet: 10 000 and 100 000 names.
TEST(Model, LargeFolders) {
    // The last argument is a minimum: 10000 selects up to a tenth more, 10000 to 11000 names,
    // before duplicates are added.
    RunCases(Seeds(400001, 2), "", false, TRenameFolder::nwRenameFlag, false, 10000);
    RunCases(Seeds(430001, 1), "", false, TRenameFolder::nwRenameFlag, false, 100000);
    RunCases(Seeds(410001, 1), "", false, TRenameFolder::nwLinkThenUnlink, true, 10000);
    RunCases(Seeds(420001, 1), "", false, TRenameFolder::nwCheckThenRename, true, 10000);
}

TEST(Model, Exfat) {
    // Declared first so that it outlives the test folders made inside it.
    TExfatMount mount;
    const std::string whyNot = mount.Mount();
    if (!whyNot.empty()) {
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    // The flag switches the generator, the creation of files and the model to exFAT's rules
    // together.
    RunCases(Seeds(300001, 250), mount.MountPoint(), true, TRenameFolder::nwRenameFlag, false);
}

} // namespace
