// A folder's names read on a thread of their own while the caller takes them: every name once,
// in the folder's order, the reading's failure passed on, a caller that gives up mid-way, and
// what a run makes of a listing that fails part-way through a large folder.
#include "engine/entry_names.h"
#include "engine/numbered_renaming.h"
#include "engine/run_report.h"
#include "handles/directory_stream.h"

#include "call_hooks.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Files enough for several hand-overs between the threads.
constexpr int kManyFiles = 5000;

std::vector<std::string> CameraNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("IMG_" + std::to_string(10000 + i) + ".JPG");
    }
    return names;
}

TDirectoryStream StreamOf(const TTestFolder& folder) {
    return TDirectoryStream(
        TFileDescriptor(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

// The names as one plain readdir loop gives them, for comparison.
std::vector<std::string> PlainListing(const TTestFolder& folder) {
    const TDirectoryStream stream = StreamOf(folder);
    std::vector<std::string> names;
    while (const dirent* entry = stream.Next()) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return names;
}

TEST(EntryNames, EveryNameOnceInTheFoldersOrder) {
    for (const int files : {0, 1, 1023, 1024, 1025, kManyFiles}) {
        TTestFolder folder;
        folder.Create(CameraNames(files));
        const TDirectoryStream stream = StreamOf(folder);
        std::vector<std::string> taken;
        // Two readdir calls at once would share the stream's buffer.
        std::atomic<int> inCall{0};
        std::atomic<int> overlapping{0};
        {
            TCallHooks hooks;
            hooks.before = [&](const TSystemCall&) { overlapping += inCall++ != 0 ? 1 : 0; };
            hooks.after = [&](const TSystemCall&, int) { --inCall; };
            EXPECT_EQ(ForEachEntryName(stream.Get(),
                                       [&](std::string_view name) { taken.emplace_back(name); }),
                      0);
        }
        EXPECT_EQ(overlapping.load(), 0);
        EXPECT_EQ(taken, PlainListing(folder)) << files << " files";
        EXPECT_EQ(taken.size(), static_cast<std::size_t>(files));
    }
}

TEST(EntryNames, AFailedReadingIsPassedOnAfterTheNamesBeforeIt) {
    TTestFolder folder;
    folder.Create(CameraNames(kManyFiles));
    const std::vector<std::string> all = PlainListing(folder);
    // The first call fails, one within the caller's first batch, and one on the reading thread.
    for (const int failing : {1, 500, 3000}) {
        const TDirectoryStream stream = StreamOf(folder);
        std::vector<std::string> taken;
        int calls = 0;
        int result = 0;
        {
            TCallHooks hooks;
            hooks.fail = [&](const TSystemCall& call) {
                return call.kind == ckReaddir && ++calls == failing ? EIO : 0;
            };
            result = ForEachEntryName(stream.Get(),
                                      [&](std::string_view name) { taken.emplace_back(name); });
        }
        EXPECT_EQ(result, EIO) << "failing call " << failing;
        EXPECT_EQ(calls, failing) << "no call after the failure";
        // "." and ".." are among the calls before the failure, not among the names.
        ASSERT_LE(taken.size(), all.size());
        EXPECT_GE(taken.size() + 3, static_cast<std::size_t>(failing));
        EXPECT_EQ(taken, std::vector<std::string>(all.begin(), all.begin() + taken.size()));
    }
}

TEST(EntryNames, ACallerThatGivesUpStopsTheReading) {
    TTestFolder folder;
    folder.Create(CameraNames(kManyFiles));
    const TDirectoryStream stream = StreamOf(folder);
    std::atomic<int> calls{0};
    std::atomic<bool> givenUp{false};
    int taken = 0;
    {
        TCallHooks hooks;
        // The reading thread waits in its third batch until the caller, in the second, gives up,
        // and a moment longer: the stop is asked only once the caller's exception has left
        // ForEachEntryName, and a reader let go at once may have begun a fourth batch by then.
        hooks.before = [&](const TSystemCall&) {
            if (++calls == 3000) {
                for (int wait = 0; wait < 10000 && !givenUp; ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        };
        EXPECT_THROW(ForEachEntryName(stream.Get(),
                                      [&](std::string_view) {
                                          if (++taken == 1500) {
                                              givenUp = true;
                                              throw std::runtime_error("given up");
                                          }
                                      }),
                     std::runtime_error);
        const int afterReturn = calls.load();
        EXPECT_LT(afterReturn, 2 * 1024 + 1024 + 3) << "the batch under way ended, no other";
        // The stream is the caller's again: nobody reads it behind its back.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(calls.load(), afterReturn);
    }
}

// A run never renames on a part of a folder's names: a file it has not read could be another
// letter case of a new name. Every rename is refused with the listing's errno instead.
TEST(EntryNames, ARunOnAListingThatFailsPartWayRenamesNothing) {
    TTestFolder folder;
    std::vector<std::string> names = CameraNames(kManyFiles);
    folder.Create(names);
    const std::vector<std::string> selected(names.begin(), names.begin() + 10);
    TRunReport report;
    {
        TCallHooks hooks;
        int calls = 0;
        hooks.fail = [&](const TSystemCall& call) {
            return call.kind == ckReaddir && ++calls == 4000 ? EIO : 0;
        };
        TNumberingOptions options;
        RenameNumbered(folder.Select(selected), "Отпуск", options, report);
    }
    EXPECT_EQ(report.renamed, 0);
    ASSERT_EQ(report.refusals.size(), selected.size());
    for (const TRefusal& refusal : report.refusals) {
        EXPECT_EQ(refusal.systemError, EIO) << refusal.bareName;
    }
    EXPECT_EQ(folder.Listing(), ExpectedListing(names, {}));
}

} // namespace
